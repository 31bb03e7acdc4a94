// Runs the whole robot (watcher, one worker per chat window, the main thread
// serving their hand-overs) against the sandbox in real time, once polling
// the chat windows as it used to (every 200 ms, the watcher every second) and
// once woken by the windows' change notifications, one after the other for
// each number of chat windows, and prints them side by side:
//   - reaction: from a buyer's message appearing in a chat window that already
//     has its worker to the answer text being in the input box. Every seller
//     has several buyers; in auto mode each answer ends the conversation and
//     the window shows the next waiting one, so a queued buyer's message
//     appears when the conversation before it is ended. The worker's own fixed
//     pause after pressing "end" is shown apart ('net' is the reaction without
//     it), as is the fixed pause between putting the text and pressing Enter;
//   - discovery: the first question in a chat window that did not exist yet;
//   - CPU of the whole process with every window idle, in % of one core;
//   - the buyers answered, and answers given twice to one question;
//   - the buyer's wait: from writing the question to the answer being sent,
//     fixed pauses included.
#include "accounts/AccountStore.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "base/Clock.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/DailyTally.h"
#include "engine/EngineGlobals.h"
#include "engine/HeadlessWindows.h"
#include "engine/IEngineObserver.h"
#include "engine/TMyAutowwThr.h"
#include "engine/WindowWake.h"
#include "engine/tMySearchWinThr.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

double cpuSeconds()
{
#ifdef Q_OS_WIN
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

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

// Every automatic answer with the times around it, and the buyers' next
// questions, which the main loop sends when they are due.
class Answers : public IEngineObserver
{
public:
    struct Answer
    {
        QString buyer;
        QString seller;
        qint64 textPutMs = 0; // steady clock
        qint64 endedMs = 0;   // steady clock, right after the conversation was ended
    };
    struct Ask
    {
        QString buyer;
        QString seller;
        qint64 dueMs = 0;
    };

    explicit Answers(qint64 askAgainAfterMs) : m_askAgainAfterMs(askAgainAfterMs) {}

    void onAutoAnswer(const AutoAnswer& a) override
    {
        if (!a.sent)
            return; // the question stays open and is answered again
        const qint64 now = clockSteadyMs();
        std::lock_guard lock(m_mutex);
        m_answers.push_back(Answer{a.buyer, a.seller, a.textPutMs, now});
        if (m_askAgain)
            m_asks.push_back(Ask{a.buyer, a.seller, now + m_askAgainAfterMs});
    }
    void setAskAgain(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_askAgain = on;
    }
    std::vector<Ask> dueAsks(qint64 now)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Ask> due;
        auto keep = std::stable_partition(m_asks.begin(), m_asks.end(),
                                          [&](const Ask& ask) { return ask.dueMs > now; });
        std::move(keep, m_asks.end(), std::back_inserter(due));
        m_asks.erase(keep, m_asks.end());
        return due;
    }
    std::vector<Answer> answers() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }
    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers.size();
    }

private:
    mutable std::mutex m_mutex;
    const qint64 m_askAgainAfterMs;
    bool m_askAgain = false;
    std::vector<Answer> m_answers;
    std::vector<Ask> m_asks;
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

struct Spread
{
    qint64 median = -1;
    qint64 p99 = -1;
    size_t samples = 0;

    static Spread of(const std::vector<qint64>& values)
    {
        return Spread{percentile(values, 0.5), percentile(values, 0.99), values.size()};
    }
};

struct Row
{
    int windows = 0;
    bool wake = false;
    Spread reaction;    // message appeared -> text in the input box (existing window)
    Spread endPause;    // part of it the worker still spent in its own pause after ending
    Spread net;         // reaction without that pause
    Spread toEnter;     // text in the input box -> message sent
    Spread discovery;   // first question in a new window -> text in the input box
    Spread wait;        // question written -> answer sent
    double idleCpu = 0; // percent of one core, the whole process
    double busyCpu = 0;
    size_t buyers = 0;   // buyers who asked
    size_t answered = 0; // of them, answered
    size_t twice = 0;    // questions answered more than once
    long peakKb = 0;
};

QString sellerName(int i)
{
    return QStringLiteral("s%1").arg(i);
}

