// Runs the whole robot (watcher, one worker per chat window, the main thread
// serving their hand-overs) in auto mode against the sandbox in real time,
// twice in one run: headless, and with the workbench drawn (every chat window
// a real window, offscreen) and the real prompt window installed. Prints side
// by side:
//   - the main thread's responsiveness: how late a zero-length timer fires,
//     sampled every 20 ms through the busy phase;
//   - reaction: a buyer's message on screen in a window that has its worker
//     -> the answer text in the input box;
//   - refilling the prompt window with 100 candidates;
//   - peak memory after each run.
// An argument sets the number of chat windows (default 200); "refill" times
// only the refill.
#include "accounts/AccountStore.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "base/Clock.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/HeadlessWindows.h"
#include "engine/IEngineObserver.h"
#include "engine/tMySearchWinThr.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/workbench/VisibleWorkbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Peak of the whole process so far, in kilobytes, or 0 when Windows gives no figure. It does not
// fall again, so a later run reports at least the peak of an earlier one.
long peakRssKb()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// Takes a copy, so sorting leaves the caller's samples in their order. The rank is p times the
// count, rounded down and capped at the last index: 200 samples and 0.99 give index 198. Without
// samples the result is -1.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

struct Spread
{
    double median = -1;
    double p99 = -1;
    size_t samples = 0;
    static Spread of(const std::vector<double>& values)
    {
        return Spread{percentile(values, 0.5), percentile(values, 0.99), values.size()};
    }
};

// Every sent automatic answer; each answered buyer asks again a while later.
class Answers : public IEngineObserver
{
public:
    struct Answer
    {
        QString buyer;
        QString seller;
        qint64 textPutMs = 0;
    };
    struct Ask
    {
        QString buyer;
        QString seller;
        qint64 dueMs = 0;
    };

    // Workers report here while the main thread collects the asks that are due, hence the lock. An
    // answer that was not sent brings neither a reaction sample nor a new question from its buyer.
    void onAutoAnswer(const AutoAnswer& a) override
    {
        if (!a.sent)
            return;
        std::lock_guard lock(m_mutex);
        m_answers.push_back(Answer{a.buyer, a.seller, a.textPutMs});
        m_asks.push_back(Ask{a.buyer, a.seller, clockSteadyMs() + 3000});
    }
    std::vector<Ask> dueAsks(qint64 now)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Ask> due;
        // Asks not yet due move to the front; the others are handed out and erased, so an ask is
        // returned once. At now = 10,000, asks due at 9,000 and 10,000 go out and one due at
        // 12,000 stays.
        auto keep =
            std::stable_partition(m_asks.begin(), m_asks.end(), [&](const Ask& a) { return a.dueMs > now; });
        std::move(keep, m_asks.end(), std::back_inserter(due));
        m_asks.erase(keep, m_asks.end());
        return due;
    }
    // A copy made under the lock, so the caller can go through it without holding it.
    std::vector<Answer> answers() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Answer> m_answers;
    std::vector<Ask> m_asks;
};

QString sellerName(int i)
{
    return QStringLiteral("s%1").arg(i);
}

struct Row
{
    Spread timerDelay; // ms
    Spread reaction;   // ms
    long peakKb = 0;
    int windowsDrawn = 0;
};

// Reaction per answer: from the answered question coming up on screen (in a
// window that already had its worker) to the text in the input box.
std::vector<double> reactions(const std::vector<Answers::Answer>& answers,
                              const QList<SandboxMessage>& messages, qint64 sandboxStart)
{
    // The pointers stay valid because the message list is not changed here. The buyer's name is
    // enough as a key, since run builds it from the window's number: b3_0 writes to s3 and to no
    // other seller.
    std::map<QString, std::vector<const SandboxMessage*>> questions;
    for (const SandboxMessage& m : messages) {
        if (!m.fromSeller)
            questions[m.buyer].push_back(&m);
    }
    std::vector<double> values;
    for (const Answers::Answer& a : answers) {
        const SandboxMessage* question = nullptr;
        for (const SandboxMessage* m : questions[a.buyer]) {
            // The last match in the list wins, so the messages have to be in time order. Shown
            // times count from the sandbox's start: with a start of 1,000 and questions shown at
            // 200 and 5,200, a text put at 1,450 belongs to the first, a reaction of 250 ms.
            // Negative times are passed over.
            if (m->shownAtMs >= 0 && sandboxStart + m->shownAtMs <= a.textPutMs)
                question = m;
        }
        // A question that opened a new window is left out, as its time would include getting a
        // worker for that window.
        if (question && !question->shownInNewWindow)
            values.push_back(static_cast<double>(a.textPutMs - (sandboxStart + question->shownAtMs)));
    }
    return values;
}

