// The answer-quality evaluation: a shop knowledge base of its own
// (knowledge.tsv, learned as `verbando-cli kb add` learns) and buyer questions
// written as buyers write them (questions.tsv, some the shop cannot answer),
// decided the way auto mode decides at the default settings. Prints, for the
// seed's stages alone and for each stage added since, how many questions got
// the right answer, a wrong one or the fallback, for the tuning half and the
// held-out half apart, with the median and p99 selection time.
//
// Then the learning curve: day by day the seller answers, in assist mode, the
// tuning half's questions the robot got wrong or could not answer (each
// entry's next one a day), learned as the worker learns them; after each day
// the held-out half is measured again, with the questions of filler.tsv:
// questions the shop cannot answer that share the small words (这个, 可以,
// 会不会) of what was learned, which must keep getting the fallback. A buyer
// who asks for a person (key "@person") is answered right by the hand-off.
// filler-tuning.tsv holds questions of the same kind written against the
// tuning half, to choose rules on; its count is printed beside the curve.
// Last, how often the right answer is among the first three candidates the
// prompt window offers in assist mode, before and after the learning.
//
//   eval_quality [--misses] [--sweep] [--margins] [--curve-misses]
//                [KNOWLEDGE.tsv QUESTIONS.tsv [FILLER.tsv [TUNING-FILLER.tsv]]]
//
// --misses lists the tuning half's wrong answers and fallbacks of the whole
// selection; --sweep the tuning half at other similarity thresholds;
// --margins the two most alike entries of each tuning question. None looks
// at the held-out half; --misses lists, after the last day, the tuning
// filler questions that were answered too. --curve-misses lists, after the
// last day, the held-out and filler questions that were not right (to read,
// not to tune on).
#include "app/RunServices.h"
#include "engine/AssistCandidates.h"
#include "engine/AutoAnswerSelector.h"
#include "matching/SimilarAnswer.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Question
{
    QString key; // the knowledge-base key of the right answer; "-" none; "@person" the hand-off
    QString text;
    bool heldOut = false;
};

const QString kNone = QStringLiteral("-");
const QString kPerson = QStringLiteral("@person");

struct Outcome
{
    int answerable = 0, outOfScope = 0;
    int right = 0, wrong = 0, fallback = 0, outOfScopeFallback = 0;
    std::vector<double> ms;
};

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

