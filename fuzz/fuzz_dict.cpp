// Fuzzes Dict.dat loading with arbitrary file bytes and, when words were
// loaded, cuts a text with them.
#include "FuzzFile.h"
#include "matching/TMyDict.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("Dict.dat", data, size);
    TMyDict dict;
    dict.LoadDictFromFile(path);
    if (dict.DictLen() > 0) {
        QStringList words;
        dict.GetMaxWordList(QStringLiteral(u"请问这件衣服什么时候发货，有M码吗abc"), words);
    }
    return 0;
}
