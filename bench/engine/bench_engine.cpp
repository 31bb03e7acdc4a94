// Runs the whole robot (watcher, one worker per chat window, the main thread
// serving their hand-overs) against the sandbox in real time and prints, per
// number of chat windows:
//   - reaction: from the buyer's message appearing to the answer text being
//     in the input box (the fixed 500 ms pause before Enter comes after that);
//   - CPU per window per second, with idle windows and with busy ones;
//   - peak memory of the process.
#include "accounts/ProfileListLookup.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/AppPaths.h"
#include "app/Clock.h"
#include "app/MessageBoxes.h"
#include "app/TMyComm.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/EngineGlobals.h"
#include "engine/HeadlessWindows.h"
#include "engine/IEngineObserver.h"
#include "engine/MainThread.h"
#include "engine/TMyAutowwThr.h"
#include "engine/tMySearchWinThr.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "store/DbConnection.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class Reactions : public IEngineObserver
{
public:
    void asked(const QString& buyer, qint64 atMs)
    {
        std::lock_guard lock(m_mutex);
        m_asked[buyer] = atMs;
    }
    void onAutoAnswer(const AutoAnswer& a) override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_asked.find(a.buyer);
        if (it == m_asked.end())
            return;
        m_reactions.push_back(a.textPutMs - it->second);
        m_asked.erase(it);
    }
    std::vector<qint64> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_reactions, {});
    }
    size_t waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked.size();
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, qint64> m_asked;
    std::vector<qint64> m_reactions;
};

qint64 percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

struct Row
{
    int windows = 0;
    qint64 median = 0;
    qint64 p99 = 0;
    size_t samples = 0;
    double idleCpuPerWindow = 0; // percent of one core per window
    double busyCpuPerWindow = 0;
    long peakKb = 0;
};

