// A conversation handed over to a person: the seller is told, the robot stays
// out of it, and a buyer nobody answers in time is told a person will reply
// while the chat window moves on to the next waiting buyer.
#include "TMyAutowwThr.h"

#include "EngineGlobals.h"
#include "IDialogueHistory.h"
#include "IPromptWindow.h"
#include "ISellerAlert.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TChatWebCls.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TMsgCls.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/tGuestbook.h"

namespace {
constexpr int kMaxQ = 5;
} // namespace

void TMyAutowwThr::alertHandOff()
{
    FHandOffAlertDue = false;
    const ISellerAlert::HandOff alert = FHandOff;
    runOnMainThread([&] {
        if (frmShowDList)
            frmShowDList->ShowNote(
                QStringLiteral("%1 已转人工（%2），请 %3 接手")
                    .arg(alert.buyer,
                         alert.askedForPerson ? QStringLiteral("买家要求人工客服")
                                              : QStringLiteral("连续 %1 次答不上").arg(alert.fallbacksInRow),
                         alert.seller));
        if (sellerAlert)
            sellerAlert->handOff(alert);
    });
}

void TMyAutowwThr::DoHandedOff()
{
    const int holdMs = MyComm->iHandOffHoldTime;
    QString question;
    if (holdMs > 0 && handOffWaitedTooLong(holdMs, question)) {
        releaseHandOff(question);
        return;
    }
    if (followedBySeller())
        DoRun();
}

bool TMyAutowwThr::handOffWaitedTooLong(int holdMs, QString& question)
{
    const qint64 now = clockSteadyMs();
    // Text in the input box: the seller is answering.
    if (!FChatWin->GetSendEditStr().trimmed().isEmpty()) {
        FHandOffSinceMs = now;
        return false;
    }
    // A snapshot of its own: the assist step keeps its stored one to tell
    // what is new.
    QByteArray snapshot;
    bool read = false;
    runOnMainThread([&] {
        if (!FChatWin->ChatWebCls)
            FChatWin->FillWebClsList();
        read = FChatWin->ChatWebCls && FChatWin->ChatWebCls->GetChatListData(snapshot);
    });
    if (!read)
        return false;
    std::unique_ptr<TMsgCls> asked;
    std::unique_ptr<TMsgCls> answered;
    TChatTranscript::GetLastMegCls(snapshot, asked, answered, kMaxQ);
    // Any new message, from either side, starts the wait again.
    const QString seen =
        (asked ? asked->cMsgId : QString()) + u'\n' + (answered ? answered->cMsgId : QString());
    if (seen != FHandOffSeen) {
        FHandOffSeen = seen;
        FHandOffSinceMs = now;
        return false;
    }
    if (now - FHandOffSinceMs < holdMs || !asked)
        return false;
    // Only a buyer still waiting for a person is let go: when the seller's
    // own message is the last one, the seller has the conversation.
    const bool open = !asked->bAnswersOver;
    const bool onlyTheRobot =
        answered && answered->bIsSelfSendMsg && answered->cSendMsg.trimmed() == FHandOffText.trimmed();
    if (!open && !onlyTheRobot)
        return false;
    question = asked->cSendMsg;
    return true;
}

void TMyAutowwThr::releaseHandOff(const QString& question)
{
    const QString toSend =
        MyComm->cAutoAdd_Hand.get() + MyComm->cHandOffLeaveSend.get() + MyComm->cAutoAdd_End.get();
    // Not sent: nothing changes, the next cycle tries again.
    if (!FChatWin->AutoSendEditStr(toSend))
        return;
    ISellerAlert::HandOff alert = FHandOff;
    alert.holdSeconds = MyComm->iHandOffHoldTime / 1000;
    // The buyer was promised an answer: the question waits in the guestbook,
    // where the seller looks for what is still to answer.
    tGuestbook record;
    record.cSeftAccName = FChatWin->SeftAccInfo.cAccNameAndSub();
    record.cClassAccName = FChatWin->ClsAccInfo.cAccNameAndSub();
    record.cMessage = question;
    record.dData = clockNow();
    runOnMainThread([&] {
        try {
            if (MyDbCls)
                MyDbCls->SaveGuestbook(record);
        } catch (...) {
            logCaught("keeping a handed-over question in the guestbook");
        }
        if (frmShowDList)
            frmShowDList->ShowNote(
                QStringLiteral("%1 等人工超过 %2 秒，已告诉买家稍后回复，问题记入客户留言：%3")
                    .arg(alert.buyer, QString::number(alert.holdSeconds), question));
        if (sellerAlert)
            sellerAlert->handOffReleased(alert);
    });
    FHandedOffBuyer.clear();
    FHandOffSeen.clear();
    if (FChatWin->DoWinClose() && engineObserver)
        engineObserver->onConversationEnded(alert.buyer);
}
