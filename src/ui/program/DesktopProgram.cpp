#include "DesktopProgram.h"

#include "TMyShow.h"
#include "TfrmDm.h"
#include "TfrmMin.h"
#include "TfrmNew.h"
#include "TfrmSplash.h"
#include "ui/accounts/TfrmUser.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/workbench/VisibleWorkbench.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/DemoShop.h"
#include "app/RunServices.h"
#include "app/TGetSysSetThr.h"
#include "app/UpdateCheck.h"
#include "base/AppPaths.h"
#include "base/CommonFunctions.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "base/SingleInstance.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#ifdef Q_OS_WIN
#include "chatclient/win32/Win32WindowSystem.h"
#endif
#include "engine/HeadlessWindows.h"
#include "engine/tMySearchWinThr.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Set by the signal handler, looked at by a timer on the main thread: a
// handler may do nothing more than that.
std::atomic<bool> g_endRequested{false};

void requestEnd(int)
{
    g_endRequested = true;
}

#ifdef SIGHUP
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
#else
constexpr int kEndSignals[] = {SIGTERM, SIGINT}; // Windows has no hang-up signal
#endif

#ifdef Q_OS_WIN
// Set once finish() is through, so the console handler can hold a closing
// console until the program has saved what it keeps.
std::atomic<bool> g_finished{false};

// Windows ends a console program through this handler rather than signals: a
// closed console window, Ctrl+C or Ctrl+Break, log-off and shutdown. After
// the last three the system ends the process once the handler returns, so it
// waits (within the system's few seconds) for the main thread to finish.
BOOL WINAPI consoleEnd(DWORD event)
{
    g_endRequested = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        for (int waited = 0; waited < 4500 && !g_finished; waited += 50)
            Sleep(50);
    }
    return TRUE;
}
#endif
} // namespace

DesktopProgram::DesktopProgram(Options options) : m_options(std::move(options)) {}

DesktopProgram::~DesktopProgram()
{
    finish();
}

QString DesktopProgram::demoHint()
{
    return QStringLiteral("Verbando（演示：沙盒工作台与演示店铺）");
}

bool DesktopProgram::prepareHome()
{
    m_home = m_options.home;
#ifdef Q_OS_WIN
    // The seller's own client and data: the home folder beside a portable
    // install, else the user's application-data folder.
    if (m_home.isEmpty())
        m_home = resolveHomeFolder();
#endif
    if (m_home.isEmpty()) {
        // The demo never mixes with a seller's own data: it starts afresh
        // and leaves nothing behind.
        m_demoHome =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/verbando-demo-XXXXXX"));
        if (!m_demoHome->isValid())
            return false;
        m_home = m_demoHome->path();
    }
    m_home = withTrailingSlash(QFileInfo(m_home).absoluteFilePath());
    if (!ensureHomeFolders(m_home))
        return false;
    setSoftPath(m_home);
    return true;
}

bool DesktopProgram::startSandbox()
{
    SandboxScenario scenario;
    QString error;
    if (!SandboxScenario::load(m_options.demoScenario, scenario, error)) {
        ShowMeg(kMegError, QStringLiteral("无法载入演示店铺：%1").arg(error));
        return false;
    }
    m_workbench = SandboxWorkbench::create(scenario);
    m_services->installWindowSystem(m_workbench);

    // The demo's reply menus and the sample plug-in module, as a shop would
    // have them in its menu folder.
    if (!m_options.demoMenuFolder.isEmpty()) {
        const QDir source(m_options.demoMenuFolder);
        const QString target = MyComm->MyMenuPath.get();
        for (const QString& name : source.entryList(QDir::Files)) {
            if (!QFileInfo::exists(target + name))
                QFile::copy(source.filePath(name), target + name);
        }
    }
    QJsonObject shop;
    QFile file(m_options.demoScenario);
    if (file.open(QIODevice::ReadOnly))
        shop = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("shop")).toObject();
    if (!shop.isEmpty()) {
        try {
            // Learned questions are keyed with the dictionary's words.
            m_services->loadDictionary();
            seedDemoShop(m_services->store(), shop, QFileInfo(m_options.demoScenario).absolutePath());
        } catch (...) {
            logCaught("putting the demo shop into the store");
        }
    }
    return true;
}

