#include "AssistCandidates.h"

#include "AutoAnswerSelector.h"

#include "base/Log.h"
#include "matching/SimilarAnswer.h"
#include "matching/TextNormaliser.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"

#include <algorithm>

namespace {
// How many candidates beyond those shown are read to break ties among the last.
constexpr int kTieRoom = 10;

// The list holds `nodes`, numbered in their order.
void replaceWith(tNodeDataList& found, std::vector<std::shared_ptr<tNodeData>>& nodes)
{
    found.ClearData();
    for (std::shared_ptr<tNodeData>& node : nodes) {
        node->Sort = found.Count();
        found.Add(std::move(node));
    }
}

// Candidates of the same kind and keyword score are put in the order of the
// similar-question search's measure of them; the keyword order stands
// otherwise (an exact match first, quick phrases before the knowledge base).
void orderTies(IMyDbClsInt& store, const QString& question, tNodeDataList& found)
{
    std::vector<int> ids;
    for (const auto& node : found)
        ids.push_back(node->ID);
    const QHash<int, double> alike = store.SimilarityOf(question, ids);
    if (alike.isEmpty())
        return;
    std::vector<std::shared_ptr<tNodeData>> nodes(found.begin(), found.end());
    std::stable_sort(nodes.begin(), nodes.end(), [&](const auto& a, const auto& b) {
        const bool exactA = a->fScore.raw() < 0, exactB = b->fScore.raw() < 0;
        if (exactA != exactB)
            return exactA;
        if (a->iCateType != b->iCateType)
            return a->iCateType > b->iCateType;
        if (a->fScore != b->fScore)
            return a->fScore > b->fScore;
        return alike.value(a->ID) > alike.value(b->ID);
    });
    replaceWith(found, nodes);
}
// Where the question is not stored as it stands, the entry the similar-question
// stage would answer by comes first: the keyword score of a few shared words
// says less of a paraphrase than the stored questions alike it.
void putSimilarFirst(IMyDbClsInt& store, const QString& question, tNodeDataList& found)
{
    if (!MyComm->bSimilarSearch || found.Count() == 0 || found[0].fScore.raw() < 0)
        return;
    const std::vector<SimilarAnswer> two = store.SimilarAnswers(question, 2);
    if (!AutoAnswerSelector::firstSimilarTaken(two, AutoAnswerSelector::Options::thresholds()))
        return;
    std::vector<std::shared_ptr<tNodeData>> nodes{two.front().node};
    nodes.front()->fScore = Currency::fromDouble(two.front().similarity * 100.0);
    for (const auto& node : found) {
        if (node->ID != nodes.front()->ID)
            nodes.push_back(node);
    }
    replaceWith(found, nodes);
}
} // namespace

bool AssistCandidates::find(IMyDbClsInt& store, const QString& question, const QStringList& words,
                            tNodeDataList& found)
{
    try {
        const int shown = std::max(1, MyComm->QSunCount.load());
        // A few more than are shown: candidates tied on their keyword score
        // (often several at one match degree) come in the order of how alike
        // their stored questions are to the buyer's, and the list is cut after.
        if (!words.isEmpty() &&
            store.QAnswersMsgListOfWord(question, words, found, shown + kTieRoom, MyComm->iMinWeight) &&
            found.Count() > 0) {
            orderTies(store, question, found);
            putSimilarFirst(store, question, found);
            while (found.Count() > shown)
                found.Delete(found.Count() - 1);
            return true;
        }
    } catch (...) {
        logCaught("searching candidate answers");
    }
    found.ClearData();
    if (!MyComm->bSimilarSearch || TextNormaliser::normalise(question).isEmpty())
        return false;
    try {
        const int wanted = std::max(2, MyComm->QSunCount.load());
        const std::vector<SimilarAnswer> list = store.SimilarAnswers(question, wanted);
        // Offered to the seller, who picks: from the prompt window's own
        // threshold, or where auto mode would take the first.
        const AutoAnswerSelector::Options options = AutoAnswerSelector::Options::thresholds();
        const int offeredFrom = std::min(MyComm->iSimilarAssistMinScore.load(), options.similarMin);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const SimilarAnswer& similar = list[i];
            const double next = i + 1 < list.size() ? list[i + 1].similarity : 0.0;
            const bool taken =
                int(similar.similarity * 100.0 + 1e-9) >= offeredFrom ||
                (i == 0 && AutoAnswerSelector::similarTaken(similar.similarity, next, options));
            if (!similar.node || !taken || !similar.meaningful)
                continue;
            // Shown with its similarity where a keyword candidate shows its score.
            similar.node->fScore = Currency::fromDouble(similar.similarity * 100.0);
            similar.node->Sort = found.Count();
            found.Add(similar.node);
        }
    } catch (...) {
        logCaught("searching similar questions");
        found.ClearData();
    }
    return found.Count() > 0;
}
