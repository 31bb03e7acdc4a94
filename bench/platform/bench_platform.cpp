// Costs of the open-platform client against the local platform on loopback:
// one signed call with a plain and with a gzip reply, the menu logistics reply
// (an order query and one shipment query per order), and the parts that run
// without the network (signing, reading a 200-trade reply), so the ratios show
// where a call's time goes.
#include "LocalOpenPlatform.h"

#include "base/AppPaths.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TtradeList.h"
#include "records/TMyComm.h"

#include "../RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Borrowed pointer to the platform that lives on main's stack. call() dereferences it without a
// null check, so main must set it before any benchmark runs.
LocalOpenPlatform* g_platform = nullptr;

tAppKeyInfo shopKeys()
{
    tAppKeyInfo keys;
    keys.apiId = 1;
    keys.appkey = QStringLiteral("12450001");
    keys.appsecret = QStringLiteral("demo-shop-secret-yunshang");
    keys.sessionkey = QStringLiteral("6100e1d8demo2b1f7a9c4e0session");
    return keys;
}

// Times one signed request per iteration. RegisterBenchmark passes the fault through, so the plain
// and gzip variants share this body and differ only in how the platform replies.
void call(benchmark::State& state, LocalOpenPlatform::Fault fault)
{
    g_platform->setFault(fault);
    const tAppKeyInfo keys = shopKeys();
    for (auto _ : state) {
        // The client is built inside the loop, so its construction counts as part of a call;
        // sign() keeps it outside.
        TTaobaoApiCls api(&keys);
        TLogisticsTraceSearch trace;
        if (!api.do_taobao_logistics_trace_search(QStringLiteral("194470365503211"),
                                                  QStringLiteral("yunshang"), trace))
            state.SkipWithError("call failed");
    }
    // The platform is shared by the benchmarks, so a Gzip setting left on would also shape the
    // replies logisticsReply gets.
    g_platform->setFault(LocalOpenPlatform::Fault::None);
}

void logisticsReply(benchmark::State& state)
{
    const tAppKeyInfo keys = shopKeys();
    for (auto _ : state) {
        QString reply;
        // Only a return of 2 counts as a good reply; any other value marks the run as failed.
        if (TMyTaobao::DOQWL(&keys, QStringLiteral("xiaomei2013"), TMyTaobao::DefaultWLFormat(), reply) != 2)
            state.SkipWithError("reply failed");
    }
}

// The client and the parameters are prepared once, so the loop times SignedParams alone.
// DoNotOptimize keeps the compiler from dropping the unused result.
void sign(benchmark::State& state)
{
    const tAppKeyInfo keys = shopKeys();
    TTaobaoApiCls api(&keys);
    TtradeList trades;
    trades.FillParams(TtradesFactor());
    for (auto _ : state)
        benchmark::DoNotOptimize(api.SignedParams(trades.QParams));
}

// The XML is built and encoded before the loop; the timed part is UTF-8 decoding, DOM parsing and
// filling the list.
void readTrades(benchmark::State& state)
{
    QString xml = QStringLiteral("<trades_sold_get_response><total_results>200</total_results><trades>");
    for (int i = 0; i < 200; ++i) {
        // arg() replaces both %1 marks, so a trade and its order share one number: i = 199 gives
        // 3100200300199. That is beyond 32 bits, hence the LL.
        xml += QStringLiteral(
                   "<trade><tid>%1</tid><seller_nick>yunshang</seller_nick><status>WAIT_SELLER_SEND_GOODS"
                   "</status><created>2013-05-12 10:00:00</created><payment>50.00</payment>"
                   "<receiver_name>李小梅</receiver_name><receiver_address>文三路 90 号</receiver_address>"
                   "<orders><order><oid>%1</oid><outer_iid>CZ50</outer_iid><price>50.00</price>"
                   "<num>1</num></order></orders></trade>")
                   .arg(3100200300000LL + i);
    }
    xml += QStringLiteral("</trades></trades_sold_get_response>");
    const QByteArray bytes = xml.toUtf8();
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(QString::fromUtf8(bytes));
        TtradeList trades;
        trades.FillDataAll(doc);
        benchmark::DoNotOptimize(trades.Count());
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    setSoftPath(home.path());
    ensureHomeFolders(home.path());
    MyComm = std::make_unique<TMyComm>();
    MyComm->SetHomeFolder(home.path());

    LocalOpenPlatform platform;
    if (!platform.loadFixture(QStringLiteral(VERBANDO_PLATFORM_FIXTURE)) || !platform.start()) {
        std::fprintf(stderr, "cannot start the local platform\n");
        return 1;
    }
    g_platform = &platform;
    // Installed before the benchmarks run, so that the clients they create talk to the loopback
    // platform.
    PlatformSettings::install(platform.settings());

    // UseRealTime also appends "/real_time" to the reported name, which the ratio lambda below
    // relies on.
    benchmark::RegisterBenchmark("call/plain", call, LocalOpenPlatform::Fault::None)->UseRealTime();
    benchmark::RegisterBenchmark("call/gzip", call, LocalOpenPlatform::Fault::Gzip)->UseRealTime();
    benchmark::RegisterBenchmark("logisticsReply", logisticsReply)->UseRealTime();
    benchmark::RegisterBenchmark("sign", sign)->UseRealTime();
    benchmark::RegisterBenchmark("read/200trades", readTrades)->UseRealTime();
    benchmark::Initialize(&argc, argv);

    // Wall-clock figures: a call's time is mostly spent waiting for the reply.
    RatioReporter reporter(RatioReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Takes the registered names and adds the suffix, so "call/gzip" is looked up as
    // "call/gzip/real_time". A renamed benchmark must be renamed in these calls too.
    const auto ratio = [&](const std::string& a, const std::string& b) {
        reporter.printRatio(a + "/real_time", b + "/real_time");
    };
    ratio("call/gzip", "call/plain");
    ratio("logisticsReply", "call/plain");
    ratio("call/plain", "sign");
    ratio("read/200trades", "call/plain");
    benchmark::Shutdown();
    // The settings are withdrawn before the platform stops, so they never point at a stopped
    // server.
    PlatformSettings::install(std::nullopt);
    platform.stop();
    // MyComm outlives main's locals unless released here, while the application object and the
    // temporary home still exist.
    MyComm.reset();
    return 0;
}
