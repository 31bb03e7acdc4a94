#pragma once

#include "TMsgCls.h"

#include <memory>
#include <vector>

// An owning list of messages.
class TMagList
{
public:
    TMagList() = default;
    TMagList(const TMagList&) = delete;
    TMagList& operator=(const TMagList&) = delete;

    void Add(std::unique_ptr<TMsgCls> msg);
    int Count() const { return int(m_items.size()); }
    TMsgCls* Items(int index) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // True when a member's cMsgId equals the argument ignoring case.
    bool ExistMsg(const QString& cMsgId) const;

private:
    std::vector<std::unique_ptr<TMsgCls>> m_items;
};
