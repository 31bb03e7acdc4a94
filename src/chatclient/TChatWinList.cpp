/*
 * Collects the open chat windows from the desktop's top-level windows and owns them in an indexed
 * list. Each scan filters by window class and title, wraps the matching handles in TChatWin
 * objects and appends them to the list it is given. ChatTypeOf() applies the same tests to a
 * single handle, so a change to a scan's filter belongs there too.
 */
#include "TChatWinList.h"

#include "chatclient/TFunCommCls.h"
#include "records/TMyComm.h"

#include <QStringList>

TChatWin* TChatWinList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void TChatWinList::Put(int index, std::unique_ptr<TChatWin> chatWin)
{
    // Replaces an existing slot and destroys its old window; it does not append, and with an index
    // out of range the window passed in is destroyed.
    if (index >= 0 && index < Count())
        m_items[static_cast<size_t>(index)] = std::move(chatWin);
}

std::unique_ptr<TChatWin> TChatWinList::Take(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto taken = std::move(m_items[static_cast<size_t>(index)]);
    // Later windows move down one place: after taking index 1 of 4, the old 2 and 3 are at 1 and
    // 2, which matters to a loop that counts upwards.
    m_items.erase(m_items.begin() + index);
    return taken;
}

TChatWin* TChatWinList::GetChatWinOfThrId(std::uint32_t ThreadId) const
{
    for (const auto& chatWin : m_items) {
        // A slot can be empty, since Put() accepts a null pointer.
        if (chatWin && chatWin->iThreadProcessId() == ThreadId)
            return chatWin.get();
    }
    return nullptr;
}

int TChatWinList::GetChatWinList(TChatWinList& List, int iChatWinType, bool DoInit)
{
    int added = 0;
    for (const auto handle : TFunCommCls::GetTopWindows(QStringLiteral("StandardFrame"))) {
        if (!TChatWin::ISChatWin(handle))
            continue;
        auto chatWin = std::make_unique<TChatWin>(handle, TChatWin::kChatTypeWorkbench);
        chatWin->MyChatWinType = iChatWinType;
        if (DoInit) {
            chatWin->WinInit();
            // With DoInit, a window lacking an input box or transcript view is discarded and not
            // counted; without it, the window is added with only its handle and types set.
            if (!chatWin->InitSucc())
                continue;
        }
        List.Add(std::move(chatWin));
        ++added;
    }
    return added;
}

bool TChatWinList::IsQqChat(winsys::Handle Handle)
{
    static const QStringList notChats = {QStringLiteral("QQ2010"),   QStringLiteral("QQ2011"),
                                         QStringLiteral("QQ2012"),   QStringLiteral("TXMenuWindow"),
                                         QStringLiteral("关闭窗口"), QStringLiteral("系统设置")};
    const QString title = TFunCommCls::GetTextStr(Handle);
    return !title.isEmpty() && !notChats.contains(title);
}

int TChatWinList::ChatTypeOf(winsys::Handle Handle)
{
    if (TFunCommCls::GetParentWindow(Handle) != 0)
        return -1;
    const QString className = TFunCommCls::GetClassNameStr(Handle);
    if (className == QLatin1String("StandardFrame"))
        return TChatWin::ISChatWin(Handle) ? TChatWin::kChatTypeWorkbench : -1;
    if (className == QLatin1String("TXGuiFoundation") && MyComm && MyComm->bOpenQQInf)
        return IsQqChat(Handle) ? TChatWin::kChatTypeQQ : -1;
    return -1;
}

int TChatWinList::GetChatWinListOfqq(TChatWinList& List)
{
    int added = 0;
    for (const auto handle : TFunCommCls::GetTopWindows(QStringLiteral("TXGuiFoundation"))) {
        if (!IsQqChat(handle))
            continue;
        auto chatWin = std::make_unique<TChatWin>(handle, TChatWin::kChatTypeQQ);
        // Stored in the window itself, because a QQ window's mode needs no profile.
        chatWin->setiRunType(1);
        List.Add(std::move(chatWin));
        ++added;
    }
    return added;
}

int TChatWinList::GetChatWinListAll(TChatWinList& List, bool DoInit)
{
    // List is not emptied first, so the result counts this call's additions and not the list's
    // length.
    int added = GetChatWinList(List, 1, DoInit);
    if (MyComm && MyComm->bOpenQQInf)
        added += GetChatWinListOfqq(List);
    return added;
}
