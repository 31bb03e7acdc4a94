/*
 * Lists the chat client's main windows that have a seller account and finds chats through the
 * threads that made them. GetWangWangList fills the list that Get and GetAccOfProcessId read, so
 * both find nothing before it has run. GetTempChatWin is static and works on a fresh list of its
 * own: it picks the seller's window, has it drive the dialogs, then polls for a chat window of the
 * same thread.
 */
#include "TWangWangList.h"

#include "chatclient/TChatWin.h"
#include "chatclient/TChatWinList.h"
#include "chatclient/TFunCommCls.h"
#include "records/TMyComm.h"

TWangWang* TWangWangList::Get(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

int TWangWangList::GetWangWangList()
{
    // Destroys the listed objects, so pointers obtained from Get earlier must not be used after
    // this call.
    m_items.clear();
    for (const auto handle : TFunCommCls::GetTopWindows(QStringLiteral("StandardFrame"))) {
        const QString account = TWangWang::GetAccount(handle);
        if (account.isEmpty())
            continue;
        auto mainWindow = std::make_unique<TWangWang>(handle);
        mainWindow->SeftAccInfo.setcAccNameAndSub(account);
        m_items.push_back(std::move(mainWindow));
    }
    return Count();
}

QString TWangWangList::GetAccOfProcessId(std::uint32_t ThreadId) const
{
    for (const auto& mainWindow : m_items) {
        if (mainWindow->iThreadProcessId() == ThreadId)
            return mainWindow->SeftAccInfo.cAccNameAndSub();
    }
    return {};
}

int TWangWangList::GetTempChatWin(std::unique_ptr<TChatWin>& ChatWin, const QString& SelfAcc,
                                  const QString& ClsAcc, bool bAutoCloseCheck, const QString& cSendMM)
{
    ChatWin.reset();
    TWangWangList mainWindows;
    mainWindows.GetWangWangList();
    TWangWang* seller = nullptr;
    for (int i = 0; i < mainWindows.Count() && !seller; ++i) {
        if (mainWindows.Get(i)->SeftAccInfo.cAccNameAndSub() == SelfAcc)
            seller = mainWindows.Get(i);
    }
    if (!seller)
        return kNoMainWindow;
    if (seller->OpenTempChatWin(ClsAcc, bAutoCloseCheck, cSendMM) != TWangWang::kChatRequested)
        return kDialogsFailed;

    TFunCommCls::Pause(1000);
    constexpr int kWaitMs = 5000;
    constexpr int kStepMs = 500;
    // Looks at waited = 0, 500, up to 5000, so at most eleven times. The limit is tested after the
    // search, so each pause is followed by one more look.
    for (int waited = 0;; waited += kStepMs) {
        if (MyComm && MyComm->bIsExit)
            break;
        TChatWinList chats;
        TChatWinList::GetChatWinListAll(chats, false);
        if (const TChatWin* found = chats.GetChatWinOfThrId(seller->iThreadProcessId())) {
            // chats lives for this pass only, so the caller gets a new object built on the found
            // handle, not the pointer itself.
            ChatWin = std::make_unique<TChatWin>(found->MyChatWinH, TChatWin::kChatTypeWorkbench);
            return kOpened;
        }
        if (waited >= kWaitMs)
            break;
        TFunCommCls::Pause(kStepMs);
    }
    return kNoChatWindow;
}
