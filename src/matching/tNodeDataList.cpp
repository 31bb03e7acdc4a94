#include "tNodeDataList.h"

#include <algorithm>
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
    // A node never moves past one of the other kind, so the kinds keep their
    // places and each run of neighbours of one kind is ordered on its own,
    // stably: equal positions keep the order they came in. A level of a
    // phrase file can hold a hundred thousand phrases in one run.
    auto runStart = m_items.begin();
    while (runStart != m_items.end()) {
        const int kind = (*runStart)->_Type;
        auto runEnd =
            std::find_if(runStart, m_items.end(), [kind](const Item& item) { return item->_Type != kind; });
        std::stable_sort(runStart, runEnd, [](const Item& a, const Item& b) { return a->Sort < b->Sort; });
        runStart = runEnd;
    }
}
