#pragma once

#include "IEngineObserver.h"
#include "ReplyKind.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IMyDbClsInt;
struct SimilarAnswer;
class tNodeData;

// What auto mode answers a buyer's question, stage by stage: the same
// question stored (exact), enough shared keywords (keyword), and, only where
// those would send the fallback, a stored question close enough in its terms
// (similar); else the fallback. The worker, `verbando-cli kb answer` and the
// evaluation all decide through here, so what they measure is the robot; the
// worker and `kb answer` also take the text to send from here (reply).
class AutoAnswerSelector
{
public:
    // The stage that chose an answer is the kind of the reply it makes.
    using Stage = ReplyKind;

    struct Options
    {
        int minWeight = 2;     // keyword score must exceed this × 100
        int minPP = 100;       // and the match degree reach this (percent)
        bool similar = true;   // the similar-question stage runs
        bool normalise = true; // keywords looked for in the normalised question
        int similarMin = 60;   // least similarity of its answer (percent)
        // Below that, still taken from this similarity up when the first
        // entry leads the second by this ratio (percent): a question alike
        // one entry only is less likely a wrong answer than one alike two.
        int similarLeadMin = 32;
        int similarLeadRatio = 250;
        QStringList handOffWords;

        // The settings as they stand.
        static Options current();
        // The same without the hand-off words (which take normalising).
        static Options thresholds();
    };

    struct Choice
    {
        Stage stage = Stage::Fallback;
        QString answer; // the entry's text (line breaks kept); empty for a fallback
        std::shared_ptr<tNodeData> entry;
        QStringList keywords; // the question's stored keywords
        double score = 0;     // keyword stages: summed score / 100
        int matchDegree = 0;
        double similarity = 0; // the similar stage's best, whether taken or not
        IEngineObserver::FallbackCause cause = IEngineObserver::FallbackCause::None;
    };

    // The texts put around an answer and sent in its place.
    struct Wording
    {
        QString head;             // before every reply
        QString tail;             // after every reply
        QString fallback;         // when nothing qualifies
        QString handOff;          // when the conversation goes to a person
        int handOffFallbacks = 0; // this many fallbacks in a row hand over; 0: never

        // The settings as they stand.
        static Wording current();
    };

    struct Reply
    {
        ReplyKind kind = ReplyKind::Fallback;
        QString text;                // head + body + tail: what goes into the input box
        QString body;                // the answer, the fallback or the hand-off text alone
        bool askedForPerson = false; // the question named one of the hand-off words
        int fallbacksInRow = 0;      // counted with this one, where the answer failed
        Choice choice;               // how the stages decided (they do not run for a hand-off asked for)
    };

    // Hands a step the store, where the store may be used (the worker: on the
    // main thread) and only when there is one.
    using StoreAccess = std::function<void(const std::function<void(IMyDbClsInt&)>&)>;
    // One more fallback to this buyer: the number in a row, this one included.
    using FallbackCount = std::function<int()>;

    // Runs the stages on the store (main thread: every call goes to the store).
    static Choice select(IMyDbClsInt& store, const QString& question, const Options& options);

    // The reply auto mode sends: the stages' answer; the hand-off text when
    // the buyer asks for a person or this fallback is the wording's
    // `handOffFallbacks`-th in a row; else the fallback text. Without
    // `oneMoreFallback` a fallback counts as the buyer's first.
    static Reply reply(const StoreAccess& store, const QString& question, const Options& options,
                       const Wording& wording, const FallbackCount& oneMoreFallback = {});

    // Whether the most alike entry, of similarity `first` with `second` the
    // next entry's (0 when there is none), is taken.
    static bool similarTaken(double first, double second, const Options& options);
    // Whether the first of the similar-question search's best (at least the
    // two best asked for) is answered by: it rests on a telling term and is
    // alike enough, or far enough ahead of the second.
    static bool firstSimilarTaken(const std::vector<SimilarAnswer>& best, const Options& options);

    // Whether the buyer asks for a person in so many words.
    static bool asksForPerson(const QString& question, const QStringList& handOffWords);
};
