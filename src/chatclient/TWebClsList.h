#pragma once

#include "chatclient/TInfoWebCls.h"
#include "chatclient/TWebCls.h"

#include <memory>
#include <vector>

// Owning list of the browser views of one chat window.
template <class View> class TOwningViewList
{
public:
    void Add(std::unique_ptr<View> view) { m_items.push_back(std::move(view)); }
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // nullptr for an index outside the list.
    View* Get(int index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }

protected:
    std::vector<std::unique_ptr<View>> m_items;
};

class TWebClsList : public TOwningViewList<TWebCls>
{
public:
    // The first information page that is shown on screen; nullptr when none.
    TWebCls* GetFocusWeb() const;
};

class TInfoWebClsList : public TOwningViewList<TInfoWebCls>
{
};