// Pairs every answer with the buyer question it answered: the buyer's latest
// question that was on screen when the text was put. Each buyer asks once per
// conversation and asks again only after the answer.
struct Paired
{
    Answers::Answer answer;
    SandboxMessage question;
    qint64 shownMs = 0; // steady clock
    qint64 sentMs = -1; // steady clock, the answer reaching the buyer
};

std::vector<Paired> pair(const std::vector<Answers::Answer>& answers, const QList<SandboxMessage>& messages,
                         qint64 sandboxStart)
{
    std::map<QString, std::vector<const SandboxMessage*>> questions;
    std::map<QString, std::vector<const SandboxMessage*>> sent;
    for (const SandboxMessage& m : messages)
        (m.fromSeller ? sent : questions)[m.buyer].push_back(&m);
    std::vector<Paired> paired;
    for (const Answers::Answer& a : answers) {
        const SandboxMessage* question = nullptr;
        for (const SandboxMessage* m : questions[a.buyer]) {
            if (m->shownAtMs >= 0 && sandboxStart + m->shownAtMs <= a.textPutMs)
                question = m;
        }
        if (!question)
            continue;
        Paired p{a, *question, sandboxStart + question->shownAtMs};
        for (const SandboxMessage* m : sent[a.buyer]) {
            if (sandboxStart + m->atMs >= a.textPutMs) {
                p.sentMs = sandboxStart + m->atMs;
                break;
            }
        }
        paired.push_back(p);
    }
    return paired;
}

