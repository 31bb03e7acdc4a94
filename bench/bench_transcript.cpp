// GetLastMegCls on generated transcripts of growing length: the tail shortcut
// against a gumbo parse of the whole snapshot, side by side. The cost of the
// shortcut must not grow with the transcript: 10 MB at most 3x the cost of
// 100 KB, and 1 MB well under a millisecond.
#include "base/AnsiCodec.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TranscriptMarkup.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// makeTranscript picks from this list and the next with next(6), so both need at least six texts,
// and a seventh would not be picked until that number is raised.
const QStringList kBuyerTexts = {
    QStringLiteral(u"你好，这款纯棉连衣裙还有M码吗？"),
    QStringLiteral(u"今天下午拍的话什么时候发货？发什么快递，包邮吗？"),
    QStringLiteral(u"我身高165，体重50公斤，穿多大的合适？"),
    QStringLiteral(u"颜色和图片上一样吗？会不会有色差"),
    QStringLiteral(u"可以便宜一点吗，我买两件"),
    QStringLiteral(u"好的，那我拍了，记得今天发货哦"),
};
const QStringList kSellerTexts = {
    QStringLiteral(u"亲，M码还有货的，白色和浅蓝色都有，腰围68cm左右合适。"),
    QStringLiteral(u"亲，下午4点前付款当天发货，默认圆通快递，全国包邮（新疆西藏除外）。"),
    QStringLiteral(u"建议您选M码哦，我们的尺码是标准码"),
    QStringLiteral(u"都是实物拍摄的，显示器不同可能会有一点点色差"),
    QStringLiteral(u"[自动回复]您好，欢迎光临云裳服饰，客服小雨马上为您服务~"),
    QStringLiteral(u"两件的话给您包邮再送一个小礼物哦"),
};

// A transcript of about `targetBytes` bytes (UTF-8), oldest first, with a
// block of history at the start and the newest messages at the end.
QByteArray makeTranscript(qsizetype targetBytes)
{
    QString elements;
    quint32 state = 12345;
    // A linear congruential generator with a fixed start, so each run builds the same transcript.
    // It uses the upper 16 bits because the low ones repeat after short periods. The first call
    // yields 54236, so next(6) gives 2, the third buyer text.
    auto next = [&state](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % quint32(n));
    };
    int i = 0;
    // Starts with the size of the empty body and adds each element as it is made, which avoids
    // encoding the whole growing text in every round.
    qsizetype bytes = TranscriptMarkup::body(QString()).toUtf8().size();
    // The second condition guarantees one buyer message and one seller message however small the
    // target is. The size is tested before a message is added, so the last one may take the result
    // past the target.
    while (bytes < targetBytes || i < 2) {
        const bool self = (i % 2) == 1;
        TranscriptMarkup::Message m;
        m.self = self;
        m.sendId = self ? QStringLiteral(u"cntaobaoyunshang:小雨") : QStringLiteral("cntaobaoxiaomei2013");
        m.senderName = m.sendId.mid(8);
        // Messages are one second apart from 08:00:00 on: i = 3661 gives 09:01:01. The hour wraps
        // after twelve hours, so it stays within 08 to 19.
        m.time = QStringLiteral("2013-05-12 %1:%2:%3")
                     .arg(8 + (i / 3600) % 12, 2, 10, QLatin1Char('0'))
                     .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
        QString html = TranscriptMarkup::fontText(self ? kSellerTexts[next(6)] : kBuyerTexts[next(6)]);
        if (next(4) == 0)
            html += TranscriptMarkup::emoticon(QStringLiteral(u"微笑"), QStringLiteral(u"[微笑]"));
        // The first 20 messages form the history block; from then on the class follows the side
        // that wrote.
        const QString cls = i < 20 ? QStringLiteral("MsgHistory")
                            : self ? QStringLiteral("MsgContentSelf")
                                   : QStringLiteral("MsgContent");
        // The ids rise by one per message and stay unique. The LL suffix matters, as the base does
        // not fit in 32 bits.
        m.blocks.append(TranscriptMarkup::Block{cls, QString::number(6035510000LL + i), html});
        const QString element = TranscriptMarkup::messageElement(m);
        elements += element;
        bytes += element.toUtf8().size();
        ++i;
    }
    return TranscriptMarkup::body(elements).toUtf8();
}

// The benchmark library may enter a function several times while it settles the iteration count,
// so each transcript is built once and kept. Returning a reference works because std::map does not
// move its elements on later inserts. The cache has no lock and relies on the benchmarks running
// on one thread.
const QByteArray& transcript(qsizetype bytes, bool gbk)
{
    static std::map<std::pair<qsizetype, bool>, QByteArray> cache;
    auto it = cache.find({bytes, gbk});
    if (it == cache.end()) {
        QByteArray utf8 = makeTranscript(bytes);
        // The key holds the target for the UTF-8 text. The GBK copy has the same messages in fewer
        // bytes, as a Chinese character takes two bytes there instead of three.
        it = cache.emplace(std::make_pair(bytes, gbk), gbk ? toAnsi(QString::fromUtf8(utf8)) : utf8).first;
    }
    return it->second;
}

