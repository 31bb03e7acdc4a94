#pragma once

#include "matching/tNodeData.h"

#include <memory>
#include <vector>

// One entry of a phrase tree as the window shows it: a category or a phrase,
// its children in display order. The entry itself is shared, so a list that
// found it and the tree that shows it may both hold it; the entry points back
// at its item through TreeNode while the item lives.
class PhraseTreeItem
{
public:
    PhraseTreeItem(std::shared_ptr<tNodeData> data, PhraseTreeItem* parent);
    ~PhraseTreeItem();
    PhraseTreeItem(const PhraseTreeItem&) = delete;
    PhraseTreeItem& operator=(const PhraseTreeItem&) = delete;

    tNodeData& data() const { return *m_data; }
    const std::shared_ptr<tNodeData>& sharedData() const { return m_data; }
    PhraseTreeItem* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    PhraseTreeItem* child(int row) const;
    // Position among the parent's children; -1 without parent.
    int row() const;
    // 0 for a page's root, 1 for its children, and so on.
    int level() const;
    bool isCategory() const { return m_data && m_data->_Type != 0; }
    // Whether `other` is this item or lies in its subtree.
    bool contains(const PhraseTreeItem* other) const;
    PhraseTreeItem* previousSibling() const;
    PhraseTreeItem* nextSibling() const;

    // Tree surgery for the model; nobody else calls these.
    PhraseTreeItem* insertChild(int row, std::unique_ptr<PhraseTreeItem> item);
    std::unique_ptr<PhraseTreeItem> takeChild(int row);

private:
    std::shared_ptr<tNodeData> m_data;
    PhraseTreeItem* m_parent;
    std::vector<std::unique_ptr<PhraseTreeItem>> m_children;
};