Row run(RunServices& services, int windows, bool drawn)
{
    constexpr int kBuyersPerSeller = 4;
    constexpr qint64 kBusyMs = 15000;
    QJsonArray sellers;
    for (int i = 0; i < windows; ++i)
        sellers.append(QJsonObject{{QStringLiteral("account"), sellerName(i)}});
    SandboxScenario scenario;
    QString error;
    SandboxScenario::fromJson(QJsonDocument(QJsonObject{{QStringLiteral("sellers"), sellers}}).toJson(),
                              scenario, error);
    auto workbench = SandboxWorkbench::create(scenario);
    services.installWindowSystem(workbench);
    // Puts the sandbox's zero on the steady clock: at a clock of 5,000 with 20 ms elapsed it is
    // 4,980. reactions needs it to compare shown times with answer times.
    const qint64 sandboxStart = clockSteadyMs() - workbench->elapsedMs();
    auto answers = std::make_shared<Answers>();
    services.installObserver(answers);

    std::shared_ptr<TfrmRecList> prompt;
    std::unique_ptr<VisibleWorkbench> visible;
    if (drawn) {
        prompt = std::make_shared<TfrmRecList>();
        services.installWindows(prompt, std::make_shared<HeadlessShortWordWindow>(),
                                std::make_shared<HeadlessDialogueHistory>());
        visible = std::make_unique<VisibleWorkbench>(workbench);
        visible->start();
    } else {
        services.installHeadlessWindows();
    }
    for (const auto& profile : services.profiles().Items())
        profile->iRunType = kRunTypeAuto;
    // The run before leaves this flag true, so it has to be lowered before the new watcher is
    // made.
    MyComm->bIsExit = false;
    auto watcher = std::make_unique<tMySearchWinThr>();

    // Every seller gets a queue of buyers; auto mode answers them one after
    // the other and each asks again three seconds after its answer.
    for (int k = 0; k < kBuyersPerSeller; ++k) {
        // With the windows in the inner loop, each seller gets a first buyer before one gets a
        // second; 200 windows make 800 opening questions.
        for (int i = 0; i < windows; ++i)
            workbench->buyerSays(QStringLiteral("b%1_%2").arg(i).arg(k), sellerName(i),
                                 QStringLiteral("什么时候发货"));
    }

    // The main thread's responsiveness: a zero-length timer every 20 ms.
    std::vector<double> delays;
    QElapsedTimer clock;
    clock.start();
    QTimer probe;
    probe.setInterval(20);
    // The inner callback measures how long the event loop took to reach a timer that was due at
    // once. It copies asked, a local of the outer callback that is gone by then. The probe is
    // declared after delays and clock, so it is destroyed before them.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 asked = clock.nsecsElapsed();
        QTimer::singleShot(0, &probe, [&, asked] {
            delays.push_back(static_cast<double>(clock.nsecsElapsed() - asked) / 1e6);
        });
    });
    probe.start();
    Row row;
    QElapsedTimer busy;
    busy.start();
    // Waiting here runs the main thread's events, so hand-overs and the probe are served
    // meanwhile. The condition also plays the buyers: it sends the repeat questions that have come
    // due, and it keeps the highest number of windows seen.
    processEventsUntil([&] {
        for (const Answers::Ask& ask : answers->dueAsks(clockSteadyMs()))
            workbench->buyerSays(ask.buyer, ask.seller, QStringLiteral("什么时候发货"));
        if (visible)
            row.windowsDrawn = std::max(row.windowsDrawn, static_cast<int>(visible->chatWindows().size()));
        return busy.elapsed() > kBusyMs;
    });
    probe.stop();

    // The order counts: the flag goes up, the watcher is destroyed, then the drawn windows, and
    // after that the answers are read. The probe has already stopped, so shutting down adds no
    // delays to the samples.
    MyComm->bIsExit = true;
    watcher.reset();
    visible.reset();
    row.timerDelay = Spread::of(delays);
    row.reaction = Spread::of(reactions(answers->answers(), workbench->messages(), sandboxStart));
    row.peakKb = peakRssKb();
    // Takes the real prompt window of a drawn run out of the services again, so that it does not
    // carry over.
    services.installHeadlessWindows();
    return row;
}

// Refilling the prompt window: the 100 candidates of one search put up anew,
// and with the repaint that follows.
struct Refill
{
    Spread fill;
    Spread withPaint;
    Spread cpu; // the main thread's own CPU time for fill and repaint
};

