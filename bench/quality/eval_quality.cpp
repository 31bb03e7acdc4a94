// The answer-quality evaluation: a shop knowledge base of its own
// (knowledge.tsv, learned as `verbando-cli kb add` learns) and buyer questions
// written as buyers write them (questions.tsv, some the shop cannot answer),
// decided the way auto mode decides at the default settings. Prints, for the
// seed's stages alone and for each stage added since, how many questions got
// the right answer, a wrong one or the fallback, for the tuning half and the
// held-out half apart, with the median and p99 selection time.
//
//   eval_quality [--misses] [--sweep] [--margins] [KNOWLEDGE.tsv QUESTIONS.tsv]
//
// --misses lists the tuning half's wrong answers and fallbacks of the whole
// selection; --sweep the tuning half at other similarity thresholds;
// --margins the two most alike entries of each tuning question. None looks
// at the held-out half.
#include "app/RunServices.h"
#include "engine/AutoAnswerSelector.h"
#include "matching/SimilarAnswer.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Question
{
    QString key; // the knowledge-base key of the right answer; "-" none
    QString text;
    bool heldOut = false;
};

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
    const QString folder = QStringLiteral(VERBANDO_SOURCE_DIR "/bench/quality/");
    const QString knowledgePath = args.size() >= 1 ? args.at(0) : folder + QStringLiteral("knowledge.tsv");
    const QString questionsPath = args.size() >= 2 ? args.at(1) : folder + QStringLiteral("questions.tsv");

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
    int pairs = 0;
    for (const QString& line : readLines(knowledgePath)) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 3)
            continue;
        tNodeData node = tNodeData::LearnedPair(f.at(1), f.at(2), MyComm->MyDict);
        store.SaveNodeDb(node, 1);
        keyOfAnswer.insert(node.GetNameText(false), f.at(0));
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
    int outOfScope = 0;
    for (const Question& q : questions)
        outOfScope += q.key == QLatin1String("-") ? 1 : 0;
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
    // half: 0 the tuning half, 1 the held-out half, 2 both.
    auto run = [&](const AutoAnswerSelector::Options& options, int half, bool listMisses) {
        Outcome o;
        for (const Question& q : questions) {
            if (half != 2 && q.heldOut != (half == 1))
                continue;
            const auto start = Clock::now();
            const AutoAnswerSelector::Choice choice = AutoAnswerSelector::select(store, q.text, options);
            o.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const bool scoped = q.key != QLatin1String("-");
            (scoped ? o.answerable : o.outOfScope) += 1;
            const bool answered = choice.stage != AutoAnswerSelector::Stage::Fallback;
            const QString got = answered ? keyOfAnswer.value(choice.answer, QStringLiteral("?")) : QString();
            if (!answered) {
                ++o.fallback;
                o.outOfScopeFallback += scoped ? 0 : 1;
            } else if (got == q.key) {
                ++o.right;
            } else {
                ++o.wrong;
            }
            if (listMisses && (!answered || got != q.key))
                print(QStringLiteral("  %1 %2  expected %3, got %4 (%5, similarity %6)")
                          .arg(answered ? QStringLiteral("WRONG   ") : QStringLiteral("FALLBACK"), q.text,
                               q.key, answered ? got : QStringLiteral("-"), replyKindName(choice.stage))
                          .arg(choice.similarity, 0, 'f', 2));
        }
        return o;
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
    if (sweep) {
        print(QStringLiteral("\nTuning half at other similarity thresholds (whole selection):"));
        for (int threshold = 30; threshold <= 90; threshold += threshold < 50 ? 2 : 5) {
            AutoAnswerSelector::Options options = defaults;
            options.similarMin = threshold;
            const Outcome o = run(options, 0, false);
            const int all = o.answerable + o.outOfScope;
            print(QStringLiteral("  >= %1%  right %2  wrong %3  fallback %4  out of scope %5/%6")
                      .arg(threshold)
                      .arg(percent(o.right, o.answerable))
                      .arg(percent(o.wrong, all))
                      .arg(percent(o.fallback, all))
                      .arg(o.outOfScopeFallback)
                      .arg(o.outOfScope));
        }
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
    return 0;
}
