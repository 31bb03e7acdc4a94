#include "DesktopProgram.h"

#include "DeskSellerAlert.h"
#include "TMyShow.h"
#include "TfrmDm.h"
#include "TfrmMin.h"
#include "TfrmNew.h"
#include "TfrmSplash.h"
#include "ui/accounts/TfrmUser.h"
#include "ui/common/DialogsOnTop.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/workbench/VisibleWorkbench.h"
#include "ui/workbench/WorkbenchChatWindow.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/ProgramStart.h"
#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "base/CommonFunctions.h"
#include "base/MessageBoxes.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#ifdef Q_OS_WIN
#include "chatclient/win32/Win32WindowSystem.h"
#endif
#include "engine/tMySearchWinThr.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QApplication>
#include <QDir>
#include <QThread>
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

QString DesktopProgram::demoPlatformNotice(const QStringList& shops)
{
    if (shops.isEmpty())
        return {};
    return QStringLiteral("\n\n本次演示没有连接淘宝开放平台（店铺 %1）：回复菜单里查订单的几项"
                          "（物流查询、领会员卡、礼品卡充值）查不到订单，会回复查询失败。"
                          "用 scripts/run-demo 启动演示，会带上本地的开放平台和演示订单。")
        .arg(shops.join(QStringLiteral("、")));
}

QString DesktopProgram::demoHint()
{
    return QStringLiteral("Verbando（演示：沙盒工作台与演示店铺）");
}

QString DesktopProgram::home() const
{
    return m_start ? m_start->home() : QString();
}

bool DesktopProgram::storeOpened()
{
    m_services = &m_start->services();
    m_dm = std::make_unique<TfrmDm>([this] { PrgExit(); });
    m_dm->setStore(&m_services->comm(), &m_services->store());
    m_history = std::make_shared<TfrmShowDList>();
#ifdef Q_OS_WIN
    // The seller's own chat client, through the desktop's window system.
    m_services->installWindowSystem(std::make_shared<winsys::Win32WindowSystem>());
#endif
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
    if (m_start->workbench() && !m_visible) {
        m_visible = std::make_unique<VisibleWorkbench>(m_start->workbench());
        m_visible->start();
    }
    m_alert = std::make_shared<DeskSellerAlert>(m_dm->trycnMain(), m_history.get(),
                                                [this](winsys::Handle chat, const QString& seller) {
                                                    // The drawn workbench's window comes up and flashes; the
                                                    // real client's window is only restored when minimised,
                                                    // so the seller's typing elsewhere is never cut off.
                                                    if (m_visible) {
                                                        if (QWidget* window = m_visible->chatWindow(seller)) {
                                                            window->show();
                                                            window->raise();
                                                            QApplication::alert(window);
                                                        }
                                                        return;
                                                    }
                                                    if (chat != 0 && TFunCommCls::WinIsMin(chat))
                                                        TFunCommCls::WinRestore(chat);
                                                });
    m_services->installSellerAlert(m_alert);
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
    // Ended by the system (log-off, kill, Ctrl+C in a terminal), the program
    // still saves the windows' places, joins its threads and removes a demo
    // home, as after the exit action; during start-up it ends the loading.
    g_endRequested = false;
    for (int signal : kEndSignals)
        std::signal(signal, requestEnd);
#ifdef Q_OS_WIN
    g_finished = false;
    SetConsoleCtrlHandler(consoleEnd, TRUE);
#endif
    m_signalsCaught = true;

    ProgramStart::Options start;
    start.home = m_options.home;
    start.dbUrl = m_options.dbUrl;
    start.firstArgument = m_options.firstArgument;
    start.instanceLockFolder = m_options.instanceLockFolder;
    start.loadWaitMs = m_options.loadWaitMs;
    start.waitSliceMs = 50;
#ifndef Q_OS_WIN
    // No chat client to serve here: the sandbox workbench with the demo shop,
    // in a fresh home folder unless one is given.
    m_demo = true;
    start.freshHomeWhenNone = true;
    start.scenario = m_options.demoScenario;
    start.scenarioIsDemo = true;
    start.menuFolder = m_options.demoMenuFolder;
#endif

    ProgramStart::Hooks hooks;
    hooks.opening = [this] {
        // Dialogs and message boxes open above the windows that float on top.
        DialogsOnTop::install();
        m_splash = std::make_unique<TfrmSplash>();
        m_splash->showSplash(GetFileVer());
    };
    hooks.storeOpened = [this] { return storeOpened(); };
    hooks.shopSeeded = [this](const DemoShopReport& report) {
        m_shopsWithoutPlatform = report.shopsWithoutKeys;
    };
    hooks.endRequested = [] { return g_endRequested.load(); };
    hooks.thread.status = [this](const QString& text) {
        if (m_splash)
            m_splash->setStatus(text);
    };
    hooks.thread.initIntfMenu = [this] { m_dm->InitIntfMenu(&m_services->plugins()); };
    hooks.thread.createWindows = [this] { installPromptAndPhraseWindows(); };
    m_start = std::make_unique<ProgramStart>(std::move(start), std::move(hooks));
    const int early = m_start->start();
    if (early != ProgramStart::kUp) {
        m_splash.reset();
        return early;
    }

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

    m_signalWatch = new QTimer(m_min.get());
    QObject::connect(m_signalWatch, &QTimer::timeout, [this] {
        if (g_endRequested.exchange(false))
            PrgExit();
    });
    m_signalWatch->start(200);

    if (m_demo && m_options.showDemoNotice) {
        QTimer::singleShot(0, [home = m_start->home(), fresh = m_start->freshHome(),
                               notice = demoPlatformNotice(m_shopsWithoutPlatform)] {
            ShowMeg(kMegInfo,
                    QStringLiteral("本机没有可服务的聊天客户端，Verbando 以演示方式运行：\n"
                                   "机器人服务沙盒工作台里演示店铺的买家。%3\n\n主目录：%1%2")
                        .arg(QDir::toNativeSeparators(home),
                             fresh ? QStringLiteral("\n（演示用的新目录，退出时删除）") : QString(), notice));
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
    // Not quit(): it asks every visible window to close first and gives up
    // when one declines, as a drawn chat window of the workbench does (its
    // model decides when it closes). The program is ending whatever the
    // windows say; finish() takes them all down. (Outside a running loop an
    // exit would only stop the next one there is, so it waits for one.)
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void DesktopProgram::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_signalsCaught) {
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
    if (m_start)
        m_start->stopThreads();
    if (m_news)
        delete m_news.data();
    m_splash.reset();
    m_min.reset();
    m_visible.reset();
    if (m_start)
        m_start->releaseServices(); // takes the windows out of the engine's reach
    m_services = nullptr;
    m_alert.reset();
    m_prompt.reset();
    m_phrase.reset();
    m_history.reset();
    m_dm.reset();
    m_start.reset(); // the workbench, the lock and a demo home
#ifdef Q_OS_WIN
    g_finished = true;
#endif
}

TfrmNew* DesktopProgram::frmNew() const
{
    return m_news;
}
