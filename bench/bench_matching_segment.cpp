// Segmentation throughput of the shipped dictionary: the indexed first-match
// lookup against the plain walk of a first-character group, on the same text,
// in one run. Figures are MB/s of UTF-16 text (two bytes per character).
#include "matching/DictPrefixIndex.h"
#include "matching/ShippedDictionary.h"
#include "matching/TDictH.h"
#include "matching/TMyDict.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <time.h>
#include <vector>

namespace {
constexpr const char* kWordList = "/usr/lib/python3/dist-packages/jieba/dict.txt";
using Clock = std::chrono::steady_clock;

// Text in the word frequencies of the word list the dictionary was built from
// (single characters and rare words included, as in real questions), with
// punctuation, digits and the odd Latin run between phrases.
QString makeFrequencyText(const QString& wordListPath, qsizetype chars)
{
    QFile file(wordListPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    std::vector<double> weights;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() >= 2) {
            words.append(QString::fromUtf8(fields.at(0)));
            weights.push_back(fields.at(1).toDouble());
        }
    }
    std::mt19937 rng(42);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    const QStringList breaks{QStringLiteral("，"), QStringLiteral("？"),  QStringLiteral("。"),
                             QStringLiteral(" "),  QStringLiteral("123"), QStringLiteral("OK"),
                             QStringLiteral("!")};
    QString text;
    text.reserve(chars + 16);
    while (text.size() < chars) {
        text += words.at(pick(rng));
        if (rng() % 8 == 0)
            text += breaks.at(int(rng() % breaks.size()));
    }
    return text;
}

// Words drawn evenly from the whole dictionary: every lookup lands somewhere
// cold, the worst case for the index.
QString makeUniformText(const QStringList& words, qsizetype chars)
{
    std::mt19937 rng(7);
    QString text;
    text.reserve(chars + 16);
    while (text.size() < chars) {
        text += words.at(int(rng() % words.size()));
        if (rng() % 8 == 0)
            text += QStringLiteral("，");
    }
    return text;
}

