// verbando: the robot. Started on a desktop without --sandbox or --headless it
// is the desktop program (tray icon, mini toolbar, settings, history, prompt
// window). With --sandbox it runs against the sandbox workbench loaded with a
// scenario: with a display the workbench's chat windows are drawn; without one
// (or with --headless) it prints the dialogue as it happens and a summary at
// the end, and the windows that follow the conversation are headless ones that
// print what they would show.
#include "DesktopWorkbench.h"
#include "app/DemoShop.h"

#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "app/TGetSysSetThr.h"
#include "base/AppPaths.h"
#include "base/ConsoleText.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "base/SingleInstance.h"
#include "chatclient/TChatWin.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/IEngineObserver.h"
#include "engine/tMySearchWinThr.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/common/WidgetMessageHandler.h"
#include "ui/program/DesktopProgram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Serialises the lines that the workers and the main thread print through the function below.
std::mutex g_printMutex;

// Joins the line and its newline into one buffer and writes it under the lock, so lines from
// different threads do not run into each other. Flushing after each line keeps the dialogue live
// when standard output is redirected and would otherwise be held back in a buffer.
void printLine(const QString& line)
{
    std::lock_guard lock(g_printMutex);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The seller-facing lines are in the program's own language, one label per
// line and the texts' further lines under their first.
QString keywordFallbackReason(const IEngineObserver::AutoAnswer& a);

QString fallbackReason(const IEngineObserver::AutoAnswer& a)
{
    QString why = keywordFallbackReason(a);
    // The similar-question stage ran after the keyword stages: how close it came.
    if (a.similarityNeeded > 0)
        why += QStringLiteral("；相似问题最高 %1%，须达到 %2%")
                   .arg(int(a.similarity * 100.0 + 1e-9))
                   .arg(int(a.similarityNeeded * 100.0 + 0.5));
    return why;
}

// Each cause shows just the numbers that decided it: a score has to exceed its limit, while a
// match degree has to reach its own.
QString keywordFallbackReason(const IEngineObserver::AutoAnswer& a)
{
    using Cause = IEngineObserver::FallbackCause;
    switch (a.cause) {
    case Cause::NoKeywords:
        return QStringLiteral("兜底回复：问题里没有知识库的关键词");
    case Cause::NoEntry:
        return QStringLiteral("兜底回复：知识库里没有含这些关键词的问题");
    case Cause::ScoreTooLow:
        return QStringLiteral("兜底回复：低于阈值，最佳得分 %1，匹配度 %2%，得分须高于 %3")
            .arg(a.score)
            .arg(a.matchDegree)
            .arg(a.scoreNeeded);
    case Cause::MatchDegreeTooLow:
        return QStringLiteral("兜底回复：匹配度不足，最佳得分 %1，匹配度 %2%，须达到 %3%")
            .arg(a.score)
            .arg(a.matchDegree)
            .arg(a.matchDegreeNeeded);
    // Leaves the switch for the plain label at the end, which names no reason.
    case Cause::None:
        break;
    }
    return QStringLiteral("兜底回复");
}

// Prints what the workers do and keeps the figures of the summary.
class PrintingObserver : public IEngineObserver
{
public:
    // Called on worker threads. It builds the reason, prints the block line by line, then takes
    // the mutex just for the counter. Printing first keeps the object's mutex and the print mutex
    // from being held together, so there is no lock order to observe.
    void onAutoAnswer(const AutoAnswer& a) override
    {
        QString why;
        switch (a.kind) {
        case ReplyKind::Exact:
            why = QStringLiteral("知识库里有完全相同的问题");
            break;
        case ReplyKind::Keyword:
            why = QStringLiteral("关键词匹配，得分 %1，匹配度 %2%").arg(a.score).arg(a.matchDegree);
            break;
        case ReplyKind::Similar:
            // The small addend makes up for binary rounding before the cut to a whole number, so a
            // product of 28.999999999999996 shows as 29 and not 28.
            why = QStringLiteral("相似问题，相似度 %1%").arg(int(a.similarity * 100.0 + 1e-9));
            break;
        case ReplyKind::Fallback:
            why = fallbackReason(a);
            break;
        case ReplyKind::HandOff:
            why = QStringLiteral("转人工");
            break;
        case ReplyKind::Menu:
            why = QStringLiteral("回复菜单");
            break;
        }
        // Buyer and seller are passed in one arg call, so a percent sign followed by a digit in a
        // name is not taken for a placeholder.
        printLine(QStringLiteral("[%1] %2 → %3")
                      .arg(a.kind == ReplyKind::Menu ? QStringLiteral("菜单") : QStringLiteral("自动"),
                           a.buyer, a.seller));
        printLine(ConsoleText::labelled(QStringLiteral("      问："), a.question));
        printLine(ConsoleText::labelled(
            a.sent ? QStringLiteral("      答：") : QStringLiteral("      答（发送失败）："), a.sentText));
        printLine(QStringLiteral("      依据：") + why);
        std::lock_guard lock(m_mutex);
        // One report raises exactly one figure. Exact, keyword and similar answers count together
        // as knowledge-base answers, whether or not the sending worked.
        switch (a.kind) {
        case ReplyKind::Exact:
        case ReplyKind::Keyword:
        case ReplyKind::Similar:
            ++m_fromKnowledge;
            break;
        case ReplyKind::HandOff:
            ++m_handOffs;
            break;
        case ReplyKind::Menu:
            ++m_fromMenu;
            break;
        case ReplyKind::Fallback:
            ++m_fallbacks;
            break;
        }
    }
    // A count above zero is the number of keywords the lookup used, not the number of candidates.
    // Zero means the candidates came from the similar-question search, so the heading names that
    // instead.
    void onCandidates(const QString& buyer, const QString& question, int count) override
    {
        printLine(QStringLiteral("[辅助] %1 → 提示窗口").arg(buyer));
        printLine(ConsoleText::labelled(QStringLiteral("      问："), question));
        printLine(count > 0 ? QStringLiteral("      候选（按 %1 个关键词查找）：").arg(count)
                            : QStringLiteral("      候选（按相似问题查找）："));
        std::lock_guard lock(m_mutex);
        ++m_suggested;
    }
    void onLearned(const QString& question, const QString& answer) override
    {
        printLine(QStringLiteral("[学习] 卖家的回答已存入知识库"));
        printLine(ConsoleText::labelled(QStringLiteral("      问："), question));
        printLine(ConsoleText::labelled(QStringLiteral("      答："), answer));
        std::lock_guard lock(m_mutex);
        ++m_learned;
    }
    // Prints the announcement but changes no figure: hand-offs are counted in onAutoAnswer, from
    // the reply of that kind. Counting here as well would double them when both reports arrive for
    // one hand-off.
    void onHandOff(const HandOff& h) override
    {
        printLine(QStringLiteral("[转人工] %1 → %2：%3")
                      .arg(h.buyer, h.seller,
                           h.askedForPerson ? QStringLiteral("买家要求人工客服")
                                            : QStringLiteral("连续 %1 次答不上").arg(h.fallbacksInRow)));
        printLine(QStringLiteral("      该对话改为辅助模式，请卖家接手"));
    }
    void onConversationEnded(const QString& buyer) override
    {
        printLine(QStringLiteral("[结束] 与 %1 的对话已结束").arg(buyer));
    }

    // A plain snapshot for the summary. Its field order matters, because figures() fills it by
    // position.
    struct Figures
    {
        int fromKnowledge = 0;
        int fromMenu = 0;
        int fallbacks = 0;
        int suggested = 0;
        int learned = 0;
        int handOffs = 0;
    };
    Figures figures() const
    {
        std::lock_guard lock(m_mutex);
        // Filled by position, so the values must stand in the order of the fields in Figures. All
        // six are int, and a swapped pair would compile and print under the wrong label.
        return {m_fromKnowledge, m_fromMenu, m_fallbacks, m_suggested, m_learned, m_handOffs};
    }

private:
    // Guards the six counters below. It is mutable so that the const figures() can lock it.
    mutable std::mutex m_mutex;
    int m_fromKnowledge = 0;
    int m_fromMenu = 0;
    int m_fallbacks = 0;
    int m_suggested = 0;
    int m_learned = 0;
    int m_handOffs = 0;
};

// Goes to standard error after a bad option and to standard output before the long help text.
const char kUsage[] =
    "usage: verbando [--home DIR] [--db URL] [1]\n"
    "       verbando [--home DIR] [--db URL] --sandbox SCENARIO [--headless] [--max-seconds N] [1]\n";
// The raw string begins with a line break, which leaves an empty line between the usage lines and
// this text when both are printed.
const char kHelp[] = R"(
Without --sandbox and with a display, starts the desktop program: the tray icon
with the program menu, the mini toolbar, the settings dialog, the prompt window
and the dialogue history. Where no chat client can be served (any system but
Windows) it serves the sandbox workbench loaded with the demo shop, drawn as
windows, in a fresh home folder that is removed at the end unless --home names one.

With --sandbox, runs the robot against the sandbox workbench loaded with SCENARIO.
With a display the workbench's chat windows are drawn, with the prompt window and
a control window, and the run lasts until the control window is closed (or
--max-seconds, when given). Without a display, or with --headless, it runs on the
console and prints the dialogue as it happens and a summary at the end.

  --home DIR         the program's home folder (Parlomat.ini, Dict.dat, Data.db, Menu/,
                     log/); else $VERBANDO_HOME, else the application-data folder
  --db URL           the database: a SQLite file or postgresql://user@host/db; else
                     $VERBANDO_DB_URL, else [Database] Url in Parlomat.ini, else Data.db
  --sandbox SCENARIO the scenario file (sellers, buyers, the demo shop)
  --headless         the console run, no windows even when a display is there
  --max-seconds N    stop after N seconds at the latest (default 120); the run also
                     ends once nothing is scripted and no message came for 3 seconds
  1                  an optional first plain argument: a number other than 0 skips
                     the update-file check at start (as after an update has just been
                     installed); 0, other text or no argument: the check runs
  --help, --version  this text / the version
)";

