/*
 * Keeps messages in the order they were added and owns them, with index access that tolerates
 * positions outside the list.
 */
#include "TMagList.h"

void TMagList::Add(std::unique_ptr<TMsgCls> msg)
{
    // Null is dropped here, which lets ExistMsg dereference each item unchecked.
    if (msg)
        m_items.push_back(std::move(msg));
}

TMsgCls* TMagList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

// Destroys the message, so pointers to it from Items() die, and later messages move down one
// index.
void TMagList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

bool TMagList::ExistMsg(const QString& cMsgId) const
{
    for (const auto& item : m_items) {
        if (item->cMsgId.compare(cMsgId, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
