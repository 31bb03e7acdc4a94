// Fuzzes the synonym-table reader with arbitrary file bytes, and the matched
// form and terms of a question cut with whatever table came of it. The input's
// first line is also used as a question, so odd questions meet odd tables.
#include "FuzzFile.h"
#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("Synonyms.txt", data, size);
    SynonymTable table;
    if (!table.loadFromFile(path))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString question = text.section(u'\n', 0, 0);
    (void)table.digest();
    (void)QuestionTerms::of(question, nullptr, &table);
    (void)QuestionTerms::of(QStringLiteral("亲，啥时候发货呀？"), nullptr, &table);
    return 0;
}
