// Fuzzes the reader of XML phrase files with arbitrary file bytes, then
// fills a preview tree from what it loaded, as the import window does.
#include "FuzzFile.h"
#include "phrases/PhraseTreeModel.h"
#include "phrases/TMyFullTreeCls.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("phrases.xml", data, size);
    TMyFullTreeCls file;
    if (!file.LoadXmlFile(path))
        return 0;
    PhraseTreeModel preview;
    file.FillTreeNodes(preview, nullptr, nullptr);
    preview.displayOrder();
    return 0;
}
