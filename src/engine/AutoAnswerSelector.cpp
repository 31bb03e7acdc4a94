#include "AutoAnswerSelector.h"

#include "base/Log.h"
#include "matching/SimilarAnswer.h"
#include "matching/TextNormaliser.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"

using Cause = IEngineObserver::FallbackCause;

AutoAnswerSelector::Options AutoAnswerSelector::Options::thresholds()
{
    Options o;
    o.minWeight = MyComm->iAutoSendMinWeight;
    o.minPP = MyComm->iAutoSendMinPP;
    o.similar = MyComm->bSimilarSearch;
    o.similarMin = MyComm->iSimilarMinScore;
    o.similarLeadMin = MyComm->iSimilarLeadMinScore;
    o.similarLeadRatio = MyComm->iSimilarLeadRatio;
    return o;
}

AutoAnswerSelector::Options AutoAnswerSelector::Options::current()
{
    Options o = thresholds();
    for (const QString& w : MyComm->cHandOffWords.get().split(u'|', Qt::SkipEmptyParts)) {
        const QString word = TextNormaliser::normalise(w).remove(u' ');
        if (!word.isEmpty())
            o.handOffWords << word;
    }
    return o;
}

bool AutoAnswerSelector::similarTaken(double first, double second, const Options& options)
{
    // Compared in whole percent, as the settings are written.
    const int percent = int(first * 100.0 + 1e-9);
    if (percent >= options.similarMin)
        return true;
    // A lead rule without a floor or below 100 % would take anything: off.
    if (options.similarLeadMin <= 0 || options.similarLeadRatio < 100)
        return false;
    return percent >= options.similarLeadMin &&
           first * 100.0 >= second * double(options.similarLeadRatio) - 1e-9;
}

bool AutoAnswerSelector::firstSimilarTaken(const std::vector<SimilarAnswer>& best, const Options& options)
{
    // A match made only of words said about anything (这件, 会不会) is no
    // answer, however alike the questions look.
    return !best.empty() && best.front().node && best.front().meaningful &&
           similarTaken(best.front().similarity, best.size() > 1 ? best[1].similarity : 0.0, options);
}

bool AutoAnswerSelector::asksForPerson(const QString& question, const QStringList& handOffWords)
{
    if (handOffWords.isEmpty())
        return false;
    // Compared in the matched form, blanks and signs out: "转 人工！" asks too.
    const QString text = TextNormaliser::normalise(question).remove(u' ');
    for (const QString& word : handOffWords) {
        if (text.contains(word))
            return true;
    }
    return false;
}

AutoAnswerSelector::Choice AutoAnswerSelector::select(IMyDbClsInt& store, const QString& question,
                                                      const Options& options)
{
    Choice choice;
    // The keywords are looked for in the normalised question: a question in
    // traditional characters or full-width letters meets the stored keywords.
    // The exact stage compares the question as typed, as it always has.
    const QString normalised = TextNormaliser::normalise(question);
    if (!normalised.isEmpty() && !(MyComm && MyComm->bIsExit)) {
        try {
            choice.keywords = store.questionKeywords(options.normalise ? normalised : question);
            tNodeDataList found;
            if (!choice.keywords.isEmpty() &&
                store.QAnswersMsgListOfWord(question, choice.keywords, found, 1, options.minWeight * 100) &&
                found.Count() > 0) {
                const std::shared_ptr<tNodeData> best = found.item(0);
                choice.score = best->fScore.toDouble() / 100.0;
                choice.matchDegree = best->GetPP();
                if (best->fScore.raw() < 0) {
                    choice.stage = Stage::Exact;
                } else if (best->GetPP() >= options.minPP) {
                    choice.stage = Stage::Keyword;
                } else {
                    choice.cause = Cause::MatchDegreeTooLow;
                }
                if (choice.stage != Stage::Fallback) {
                    choice.entry = best;
                    choice.answer = best->GetNameText(false);
                    return choice;
                }
            } else {
                choice.cause = choice.keywords.isEmpty() ? Cause::NoKeywords : Cause::NoEntry;
            }
        } catch (...) {
            logCaught("searching the best answer"); // a failing search is no answer
            choice.cause = Cause::NoEntry;
        }
    } else {
        choice.cause = Cause::NoKeywords;
    }

    if (!options.similar || normalised.isEmpty())
        return choice;
    try {
        const std::vector<SimilarAnswer> similar = store.SimilarAnswers(question, 2);
        if (!similar.empty()) {
            choice.similarity = similar.front().similarity;
            if (firstSimilarTaken(similar, options)) {
                choice.stage = Stage::Similar;
                choice.entry = similar.front().node;
                choice.answer = choice.entry->GetNameText(false);
                choice.cause = Cause::None;
            }
        }
    } catch (...) {
        logCaught("searching a similar question");
    }
    return choice;
}

AutoAnswerSelector::Wording AutoAnswerSelector::Wording::current()
{
    Wording w;
    w.head = MyComm->cAutoAdd_Hand;
    w.tail = MyComm->cAutoAdd_End;
    w.fallback = MyComm->cNoFindSend;
    w.handOff = MyComm->cHandOffSend;
    w.handOffFallbacks = MyComm->iHandOffFallbacks;
    return w;
}

AutoAnswerSelector::Reply AutoAnswerSelector::reply(const StoreAccess& store, const QString& question,
                                                    const Options& options, const Wording& wording,
                                                    const FallbackCount& oneMoreFallback)
{
    Reply reply;
    reply.askedForPerson = asksForPerson(question, options.handOffWords);
    reply.choice.cause = Cause::NoKeywords; // unless the stages run
    // The keyword look-up and the searches follow each other with nothing
    // between them: the worker hands them to the main thread in one go, which
    // saves every busy window a round trip before its answer.
    if (!reply.askedForPerson && !question.trimmed().isEmpty() && !(MyComm && MyComm->bIsExit))
        store([&](IMyDbClsInt& db) { reply.choice = select(db, question, options); });

    // A buyer who asks for a person, or whom the robot could not answer
    // several times in a row, is handed over.
    reply.body = reply.choice.answer;
    bool handOff = reply.askedForPerson;
    if (!handOff && reply.body.isEmpty()) {
        reply.fallbacksInRow = oneMoreFallback ? oneMoreFallback() : 1;
        handOff = wording.handOffFallbacks > 0 && reply.fallbacksInRow >= wording.handOffFallbacks;
    }
    if (handOff) {
        reply.kind = ReplyKind::HandOff;
        reply.body = wording.handOff;
    } else if (reply.body.isEmpty()) {
        reply.kind = ReplyKind::Fallback;
        reply.body = wording.fallback;
    } else {
        reply.kind = reply.choice.stage;
        reply.choice.cause = Cause::None;
    }
    reply.text = wording.head + reply.body + wording.tail;
    return reply;
}
