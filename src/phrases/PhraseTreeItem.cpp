/*
 * Keeps the links of a phrase tree: an item owns its children, points up to its parent without
 * owning it, and registers itself in its entry's TreeNode. Rows are not stored but found by
 * searching the parent's list, so inserting or taking a child leaves no stale number behind.
 * takeChild gives ownership to the caller, who can pass the item to insertChild and so move a
 * whole subtree.
 */
#include "PhraseTreeItem.h"

#include <algorithm>

PhraseTreeItem::PhraseTreeItem(std::shared_ptr<tNodeData> data, PhraseTreeItem* parent)
    : m_data(std::move(data)), m_parent(parent)
{
    if (m_data)
        m_data->TreeNode = this;
}

// An entry since given to another item points there, so only a link still aimed at this one is
// cleared.
PhraseTreeItem::~PhraseTreeItem()
{
    // The entry may outlive the item (a search result still holds it).
    if (m_data && m_data->TreeNode == this)
        m_data->TreeNode = nullptr;
}

PhraseTreeItem* PhraseTreeItem::child(int row) const
{
    if (row < 0 || row >= childCount())
        return nullptr;
    return m_children[std::size_t(row)].get();
}

int PhraseTreeItem::row() const
{
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_children;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(),
                     [this](const std::unique_ptr<PhraseTreeItem>& item) { return item.get() == this; });
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

int PhraseTreeItem::level() const
{
    // Starting at -1 leaves the parentless root out of the count: a page, whose only ancestor is
    // the root, gets 0.
    int level = -1;
    for (const PhraseTreeItem* item = m_parent; item; item = item->m_parent)
        ++level;
    return level;
}

bool PhraseTreeItem::contains(const PhraseTreeItem* other) const
{
    for (const PhraseTreeItem* item = other; item; item = item->m_parent) {
        if (item == this)
            return true;
    }
    return false;
}

PhraseTreeItem* PhraseTreeItem::previousSibling() const
{
    // For the first child this asks for row -1, which child() answers with null; nextSibling
    // relies on the same check past the end.
    return m_parent ? m_parent->child(row() - 1) : nullptr;
}

PhraseTreeItem* PhraseTreeItem::nextSibling() const
{
    return m_parent ? m_parent->child(row() + 1) : nullptr;
}

PhraseTreeItem* PhraseTreeItem::insertChild(int row, std::unique_ptr<PhraseTreeItem> item)
{
    row = std::clamp(row, 0, childCount());
    item->m_parent = this;
    PhraseTreeItem* raw = item.get();
    m_children.insert(m_children.begin() + row, std::move(item));
    return raw;
}

std::unique_ptr<PhraseTreeItem> PhraseTreeItem::takeChild(int row)
{
    if (row < 0 || row >= childCount())
        return nullptr;
    std::unique_ptr<PhraseTreeItem> item = std::move(m_children[std::size_t(row)]);
    m_children.erase(m_children.begin() + row);
    item->m_parent = nullptr;
    return item;
}
