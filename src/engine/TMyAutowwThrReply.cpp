// Reply selection of the conversation worker: cutting a question into stored
// keywords, the assist-mode candidates, the auto-mode answer with its
// thresholds, and self-learning of what the seller answered.
#include "TMyAutowwThr.h"

#include "AutoAnswerSelector.h"
#include "FallbackTally.h"
#include "MissQueue.h"
#include "WorkerReports.h"

#include "base/Log.h"

#include "EngineGlobals.h"
#include "IEngineObserver.h"
#include "IPromptWindow.h"
#include "base/MainThread.h"

#include "accounts/tAccProfile.h"
#include "base/Clock.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TMsgCls.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "menus/IGuestbookSink.h"
#include "menus/MenuTurnRunner.h"
#include "menus/TMyDoMenu.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/tGuestbook.h"

namespace {

// Guestbook messages of the reply menus go to the data store.
class StoreGuestbookSink : public IGuestbookSink
{
public:
    bool SaveGuestbook(const MenuGuestbookEntry& entry) override
    {
        tGuestbook record;
        record.cSeftAccName = entry.cSeftAccName;
        record.cClassAccName = entry.cClassAccName;
        record.cMessage = entry.cMessage;
        record.dData = entry.dData;
        record.bCheck = entry.bCheck;
        try {
            return MyDbCls && MyDbCls->SaveGuestbook(record);
        } catch (...) {
            logCaught("saving a guestbook message");
            return false; // the buyer is not told about a store failure
        }
    }
};

// The robot could not answer the question: it goes to the seller's teaching
// list, with the line that asked it.
void recordMiss(const TChatWin& chat, const QString& question)
{
    const QString example = QStringLiteral("%1(%2): %3")
                                .arg(chat.ClsAccInfo.cAccNameAndSub(),
                                     clockNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), question);
    static MissQueue misses;
    misses.add({question, chat.SeftAccInfo.cAccNameAndSub(), example});
    const bool handed = runOnMainThread([&] {
        try {
            if (MyDbCls)
                misses.write(*MyDbCls);
            else
                misses.clear(); // no store to keep them in
        } catch (...) {
            logCaught("recording an unanswered question");
        }
    });
    // The program is ending and no write will come: nothing may be left for
    // the store of a later run.
    if (!handed)
        misses.clear();
}

} // namespace

void TMyAutowwThr::GetWordList(const QString& AdvisoryStr)
{
    FWordList.clear();
    if (AdvisoryStr.trimmed().isEmpty() || MyComm->bIsExit)
        return;
    // The whole walk in one main-thread step: the same look-ups in the same
    // order as handing over piece by piece, but one hand-over per question
    // instead of one per character, so many busy windows don't queue up.
    runOnMainThread([&] { LookUpWordList(AdvisoryStr); });
}

void TMyAutowwThr::LookUpWordList(const QString& AdvisoryStr)
{
    try {
        if (MyDbCls)
            FWordList = MyDbCls->questionKeywords(AdvisoryStr);
    } catch (...) {
        logCaught("looking up the question's keywords");
        FWordList.clear(); // a failing look-up finds nothing
    }
}

void TMyAutowwThr::ShowAdvisoryAnswers(const QString& question)
{
    if ((FChatWin->iRunType() != 1 && !handedOff()) || question.isEmpty() || question == FAdvisoryStr)
        return;
    FAdvisoryStr = question;
    FAnswersStr.clear();
    GetWordList(question);
    // A question without keywords may still be like a stored one.
    if (FWordList.isEmpty() && !MyComm->bSimilarSearch) {
        recordMiss(*FChatWin, question);
        WorkerReports::suggestions(*FChatWin, question, {});
        return;
    }
    // Told before the window fills, so a printed run shows the question
    // above its candidates.
    if (engineObserver)
        engineObserver->onCandidates(FChatWin->ClsAccInfo.cAccNameAndSub(), question,
                                     static_cast<int>(FWordList.size()));
    bool searched = false, found = false;
    QStringList offered;
    runOnMainThread([&] {
        if (frmRecList) {
            searched = true;
            found = frmRecList->FillAnswersMsgListOfWord(FAdvisoryStr, FWordList);
            if (found)
                offered = WorkerReports::shownCandidates(*frmRecList);
        }
        ShowWin();
    });
    if (searched && !found)
        recordMiss(*FChatWin, question);
    if (searched)
        WorkerReports::suggestions(*FChatWin, question, offered);
}

