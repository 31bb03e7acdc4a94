#include "TChatWebCls.h"

#include "base/Log.h"

#include "chatclient/TChatTranscript.h"
#include "chatclient/TFunCommCls.h"

TChatWebCls::TChatWebCls(HWND WebH, TChatWin* ChatWin) : TWebCls(WebH, ChatWin) {}

TChatWebCls::TChatWebCls(const TWebCls& scanned) : TWebCls(scanned, SameControl{}) {}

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
        return readFailed(true);
    std::u16string body;
    try {
        if (!FWebDoc->bodyOuterHtml(body))
            return readFailed(true);
    } catch (...) {
        logCaught("reading the transcript view's markup");
        return false;
    }
    readFailed(false);
    ChatListStr.append(QString::fromUtf16(body.data(), static_cast<qsizetype>(body.size())).toUtf8());
    return ChatListStr.size() > kMinSnapshotBytes;
}

bool TChatWebCls::readFailed(bool failed)
{
    // A hung client fails every cycle; one line when it starts and one when
    // it ends say what the log needs to.
    if (failed != m_readFailing) {
        m_readFailing = failed;
        logProblem(
            "reading the transcript view",
            failed ? QStringLiteral("the chat window's transcript cannot be read; trying again each cycle")
                   : QStringLiteral("the chat window's transcript can be read again"));
    }
    return false;
}

bool TChatWebCls::GetLastMegCls(const QByteArray& ChatListStr, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                                std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ)
{
    return TChatTranscript::GetLastMegCls(ChatListStr, AdvisoryMsgCls, AnswersMsgCls, MaxQ);
}
