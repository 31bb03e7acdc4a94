#pragma once

#include "chatclient/IWindowSystem.h"
#include "chatclient/TChatWebCls.h"
#include "chatclient/TWebClsList.h"
#include "records/tAccInfoCls.h"

#include <QString>

#include <cstdint>
#include <memory>

class tAccProfile;

// One chat window of the seller's chat client (chat type 0) or of QQ (chat
// type 1): the handles of its controls, the two accounts of the conversation
// shown, the bound profile and the browser views. Belongs to one worker.
class TChatWin
{
public:
    using HWND = winsys::Handle;

    static constexpr int kChatTypeWorkbench = 0;
    static constexpr int kChatTypeQQ = 1;

    // Longest input-box text read, in UTF-16 units.
    static constexpr int kMaxEditLen = 1023;
    // Pauses around pressing buttons and sending.
    static constexpr unsigned kBeforeClickMs = 500;
    static constexpr unsigned kAfterClickMs = 200;
    static constexpr unsigned kBeforeSendMs = 500;

    TChatWin(HWND ChatWinH, int ChatType);
    ~TChatWin();
    TChatWin(const TChatWin&) = delete;
    TChatWin& operator=(const TChatWin&) = delete;

    std::uint32_t iThreadProcessId() const { return FThreadProcessId; }
    int iChatType() const { return FChatType; }
    // QQ: the window's own run mode; otherwise the profile's, -1 without one.
    int iRunType() const;
    void setiRunType(int value);

    // Class functions.
    static bool ISChatWin(HWND Handle);
    static bool FixIsChatWin(HWND Handle);
    static QString GetQQName(const QString& Title);

    // Finds the controls, scans the views, reads the accounts and binds the
    // profile (replacing an earlier binding). Workbench windows only.
    void WinInit();
    // Scans the views and reads the accounts again; binds a profile only
    // when the window has none yet.
    void ReWinInit();
    void FillWebClsList();
    bool GetAccInfo();
    bool InitSucc() const;

    QString GetSendEditStr() const;
    bool SetSendEditStr(const QString& Text);
    bool DoSend();
    bool AutoSendEditStr(const QString& Text);
    bool DoWinClose();
    bool ClearInput();
    bool ExistChatWin() const;
    bool ChatWinIsActive() const;
    bool CloseBtnEnabled() const;

    tAccInfoCls ClsAccInfo;
    tAccInfoCls SeftAccInfo;
    HWND MyChatWinH = 0;
    HWND MyEditH = 0;
    HWND MyCloseH = 0;
    int MyChatWinType = 0;
    tAccProfile* Profile = nullptr;
    TWebClsList WebClsList;
    TInfoWebClsList InfoWebClsList;
    std::unique_ptr<TChatWebCls> ChatWebCls;

private:
    void BindProfile();

    std::uint32_t FThreadProcessId = 0;
    int FChatType = kChatTypeWorkbench;
    int FRunType = 1;
};