void TMyAutowwThr::DoAutoAnswers(const QString& question)
{
    IEngineObserver::AutoAnswer report;
    report.question = question;
    report.questionSeenMs = FQuestionSeenMs;

    FAdvisoryStr = question;
    FWordList.clear();
    const AutoAnswerSelector::Options options = AutoAnswerSelector::Options::current();
    const QString seller = FChatWin->SeftAccInfo.cFullAccName();
    const QString buyer = FChatWin->ClsAccInfo.cFullAccName();
    // Auto mode ends the conversation after every answer: the row of
    // fallbacks to a buyer is kept for the run, not by this worker alone.
    const AutoAnswerSelector::Reply reply = AutoAnswerSelector::reply(
        [](const std::function<void(IMyDbClsInt&)>& step) {
            runOnMainThread([&] {
                if (MyDbCls)
                    step(*MyDbCls);
            });
        },
        question, options, AutoAnswerSelector::Wording::current(),
        [&] {
            FFallbacksInRow = fallbackTally ? fallbackTally->add(seller, buyer) : FFallbacksInRow + 1;
            return FFallbacksInRow;
        });
    const AutoAnswerSelector::Choice& choice = reply.choice;
    FWordList = choice.keywords;
    if (isKnowledgeReply(reply.kind)) {
        FFallbacksInRow = 0;
        if (fallbackTally)
            fallbackTally->reset(seller, buyer);
    }
    report.kind = reply.kind;
    report.scoreNeeded = options.minWeight;
    report.matchDegreeNeeded = options.minPP;
    report.similarityNeeded = options.similar ? options.similarMin / 100.0 : 0;
    report.score = choice.score;
    report.matchDegree = choice.matchDegree;
    report.similarity = choice.similarity;
    report.cause = choice.cause;

    if (reply.kind == ReplyKind::Fallback && !question.trimmed().isEmpty())
        recordMiss(*FChatWin, question);
    PAnswersMsgCls->cSendMsg = reply.text;

    report.textPutMs = clockSteadyMs();
    report.sent = FChatWin->AutoSendEditStr(reply.text);
    const bool handOff = reply.kind == ReplyKind::HandOff;
    if (handOff && report.sent) {
        // The conversation stays open for the seller.
        FHandedOffBuyer = buyer;
        FHandOffText = reply.text;
        FFallbacksInRow = 0;
        if (fallbackTally)
            fallbackTally->reset(seller, buyer);
        FHandOff = ISellerAlert::HandOff();
        FHandOff.buyer = FChatWin->ClsAccInfo.cAccNameAndSub();
        FHandOff.seller = FChatWin->SeftAccInfo.cAccNameAndSub();
        FHandOff.question = question;
        FHandOff.askedForPerson = reply.askedForPerson;
        FHandOff.fallbacksInRow = reply.askedForPerson ? 0 : reply.fallbacksInRow;
        FHandOff.chatWindow = FChatWinH;
        FHandOff.holdSeconds = MyComm->iHandOffHoldTime / 1000;
        FHandOffAlertDue = true;
        FHandOffSinceMs = clockSteadyMs();
        FHandOffSeen.clear();
    } else if (report.sent) {
        FChatWin->DoWinClose();
    }

    if (engineObserver) {
        if (report.cause == IEngineObserver::FallbackCause::NoEntry && !FWordList.isEmpty() &&
            report.kind == ReplyKind::Fallback)
            explainBelowThreshold(report);
        report.buyer = FChatWin->ClsAccInfo.cAccNameAndSub();
        report.seller = FChatWin->SeftAccInfo.cAccNameAndSub();
        report.sentText = reply.text;
        engineObserver->onAutoAnswer(report);
        if (handOff && report.sent) {
            IEngineObserver::HandOff alert;
            alert.buyer = report.buyer;
            alert.seller = report.seller;
            alert.question = question;
            alert.askedForPerson = reply.askedForPerson;
            alert.fallbacksInRow = reply.fallbacksInRow;
            engineObserver->onHandOff(alert);
        }
    }
}

