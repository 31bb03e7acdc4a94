/*
 * Builds the new content of a chat window's input box from a picked text and, as a separate
 * delayed step, presses send.
 */
#include "ChatInputWriter.h"

#include "chatclient/TChatWin.h"
#include "engine/EngineGlobals.h"
#include "records/TMyComm.h"

#include <QTimer>

namespace {
constexpr int kSendDelayMs = 200;
} // namespace

void ChatInputWriter::SendWordString(TChatWin* chat, const QString& SendS, bool ctrl, bool shift)
{
    if (!chat)
        return;
    // QQ windows take the text as it is, whatever keys are held, and only in a run mode above 0.
    if (chat->iChatType() == TChatWin::kChatTypeQQ) {
        if (chat->iRunType() > 0)
            chat->SetSendEditStr(SendS);
        return;
    }
    MyComm->cLastSelectString = SendS.trimmed();
    if (!chat->Profile || SendS.isEmpty())
        return;
    QString text = SendS;
    // Ctrl wins when both keys are held.
    if (ctrl)
        text = chat->GetSendEditStr() + SendS;
    else if (shift)
        text = chat->GetSendEditStr() + QStringLiteral("\r\n") + SendS;
    chat->SetSendEditStr(text);
}

void ChatInputWriter::sendLater(QObject* context, winsys::Handle window)
{
    // Only the handle is captured, so the chat window is looked up again when the timer fires.
    QTimer::singleShot(kSendDelayMs, context, [window] {
        TChatWin* now = ActiveChatWin.load();
        if (now && now->MyChatWinH == window && now->ExistChatWin())
            now->DoSend();
    });
}