void DesktopProgram::installPromptAndPhraseWindows()
{
    // The prompt window and the quick-phrase window follow whichever chat
    // window the seller works in; on the sandbox those are the workbench's
    // windows, drawn here.
    m_prompt = std::make_shared<TfrmRecList>();
    m_phrase = std::make_shared<TfrmShortWord>(m_services->store());
    m_services->installWindows(m_prompt, m_phrase, m_history);
    if (m_workbench && !m_visible) {
        m_visible = std::make_unique<VisibleWorkbench>(m_workbench);
        m_visible->start();
    }
    m_promptWidget = m_prompt.get();
    m_phraseWidget = m_phrase.get();
    m_prompt->setPhraseWindow(m_phrase.get());
    m_dm->setPromptWindow(m_promptWidget);
    m_dm->setPhraseWindow(m_phraseWidget);
    if (m_min) {
        m_min->setRecListWindow(m_promptWidget);
        m_min->setShortWordWindow(m_phraseWidget);
    }
}

int DesktopProgram::start()
{
    if (!prepareHome()) {
        ShowMeg(kMegError, QStringLiteral("无法创建主目录 %1").arg(m_home));
        return 1;
    }
    // One running copy per executable path.
    m_instanceLock = SingleInstance::acquire(GetExeFilePath(), m_options.instanceLockFolder);
    if (!m_instanceLock) {
        ShowMeg(kMegWarning, QStringLiteral("程序已经运行中，不能重复运行！"));
        return 1;
    }

    m_splash = std::make_unique<TfrmSplash>();
    m_splash->showSplash(GetFileVer());

    m_services = std::make_unique<RunServices>(m_home);
    QString storeError;
    if (!m_services->openStore(m_options.dbUrl, &storeError)) {
        logProblem("opening the database", storeError);
        m_splash.reset();
        ShowMeg(kMegWarning, QStringLiteral("连接数据库失败！"));
        return 1;
    }
    MyComm->bIsFixUpdate = fixUpdateFromArgument(m_options.firstArgument);

    m_dm = std::make_unique<TfrmDm>([this] { PrgExit(); });
    m_dm->setStore(&m_services->comm(), &m_services->store());
    m_history = std::make_shared<TfrmShowDList>();

#ifndef Q_OS_WIN
    // No chat client to serve here: the sandbox workbench with the demo shop.
    m_demo = true;
    if (!startSandbox()) {
        m_splash.reset();
        return 1;
    }
#else
    // The seller's own chat client, through the desktop's window system.
    m_services->installWindowSystem(std::make_shared<winsys::Win32WindowSystem>());
#endif

    TGetSysSetThr::Hooks hooks;
    hooks.status = [this](const QString& text) {
        if (m_splash)
            m_splash->setStatus(text);
    };
    hooks.fixUpdate = [] { return FixUpdate(); };
    hooks.initIntfMenu = [this] { m_dm->InitIntfMenu(&m_services->plugins()); };
    hooks.createWindows = [this] { installPromptAndPhraseWindows(); };
    hooks.netLoadSetData = [] {
        if (MyComm->ProfileList)
            MyComm->ProfileList->NetLoadSetData();
    };
    m_init = std::make_unique<TGetSysSetThr>(m_services->connection(), m_services->store(), hooks);

    // Loading is waited for at most so long; what is left of it then runs
    // through the message loop.
    QElapsedTimer waited;
    waited.start();
    processEventsUntil([&] { return MyComm->bIsLoadOver.load() || waited.elapsed() > m_options.loadWaitMs; },
                       50);
    if (MyComm->bIsExit)
        return 0;

    m_min = std::make_unique<TfrmMin>(
        m_dm->pmMain(), [this] { m_dm->askExit(); },
        [this] { QTimer::singleShot(0, [this] { PrgExit(); }); });
    m_min->setRecListWindow(m_promptWidget);
    m_min->setShortWordWindow(m_phraseWidget);
    m_min->setHistoryWindow(m_history.get());
    m_min->adjustSize();
    TMyShow::restore(*m_min);

    m_watcher = std::make_unique<tMySearchWinThr>();
    // The account window warns before deleting an account open chat windows use.
    TfrmUser::openChatWindows() = [this](const QString& account) {
        const auto profile = m_services->profiles().GetProfileOfAcc(account);
        return m_watcher && profile ? m_watcher->workers().CountServing(profile.get()) : 0;
    };
    m_splash.reset();
    const QString hint = m_demo ? demoHint() : QStringLiteral("Verbando");
    m_dm->setHint(hint);
    // Without a tray the toolbar's menu button gives every action of the
    // tray, and the toolbar carries the hint.
    if (!m_dm->showTray())
        m_min->setToolTip(hint);
    m_min->show();
    showNewsWhenSet();

    // Ended by the system (log-off, kill, Ctrl+C in a terminal), the program
    // still saves the windows' places, joins its threads and removes a
    // demo home, as after the exit action.
    g_endRequested = false;
    for (int signal : kEndSignals)
        std::signal(signal, requestEnd);
#ifdef Q_OS_WIN
    g_finished = false;
    SetConsoleCtrlHandler(consoleEnd, TRUE);
#endif
    m_signalWatch = new QTimer(m_min.get());
    QObject::connect(m_signalWatch, &QTimer::timeout, [this] {
        if (g_endRequested.exchange(false))
            PrgExit();
    });
    m_signalWatch->start(200);

    if (m_demo && m_options.showDemoNotice) {
        QTimer::singleShot(0, [home = m_home, fresh = static_cast<bool>(m_demoHome)] {
            ShowMeg(kMegInfo,
                    QStringLiteral("本机没有可服务的聊天客户端，Verbando 以演示方式运行：\n"
                                   "机器人服务沙盒工作台里演示店铺的买家。\n\n主目录：%1%2")
                        .arg(QDir::toNativeSeparators(home),
                             fresh ? QStringLiteral("\n（演示用的新目录，退出时删除）") : QString()));
        });
    }
    return -1;
}

