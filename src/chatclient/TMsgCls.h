#pragma once

#include "records/tAccInfoCls.h"

#include <QDateTime>
#include <QString>

// One chat message read from a transcript. A new record is all empty, 0 and false.
class TMsgCls
{
public:
    QString cMsgId;          // the chat client's id of the message; empty when absent
    tAccInfoCls SendIdInfo;  // the sender
    tAccInfoCls ClsAccInfo;  // the buyer of the conversation (not filled by the parser)
    tAccInfoCls SeftAccInfo; // the seller of the conversation (not filled by the parser)
    int iSendAccType = 0;    // account kind of the sender; 0 when the sender id is 8 characters or fewer
    QString cSendMsg;        // plain text
    QString cSendMsgHtml;    // the content block's markup, trimmed
    QDateTime dSendMsgTime;  // invalid: none
    bool bIsSaveDb = false;
    bool bIsOverDo = false;      // an automatic reply of the chat client
    bool bIsSelfSendMsg = false; // sent by the seller side of the chat window
    bool bIsHistory = false;     // re-displayed from an earlier conversation
    bool bAnswersOver = false;   // on a question: the seller has written after it
};
