#include "TChatWebCls.h"

#include "app/AnsiCodec.h"
#include "chatclient/TFunCommCls.h"

TChatWebCls::TChatWebCls(HWND WebH, TChatWin* ChatWin) : TWebCls(WebH, ChatWin) {}

bool TChatWebCls::GetChatListData(QByteArray& ChatListStr)
{
    if (!FWebDoc && FWebH != 0) {
        // The document was not ready when the view was made; try again and
        // keep what we get for the next snapshots.
        std::shared_ptr<winsys::IBrowser> browser;
        if (TFunCommCls::GetIEFromHWND(FWebH, browser) == winsys::kBrowserOk && browser) {
            FWebIE = browser;
            FWebDoc = browser->document();
        }
    }
    if (!FWebDoc)
        return false;
    std::u16string body;
    try {
        if (!FWebDoc->bodyOuterHtml(body))
            return false;
    } catch (...) {
        return false;
    }
    ChatListStr.append(toAnsi(QString::fromUtf16(body.data(), static_cast<qsizetype>(body.size()))));
    return ChatListStr.size() > kMinSnapshotBytes;
}
