// Costs of the maker's service during start-up and of the updater's download,
// against the local service on loopback:
//   startup/silent    the update check and one account's settings with both
//                     endpoints silent, at the real 3000 ms time-outs
//   settings/50       the remote settings of 50 accounts (start-up, refresh)
//   update/100MB      the updater's run for one 100 MB file: download, MD5,
//                     signature, unpacking beside the installed file
//   get/100MB         a plain GET of the same bytes, the loopback reference
#include "LocalService.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "base/AppPaths.h"
#include "records/TMyComm.h"
#include "service/TNetKeyCls.h"
#include "service/UpdateRun.h"

#include "../RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Both pointers borrow objects on main's stack. main sets them once both services have started and
// stops the services after the last run, so the benchmark functions use them without a null check.
LocalService* g_service = nullptr;
LocalService* g_silent = nullptr;
QString g_home;
// 104,857,600 bytes, a multiple of four: main fills the buffer in 32-bit steps and leaves no tail
// unfilled.
constexpr qint64 kBigBytes = 100LL * 1024 * 1024;

// Plain joining works because main gives g_home a trailing slash.
QString iniPath()
{
    return g_home + QStringLiteral("Parlomat.ini");
}

void startupSilent(benchmark::State& state)
{
    ServiceConfig config = g_silent->config();
    // With the fallback pointing at the silent address too, switching to it brings no quick
    // answer. Two requests with two addresses each make up the four time-outs that main prints as
    // the budget.
    config.fallbackUrl = config.url;
    for (auto _ : state) {
        TWebUserClsBas check(config, nullptr, nullptr);
        bool force = false;
        bool update = false;
        check.FixUpdate(iniPath(), force, update);
        TNetKeyCls keys(config, nullptr, nullptr);
        tUserInfo user;
        user.cAccount = QStringLiteral("a");
        // Another result would mean that something replied, and the round would no longer show the
        // silent case; it is reported as an error instead of a time.
        if (keys.LoadValueData(user) != kServiceUnreachable)
            state.SkipWithError("a silent service answered");
    }
}

void settings50(benchmark::State& state)
{
    tAccProfileList list;
    for (int i = 0; i < 50; ++i) {
        auto profile = std::make_shared<tAccProfile>();
        tUserInfo user;
        user.cAccount = QStringLiteral("cntaobao店铺%1").arg(i);
        profile->UserInfo = user;
        list.Add(profile);
    }
    for (auto _ : state) {
        list.NetLoadSetData();
        // The default settings given in main carry a cHelpUrl, so an empty one on the last
        // profile, index 49 of 50, means its settings are missing.
        if (list.Item(49)->NetKeyCls->cHelpUrl.isEmpty())
            state.SkipWithError("settings did not arrive");
    }
}

void update100(benchmark::State& state)
{
    for (auto _ : state) {
        QFile::remove(iniPath() + QStringLiteral(".unused"));
        {
            // Each round installs anew: forget the recorded version.
            g_service->config().saveToIni(iniPath());
            QFile ini(iniPath());
            ini.open(QIODevice::ReadOnly);
            const QByteArray text = ini.readAll();
            ini.close();
            QFile out(iniPath());
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // Keeps the text in front of the [Big.dat] section and drops the rest, including
            // whatever follows that section. A section starting at byte 120 leaves the first 120
            // bytes; when it is absent, indexOf gives -1 and the whole text is written back.
            out.write(text.left(text.indexOf("[Big.dat]") < 0 ? text.size() : text.indexOf("[Big.dat]")));
        }
        UpdateRun::Options options;
        options.iniPath = iniPath();
        options.programFolder = g_home;
        options.endpoint = g_service->endpoint();
        UpdateRun run(options);
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&run, &UpdateRun::finished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
        run.start();
        // A run may finish inside start(). Its quit() then comes before exec(), where it has no
        // effect, and the loop would wait for a signal already gone.
        if (run.running())
            loop.exec();
        if (!ok || QFile(g_home + QStringLiteral("Big.dat")).size() != kBigBytes)
            state.SkipWithError("the update did not install");
    }
    state.SetBytesProcessed(state.iterations() * kBigBytes);
}

void get100(benchmark::State& state)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    qint64 bytes = 0;
    for (auto _ : state) {
        QNetworkReply* reply =
            network.get(QNetworkRequest(QUrl(g_service->baseUrl() + QStringLiteral("/files/Big.dat"))));
        // Draining the reply as data arrives keeps the 100 MB from piling up in its buffer. The
        // count runs on across rounds, which is why the total below is not multiplied by the
        // iterations.
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { bytes += reply->readAll().size(); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Picks up bytes still unread when finished ended the loop.
        bytes += reply->readAll().size();
        reply->deleteLater();
    }
    state.SetBytesProcessed(bytes);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = withTrailingSlash(home.path());
    setSoftPath(g_home);
    ensureHomeFolders(g_home);
    MyComm = std::make_unique<TMyComm>();
    MyComm->SetHomeFolder(g_home);
    tAccProfileList* none = nullptr;
    MyComm->ProfileList = none;

    LocalService service;
    LocalService silent;
    QFile key(QStringLiteral(VERBANDO_TEST_SIGNING_KEY));
    key.open(QIODevice::ReadOnly);
    service.setSigningKey(QByteArray::fromHex(key.readAll().trimmed()));
    if (!service.start() || !silent.start()) {
        std::fprintf(stderr, "cannot start the local service\n");
        return 1;
    }
    silent.setMode(LocalService::Mode::Silent);
    g_service = &service;
    g_silent = &silent;
    service.setDefaultSettings(
        QStringLiteral("cHelpUrl:http://help/\ncNewUrl:http://news/\niReLoadSetTime:600000"));
    service.config().saveToIni(iniPath());
    // Random bytes do not pack: the download is as large as the file.
    QByteArray big(kBigBytes, '\0');
    // The count is in 32-bit values: 104,857,600 / 4 = 26,214,400. The fixed seed gives the same
    // bytes on each start of the program.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    service.offerFile(QStringLiteral("Big.dat"), QStringLiteral("2"), big);
    big.clear();

    // Waiting for a time-out burns hardly any CPU, so CPU time would show next to nothing;
    // wall-clock time is what counts.
    benchmark::RegisterBenchmark("startup/silent", startupSilent)
        ->UseRealTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("settings/50", settings50)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("update/100MB", update100)
        ->UseRealTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("get/100MB", get100)
        ->UseRealTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);

    RatioReporter reporter(RatioReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const std::string& a, const std::string& b) {
        reporter.printRatio(a + "/real_time", b + "/real_time");
    };
    // The start-up's worst case against the four 3000 ms time-outs it may wait for.
    std::printf("time-out budget of startup/silent: 4 x %d ms\n", TWebUserClsBas::kTimeoutMs);
    // These names must match the registered ones to the letter: Iterations(2) adds /iterations:2
    // and UseRealTime adds /real_time. settings/50 fixes no count and so has no such part.
    ratio("update/100MB/iterations:2", "get/100MB/iterations:2");
    ratio("settings/50", "get/100MB/iterations:2");
    benchmark::Shutdown();
    service.stop();
    silent.stop();
    MyComm.reset();
    return 0;
}
