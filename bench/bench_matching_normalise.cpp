// What putting one question into its matched form costs (TextNormaliser::
// normalise), side by side in one run:
//   always  every text handed to the converter, whatever it holds;
//   after   texts that hold no character of a conversion skip it.
// On typical simplified questions of about 20 characters, and on the same
// questions in traditional characters (which still need the converter).
#include "matching/TextNormaliser.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const QStringList simplifiedQuestions{
    QStringLiteral("亲，请问这件连衣裙什么时候能发货呀？"),
    QStringLiteral("你好，我身高165体重110斤穿什么码合适"),
    QStringLiteral("这款有没有优惠券？可以再便宜一点吗"),
    QStringLiteral("请问买两件包邮吗，发的是什么快递呢？"),
    QStringLiteral("衣服收到了有点大，可以换小一号的吗"),
    QStringLiteral("iPhone 15 Pro的手机壳有现货吗？谢谢"),
    QStringLiteral("我昨天下的单，物流怎么还没有更新啊"),
    QStringLiteral("颜色和图片上的一样吗？洗了会不会掉色"),
};

const QStringList traditionalQuestions{
    QStringLiteral("親，請問這件連衣裙什麼時候能發貨呀？"),
    QStringLiteral("你好，我身高165體重110斤穿什麼碼合適"),
    QStringLiteral("這款有沒有優惠券？可以再便宜一點嗎"),
    QStringLiteral("請問買兩件包郵嗎，發的是什麼快遞呢？"),
    QStringLiteral("衣服收到了有點大，可以換小一號的嗎"),
    QStringLiteral("iPhone 15 Pro的手機殼有現貨嗎？謝謝"),
    QStringLiteral("我昨天下的單，物流怎麼還沒有更新啊"),
    QStringLiteral("顏色和圖片上的一樣嗎？洗了會不會掉色"),
};

enum class Way { Always, After };

// One normalise call per iteration, the questions in turn.
void normaliseQuestions(benchmark::State& state, Way way, const QStringList& questions)
{
    TextNormaliser::setCheckBeforeConverting(way == Way::After);
    qsizetype at = 0;
    for (auto _ : state) {
        const QString& question = questions.at(at);
        at = at + 1 == questions.size() ? 0 : at + 1;
        QString form = TextNormaliser::normalise(question);
        benchmark::DoNotOptimize(form);
    }
    TextNormaliser::setCheckBeforeConverting(true);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Loading the converter and reading its dictionaries' entries happens once, on first use.
    const auto loadStart = std::chrono::steady_clock::now();
    const bool loaded = TextNormaliser::converterLoaded();
    std::printf(
        "converter loaded in %.1f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count());
    if (!loaded) {
        std::fprintf(stderr, "OpenCC's t2s.json could not be loaded\n");
        return 1;
    }
    const quint64 callsBefore = TextNormaliser::converterCalls();
    for (const QString& question : simplifiedQuestions)
        TextNormaliser::normalise(question);
    std::printf("simplified questions handed to the converter: %llu of %lld\n",
                static_cast<unsigned long long>(TextNormaliser::converterCalls() - callsBefore),
                static_cast<long long>(simplifiedQuestions.size()));

    struct Run
    {
        const char* name;
        Way way;
        const QStringList* questions;
    };
    const Run runs[] = {
        {"always/simplified", Way::Always, &simplifiedQuestions},
        {"after/simplified", Way::After, &simplifiedQuestions},
        {"always/traditional", Way::Always, &traditionalQuestions},
        {"after/traditional", Way::After, &traditionalQuestions},
    };
    for (const Run& run : runs)
        benchmark::RegisterBenchmark(run.name, normaliseQuestions, run.way, *run.questions);
    // The machine may be shared: repeated runs in random order, compared by
    // their medians. Options given on the command line come after these and win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    for (std::string* option : {&repetitions, &interleaving, &aggregates})
        args.push_back(option->data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    // Processor time: the machine may be shared.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* suffix : {"_median", ""}) {
        const auto ratio = [&](const std::string& a, const std::string& b) {
            reporter.printRatio(a + suffix, b + suffix);
        };
        ratio("always/simplified", "after/simplified");
        ratio("always/traditional", "after/traditional");
    }
    benchmark::Shutdown();
    return 0;
}