bool TMyAutowwThr::handedOff() const
{
    return !FHandedOffBuyer.isEmpty() && FHandedOffBuyer == FChatWin->ClsAccInfo.cFullAccName();
}

void TMyAutowwThr::explainBelowThreshold(IEngineObserver::AutoAnswer& report)
{
    // The entry that would have led without the score threshold tells the
    // seller how far off the question was.
    const std::optional<std::pair<double, int>> best = runOnMainThreadResult([&]() -> std::pair<double, int> {
        tNodeDataList found;
        try {
            if (MyDbCls && MyDbCls->QAnswersMsgListOfWord(FAdvisoryStr, FWordList, found, 1, 0) &&
                found.Count() > 0)
                return {found.item(0)->fScore.toDouble() / 100.0, found.item(0)->GetPP()};
        } catch (...) {
            logCaught("searching the best entry below the threshold");
        }
        return {0.0, -1};
    });
    if (best && best->second >= 0) {
        report.score = best->first;
        report.matchDegree = best->second;
        report.cause = IEngineObserver::FallbackCause::ScoreTooLow;
    }
}

bool TMyAutowwThr::SaveSmartDb(const TMsgCls* AdvisoryMsgCls, const TMsgCls* AnswersMsgCls)
{
    if (!AdvisoryMsgCls || !AnswersMsgCls || !MyComm->bIsSeftStudy)
        return false;
    const QString answer = AnswersMsgCls->cSendMsg;
    const QString question = AdvisoryMsgCls->cSendMsg;
    // The hand-off text is the robot's, not the seller's answer.
    if (answer == FLastLearnedAnswer || answer == FHandOffText || AdvisoryMsgCls->bIsHistory ||
        MyComm->MsgExist(answer, 0) || MyComm->MsgExist(question, 1))
        return false;

    FLastLearnedAnswer = answer;
    *FNodeData =
        tNodeData::LearnedPair(question, answer, MyComm->MyDict, MyComm->MyCommonWords, MyComm->MySynonyms);

    bool saved = false;
    runOnMainThread([&] {
        try {
            saved = MyDbCls && MyDbCls->SaveNodeDb(*FNodeData, 1);
        } catch (...) {
            // learning is best effort; the buyer never hears of it
            logCaught("learning the seller's answer");
        }
    });
    if (engineObserver)
        engineObserver->onLearned(question, answer);
    return saved;
}

void TMyAutowwThr::DoAnswersMenu()
{
    FMyDoMenu->setProfile(FChatWin->Profile);
    StoreGuestbookSink guestbook;
    MenuTurnRunner runner(
        *FMyDoMenu, [](const std::function<void()>& step) { runOnMainThread(step); }, &guestbook);
    MenuTurnRequest request;
    request.advisory = PAdvisoryMsgCls->cSendMsg;
    request.lastAnswers = PAnswersMsgCls->cSendMsg;
    request.buyerAccName = FChatWin->ClsAccInfo.cAccName();
    request.buyerNameAndSub = FChatWin->ClsAccInfo.cAccNameAndSub();
    request.sellerNameAndSub = FChatWin->SeftAccInfo.cAccNameAndSub();
    const MenuTurnResult result = runner.run(request);
    if (result.answer.isEmpty())
        return;

    IEngineObserver::AutoAnswer report;
    report.question = PAdvisoryMsgCls->cSendMsg;
    report.questionSeenMs = FQuestionSeenMs;
    report.kind = ReplyKind::Menu;
    PAnswersMsgCls->cSendMsg = result.answer;
    report.textPutMs = clockSteadyMs();
    report.sent = FChatWin->AutoSendEditStr(result.answer);
    if (report.sent)
        FChatWin->DoWinClose();
    PAnswersMsgCls->SendIdInfo.setcFullAccName(FChatWin->SeftAccInfo.cFullAccName());
    ShowData(PAdvisoryMsgCls.get(), PAnswersMsgCls.get());
    if (engineObserver) {
        report.buyer = FChatWin->ClsAccInfo.cAccNameAndSub();
        report.seller = FChatWin->SeftAccInfo.cAccNameAndSub();
        report.sentText = result.answer;
        engineObserver->onAutoAnswer(report);
    }
}