// CPU time of the calling thread alone; time spent waiting or pushed aside by other threads is not
// in it.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Refill refillPrompt()
{
    tNodeDataList list;
    for (int i = 0; i < 100; ++i) {
        tNodeData node;
        node.Name =
            QStringList{QStringLiteral("亲，这是第%1条候选回答，下午4点前付款当天发货，默认中通快递").arg(i)};
        node.cAdvisoryMsg = QStringLiteral("什么时候发货");
        // Twenty of the 100 candidates, numbers 0, 5 and so on to 95, differ in iCateType and PID.
        // The first has a score of -1 and the others run from 101 to 199.
        node.iCateType = i % 5 == 0 ? 1 : 0;
        node.PID = i % 5 == 0 ? 2 : -1;
        node.fScore = Currency::fromInt(i == 0 ? -1 : 100 + i);
        list.Add(node);
    }
    TfrmRecList prompt;
    prompt.show();
    MyComm->QCount = 100;
    std::vector<double> fill;
    std::vector<double> withPaint;
    std::vector<double> cpu;
    for (int round = -10; round < 300; ++round) { // ten rounds to warm up (fonts, caches)
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        prompt.ReSetNodeDataList(list, 4);
        prompt.FillFirstPage();
        // Taken before the repaint while the timer runs on, so withPaint contains the fill.
        const double filled = static_cast<double>(t.nsecsElapsed()) / 1e6;
        prompt.repaint(); // the repaint belongs to the refill
        if (round < 0)
            continue;
        fill.push_back(filled);
        withPaint.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpu0);
    }
    // With 300 samples p99 is index 297, the third largest value, so two outliers do not move it.
    return Refill{Spread::of(fill), Spread::of(withPaint), Spread::of(cpu)};
}

} // namespace

int main(int argc, char** argv)
{
    // A platform set outside is kept, which lets the run use a real screen. This has to be settled
    // before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());
    const bool refillOnly = argc > 1 && QByteArray(argv[1]) == "refill";
    // Text that is not a number reads as 0 and is raised to one window.
    const int windows = argc > 1 && !refillOnly ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QString home = withTrailingSlash(dir.path());
    ensureHomeFolders(home);
    setSoftPath(home);
    RunServices services(home);
    if (!services.openStore()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    TMyDbCls* store = &services.store();
    store->GetSysSet(*MyComm, false);
    // Set after GetSysSet, which is handed the same object and could otherwise replace these
    // values.
    MyComm->iSleepClose = 0;
    MyComm->iAutoSendMinPP = 50;
    MyComm->iAutoSendMinWeight = 1;
    services.loadDictionary();
    // The one answer stored here; its question is word for word what the buyers send in run. The
    // dictionary has to be loaded first, because LearnedPair is given it.
    tNodeData node =
        tNodeData::LearnedPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"),
                               &services.dictionary(), nullptr, nullptr);
    store->SaveNodeDb(node, 1);
    for (int i = 0; i < windows; ++i) {
        // sellerName gives the accounts the same names as the sandbox's sellers. The rows must be
        // in the table before LoadProfiles is called.
        store->MyExecSql(
            QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, "
                           "cRemark, iOptId, apiId, cMenuName) VALUES (0, 2, :acc, 1, '', 0, 0, '')"),
            {{QStringLiteral("acc"), sellerName(i)}});
    }
    LoadProfiles(*store, services.profiles());

    auto printRefill = [](const Refill& refill) {
        std::printf(
            "refilling the prompt window with 100 candidates: median %.2f ms, p99 %.2f ms; with the "
            "repaint: median %.2f ms, p99 %.2f ms; CPU of the main thread: median %.2f ms, p99 %.2f ms "
            "(%zu rounds)\n",
            refill.fill.median, refill.fill.p99, refill.withPaint.median, refill.withPaint.p99,
            refill.cpu.median, refill.cpu.p99, refill.withPaint.samples);
    };
    if (refillOnly) {
        printRefill(refillPrompt());
        return 0;
    }
    std::printf("%d chat windows in auto mode, 15 s busy each; the platform: %s\n\n", windows,
                qgetenv("QT_QPA_PLATFORM").constData());
    // Headless goes first: peak memory covers the whole process, so the other order would put the
    // drawn run's peak into the headless row.
    const Row headless = run(services, windows, false);
    const Row drawn = run(services, windows, true);
    auto line = [](const char* name, const Row& row) {
        std::printf("%-9s | %8.2f %8.2f %6zu | %8.0f %8.0f %6zu | %8.1f\n", name, row.timerDelay.median,
                    row.timerDelay.p99, row.timerDelay.samples, row.reaction.median, row.reaction.p99,
                    row.reaction.samples, static_cast<double>(row.peakKb) / 1024.0);
    };
    std::printf("%-9s | %26s | %24s | %8s\n", "", "zero timer delay (ms)", "reaction (ms)", "peak");
    std::printf("%-9s | %8s %8s %6s | %8s %8s %6s | %8s\n", "run", "median", "p99", "n", "median", "p99", "n",
                "MB");
    line("headless", headless);
    line("drawn", drawn);
    std::printf("chat windows drawn at once, at most: %d\n", drawn.windowsDrawn);

    const Refill refill = refillPrompt();
    std::printf("\n");
    printRefill(refill);
    std::printf("\ndrawn main-thread delay p99: %.2f ms (target < 30)\n", drawn.timerDelay.p99);
    std::printf("reaction p99 drawn / headless: %.3f (target <= 1.10)\n",
                drawn.reaction.p99 / headless.reaction.p99);
    std::printf("refill p99 with the repaint: %.2f ms (target < 5)\n", refill.withPaint.p99);
    return 0;
}
