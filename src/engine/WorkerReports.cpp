/*
 * Copies the state of a conversation into report structures and hands them to the engine's
 * observer within the same call. Without an observer the two reporting functions do nothing. The
 * candidates are collected separately, so the caller reads the prompt window first and passes the
 * list on.
 */
#include "WorkerReports.h"

#include "EngineGlobals.h"
#include "IEngineObserver.h"
#include "IPromptWindow.h"

#include "chatclient/TChatWin.h"
#include "chatclient/TMsgCls.h"

namespace {
// More rows than a page of the prompt window ever shows.
constexpr int kMaxCandidates = 20;
} // namespace

QStringList WorkerReports::shownCandidates(const IPromptWindow& prompt)
{
    QStringList candidates;
    for (int row = 0; row < kMaxCandidates; ++row) {
        const QString text = prompt.GetNodeDataOfID(row);
        // The first empty row ends the list, so rows 0 to 2 filled and row 3 empty give three
        // candidates, whatever follows.
        if (text.isEmpty())
            break;
        candidates << text;
    }
    return candidates;
}

void WorkerReports::suggestions(const TChatWin& chat, const QString& question, const QStringList& candidates)
{
    if (!engineObserver)
        return;
    IEngineObserver::Suggestions report;
    report.buyer = chat.ClsAccInfo.cAccNameAndSub();
    report.seller = chat.SeftAccInfo.cAccNameAndSub();
    report.question = question;
    report.runMode = chat.iRunType();
    report.candidates = candidates;
    engineObserver->onSuggestions(report);
}

void WorkerReports::sellerAnswer(const TChatWin& chat, const TMsgCls& question, const TMsgCls& answer,
                                 bool learned)
{
    // An earlier conversation shown again is no answer of today's.
    if (!engineObserver || question.bIsHistory || answer.cSendMsg.trimmed().isEmpty())
        return;
    IEngineObserver::SellerAnswer report;
    report.buyer = chat.ClsAccInfo.cAccNameAndSub();
    report.seller = chat.SeftAccInfo.cAccNameAndSub();
    report.question = question.cSendMsg;
    report.answer = answer.cSendMsg;
    report.runMode = chat.iRunType();
    // Both times are those the messages carry, not the moment of the report.
    report.askedAt = question.dSendMsgTime;
    report.answeredAt = answer.dSendMsgTime;
    report.learned = learned;
    engineObserver->onSellerAnswer(report);
}