Row run(RunServices& services, int windows, bool wake)
{
    tAccProfileList& profiles = services.profiles();
    constexpr int kBuyersPerSeller = 4;
    constexpr qint64 kAskAgainMs = 3000;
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
    const qint64 sandboxStart = clockSteadyMs() - workbench->elapsedMs();

    // Polling as it used to be, or woken by changes with the default safety poll.
    WindowWake::setMode(WindowWake::Mode{.notifications = wake});
    MyComm->iWinPollTime = wake ? 1000 : 200;

    auto answers = std::make_shared<Answers>(kAskAgainMs);
    services.installObserver(answers);
    MyComm->bIsExit = false;
    auto setRunType = [&](int runType) {
        for (const auto& profile : profiles.Items())
            profile->iRunType = runType;
    };

    Row row;
    row.windows = windows;
    row.wake = wake;
    auto watcher = std::make_unique<tMySearchWinThr>();
    QElapsedTimer timer;

    // Discovery: auto mode, one buyer per seller, the first questions spread
    // over three seconds; each opens a chat window that nobody serves yet.
    setRunType(2);
    const qint64 spreadMs = 3000;
    int asked = 0;
    timer.start();
    processEventsUntil([&] {
        while (asked < windows && timer.elapsed() >= asked * spreadMs / windows) {
            workbench->buyerSays(QStringLiteral("d%1").arg(asked), sellerName(asked),
                                 QStringLiteral("什么时候发货"));
            ++asked;
        }
        return (asked == windows && answers->count() >= static_cast<size_t>(windows)) ||
               timer.elapsed() > spreadMs + 10000;
    });
    // With nobody waiting, each answered window has closed; let the workers go.
    processEventsUntil([&] {
        for (int i = 0; i < windows; ++i) {
            if (workbench->chatWindowOf(sellerName(i)) != 0)
                return timer.elapsed() > spreadMs + 12000;
        }
        return true;
    });

    // Idle: pause mode, every seller with an open conversation.
    const qint64 idleStart = clockSteadyMs();
    setRunType(0);
    for (int i = 0; i < windows; ++i)
        workbench->buyerSays(QStringLiteral("b%1_0").arg(i), sellerName(i), QStringLiteral("你好"));
    timer.restart();
    processEventsUntil([&] { return timer.elapsed() > 2500; }); // let every worker start
    double cpu0 = cpuSeconds();
    timer.restart();
    // The main thread waits in its event loop as the program's does; a
    // worker's hand-over wakes it at once. Only the end is looked for, now
    // and then, so that the bench's own looking costs next to nothing.
    processEventsUntil([&] { return timer.elapsed() > 8000; }, 250);
    row.idleCpu = (cpuSeconds() - cpu0) / (timer.elapsed() / 1000.0) * 100.0;

    // Busy: the other buyers of each seller queue behind the open
    // conversation, auto mode answers one after the other, and every buyer
    // asks again a few seconds after being answered.
    const qint64 busyStart = clockSteadyMs();
    // Auto mode first: the workers learn of it when the buyers' messages
    // wake them, not at the next safety poll.
    answers->setAskAgain(true);
    setRunType(2);
    for (int k = 1; k < kBuyersPerSeller; ++k) {
        for (int i = 0; i < windows; ++i)
            workbench->buyerSays(QStringLiteral("b%1_%2").arg(i).arg(k), sellerName(i),
                                 QStringLiteral("什么时候发货"));
    }
    cpu0 = cpuSeconds();
    timer.restart();
    processEventsUntil([&] {
        for (const Answers::Ask& ask : answers->dueAsks(clockSteadyMs()))
            workbench->buyerSays(ask.buyer, ask.seller, QStringLiteral("什么时候发货"));
        return timer.elapsed() > kBusyMs;
    });
    row.busyCpu = (cpuSeconds() - cpu0) / (timer.elapsed() / 1000.0) * 100.0;

    MyComm->bIsExit = true;
    watcher.reset();

    std::vector<Answers::Answer> all = answers->answers();
    std::map<QString, std::vector<qint64>> endedBySeller;
    for (const Answers::Answer& a : all)
        endedBySeller[a.seller].push_back(a.endedMs);
    std::vector<qint64> reaction, endPause, net, toEnter, discovery, wait;
    const QList<SandboxMessage> messages = workbench->messages();
    std::set<QString> asking;
    for (const SandboxMessage& m : messages) {
        if (!m.fromSeller)
            asking.insert(m.buyer);
    }
    std::set<QString> answeredBuyers;
    std::map<QString, int> answersPerQuestion;
    for (const Paired& p : pair(all, messages, sandboxStart)) {
        answeredBuyers.insert(p.answer.buyer);
        ++answersPerQuestion[p.question.msgId];
        const qint64 value = p.answer.textPutMs - p.shownMs;
        const qint64 askedAt = sandboxStart + p.question.atMs;
        if (askedAt >= idleStart && askedAt < busyStart)
            continue; // asked while nobody answered
        if (p.sentMs >= 0)
            wait.push_back(p.sentMs - askedAt);
        if (p.question.shownInNewWindow) {
            discovery.push_back(value);
            continue;
        }
        reaction.push_back(value);
        // The worker that ended the conversation before this one was still
        // in its fixed pause after the press when this one came up.
        qint64 ended = p.shownMs;
        for (const qint64 e : endedBySeller[p.answer.seller]) {
            if (e <= p.answer.textPutMs)
                ended = std::max(ended, e);
        }
        endPause.push_back(ended - p.shownMs);
        net.push_back(p.answer.textPutMs - ended);
        if (p.sentMs >= 0)
            toEnter.push_back(p.sentMs - p.answer.textPutMs);
    }
    row.reaction = Spread::of(reaction);
    row.endPause = Spread::of(endPause);
    row.net = Spread::of(net);
    row.toEnter = Spread::of(toEnter);
    row.discovery = Spread::of(discovery);
    row.wait = Spread::of(wait);
    row.buyers = asking.size();
    row.answered = answeredBuyers.size();
    for (const auto& [question, n] : answersPerQuestion)
        row.twice += n > 1 ? 1 : 0;
    row.peakKb = peakRssKb();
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
    RunServices services(home);
    if (!services.openStore()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    TMyDbCls* store = &services.store();
    store->GetSysSet(*MyComm, false);
    MyComm->iSleepClose = 0;
    MyComm->iAutoSendMinPP = 50;
    MyComm->iAutoSendMinWeight = 1;
    services.loadDictionary();
    tNodeData node =
        tNodeData::LearnedPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"),
                               &services.dictionary(), nullptr, nullptr);
    store->SaveNodeDb(node, 1);
    services.installHeadlessWindows();

    // 200 conversations is a busy workstation; 1,000 shows how the robot
    // holds up past that. Arguments choose the sizes.
    std::vector<int> sizes = {200, 1000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    std::printf(
        "reaction: buyer message on screen in a window with its worker -> answer text in the input box\n"
        "  (median/p99 ms); 'after end' = the part spent in the worker's own fixed pause after pressing\n"
        "  the end button (the queued conversation comes up at that press); 'net' = reaction without it\n"
        "discovery: first question in a chat window that did not exist -> text in the input box\n"
        "to Enter: text in the input box -> message sent (the fixed 500 ms pause before Enter)\n"
        "wait: the buyer's, question written -> answer sent, the fixed pauses included\n"
        "idle/busy: CPU of the whole process, %% of one core; answered: buyers answered / buyers who asked;\n"
        "twice: questions answered more than once\n"
        "poll = every window read every 200 ms, the watcher every second (as before);\n"
        "wake = woken by change notifications, safety poll 1000 ms\n\n");
    std::printf("%7s %4s | %11s %11s %11s %5s | %11s %4s | %8s | %11s | %7s %7s | %11s %5s | %6s\n",
                "windows", "", "reaction", "after end", "net", "n", "discovery", "n", "to Enter", "wait",
                "idle", "busy", "answered", "twice", "peak");
    std::printf("%7s %4s | %11s %11s %11s %5s | %11s %4s | %8s | %11s | %7s %7s | %11s %5s | %6s\n", "", "",
                "med / p99", "med / p99", "med / p99", "", "med / p99", "", "median", "med / p99", "%core",
                "%core", "", "", "MB");
    struct Pair
    {
        Row poll;
        Row wake;
    };
    std::vector<Pair> pairs;
    // Every reply is counted for the statistics window, as the program does.
    services.installTally(DailyTally::kFlushIntervalMs);
    for (int windows : sizes) {
        Pair both;
        for (const bool wake : {false, true}) {
            for (int i = 0; i < windows; ++i) {
                store->MyExecSql(
                    QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, "
                                   "cRemark, iOptId, apiId, cMenuName) VALUES (0, 0, :acc, 1, '', 0, 0, '')"),
                    {{QStringLiteral("acc"), sellerName(i)}});
            }
            services.profiles().Clear();
            LoadProfiles(*store, services.profiles());
            const Row row = run(services, windows, wake);
            (wake ? both.wake : both.poll) = row;
            auto pairText = [](const Spread& s) {
                return QStringLiteral("%1 /%2").arg(s.median, 4).arg(s.p99, 5).toStdString();
            };
            const std::string answeredText =
                QStringLiteral("%1/%2").arg(row.answered).arg(row.buyers).toStdString();
            std::printf("%7d %4s | %11s %11s %11s %5zu | %11s %4zu | %8lld | %11s | %7.2f %7.1f | %11s %5zu "
                        "| %6.1f\n",
                        row.windows, wake ? "wake" : "poll", pairText(row.reaction).c_str(),
                        pairText(row.endPause).c_str(), pairText(row.net).c_str(), row.reaction.samples,
                        pairText(row.discovery).c_str(), row.discovery.samples,
                        static_cast<long long>(row.toEnter.median), pairText(row.wait).c_str(), row.idleCpu,
                        row.busyCpu, answeredText.c_str(), row.twice,
                        static_cast<double>(row.peakKb) / 1024.0);
            std::fflush(stdout);
            store->MyExecSql(QStringLiteral("DELETE FROM tUserInfo"));
        }
        pairs.push_back(both);
    }
    services.removeTally();
    std::printf("\nwake vs poll, same run (targets: 200 windows net p99 < 50 ms, discovery p99 < 100 ms, "
                "idle < 1%%;\n"
                "1,000 windows net p99 < 100 ms, idle < 3%%, every buyer answered):\n");
    for (const Pair& p : pairs) {
        std::printf(
            "%5d windows: net p99 %lld -> %lld ms; discovery p99 %lld -> %lld ms; idle %.2f%% -> %.2f%% of "
            "a core; answered %zu/%zu -> %zu/%zu; wait median %lld -> %lld ms\n",
            p.poll.windows, static_cast<long long>(p.poll.net.p99), static_cast<long long>(p.wake.net.p99),
            static_cast<long long>(p.poll.discovery.p99), static_cast<long long>(p.wake.discovery.p99),
            p.poll.idleCpu, p.wake.idleCpu, p.poll.answered, p.poll.buyers, p.wake.answered, p.wake.buyers,
            static_cast<long long>(p.poll.wait.median), static_cast<long long>(p.wake.wait.median));
    }
    WindowWake::setMode(WindowWake::Mode{});
    return 0;
}