// Processor time of this thread: the machine is shared, and wall time would
// count the time other programs hold the processor.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// MB/s (by this thread's processor time) of the best of several runs of at
// least 200 ms each.
double measure(const std::function<void()>& pass, qsizetype bytesPerPass)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        int passes = 0;
        const double start = threadSeconds();
        double elapsed = 0;
        do {
            pass();
            ++passes;
            elapsed = threadSeconds() - start;
        } while (elapsed < 0.2);
        best = std::max(best, double(bytesPerPass) * passes / elapsed / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : shippedDictionaryPath();
    TMyDict dict;
    const auto loadStart = Clock::now();
    dict.LoadDictFromFile(path);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    if (dict.DictLen() == 0) {
        std::fprintf(stderr, "no dictionary at '%s'\n", qPrintable(path));
        return 1;
    }
    const QStringList words = dict.DictList();
    QString text = makeFrequencyText(QString::fromUtf8(kWordList), 1 << 20);
    if (text.isEmpty()) {
        std::fprintf(stderr, "no word list at %s: using evenly drawn words\n", kWordList);
        text = makeUniformText(words, 1 << 20);
    }
    const QString uniform = makeUniformText(words, 1 << 20);
    // What a shop's buyers and sellers write: the demo clothing shop's
    // questions and answers, over and over. Its words are few and stay cached.
    QString shop;
    {
        QFile file(QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/knowledge.tsv"));
        if (file.open(QIODevice::ReadOnly)) {
            const QString pairs = QString::fromUtf8(file.readAll());
            while (!pairs.isEmpty() && shop.size() < (1 << 20))
                shop += pairs;
        }
    }

    QStringList out;
    auto segmentation = [&](const QString& input) {
        return measure(
            [&] {
                out.clear();
                dict.GetMaxWordList(input, out);
                benchmark::DoNotOptimize(out.size());
            },
            input.size() * 2);
    };
    const double uniformFast = segmentation(uniform);
    const double shopFast = shop.isEmpty() ? 0 : segmentation(shop);
    const double fast = segmentation(text);
    const qsizetype found = out.size();

    // The way a worker calls it: one question of 10 to 40 characters at a
    // time, each into a fresh list.
    auto questionByQuestion = [&](const QString& input) {
        std::vector<QStringView> questions;
        std::mt19937 rng(11);
        for (qsizetype at = 0; at < input.size();) {
            const qsizetype length = std::min<qsizetype>(10 + qsizetype(rng() % 31), input.size() - at);
            questions.push_back(QStringView(input).sliced(at, length));
            at += length;
        }
        return measure(
            [&] {
                qsizetype count = 0;
                for (const QStringView question : questions) {
                    QStringList list;
                    dict.GetMaxWordList(question, list);
                    count += list.size();
                }
                benchmark::DoNotOptimize(count);
            },
            input.size() * 2);
    };
    const double perQuestion = questionByQuestion(text);
    const double shopPerQuestion = shop.isEmpty() ? 0 : questionByQuestion(shop);

    // The index alone, without building the word list: what the lookups cost.
    DictPrefixIndex index;
    index.build(words, dict.DictIndex());
    const double lookupOnly = measure(
        [&] {
            const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
            const qsizetype n = text.size();
            qsizetype p = 0, found = 0;
            while (p < n) {
                for (qsizetype ahead = p + 2; ahead <= p + 4 && ahead + 1 < n; ++ahead)
                    index.prefetch(t[ahead], t[ahead + 1]);
                if (isCommonIdeograph(t[p])) {
                    const DictPrefixIndex::Match m = index.find(QStringView(text).sliced(p));
                    if (m.line >= 0) {
                        p += m.length;
                        ++found;
                        continue;
                    }
                }
                ++p;
            }
            benchmark::DoNotOptimize(found);
        },
        text.size() * 2);

    // The same segmentation with the group walk, on a slice of the text (it is slow).
    const QString slice = text.left(64 * 1024);
    const double walk = measure(
        [&] {
            qsizetype p = 0, n = 0;
            while (p < slice.size()) {
                const char16_t c = slice.at(p).unicode();
                if (c >= 0x4E00 && c <= 0x9FA5) {
                    const QString w = dict.FindWordByScan(QStringView(slice).sliced(p));
                    if (!w.isEmpty()) {
                        p += w.size();
                        ++n;
                        continue;
                    }
                }
                ++p;
            }
            benchmark::DoNotOptimize(n);
        },
        slice.size() * 2);

    // Several workers segmenting at once share one dictionary.
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    const auto mtStart = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            QStringList local;
            for (int i = 0; i < 10; ++i) {
                local.clear();
                dict.GetMaxWordList(text, local);
                benchmark::DoNotOptimize(local.size());
            }
        });
    }
    for (std::thread& t : pool)
        t.join();
    const double mtSeconds = std::chrono::duration<double>(Clock::now() - mtStart).count();
    const double mt = double(text.size()) * 2 * 10 * threads / mtSeconds / 1e6;

    std::printf("dictionary: %d words, loaded in %.0f ms\n", dict.DictLen(), loadMs);
    std::printf("text: %lld characters (%.1f MB UTF-16) in word-list frequencies, %lld words found\n",
                static_cast<long long>(text.size()), double(text.size()) * 2 / 1e6,
                static_cast<long long>(found));
    std::printf("segmentation, indexed lookup:           %8.1f MB/s (target > 100)\n", fast);
    std::printf("segmentation, question by question:    %8.1f MB/s (10 to 40 characters each)\n",
                perQuestion);
    std::printf("index lookups alone (no word list):     %8.1f MB/s, index %.1f MB\n", lookupOnly,
                double(index.memoryBytes()) / 1e6);
    std::printf("segmentation, group walk:               %8.1f MB/s\n", walk);
    std::printf("ratio indexed / group walk:             %8.1f x\n", fast / walk);
    std::printf("segmentation, %u threads together:      %8.1f MB/s\n", threads, mt);
    std::printf("segmentation, evenly drawn words (cold): %8.1f MB/s\n", uniformFast);
    std::printf("shop text (the demo shop's questions and answers):\n");
    std::printf("  segmentation, indexed lookup:         %8.1f MB/s (target > 100)\n", shopFast);
    std::printf("  segmentation, question by question:  %8.1f MB/s\n", shopPerQuestion);
    return 0;
}