Row run(int windows, TMyDbCls& store, tAccProfileList& profiles)
{
    Q_UNUSED(store);
    // Sellers "s0".."sN-1", one chat window each.
    QJsonArray sellers;
    for (int i = 0; i < windows; ++i)
        sellers.append(QJsonObject{{QStringLiteral("account"), QStringLiteral("s%1").arg(i)}});
    SandboxScenario scenario;
    QString error;
    SandboxScenario::fromJson(QJsonDocument(QJsonObject{{QStringLiteral("sellers"), sellers}}).toJson(),
                              scenario, error);
    auto workbench = SandboxWorkbench::create(scenario);
    TFunCommCls::setWindowSystem(workbench);

    auto reactions = std::make_shared<Reactions>();
    engineObserver = reactions;
    MyComm->bIsExit = false;

    Row row;
    row.windows = windows;
    // Idle: every seller in pause mode with an open conversation.
    for (const auto& profile : profiles.Items())
        profile->iRunType = 0;
    for (int i = 0; i < windows; ++i)
        workbench->buyerSays(QStringLiteral("b%1").arg(i), QStringLiteral("s%1").arg(i),
                             QStringLiteral("你好"));
    auto watcher = std::make_unique<tMySearchWinThr>();
    QElapsedTimer timer;
    timer.start();
    processEventsUntil([&] { return timer.elapsed() > 2500; }); // let every worker start
    double cpu0 = cpuSeconds();
    timer.restart();
    processEventsUntil([&] { return timer.elapsed() > 4000; });
    row.idleCpuPerWindow = (cpuSeconds() - cpu0) / (timer.elapsed() / 1000.0) / windows * 100.0;

    // Busy: auto mode, every buyer asks again every ~3 s.
    for (const auto& profile : profiles.Items())
        profile->iRunType = 2;
    cpu0 = cpuSeconds();
    timer.restart();
    const qint64 runMs = 12000;
    qint64 nextRound = 0;
    int round = 0;
    processEventsUntil([&] {
        if (timer.elapsed() >= nextRound && timer.elapsed() < runMs - 3000) {
            ++round;
            for (int i = 0; i < windows; ++i) {
                const QString buyer = QStringLiteral("b%1").arg(i);
                reactions->asked(buyer, clockSteadyMs());
                workbench->buyerSays(buyer, QStringLiteral("s%1").arg(i), QStringLiteral("什么时候发货"));
            }
            nextRound += 3000;
        }
        return timer.elapsed() > runMs;
    });
    row.busyCpuPerWindow = (cpuSeconds() - cpu0) / (timer.elapsed() / 1000.0) / windows * 100.0;

    MyComm->bIsExit = true;
    watcher.reset();
    const std::vector<qint64> values = reactions->take();
    row.samples = values.size();
    row.median = percentile(values, 0.5);
    row.p99 = percentile(values, 0.99);
    row.peakKb = peakRssKb();
    engineObserver.reset();
    TFunCommCls::setWindowSystem(nullptr);
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());
    QTemporaryDir dir;
    const QString home = withTrailingSlash(dir.path());
    ensureHomeFolders(home);
    setSoftPath(home);
    MyComm = std::make_unique<TMyComm>();
    MyComm->SetHomeFolder(home);

    DbConnection connection(DbConnectionSettings::fromUrl({}, home));
    if (!connection.open()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    auto store = std::make_shared<TMyDbCls>(connection);
    MyDbCls = store;
    store->GetSysSet(*MyComm, false);
    MyComm->iSleepClose = 0;
    MyComm->iAutoSendMinPP = 50;
    MyComm->iAutoSendMinWeight = 1;
    installShippedDictionary(home);
    MyComm->MyDict->LoadDictFromDat(QStringLiteral("Dict.dat"));
    tNodeData node = tNodeData::LearnedPair(
        QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"), MyComm->MyDict.get());
    store->SaveNodeDb(node, 1);

    frmRecList = std::make_shared<HeadlessPromptWindow>();
    frmShortWord = std::make_shared<HeadlessShortWordWindow>();
    frmShowDList = std::make_shared<HeadlessDialogueHistory>();

    std::vector<int> sizes = {1, 10, 50, 200};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    std::printf("%8s %10s %10s %8s %16s %16s %10s\n", "windows", "median ms", "p99 ms", "answers",
                "idle %core/win", "busy %core/win", "peak MB");
    Row last;
    for (int windows : sizes) {
        for (int i = 0; i < windows; ++i) {
            store->MyExecSql(
                QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, "
                               "cRemark, iOptId, apiId, cMenuName) VALUES (0, 0, :acc, 1, '', 0, 0, '')"),
                {{QStringLiteral("acc"), QStringLiteral("s%1").arg(i)}});
        }
        MyComm->ProfileList->Clear();
        store->LoadProfiles(*MyComm->ProfileList);
        setProfileLookup(std::make_shared<ProfileListLookup>(*MyComm->ProfileList));
        const Row row = run(windows, *store, *MyComm->ProfileList);
        last = row;
        std::printf("%8d %10lld %10lld %8zu %16.3f %16.3f %10.1f\n", row.windows,
                    static_cast<long long>(row.median), static_cast<long long>(row.p99), row.samples,
                    row.idleCpuPerWindow, row.busyCpuPerWindow, static_cast<double>(row.peakKb) / 1024.0);
        std::fflush(stdout);
        store->MyExecSql(QStringLiteral("DELETE FROM tUserInfo"));
    }
    std::printf("\nreaction p99 at %d windows / the 200 ms cycle: %.2f; idle CPU of all %d windows: %.1f%% "
                "of one core\n",
                last.windows, static_cast<double>(last.p99) / 200.0, last.windows,
                last.idleCpuPerWindow * last.windows);
    setProfileLookup(nullptr);
    frmRecList.reset();
    frmShortWord.reset();
    frmShowDList.reset();
    MyDbCls.reset();
    return 0;
}
