/*
 * Picks the information page currently on screen; the list keeps owning the returned view.
 */
#include "TWebClsList.h"

TWebCls* TWebClsList::GetFocusWeb() const
{
    for (const auto& view : m_items) {
        if (view->WebType() == TWebCls::kInfoPage && view->IsWebVisible())
            return view.get();
    }
    return nullptr;
}