// What the command line said, before environment variables or stored settings are looked at. An
// empty home or dbUrl therefore means that the option was not given, and the fallbacks are applied
// later.
struct Options
{
    bool help = false;
    bool version = false;
    QString home;
    QString dbUrl;
    QString sandbox;
    bool headless = false;
    int maxSeconds = 120;
    // Kept apart from the number because a drawn run obeys the limit just when the user asked for
    // one, while a console run also obeys the default of 120.
    bool maxSecondsGiven = false;
    QString firstArgument; // the update-check rule
    bool hasFirstArgument = false;
};

// Walks the arguments after the program name and fills the options in place. On failure it returns
// false with the message in error, and options may be partly filled, so callers must stop there.
bool parseOptions(const QStringList& args, Options& options, QString& error)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Fetches the value that follows an option. It captures the loop index by reference and
        // moves it on, so the loop does not read the value again as an argument. If the option
        // stands last, it sets the error and returns false.
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            target = args[++i];
            return true;
        };
        if (arg == QLatin1String("--home")) {
            if (!value(options.home))
                return false;
        } else if (arg == QLatin1String("--db")) {
            if (!value(options.dbUrl))
                return false;
        } else if (arg == QLatin1String("--sandbox")) {
            if (!value(options.sandbox))
                return false;
        } else if (arg == QLatin1String("--max-seconds")) {
            QString text;
            if (!value(text))
                return false;
            options.maxSeconds = text.toInt();
            options.maxSecondsGiven = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            // Reached after the known names have been tried, so a misspelt option stops the start
            // instead of passing for the plain argument below.
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else if (!options.hasFirstArgument) {
            // The first plain argument is the one that counts; later ones are skipped without an
            // error.
            options.firstArgument = arg;
            options.hasFirstArgument = true;
        }
    }
    return true;
}