QString percent(int part, int whole)
{
    return whole > 0 ? QStringLiteral("%1%").arg(100.0 * part / whole, 5, 'f', 1) : QStringLiteral("   -");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool misses = args.removeAll(QStringLiteral("--misses")) > 0;
    const bool sweep = args.removeAll(QStringLiteral("--sweep")) > 0;
    const bool margins = args.removeAll(QStringLiteral("--margins")) > 0;
    const bool curveMisses = args.removeAll(QStringLiteral("--curve-misses")) > 0;
    const QString folder = QStringLiteral(VERBANDO_SOURCE_DIR "/bench/quality/");
    const QString knowledgePath = args.size() >= 1 ? args.at(0) : folder + QStringLiteral("knowledge.tsv");
    const QString questionsPath = args.size() >= 2 ? args.at(1) : folder + QStringLiteral("questions.tsv");
    const QString fillerPath = args.size() >= 3 ? args.at(2) : folder + QStringLiteral("filler.tsv");
    const QString tuningFillerPath =
        args.size() >= 4 ? args.at(3) : folder + QStringLiteral("filler-tuning.tsv");

    QTemporaryDir home;
    RunServices services(home.path());
    QString error;
    if (!services.openStore({}, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    TMyDbCls& store = services.store();
    store.GetSysSet(*MyComm, true); // every setting at its default
    if (!services.loadDictionary()) {
        std::fprintf(stderr, "no dictionary\n");
        return 1;
    }

    // The shop, learned pair by pair as self-learning and `kb add` learn.
    QHash<QString, QString> keyOfAnswer;
    QHash<QString, QString> answerOfKey;
    int pairs = 0;
    for (const QString& line : readLines(knowledgePath)) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 3)
            continue;
        tNodeData node = tNodeData::LearnedPair(f.at(1), f.at(2), MyComm->MyDict, MyComm->MyCommonWords,
                                                MyComm->MySynonyms);
        store.SaveNodeDb(node, 1);
        keyOfAnswer.insert(node.GetNameText(false), f.at(0));
        answerOfKey.insert(f.at(0), node.GetNameText(false));
        ++pairs;
    }
    std::vector<Question> questions;
    bool heldOut = false;
    for (const QString& line : readLines(questionsPath)) {
        if (line.startsWith(QStringLiteral("## held-out"))) {
            heldOut = true;
            continue;
        }
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 2)
            continue;
        questions.push_back({f.at(0), f.at(1), heldOut});
    }
    const auto readFillers = [](const QString& path, bool heldOut) {
        std::vector<Question> list;
        for (const QString& line : readLines(path)) {
            if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
                list.push_back({kNone, line.trimmed(), heldOut});
        }
        return list;
    };
    const std::vector<Question> fillers = readFillers(fillerPath, true);
    const std::vector<Question> tuningFillers = readFillers(tuningFillerPath, false);
    int outOfScope = 0;
    for (const Question& q : questions)
        outOfScope += q.key == kNone ? 1 : 0;
    print(QStringLiteral("Knowledge base: %1 pairs, %2 entries. Questions: %3 (%4 out of scope, %5%), "
                         "%6 held out.")
              .arg(pairs)
              .arg(QSet<QString>(keyOfAnswer.cbegin(), keyOfAnswer.cend()).size())
              .arg(questions.size())
              .arg(outOfScope)
              .arg(100.0 * outOfScope / double(questions.size()), 0, 'f', 1)
              .arg(std::count_if(questions.begin(), questions.end(),
                                 [](const Question& q) { return q.heldOut; })));

    SynonymTable* synonyms = MyComm->MySynonyms;
    const AutoAnswerSelector::Wording wording = AutoAnswerSelector::Wording::current();
    const AutoAnswerSelector::StoreAccess access = [&](const std::function<void(IMyDbClsInt&)>& step) {
        step(store);
    };
    // What auto mode sends for a question, as the key of the entry it comes
    // from, kPerson for the hand-off and "" for the fallback.
    auto answerKey = [&](const AutoAnswerSelector::Reply& reply) {
        if (reply.kind == ReplyKind::HandOff)
            return kPerson;
        if (reply.kind == ReplyKind::Fallback)
            return QString();
        return keyOfAnswer.value(reply.choice.answer, QStringLiteral("?"));
    };
    // Scores `list` (half: 0 the tuning half, 1 the held-out half, 2 both).
    auto score = [&](const std::vector<Question>& list, const AutoAnswerSelector::Options& options, int half,
                     bool listMisses) {
        Outcome o;
        for (const Question& q : list) {
            if (half != 2 && q.heldOut != (half == 1))
                continue;
            const auto start = Clock::now();
            const AutoAnswerSelector::Reply reply =
                AutoAnswerSelector::reply(access, q.text, options, wording);
            o.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const bool scoped = q.key != kNone;
            (scoped ? o.answerable : o.outOfScope) += 1;
            const QString got = answerKey(reply);
            // A hand-off the buyer did not ask for sends no wrong answer: it
            // counts as the fallback it stands for.
            const bool answered = !got.isEmpty() && (got != kPerson || q.key == kPerson);
            if (!answered) {
                ++o.fallback;
                o.outOfScopeFallback += scoped ? 0 : 1;
            } else if (got == q.key) {
                ++o.right;
            } else {
                ++o.wrong;
            }
            if (listMisses && (answered ? got != q.key : scoped))
                print(QStringLiteral("  %1 %2  expected %3, got %4 (%5, similarity %6)")
                          .arg(answered ? QStringLiteral("WRONG   ") : QStringLiteral("FALLBACK"), q.text,
                               q.key, answered ? got : QStringLiteral("-"), replyKindName(reply.kind))
                          .arg(reply.choice.similarity, 0, 'f', 2));
        }
        return o;
    };
    auto run = [&](const AutoAnswerSelector::Options& options, int half, bool listMisses) {
        return score(questions, options, half, listMisses);
    };

    const AutoAnswerSelector::Options defaults = AutoAnswerSelector::Options::current();
    struct Pipeline
    {
        const char* name;
        bool normalise, similar, synonyms;
        int minWeight, minPP;
    };
    const std::vector<Pipeline> pipelines{
        {"seed stages alone", false, false, false, defaults.minWeight, defaults.minPP},
        {"seed, every threshold off", false, false, false, 0, 0},
        {"+ normalisation", true, false, false, defaults.minWeight, defaults.minPP},
        {"+ similar questions", true, true, false, defaults.minWeight, defaults.minPP},
        {"+ synonym table (default)", true, true, true, defaults.minWeight, defaults.minPP},
    };
    print(QStringLiteral("\nDefault settings: keyword score > %1, match degree >= %2%, similarity >= %3%.")
              .arg(defaults.minWeight)
              .arg(defaults.minPP)
              .arg(defaults.similarMin));
    print(QStringLiteral("right: of the answerable questions; wrong and fallback: of all; out of scope: "
                         "how many of them got the fallback.\n"));
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
              .arg(QStringLiteral("pipeline"), -28)
              .arg(QStringLiteral("half"), -9)
              .arg(QStringLiteral("right"), 7)
              .arg(QStringLiteral("wrong"), 7)
              .arg(QStringLiteral("fallback"), 9)
              .arg(QStringLiteral("out of scope"), 13)
              .arg(QStringLiteral("median ms"), 10)
              .arg(QStringLiteral("p99 ms"), 8));
    bool indexedWithSynonyms = true;
    for (const Pipeline& p : pipelines) {
        // The index is cut with the synonym table or without it, as the
        // stage being measured cuts the questions.
        if (p.synonyms != indexedWithSynonyms) {
            MyComm->MySynonyms = p.synonyms ? synonyms : nullptr;
            store.rebuildQuestionIndex();
            indexedWithSynonyms = p.synonyms;
        }
        AutoAnswerSelector::Options options = defaults;
        options.normalise = p.normalise;
        options.similar = p.similar;
        options.minWeight = p.minWeight;
        options.minPP = p.minPP;
        run(options, 0, false); // warm the statements up
        for (const int half : {0, 1, 2}) {
            const Outcome o = run(options, half, false);
            const int all = o.answerable + o.outOfScope;
            print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(QString::fromLatin1(p.name), -28)
                      .arg(half == 0 ? QStringLiteral("tuning")
                                     : (half == 1 ? QStringLiteral("held-out") : QStringLiteral("all")),
                           -9)
                      .arg(percent(o.right, o.answerable), 7)
                      .arg(percent(o.wrong, all), 7)
                      .arg(percent(o.fallback, all), 9)
                      .arg(QStringLiteral("%1/%2").arg(o.outOfScopeFallback).arg(o.outOfScope), 13)
                      .arg(percentile(o.ms, 0.5), 10, 'f', 3)
                      .arg(percentile(o.ms, 0.99), 8, 'f', 3));
        }
    }
    // Assist mode: is the right answer among the prompt window's first three?
    auto assistTopThree = [&](bool heldOut) {
        int answerable = 0, found = 0;
        for (const Question& q : questions) {
            if (q.heldOut != heldOut || q.key == kNone || q.key == kPerson)
                continue;
            ++answerable;
            tNodeDataList candidates;
            AssistCandidates::find(store, q.text, store.questionKeywords(q.text), candidates);
            for (int i = 0; i < std::min(3, candidates.Count()); ++i) {
                if (keyOfAnswer.value(candidates.item(i)->GetNameText(false)) == q.key) {
                    ++found;
                    break;
                }
            }
        }
        return std::pair<int, int>{found, answerable};
    };

    if (sweep) {
        print(QStringLiteral("\nTuning half at other similarity thresholds (whole selection):"));
        for (int threshold = 20; threshold <= 90; threshold += threshold < 50 ? 2 : 5) {
            AutoAnswerSelector::Options options = defaults;
            options.similarMin = threshold;
            const Outcome o = run(options, 0, false);
            const Outcome f = score(tuningFillers, options, 2, false);
            const int all = o.answerable + o.outOfScope;
            print(
                QStringLiteral("  >= %1%  right %2  wrong %3  fallback %4  out of scope %5/%6  tuning filler "
                               "answered %7/%8")
                    .arg(threshold)
                    .arg(percent(o.right, o.answerable))
                    .arg(percent(o.wrong, all))
                    .arg(percent(o.fallback, all))
                    .arg(o.outOfScopeFallback)
                    .arg(o.outOfScope)
                    .arg(f.outOfScope - f.outOfScopeFallback)
                    .arg(f.outOfScope));
        }
    }
    if (sweep) {
        print(QStringLiteral("\nTuning half, assist mode's right answer among the first three, by the prompt "
                             "window's similarity threshold:"));
        const int kept = MyComm->iSimilarAssistMinScore;
        for (int threshold = 10; threshold <= 40; threshold += 2) {
            MyComm->iSimilarAssistMinScore = threshold;
            const std::pair<int, int> a = assistTopThree(false);
            print(QStringLiteral("  >= %1%  %2").arg(threshold).arg(percent(a.first, a.second)));
        }
        MyComm->iSimilarAssistMinScore = kept;
    }
    if (margins) {
        // The two most alike entries of each tuning question, for choosing
        // how far ahead the first must be.
        print(QStringLiteral("\nTuning half, the two most alike entries (expected / first / second):"));
        for (const Question& q : questions) {
            if (q.heldOut)
                continue;
            const std::vector<SimilarAnswer> two = store.SimilarAnswers(q.text, 2);
            auto keyOf = [&](std::size_t i) {
                return i < two.size() ? keyOfAnswer.value(two[i].node->GetNameText(false))
                                      : QStringLiteral("-");
            };
            auto simOf = [&](std::size_t i) { return i < two.size() ? two[i].similarity : 0.0; };
            print(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                      .arg(keyOf(0) == q.key ? QStringLiteral("OK ") : QStringLiteral("BAD"))
                      .arg(q.key, -16)
                      .arg(keyOf(0), -16)
                      .arg(simOf(0), 0, 'f', 2)
                      .arg(keyOf(1), -16)
                      .arg(simOf(1), 0, 'f', 2)
                      .arg(q.text));
        }
    }
    if (misses) {
        print(QStringLiteral("\nTuning half, whole selection, not right:"));
        run(defaults, 0, true);
    }

    // The learning curve.
    std::map<QString, std::vector<QString>> toLearn; // key -> its tuning questions, a day each
    std::size_t days = 0;
    for (const Question& q : questions) {
        if (q.heldOut || q.key == kNone || q.key == kPerson)
            continue;
        std::vector<QString>& list = toLearn[q.key];
        list.push_back(q.text);
        days = std::max(days, list.size());
    }
    QSet<QString> learnedKeys;
    struct Day
    {
        Outcome heldOut, filler, tuningFiller;
        int learned = 0, byLearned = 0;
    };
    auto measure = [&](int learned) {
        Day day;
        day.learned = learned;
        day.heldOut = score(questions, defaults, 1, false);
        day.filler = score(fillers, defaults, 2, false);
        day.tuningFiller = score(tuningFillers, defaults, 2, false);
        for (const Question& q : fillers) {
            const QString got = answerKey(AutoAnswerSelector::reply(access, q.text, defaults, wording));
            day.byLearned += learnedKeys.contains(got) ? 1 : 0;
        }
        return day;
    };
    print(
        QStringLiteral("\nLearning curve: each day the seller answers the tuning half's questions the robot "
                       "got wrong or missed, an entry's next question a day; measured on the held-out half "
                       "and on %1 filler questions the shop cannot answer (the %2 written for tuning "
                       "apart).\n")
            .arg(fillers.size())
            .arg(tuningFillers.size()));
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
              .arg(QStringLiteral("day"), -4)
              .arg(QStringLiteral("learned"), 8)
              .arg(QStringLiteral("right"), 7)
              .arg(QStringLiteral("wrong"), 7)
              .arg(QStringLiteral("fallback"), 9)
              .arg(QStringLiteral("out of scope"), 13)
              .arg(QStringLiteral("filler answered"), 16)
              .arg(QStringLiteral("by a learned entry"), 19)
              .arg(QStringLiteral("tuning filler"), 14));
    std::vector<Day> curve;
    auto printDay = [&](std::size_t index, const Day& d) {
        const int all = d.heldOut.answerable + d.heldOut.outOfScope;
        const int fillerAnswered = d.filler.outOfScope - d.filler.outOfScopeFallback;
        const int tuningAnswered = d.tuningFiller.outOfScope - d.tuningFiller.outOfScopeFallback;
        print(
            QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                .arg(int(index), -4)
                .arg(d.learned, 8)
                .arg(percent(d.heldOut.right, d.heldOut.answerable), 7)
                .arg(percent(d.heldOut.wrong, all), 7)
                .arg(percent(d.heldOut.fallback, all), 9)
                .arg(QStringLiteral("%1/%2").arg(d.heldOut.outOfScopeFallback).arg(d.heldOut.outOfScope), 13)
                .arg(QStringLiteral("%1/%2").arg(fillerAnswered).arg(d.filler.outOfScope), 16)
                .arg(d.byLearned, 19)
                .arg(QStringLiteral("%1/%2").arg(tuningAnswered).arg(d.tuningFiller.outOfScope), 14));
    };
    const std::pair<int, int> assistCold = assistTopThree(true);
    curve.push_back(measure(0));
    printDay(0, curve.back());
    for (std::size_t day = 0; day < days; ++day) {
        int learned = 0;
        for (const auto& [key, list] : toLearn) {
            if (day >= list.size())
                continue;
            const QString& question = list[day];
            const AutoAnswerSelector::Reply reply =
                AutoAnswerSelector::reply(access, question, defaults, wording);
            if (answerKey(reply) == key)
                continue;
            // As the worker learns what the seller sent.
            tNodeData node = tNodeData::LearnedPair(question, answerOfKey.value(key), MyComm->MyDict,
                                                    MyComm->MyCommonWords, MyComm->MySynonyms);
            store.SaveNodeDb(node, 1);
            learnedKeys.insert(key);
            ++learned;
        }
        curve.push_back(measure(learned));
        printDay(day + 1, curve.back());
    }
    const std::pair<int, int> assistLearned = assistTopThree(true);
    if (misses) {
        print(QStringLiteral("\nAfter the last day, tuning filler questions answered:"));
        score(tuningFillers, defaults, 2, true);
    }
    if (curveMisses) {
        print(QStringLiteral("\nAfter the last day, held-out half and filler questions not right:"));
        score(questions, defaults, 1, true);
        score(fillers, defaults, 2, true);
    }

    const Day& cold = curve.front();
    const Day& last = curve.back();
    auto figures = [&](const char* name, const Day& d, std::pair<int, int> assist) {
        const int all = d.heldOut.answerable + d.heldOut.outOfScope;
        print(
            QStringLiteral("%1 right %2 of answerable (target %3), wrong %4 of all (< 1%), out of scope "
                           "fallback %5 (>= 97%), filler answered %6 (< 1%), assist right in first three %7 "
                           "(>= 95%)")
                .arg(QString::fromLatin1(name), -8)
                .arg(percent(d.heldOut.right, d.heldOut.answerable).trimmed())
                .arg(d.learned == 0 && &d == &cold ? QStringLiteral(">= 80%") : QStringLiteral(">= 90%"))
                .arg(percent(d.heldOut.wrong, all).trimmed())
                .arg(percent(d.heldOut.outOfScopeFallback, d.heldOut.outOfScope).trimmed())
                .arg(
                    percent(d.filler.outOfScope - d.filler.outOfScopeFallback, d.filler.outOfScope).trimmed())
                .arg(percent(assist.first, assist.second).trimmed()));
    };
    print(QStringLiteral("\nFigures (held-out half):"));
    figures("cold", cold, assistCold);
    figures("learned", last, assistLearned);
    return 0;
}
