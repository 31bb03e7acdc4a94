#pragma once

#include "IEngineObserver.h"

#include <QString>
#include <QStringList>

#include <memory>

class IMyDbClsInt;
class tNodeData;

// What auto mode answers a buyer's question, stage by stage: the same
// question stored (exact), enough shared keywords (keyword), and, only where
// those would send the fallback, a stored question close enough in its terms
// (similar); else the fallback. The worker, `verbando-cli kb answer` and the
// evaluation all decide through here, so what they measure is the robot.
class AutoAnswerSelector
{
public:
    enum class Stage { Exact, Keyword, Similar, Fallback, HandOff };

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

    // Runs the stages on the store (main thread: every call goes to the store).
    static Choice select(IMyDbClsInt& store, const QString& question, const Options& options);

    // Whether the most alike entry, of similarity `first` with `second` the
    // next entry's (0 when there is none), is taken.
    static bool similarTaken(double first, double second, const Options& options);

    // Whether the buyer asks for a person in so many words.
    static bool asksForPerson(const QString& question, const QStringList& handOffWords);

    static QString stageName(Stage stage);
};