// Reaction times from the sandbox's own record: a buyer message to the first
// seller message to that buyer after it, less the fixed pause before Enter.
void printSummary(const SandboxWorkbench& workbench, const PrintingObserver& observer)
{
    // A local list, so the indexes used by the two loops below stay valid throughout.
    const QList<SandboxMessage> messages = workbench.messages();
    int questions = 0;
    int answered = 0;
    std::vector<qint64> reactions;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const SandboxMessage& m = messages[i];
        if (m.fromSeller)
            continue;
        ++questions;
        // Searches forward for the next message between the same buyer and seller, passing over
        // other conversations. If the buyer wrote at 1000 and 2000 ms and the seller at 3500 ms,
        // the first message stays unanswered and the second gets 1500 ms.
        for (qsizetype j = i + 1; j < messages.size(); ++j) {
            const SandboxMessage& r = messages[j];
            if (r.buyer != m.buyer || r.seller != m.seller)
                continue;
            if (!r.fromSeller)
                break; // the buyer wrote again first: answered together with the next one
            ++answered;
            reactions.push_back(r.atMs - m.atMs);
            break;
        }
    }
    double mean = 0;
    qint64 worst = 0;
    for (qint64 r : reactions) {
        mean += static_cast<double>(r);
        worst = std::max(worst, r);
    }
    // With no reply at all the mean stays 0, and the division by zero is avoided.
    if (!reactions.empty())
        mean /= static_cast<double>(reactions.size());
    const PrintingObserver::Figures f = observer.figures();
    printLine(QString());
    printLine(QStringLiteral("== 小结 =="));
    printLine(QStringLiteral("买家消息      %1 条，其中 %2 条得到回复").arg(questions).arg(answered));
    printLine(QStringLiteral("知识库回答    %1 条").arg(f.fromKnowledge));
    printLine(QStringLiteral("菜单回答      %1 条").arg(f.fromMenu));
    printLine(QStringLiteral("兜底回复      %1 条").arg(f.fallbacks));
    // Hand-offs get a line just when there were some; the other figures are printed even when they
    // are zero.
    if (f.handOffs > 0)
        printLine(QStringLiteral("转人工        %1 次").arg(f.handOffs));
    printLine(QStringLiteral("辅助候选      %1 次").arg(f.suggested));
    printLine(QStringLiteral("学会的问答    %1 条").arg(f.learned));
    printLine(QStringLiteral("回复用时      平均 %1 毫秒，最长 %2 毫秒（含发送前固定停顿 %3 毫秒）")
                  .arg(mean, 0, 'f', 0)
                  .arg(worst)
                  .arg(TChatWin::kBeforeSendMs));
}

