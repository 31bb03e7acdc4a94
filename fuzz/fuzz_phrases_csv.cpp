// Fuzzes the reader of comma-separated phrase files with arbitrary bytes,
// then formats what it read back the way the export writes it.
#include "matching/tNodeData.h"
#include "phrases/PhraseCsv.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<PhraseCsvRow> rows;
    int skipped = 0;
    QString error;
    if (!PhraseCsv::parse(bytes, rows, skipped, error))
        return 0;
    for (const PhraseCsvRow& row : rows) {
        tNodeData phrase;
        phrase.ShortKey = row.shortKey;
        phrase.SetNameText(row.text);
        phrase.cAdvisoryMsg = row.question;
        PhraseCsv::formatRow(phrase);
    }
    return 0;
}
