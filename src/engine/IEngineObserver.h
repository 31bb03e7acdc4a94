#pragma once

#include "ReplyKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TChatWin;

// What the conversation workers did, for the headless run's running
// commentary and summary, and for tests. Calls come from worker threads;
// implementations lock what they keep.
class IEngineObserver
{
public:
    enum class FallbackCause {
        None,
        NoKeywords,       // the question holds no stored keyword
        NoEntry,          // no entry shares a keyword with it
        ScoreTooLow,      // the best entry's score does not exceed the threshold
        MatchDegreeTooLow // its score does, its match degree is below the threshold
    };

    struct AutoAnswer
    {
        QString buyer;  // buyer name-and-sub
        QString seller; // seller name-and-sub
        QString question;
        QString sentText; // head + answer + tail as put into the input box
        ReplyKind kind = ReplyKind::Fallback;
        // Keyword reply: the sent entry's summed keyword score / 100 and match
        // degree. Fallback: those of the best entry found when nothing passed
        // the thresholds (zero when no entry shares a keyword).
        double score = 0;
        int matchDegree = 0;
        // Similar reply, and a fallback after the similar-question search: the
        // best entry's similarity (0..1), and what it needed.
        double similarity = 0;
        double similarityNeeded = 0;
        // Why a fallback was sent, with the thresholds it was measured against.
        FallbackCause cause = FallbackCause::None;
        double scoreNeeded = 0;    // a keyword match's score must exceed it
        int matchDegreeNeeded = 0; // and its match degree reach it (percent)
        bool sent = false;         // the send went through
        qint64 questionSeenMs = 0; // steady clock when the parse found the question
        qint64 textPutMs = 0;      // steady clock when the text was in the input box
    };

    virtual ~IEngineObserver() = default;
    virtual void onAutoAnswer(const AutoAnswer&) {}
    virtual void onCandidates(const QString& /*buyer*/, const QString& /*question*/, int /*count*/) {}
    virtual void onLearned(const QString& /*question*/, const QString& /*answer*/) {}
    virtual void onConversationEnded(const QString& /*buyer*/) {}
    // A conversation was handed over to the seller: the buyer asked for a
    // person, or the robot could not answer several times in a row. The
    // conversation follows assist mode until it ends. The seller is to be
    // alerted (the desktop program's tray balloon, the headless run's line).
    struct HandOff
    {
        QString buyer;
        QString seller;
        QString question;
        bool askedForPerson = false; // else: the fallbacks in a row
        int fallbacksInRow = 0;
    };
    virtual void onHandOff(const HandOff&) {}
    // Assist mode, and a conversation handed over to the seller: the prompt
    // window was filled for a buyer's new question, with these candidate
    // answers (none: it found nothing to offer).
    struct Suggestions
    {
        QString buyer;
        QString seller;
        QString question;
        int runMode = 0; // the seller account's
        QStringList candidates;
    };
    virtual void onSuggestions(const Suggestions&) {}
    // The seller answered a buyer's question in a conversation the robot
    // left to them (assist mode, a hand-off).
    struct SellerAnswer
    {
        QString buyer;
        QString seller;
        QString question;
        QString answer;
        int runMode = 0;
        QDateTime askedAt;    // the question's time in the transcript
        QDateTime answeredAt; // the answer's
        bool learned = false; // the pair went into the knowledge base
    };
    virtual void onSellerAnswer(const SellerAnswer&) {}
    // A transcript snapshot that counted as changed was parsed.
    virtual void onTranscriptParsed(const QString& /*buyer*/) {}
};