// A display the windows can go to: an X or Wayland session, or a platform
// plug-in named for real drawing.
bool hasDisplay()
{
    // An explicit Qt platform setting overrides the session variables. With offscreen the answer
    // is no even if DISPLAY is set, and with xcb it is yes without a look at DISPLAY.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith("offscreen") && !platform.startsWith("minimal");
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

// The desktop program is wanted when neither the console options nor a
// missing display say otherwise.
bool wantsDesktop(int argc, char* argv[])
{
    // Reads the raw arguments because this runs before an application object exists; its result
    // decides which kind is created. A match at any position is enough.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--sandbox" || arg == "--headless" || arg == "--help" || arg == "-h" || arg == "--version")
            return false;
    }
    return hasDisplay();
}

// Prefers the copy installed relative to the executable and otherwise returns the path compiled
// in, without checking that this one exists. The two parts are joined as they are, so the folder
// has to end with a separator.
QString demoFile(const char* built, const QString& besideProgram)
{
    const QString candidate = GetExeFolder() + besideProgram;
    if (QFileInfo::exists(candidate))
        return QFileInfo(candidate).absoluteFilePath();
    return QString::fromUtf8(built);
}

// Starts the desktop program and returns its exit code, or 2 for a bad command line. The message
// handler is installed before the options are parsed, so that an option error can go through
// ShowMeg. The home, database and plain-argument options are passed on.
int runDesktop(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verbando"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verbando-Tessaly"));
    QApplication::setApplicationVersion(QStringLiteral(VERBANDO_VERSION));
    // The program ends through its exit action, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    installMessageHandler(std::make_shared<WidgetMessageHandler>());

    Options options;
    QString error;
    if (!parseOptions(app.arguments(), options, error)) {
        ShowMeg(kMegError, error);
        return 2;
    }
    DesktopProgram::Options desktop;
    // The option wins over the environment variable. If neither is set, the home stays empty and
    // the choice is left to DesktopProgram.
    desktop.home = options.home.isEmpty() ? qEnvironmentVariable("VERBANDO_HOME") : options.home;
    desktop.dbUrl = options.dbUrl;
    // A null pointer stands for no argument, which differs from an empty one. The pointer refers
    // to the local options, which outlive the call to run() below.
    desktop.firstArgument = options.hasFirstArgument ? &options.firstArgument : nullptr;
    desktop.demoScenario =
        demoFile(VERBANDO_DEMO_SCENARIO, QStringLiteral("../share/verbando/demo/scenario.json"));
    desktop.demoMenuFolder = demoFile(VERBANDO_DEMO_MENU, QStringLiteral("../share/verbando/demo/Menu"));
    DesktopProgram program(desktop);
    return program.run();
}

} // namespace

