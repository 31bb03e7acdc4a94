#pragma once

#include <QString>

#include <vector>

class TMenuNode;

// A display tree without widgets: the editor and tester mirror it in their
// tree views, and ReWriteXml writes a menu back from it. Items point at
// entries owned by the menu's node list.
struct MenuTreeItem
{
    QString text; // the entry's title, or "[" tag "]" title
    TMenuNode* node = nullptr;
    bool expanded = false;
    bool selected = false;
    std::vector<MenuTreeItem> children;
};

using MenuTree = std::vector<MenuTreeItem>;
