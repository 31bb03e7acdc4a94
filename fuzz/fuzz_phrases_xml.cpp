// Fuzzes the readers of XML phrase files with arbitrary file bytes: the
// preview's, then filling a preview tree from what it loaded, as the import
// window does; and the streaming reader of the import, which must hand over
// every entry of a file it accepted once, a category before its sub-entries,
// no two entries of one kind of one level at the same place.
#include "FuzzFile.h"
#include "matching/tNodeData.h"
#include "phrases/PhraseTreeModel.h"
#include "phrases/PhraseXmlReader.h"
#include "phrases/TMyFullTreeCls.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("phrases.xml", data, size);
    if (path.isEmpty())
        return 0;
    PhraseXmlReader stream;
    const bool streamed = stream.check(path);
    if (streamed) {
        int entries = 0;
        int depthBefore = 0;
        bool lastWasCategory = true;
        // Per open level, the places handed out for each kind.
        std::vector<std::set<std::pair<int, int>>> places;
        const bool read = stream.read(path, [&](tNodeData& entry, int depth, int place) {
            ++entries;
            // One level deeper only below a category.
            if (depth < 1 || depth > depthBefore + 1 || (depth > depthBefore && !lastWasCategory))
                std::abort();
            places.resize(std::size_t(depth));
            if (!places[std::size_t(depth - 1)].insert({entry._Type, place}).second || place < 0)
                std::abort();
            depthBefore = depth;
            lastWasCategory = entry._Type != 0;
        });
        if (!read || entries != stream.entryCount())
            std::abort();
    }
    TMyFullTreeCls file;
    if (!file.LoadXmlFile(path))
        return 0;
    PhraseTreeModel preview;
    file.FillTreeNodes(preview, nullptr, nullptr);
    preview.displayOrder();
    return 0;
}