// Chooses between the desktop program and the sandbox run, then carries the latter through setup,
// loading, the event loop, shutdown and summary. On the sandbox path a faulty command line gives
// 2, a failed setup step 1, and a finished run 0.
int main(int argc, char* argv[])
{
    if (wantsDesktop(argc, argv))
        return runDesktop(argc, argv);

    // With a display the workbench is drawn; the console run stays as it is.
    const bool drawn = DesktopWorkbench::wanted(argc, argv);
    // Owned here and declared before the other Qt users in this function, so it is destroyed after
    // them. Qt keeps a reference to argc, which lives as long as main does.
    const std::unique_ptr<QCoreApplication> application = DesktopWorkbench::application(drawn, argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Verbando"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VERBANDO_VERSION));
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());

    Options options;
    QString error;
    if (!parseOptions(app.arguments(), options, error)) {
        std::fprintf(stderr, "verbando: %s\n%s", error.toUtf8().constData(), kUsage);
        return 2;
    }
    // Help and version are answered before folders are created or the instance lock is taken, so
    // they work beside a running copy and leave nothing on disk. Help wins if both are given.
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("verbando %s\n", VERBANDO_VERSION);
        return 0;
    }
    // A start with --headless but no scenario ends here too, since wantsDesktop has already turned
    // the desktop program down.
    if (options.sandbox.isEmpty()) {
        std::fprintf(stderr, "verbando: without a display the desktop program cannot start; run the robot on "
                             "the console against the sandbox workbench: verbando --sandbox SCENARIO\n");
        return 2;
    }

    const QString home = resolveHomeFolder(options.home);
    if (!ensureHomeFolders(home)) {
        std::fprintf(stderr, "verbando: cannot create the home folder %s\n", home.toUtf8().constData());
        return 1;
    }
    setSoftPath(home);

    // One running copy per executable path.
    const auto instanceLock = SingleInstance::acquire(GetExeFilePath());
    // The lock object is a local of main, so it is held through the whole run, including the
    // summary.
    if (!instanceLock) {
        ShowMeg(1, QStringLiteral("程序已经运行中，不能重复运行！"));
        return 1;
    }

    SandboxScenario scenario;
    if (!SandboxScenario::load(options.sandbox, scenario, error)) {
        std::fprintf(stderr, "verbando: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The scenario file is read a second time for its shop section. If the file cannot be opened,
    // is not valid JSON or has no such object, shop stays empty and the seeding below is skipped.
    QJsonObject shop;
    {
        QFile file(options.sandbox);
        if (file.open(QIODevice::ReadOnly))
            shop = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("shop")).toObject();
    }

    RunServices services(home);
    QString storeError;
    if (!services.openStore(options.dbUrl, &storeError)) {
        std::fprintf(stderr, "verbando: cannot open the database: %s\n", storeError.toUtf8().constData());
        ShowMeg(1, QStringLiteral("连接数据库失败！"));
        return 1;
    }
    // The argument is passed as a pointer so that a missing one can be told apart from an empty
    // one.
    MyComm->bIsFixUpdate = fixUpdateFromArgument(options.hasFirstArgument ? &options.firstArgument : nullptr);

    auto workbench = SandboxWorkbench::create(scenario);
    services.installWindowSystem(workbench);
    // Shared with the services, while main keeps its own handle to read the figures after the
    // workers have ended.
    auto observer = std::make_shared<PrintingObserver>();
    services.installObserver(observer);

    printLine(QStringLiteral("Verbando %1 — 主目录 %2").arg(QStringLiteral(VERBANDO_VERSION), home));
    {
        // The hooks capture locals by reference, so those must outlive the loading thread. The
        // block sees to that: init is reset before the block ends, and desktop is declared
        // earlier, so it is destroyed later.
        TGetSysSetThr::Hooks hooks;
        hooks.status = [](const QString& text) { printLine(QStringLiteral("[启动] ") + text); };
        std::unique_ptr<DesktopWorkbench> desktop;
        // Fills desktop in a drawn run. In a console run desktop stays null, which the end
        // condition below uses to tell the two apart.
        hooks.createWindows = [&] {
            if (drawn)
                desktop = DesktopWorkbench::open(services, workbench);
            else
                services.installHeadlessWindows(printLine);
        };
        hooks.netLoadSetData = [] {
            if (MyComm->ProfileList)
                MyComm->ProfileList->NetLoadSetData();
        };
        // The demo shop goes into the store before the settings are read.
        if (!shop.isEmpty()) {
            // Learned questions are keyed with the dictionary's words.
            services.loadDictionary();
            const DemoShopReport report =
                seedDemoShop(services.store(), shop, QFileInfo(options.sandbox).absolutePath());
            printLine(QStringLiteral("[店铺] 知识库新增 %1 条问答（%2 条已有），%3 个客服账号，%4 项设置，%5 "
                                     "个菜单文件，%6 条快捷短语和类别")
                          .arg(report.pairsAdded)
                          .arg(report.pairsKnown)
                          .arg(report.accounts)
                          .arg(report.settings)
                          .arg(report.menuFiles)
                          .arg(report.phrasesAdded));
        }
        // A setting of the class, not of one object, so it is made before the thread object is
        // created.
        TGetSysSetThr::setPauses(10000, 0);
        auto init = std::make_unique<TGetSysSetThr>(services.connection(), services.store(), hooks);

        // Wait for loading, at most 15 seconds, running its main-thread steps.
        QElapsedTimer waited;
        waited.start();
        // Events must be processed while waiting, because loading hands steps to this thread and a
        // plain sleep would stall it. After 15 seconds the run goes on with whatever has been
        // loaded.
        processEventsUntil([&] { return MyComm->bIsLoadOver.load() || waited.elapsed() > 15000; }, 200);
        // An exit asked for during loading ends the program before the watcher is created. The
        // loading thread is released first, while the services and hooks it was given still exist,
        // and no summary is printed.
        if (MyComm->bIsExit) {
            init.reset();
            return 0;
        }
        printLine(QStringLiteral("[启动] %1 个客服账号，词典%2")
                      .arg(services.profiles().Count())
                      .arg(services.dictionary().DictLen() > 0 ? QStringLiteral("已载入")
                                                               : QStringLiteral("缺失或无法使用")));

        // Run until the scenario is over: nothing scripted left and no new
        // message for a while, or the time limit.
        auto watcher = std::make_unique<tMySearchWinThr>();
        QElapsedTimer running;
        running.start();
        // No real count equals -1, so the first pass always sets the start of the quiet time, even
        // with an empty record.
        qsizetype lastCount = -1;
        qint64 quietSince = 0;
        processEventsUntil(
            [&] {
                // Silence is judged by the number of messages. If the last one is noticed at 4200
                // ms, the run counts as quiet from 7201 ms on.
                const qsizetype count = workbench->messages().size();
                if (count != lastCount) {
                    lastCount = count;
                    quietSince = running.elapsed();
                }
                const bool quiet = running.elapsed() - quietSince > 3000;
                // The LL suffix makes the product 64 bits wide, so a very large number of seconds
                // does not overflow an int. The default of 120 gives 120000 ms.
                const bool late = running.elapsed() > options.maxSeconds * 1000LL;
                // Drawn, the run lasts until the user closes the control window.
                if (desktop)
                    return desktop->closed || (options.maxSecondsGiven && late);
                // Silence alone is not enough: a scripted message may be due after a gap of more
                // than three seconds, and stopping then would cut the scenario short. The time
                // limit ends the run regardless of both.
                return (quiet && !workbench->hasPendingEvents()) || late;
            },
            20);

        // The flag is raised before the joins, so the threads can see that they should finish.
        // Resetting the watcher first would mean waiting for threads that had not yet been told to
        // stop.
        MyComm->bIsExit = true;
        watcher.reset(); // joins the watcher and every worker
        init.reset();
    }
    // Printed after the workers have been joined, so their last reports are in the figures and no
    // line of theirs lands inside the summary.
    printSummary(*workbench, *observer);
    return 0;
}
