// Fuzzes the reply-menu reader with arbitrary file bytes, then walks what it
// loaded the ways the dialogue and the editor do.
#include "FuzzFile.h"
#include "menus/TMenuInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("menu.xml", data, size);
    TMenuInfo menu;
    if (!menu.LoadXmlFile(path))
        return 0;
    if (menu.GetMenuInfo() && menu.GetRootNode()) {
        MenuTree tree;
        menu.FillAllTreeNodes(tree, true);
    }
    return 0;
}
