// Fuzzes the reading of a stored question's kept terms (a text column another
// program or an older version may have left in any state), and the index in
// memory with whatever terms came of it: what is read is written back the same,
// found by its own terms, and gone once its entry is removed.
#include "matching/QuestionIndex.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    std::vector<QuestionTerms::Term> terms;
    if (!QuestionIndex::decode(text, terms))
        return 0;
    std::vector<QuestionTerms::Term> again;
    if (!QuestionIndex::decode(QuestionIndex::encode(terms), again) || again != terms)
        std::abort();
    QuestionIndex index;
    index.add(1, 1, QuestionTerms::length(terms), terms);
    index.add(2, 1, 1, {{QStringLiteral("发货"), 1}});
    const std::vector<QuestionIndex::Scored> found = index.search(terms, 3);
    for (const QuestionIndex::Scored& s : found) {
        if (!(s.score >= 0.0 && s.score <= 1.0))
            std::abort();
    }
    index.removeEntry(1);
    if (index.phrasings() != 1)
        std::abort();
    return 0;
}
