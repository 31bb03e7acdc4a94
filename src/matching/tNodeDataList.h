#pragma once

#include "tNodeData.h"

#include <memory>
#include <vector>

// A list of nodes. Nodes are shared: a window may keep a node it shows while
// the list that found it is cleared, and a node lives while anyone holds it.
class tNodeDataList
{
public:
    using Item = std::shared_ptr<tNodeData>;

    // Appends the node; returns it.
    tNodeData& Add(Item node);
    tNodeData& Add(tNodeData node) { return Add(std::make_shared<tNodeData>(std::move(node))); }

    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    tNodeData& operator[](int i) const { return *m_items.at(std::size_t(i)); }
    const Item& item(int i) const { return m_items.at(std::size_t(i)); }
    void Delete(int i) { m_items.erase(m_items.begin() + i); }

    // The first node with that ID, or none.
    Item GetNodeDataOfID(int ID) const;
    // Orders by ascending Sort, moving nodes only past neighbours of the same
    // _Type: categories and entries keep their relative order.
    void MySort();
    // Lets go of every node and empties the list.
    void ClearData() { m_items.clear(); }

    std::vector<Item>::const_iterator begin() const { return m_items.cbegin(); }
    std::vector<Item>::const_iterator end() const { return m_items.cend(); }

private:
    std::vector<Item> m_items;
};
