// Fuzzes the synonym-table reader with arbitrary file bytes, and the matched
// form and terms of a question cut with whatever table came of it. The input's
// first line is also used as a question, so odd questions meet odd tables.
// The same bytes are read as a table of word counts, which weighs the terms of
// an index the question is then searched in.
#include "FuzzFile.h"
#include "matching/QuestionIndex.h"
#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"
#include "matching/WordCommonness.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("Synonyms.txt", data, size);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString question = text.section(u'\n', 0, 0);
    WordCommonness counts;
    if (counts.loadFromText(text)) {
        QuestionIndex index;
        index.setCommonness(&counts);
        const auto stored = QuestionTerms::of(QStringLiteral("这件会不会掉色"), nullptr, nullptr);
        index.add(1, 1, QuestionTerms::length(stored), stored);
        const std::vector<QuestionTerms::Term> terms = QuestionTerms::of(question, nullptr, nullptr);
        (void)index.search(terms, 2);
        (void)index.similarityTo(terms, {1, 2});
    }
    SynonymTable table;
    if (!table.loadFromFile(path))
        return 0;
    (void)table.digest();
    (void)QuestionTerms::of(question, nullptr, &table);
    (void)QuestionTerms::of(QStringLiteral("亲，啥时候发货呀？"), nullptr, &table);
    return 0;
}
