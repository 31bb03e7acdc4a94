#pragma once

#include <memory>

class tNodeData;

// An entry found by the similar-question search, with how alike its closest
// stored question is to the buyer's: 0 nothing shared, 1 the same terms.
struct SimilarAnswer
{
    std::shared_ptr<tNodeData> node;
    double similarity = 0;
    // Whether the match rests on a term that tells something (see
    // QuestionIndex::Scored): one that does not is never answered by.
    bool meaningful = true;
};