void DesktopProgram::showNewsWhenSet()
{
    const QString address = MyComm->cNewUrl.get();
    if (address.isEmpty())
        return;
    // Fetched in the background: a page that hangs or fails holds nothing up.
    m_news = new TfrmNew;
    m_news->setAttribute(Qt::WA_DeleteOnClose);
    m_news->show();
    m_news->navigate(address);
}

int DesktopProgram::run()
{
    const int early = start();
    if (early >= 0) {
        finish();
        return early;
    }
    const int code = QApplication::exec();
    finish();
    return code;
}

void DesktopProgram::PrgExit()
{
    if (!MyComm || m_finished)
        return;
    MyComm->bIsExit = true;
    QApplication::processEvents();
    for (QWidget* window : {m_phraseWidget.data(), m_promptWidget.data(), static_cast<QWidget*>(m_min.get()),
                            static_cast<QWidget*>(m_history.get())}) {
        if (window)
            TMyShow::save(*window);
    }
    for (QWidget* window :
         {m_promptWidget.data(), m_phraseWidget.data(), static_cast<QWidget*>(m_min.get())}) {
        if (window)
            window->close();
    }
    QApplication::quit();
}

void DesktopProgram::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_signalWatch) {
        for (int signal : kEndSignals)
            std::signal(signal, SIG_DFL);
#ifdef Q_OS_WIN
        SetConsoleCtrlHandler(consoleEnd, FALSE);
#endif
    }
    if (MyComm)
        MyComm->bIsExit = true;
    // Threads first: they may be waiting for a step on this thread.
    TfrmUser::openChatWindows() = {};
    m_watcher.reset();
    m_init.reset();
    if (m_news)
        delete m_news.data();
    m_splash.reset();
    m_min.reset();
    m_visible.reset();
    m_services.reset(); // takes the windows out of the engine's reach
    m_prompt.reset();
    m_phrase.reset();
    m_history.reset();
    m_dm.reset();
    m_workbench.reset();
    m_instanceLock.reset();
    m_demoHome.reset();
#ifdef Q_OS_WIN
    g_finished = true;
#endif
}

TfrmNew* DesktopProgram::frmNew() const
{
    return m_news;
}
