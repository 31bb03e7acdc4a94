// verbando: the robot. Started on a desktop without --sandbox or --headless it
// is the desktop program (tray icon, mini toolbar, settings, history, prompt
// window). With --sandbox it runs against the sandbox workbench loaded with a
// scenario: with a display the workbench's chat windows are drawn; without one
// (or with --headless) it prints the dialogue as it happens and a summary at
// the end, and the windows that follow the conversation are headless ones that
// print what they would show.
#include "ConsoleRun.h"
#include "DesktopWorkbench.h"

#include "base/AppPaths.h"
#include "base/MessageBoxes.h"
#include "ui/common/WidgetMessageHandler.h"
#include "ui/program/DesktopProgram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: verbando [--home DIR] [--db URL] [--desktop] [1]\n"
    "       verbando [--home DIR] [--db URL] --sandbox SCENARIO [--headless] [--max-seconds N] [1]\n";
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
  --desktop          the desktop program even where no display is seen (for an
                     offscreen platform plug-in, say)
  --max-seconds N    stop after N seconds at the latest (default 120); the run also
                     ends once nothing is scripted and no message came for 3 seconds
  1                  an optional first plain argument: a number other than 0 skips
                     the update-file check at start (as after an update has just been
                     installed); 0, other text or no argument: the check runs
  --help, --version  this text / the version
)";

struct Options
{
    bool help = false;
    bool version = false;
    QString home;
    QString dbUrl;
    QString sandbox;
    bool headless = false;
    int maxSeconds = 120;
    bool maxSecondsGiven = false;
    QString firstArgument; // the update-check rule
    bool hasFirstArgument = false;
};

bool parseOptions(const QStringList& args, Options& options, QString& error)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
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
        } else if (arg == QLatin1String("--desktop")) {
            // chosen before the options are read (wantsDesktop)
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else if (!options.hasFirstArgument) {
            options.firstArgument = arg;
            options.hasFirstArgument = true;
        }
    }
    return true;
}

// A display the windows can go to: an X or Wayland session, or a platform
// plug-in named for real drawing.
bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith("offscreen") && !platform.startsWith("minimal");
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

// The desktop program is wanted when neither the console options nor a
// missing display say otherwise, or when --desktop asks for it.
bool wantsDesktop(int argc, char* argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--sandbox" || arg == "--headless" || arg == "--help" || arg == "-h" || arg == "--version")
            return false;
        asked = asked || arg == "--desktop";
    }
    return asked || hasDisplay();
}

QString demoFile(const char* built, const QString& besideProgram)
{
    const QString candidate = GetExeFolder() + besideProgram;
    if (QFileInfo::exists(candidate))
        return QFileInfo(candidate).absoluteFilePath();
    return QString::fromUtf8(built);
}

int runDesktop(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Verbando"));
    // No display name: the platform would add it to every window title, the
    // drawn chat client's windows included.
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
    desktop.home = options.home.isEmpty() ? qEnvironmentVariable("VERBANDO_HOME") : options.home;
    desktop.dbUrl = options.dbUrl;
    desktop.firstArgument = options.hasFirstArgument ? &options.firstArgument : nullptr;
    desktop.demoScenario =
        demoFile(VERBANDO_DEMO_SCENARIO, QStringLiteral("../share/verbando/demo/scenario.json"));
    desktop.demoMenuFolder = demoFile(VERBANDO_DEMO_MENU, QStringLiteral("../share/verbando/demo/Menu"));
    DesktopProgram program(desktop);
    return program.run();
}

} // namespace

int main(int argc, char* argv[])
{
    if (wantsDesktop(argc, argv))
        return runDesktop(argc, argv);

    // With a display the workbench is drawn; the console run stays as it is.
    const bool drawn = DesktopWorkbench::wanted(argc, argv);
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
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("verbando %s\n", VERBANDO_VERSION);
        return 0;
    }
    if (options.sandbox.isEmpty()) {
        std::fprintf(stderr, "verbando: without a display the desktop program cannot start; run the robot on "
                             "the console against the sandbox workbench: verbando --sandbox SCENARIO\n");
        return 2;
    }

    ConsoleRun::Options run;
    run.home = options.home;
    run.dbUrl = options.dbUrl;
    run.scenario = options.sandbox;
    run.firstArgument = options.hasFirstArgument ? &options.firstArgument : nullptr;
    run.drawn = drawn;
    run.maxSeconds = options.maxSeconds;
    run.maxSecondsGiven = options.maxSecondsGiven;
    return ConsoleRun(run).run();
}