void runParse(benchmark::State& state, bool whole, bool gbk)
{
    // Fetched before the timed loop, so building the transcript does not count.
    const QByteArray& snapshot = transcript(state.range(0), gbk);
    std::unique_ptr<TMsgCls> question, answer;
    for (auto _ : state) {
        const bool found = whole ? TChatTranscript::GetLastMegClsWhole(snapshot, question, answer, 5)
                                 : TChatTranscript::GetLastMegCls(snapshot, question, answer, 5);
        benchmark::DoNotOptimize(found);
    }
    // One more call outside the timed loop asks how the result was found, so that filling in the
    // info does not weigh on the timing. A tail_only of 0 means the measured time is not that of
    // the shortcut alone.
    if (!whole) {
        TChatTranscript::ParseInfo info;
        TChatTranscript::GetLastMegCls(snapshot, question, answer, 5, &info);
        state.counters["tail_only"] = info.tailOnly ? 1 : 0;
    }
    // Counts the full snapshot for each iteration, also where only its tail was parsed, so the
    // throughput of the tail runs is not a reading speed.
    state.SetBytesProcessed(int64_t(state.iterations()) * snapshot.size());
    state.counters["snapshot_bytes"] = double(snapshot.size());
}

void BM_Tail_Utf8(benchmark::State& state)
{
    runParse(state, false, false);
}
void BM_Whole_Utf8(benchmark::State& state)
{
    runParse(state, true, false);
}
void BM_Tail_Gbk(benchmark::State& state)
{
    runParse(state, false, true);
}
void BM_Whole_Gbk(benchmark::State& state)
{
    runParse(state, true, true);
}

// printSummary takes 100 KB, 1 MB and 10 MB from here by index 1, 2 and 3, so the order matters.
constexpr int64_t kSizes[] = {10 << 10, 100 << 10, 1 << 20, 10 << 20};

void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t size : kSizes)
        b->Arg(size);
    // The reporter stores times in the unit set here, and the summary prints them as microseconds.
    b->Unit(benchmark::kMicrosecond);
}

// The function's name and the size form the result's name, such as BM_Tail_Utf8/10240. main passes
// the same names as text, so a renamed function has to be renamed there too.
BENCHMARK(BM_Tail_Utf8)->Apply(sizes);
BENCHMARK(BM_Whole_Utf8)->Apply(sizes);
BENCHMARK(BM_Tail_Gbk)->Apply(sizes);
BENCHMARK(BM_Whole_Gbk)->Apply(sizes);

// Keeps the mean time per run of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> microseconds;    // wall-clock
    std::map<std::string, double> cpuMicroseconds; // this process's CPU time

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Skips aggregates such as mean and median, which repetitions add. Repeated runs share
            // a name, so the last one stays.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuMicroseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string sizeName(int64_t bytes)
{
    return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

void printSummary(const SummaryReporter& reporter, const char* encoding, const std::string& tail,
                  const std::string& whole)
{
    std::printf("\n%s snapshots: tail shortcut against a whole gumbo parse\n", encoding);
    std::printf("%8s %14s %14s %10s %14s\n", "size", "tail (us)", "whole (us)", "whole/tail",
                "tail cpu (us)");
    // Returns -1 for a benchmark that did not run, for instance because a filter left it out.
    auto lookup = [](const std::map<std::string, double>& map, const std::string& name) {
        const auto it = map.find(name);
        return it == map.end() ? -1.0 : it->second;
    };
    auto time = [&](const std::string& name) { return lookup(reporter.microseconds, name); };
    auto cpu = [&](const std::string& name) { return lookup(reporter.cpuMicroseconds, name); };
    for (int64_t size : kSizes) {
        const double t = time(tail + "/" + std::to_string(size));
        const double w = time(whole + "/" + std::to_string(size));
        // A row is dropped only when both sides are missing. With one side present, the other
        // prints as -1.0 and the ratio as 0.0.
        if (t < 0 && w < 0)
            continue;
        std::printf("%8s %14.1f %14.1f %10.1f %14.1f\n", sizeName(size).c_str(), t, w,
                    t > 0 && w > 0 ? w / t : 0.0, cpu(tail + "/" + std::to_string(size)));
    }
    const double small = time(tail + "/" + std::to_string(kSizes[1]));
    const double large = time(tail + "/" + std::to_string(kSizes[3]));
    // Printed for the reader only; a missed target does not change the exit code. 40 us at 100 KB
    // and 60 us at 10 MB give 1.50.
    if (small > 0 && large > 0)
        std::printf("tail cost 10 MB / 100 KB: %.2f (target: at most 3)\n", large / small);
    const double mega = time(tail + "/" + std::to_string(kSizes[2]));
    if (mega > 0)
        std::printf("tail cost at 1 MB: %.1f us (target: under 1000 us)\n", mega);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv, so whatever the next check still finds is unknown
    // and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    // Fills the reporter's maps, so it has to come before the summaries.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, "UTF-8", "BM_Tail_Utf8", "BM_Whole_Utf8");
    printSummary(reporter, "GBK", "BM_Tail_Gbk", "BM_Whole_Gbk");
    benchmark::Shutdown();
    return 0;
}
