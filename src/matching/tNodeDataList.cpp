#include "tNodeDataList.h"

#include <utility>

tNodeData& tNodeDataList::Add(Item node)
{
    if (!node)
        node = std::make_shared<tNodeData>();
    m_items.push_back(std::move(node));
    return *m_items.back();
}

tNodeDataList::Item tNodeDataList::GetNodeDataOfID(int ID) const
{
    for (const Item& item : m_items) {
        if (item->ID == ID)
            return item;
    }
    return nullptr;
}

void tNodeDataList::MySort()
{
    const std::size_t n = m_items.size();
    for (std::size_t pass = 0; pass < n; ++pass) {
        for (std::size_t i = n - 1; i-- > 0;) {
            if (m_items[i]->_Type == m_items[i + 1]->_Type && m_items[i]->Sort > m_items[i + 1]->Sort)
                std::swap(m_items[i], m_items[i + 1]);
        }
    }
}
