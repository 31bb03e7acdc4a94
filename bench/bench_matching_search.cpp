// The complete automatic answer selection for one buyer question (keyword
// extraction with all its look-ups, then the ranked search for one answer) on
// a knowledge base of 100,000 entries and about 1,000,000 keyword rows, side by
// side with the off-the-shelf way: an SQLite FTS5 table over the same entries'
// words, queried with an OR of the question's dictionary words, ranked by bm25.
//
// Two knowledge bases are generated from the shipped dictionary: one whose
// questions draw words by their frequency in the word list (common words are
// keywords of thousands of entries, as in a real shop), and one drawing words
// evenly (short keyword lists, the easy case).
#include "base/AppPaths.h"
#include "engine/AutoAnswerSelector.h"
#include "matching/QuestionKeywords.h"
#include "matching/ShippedDictionary.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include "KbGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace {
// The process's resident memory, from Linux's /proc (the working set on
// Windows).
long long residentKb()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return static_cast<long long>(counters.WorkingSetSize / 1024);
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
#endif
}

using Clock = std::chrono::steady_clock;
using namespace kbgen;

// A question like a stored one but not the same: a word dropped, another added.
QString variant(const Kb& kb, const TMyDict& dict, const Vocabulary& v, std::discrete_distribution<int>& pick,
                std::mt19937& rng)
{
    const QString stored = kb.questions.at(int(rng() % kb.questions.size()));
    QStringList words;
    dict.GetMaxWordList(stored, words);
    QString q = QStringLiteral("请问") + stored;
    if (!words.isEmpty())
        q.remove(words.at(int(rng() % words.size())));
    return q + v.words.at(pick(rng)) + QStringLiteral("？");
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void runBench(const char* title, const TMyDict& dict, bool byFrequency, int entries, int questions)
{
    const Vocabulary v = vocabulary(dict, byFrequency);
    Kb kb;
    const auto genStart = Clock::now();
    generate(kb, dict, v, entries);
    const double genSeconds = std::chrono::duration<double>(Clock::now() - genStart).count();

    std::mt19937 rng(99);
    std::discrete_distribution<int> pick(v.weights.begin(), v.weights.end());
    QStringList asked;
    for (int i = 0; i < questions; ++i)
        asked << variant(kb, dict, v, pick, rng);

    QSqlQuery ftsQuery(kb.connection->database());
    ftsQuery.prepare(QStringLiteral("SELECT rowid, bm25(ftsQuestions) AS rank FROM ftsQuestions WHERE "
                                    "ftsQuestions MATCH :m ORDER BY rank LIMIT 1"));
    TMyDbCls& store = *kb.store;
    const int minScore = MyComm->iAutoSendMinWeight.load() * 100;

    // The selection as the product runs it. oneHop: the worker hands the whole
    // keyword extraction to the main thread at once (questionKeywords, one
    // read transaction); otherwise every AddExKey goes on its own.
    long long lookups = 0;
    auto select = [&](const QString& q, bool oneHop, double& extractMs, int& keyCount) {
        const auto start = Clock::now();
        const QStringList keys =
            oneHop
                ? store.questionKeywords(q)
                : QuestionKeywords::extract(q, [&store, &lookups](const QString& Str, QStringList& KeyList) {
                      ++lookups;
                      return store.AddExKey(Str, KeyList);
                  });
        extractMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        keyCount = int(keys.size());
        tNodeDataList list;
        if (!keys.isEmpty())
            store.QAnswersMsgListOfWord(q, keys, list, 1, minScore);
        return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                              !list.isEmpty());
    };
    auto ftsSelect = [&](const QString& q) {
        const auto start = Clock::now();
        QStringList words;
        dict.GetMaxWordList(q, words);
        QStringList terms;
        for (const QString& w : words)
            terms << u'"' + w + u'"';
        int best = 0;
        if (!terms.isEmpty()) {
            ftsQuery.bindValue(QStringLiteral(":m"), terms.join(QStringLiteral(" OR ")));
            exec(ftsQuery);
            if (ftsQuery.next())
                best = ftsQuery.value(0).toInt();
            ftsQuery.finish();
        }
        return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                              best > 0);
    };

    std::vector<double> batched, single, theirs, batchedExtraction, singleExtraction, keyCounts;
    int answered = 0, ftsAnswered = 0;
    // Warm all up, then alternate question by question so that the machine's
    // ups and downs fall on each alike.
    for (int round = 0; round < 2; ++round) {
        lookups = 0;
        for (int i = 0; i < questions; ++i) {
            const QString& q = asked.at(i);
            double extractA = 0, extractB = 0;
            int keysA = 0, keysB = 0;
            const auto [msA, okA] = select(q, true, extractA, keysA);
            const auto [msB, okB] = select(q, false, extractB, keysB);
            const auto [msF, okF] = ftsSelect(q);
            if (keysA != keysB || okA != okB) {
                std::fprintf(stderr, "the two ways disagree on '%s'\n", qPrintable(q));
                std::exit(1);
            }
            if (round == 1) {
                batched.push_back(msA);
                single.push_back(msB);
                theirs.push_back(msF);
                batchedExtraction.push_back(extractA);
                singleExtraction.push_back(extractB);
                keyCounts.push_back(keysA);
                answered += okA ? 1 : 0;
                ftsAnswered += okF ? 1 : 0;
            }
        }
    }
    const double ftsMedian = percentile(theirs, 0.5), ftsP99 = percentile(theirs, 0.99);
    std::printf("\n%s\n", title);
    std::printf("  knowledge base: %d entries, %lld keyword rows, generated in %.1f s\n", entries,
                static_cast<long long>(kb.keywordRows), genSeconds);
    std::printf("  questions: %d (keywords per question: median %.0f), answered by ours %d, by FTS5 %d\n",
                questions, percentile(keyCounts, 0.5), answered, ftsAnswered);
    const double singleTotal = std::accumulate(singleExtraction.begin(), singleExtraction.end(), 0.0);
    std::printf("  AddExKey look-ups per question: %.1f, %.1f us each on their own\n",
                double(lookups) / questions, singleTotal * 1000.0 / double(lookups));
    auto report = [&](const char* name, const std::vector<double>& total,
                      const std::vector<double>& extraction) {
        std::printf("  %-44s median %7.3f ms  p99 %7.3f ms  (extraction median %6.3f ms)  ours/FTS5 median "
                    "%5.2f p99 %5.2f\n",
                    name, percentile(total, 0.5), percentile(total, 0.99), percentile(extraction, 0.5),
                    percentile(total, 0.5) / ftsMedian, percentile(total, 0.99) / ftsP99);
    };
    report("auto-mode selection, extraction in one call:", batched, batchedExtraction);
    report("auto-mode selection, one call per look-up:", single, singleExtraction);
    std::printf("  %-44s median %7.3f ms  p99 %7.3f ms\n",
                "FTS5 OR-of-keywords bm25 (segment + query):", ftsMedian, ftsP99);
    std::printf("  targets: median below 1 ms, p99 below 5 ms, ours/FTS5 below 1\n");

    // The whole auto-mode decision as the worker makes it, with the
    // similar-question stage after the keyword stages, against the seed's
    // stages alone and the FTS5 query, question by question in turn.
    const auto indexStart = Clock::now();
    store.rebuildQuestionIndex();
    const double indexSeconds = std::chrono::duration<double>(Clock::now() - indexStart).count();
    // The first search reads the index into memory.
    const long long rssBefore = residentKb();
    const auto loadStart = Clock::now();
    store.SimilarAnswers(QStringLiteral("什么时候发货"), 1);
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    const long long indexKb = residentKb() - rssBefore;
    AutoAnswerSelector::Options seedOnly = AutoAnswerSelector::Options::current();
    seedOnly.similar = false;
    seedOnly.normalise = false;
    const AutoAnswerSelector::Options whole = AutoAnswerSelector::Options::current();
    std::vector<double> seedMs, wholeMs, ftsMs;
    int seedAnswered = 0, wholeAnswered = 0, similarRan = 0;
    auto timed = [&](const AutoAnswerSelector::Options& options, const QString& q, int& answeredBy) {
        const auto start = Clock::now();
        const AutoAnswerSelector::Choice choice = AutoAnswerSelector::select(store, q, options);
        answeredBy += choice.stage != AutoAnswerSelector::Stage::Fallback ? 1 : 0;
        return std::make_pair(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                              choice);
    };
    // The store keeps the term counts of recent questions a minute: the warm-up
    // asks other questions, so that the measured ones find only the counts
    // of terms they share with those.
    QStringList warmUp;
    for (int i = 0; i < questions; ++i)
        warmUp << variant(kb, dict, v, pick, rng);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < questions; ++i) {
            const QString& q = (round == 0 ? warmUp : asked).at(i);
            int ignored = 0;
            const auto a = timed(seedOnly, q, round == 1 ? seedAnswered : ignored);
            const auto b = timed(whole, q, round == 1 ? wholeAnswered : ignored);
            const auto f = ftsSelect(q);
            if (round == 1) {
                seedMs.push_back(a.first);
                wholeMs.push_back(b.first);
                ftsMs.push_back(f.first);
                similarRan += a.second.stage == AutoAnswerSelector::Stage::Fallback ? 1 : 0;
            }
        }
    }
    QSqlQuery storedRows(kb.connection->database());
    const long long stored =
        storedRows.exec(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion")) && storedRows.next()
            ? storedRows.value(0).toLongLong()
            : 0;
    storedRows.finish();
    std::printf(
        "  question index: %lld stored questions, rebuilt in the store in %.1f s, read into memory in "
        "%.2f s (%lld MB resident)\n",
        stored, indexSeconds, loadSeconds, indexKb / 1024);
    std::printf(
        "  whole selection (normalised, similar-question stage where the seed's fall back: %d of %d):\n",
        similarRan, questions);
    const double fm = percentile(ftsMs, 0.5), fp = percentile(ftsMs, 0.99);
    auto line = [&](const char* name, const std::vector<double>& ms, int answeredBy) {
        std::printf("  %-44s median %7.3f ms  p99 %7.3f ms  answered %5d  vs FTS5 median %5.2f p99 %5.2f\n",
                    name, percentile(ms, 0.5), percentile(ms, 0.99), answeredBy, percentile(ms, 0.5) / fm,
                    percentile(ms, 0.99) / fp);
    };
    line("seed stages alone:", seedMs, seedAnswered);
    line("with the similar-question stage:", wholeMs, wholeAnswered);
    std::printf("  %-44s median %7.3f ms  p99 %7.3f ms\n", "FTS5 OR-of-keywords bm25:", fm, fp);
    std::printf("  with the similar stage / seed alone: median %.2f, p99 %.2f\n",
                percentile(wholeMs, 0.5) / percentile(seedMs, 0.5),
                percentile(wholeMs, 0.99) / percentile(seedMs, 0.99));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int questions = argc > 2 ? std::atoi(argv[2]) : 1000;
    MyComm = std::make_unique<TMyComm>();
    MyComm->iMaxQKey = 50;
    MyComm->iAutoSendMinWeight = 2;
    MyComm->iAutoSendMinPP = 100;
    MyComm->bSimilarSearch = true;
    MyComm->iSimilarMinScore = 40;
    MyComm->iSimilarLeadMinScore = 32;
    MyComm->iSimilarLeadRatio = 250;
    TMyDict dict;
    dict.LoadDictFromFile(shippedDictionaryPath());
    SynonymTable synonyms;
    synonyms.loadFromFile(SynonymTable::shippedPath());
    MyComm->MyDict = &dict;
    MyComm->MySynonyms = &synonyms;
    if (dict.DictLen() == 0) {
        std::fprintf(stderr, "no shipped dictionary (build the verbando_dictionary target)\n");
        return 1;
    }
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("both");
    if (mode != QLatin1String("even"))
        runBench("words drawn by their frequency in the word list", dict, true, entries, questions);
    if (mode != QLatin1String("frequency"))
        runBench("words drawn evenly from the dictionary", dict, false, entries, questions);
    MyComm.reset();
    return 0;
}
