#pragma once

#include "chatclient/IWindowSystem.h"
#include "records/tAccInfoCls.h"

#include <QString>

#include <cstdint>

// One main window of the seller's chat client: the seller account logged in
// there and the thread that made it (its chat windows share that thread).
class TWangWang
{
public:
    using HWND = winsys::Handle;

    // Outcomes of OpenTempChatWin.
    static constexpr int kChatRequested = 0;
    static constexpr int kContactRequested = 1;
    static constexpr int kSecurityCheck = 2;
    static constexpr int kNothingDone = -1;
    static constexpr int kConfirmed2012 = -2;
    static constexpr int kConfirmedMessage = -3;
    static constexpr int kSendDialogCancelled = -4;

    explicit TWangWang(HWND iWangWangH);

    HWND iWangWangH() const { return FWangWangH; }
    std::uint32_t iThreadProcessId() const { return FThreadProcessId; }

    // The window contains the tool bar only main windows have.
    static bool FixIsWangWang(HWND iWangWangH);
    // For a main window, the trimmed title before "-卖家工作台" (which must
    // not start the title); empty otherwise.
    static QString GetAccount(HWND iWangWangH);

    // Drives the client's own dialogs to open a chat with the buyer. The
    // verification text goes into a contact request when the client asks
    // for one. Returns one of the outcome codes above.
    int OpenTempChatWin(const QString& ClsAcc, bool bAutoCloseCheck, const QString& cSendMM = QString());

    tAccInfoCls SeftAccInfo;

private:
    HWND FindDialog(const QString& title) const;

    HWND FWangWangH = 0;
    std::uint32_t FThreadProcessId = 0;
};
