#include "ChatInputWriter.h"

#include "chatclient/TChatWin.h"
#include "records/TMyComm.h"

void ChatInputWriter::SendWordString(TChatWin* chat, const QString& SendS, bool ctrl, bool shift)
{
    if (!chat)
        return;
    if (chat->iChatType() == TChatWin::kChatTypeQQ) {
        if (chat->iRunType() > 0)
            chat->SetSendEditStr(SendS);
        return;
    }
    MyComm->cLastSelectString = SendS.trimmed();
    if (!chat->Profile || SendS.isEmpty())
        return;
    QString text = SendS;
    if (ctrl)
        text = chat->GetSendEditStr() + SendS;
    else if (shift)
        text = chat->GetSendEditStr() + QStringLiteral("\r\n") + SendS;
    chat->SetSendEditStr(text);
}
