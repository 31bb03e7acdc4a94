/*
 * Brings a run up step by step and takes it down again. start() prepares the home folder, takes
 * the lock, reads the scenario, opens the store, fills it and then starts the initialisation
 * thread; a step that ends the start early leaves what was made so far in the members until
 * finish(). RunServices sets up MyComm, so the steps that touch it come after that object is made.
 * The ending calls are nested: finish() calls releaseServices(), which calls stopThreads().
 */
#include "ProgramStart.h"

#include "RunServices.h"
#include "UpdateCheck.h"

#include "accounts/tAccProfileList.h"
#include "base/AppPaths.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "base/SingleInstance.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

ProgramStart::ProgramStart(Options options, Hooks hooks)
    : m_options(std::move(options)), m_hooks(std::move(hooks))
{
    if (!m_hooks.thread.fixUpdate)
        m_hooks.thread.fixUpdate = [] { return FixUpdate(); };
    // MyComm is looked up when the step runs, because it is not yet set up for this run when the
    // hooks are filled in.
    if (!m_hooks.thread.netLoadSetData) {
        m_hooks.thread.netLoadSetData = [] {
            if (MyComm && MyComm->ProfileList)
                MyComm->ProfileList->NetLoadSetData();
        };
    }
}

ProgramStart::~ProgramStart()
{
    finish();
}

bool ProgramStart::prepareHome()
{
    QString home = m_options.home.isEmpty() ? qEnvironmentVariable("VERBANDO_HOME") : m_options.home;
    if (home.isEmpty() && m_options.freshHomeWhenNone) {
        m_freshHome =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/verbando-demo-XXXXXX"));
        // Dropped at once so that freshHome() does not report a folder that could not be made.
        if (!m_freshHome->isValid()) {
            m_home = m_freshHome->path();
            m_freshHome.reset();
            return false;
        }
        home = m_freshHome->path();
    } else {
        home = resolveHomeFolder(home);
    }
    // With /opt as the current folder, a/../shop becomes /opt/shop/. The member is set before the
    // folders are made so that start() can name it when that fails.
    m_home = withTrailingSlash(QDir::cleanPath(QFileInfo(home).absoluteFilePath()));
    if (!ensureHomeFolders(m_home))
        return false;
    setSoftPath(m_home);
    return true;
}

bool ProgramStart::loadScenario()
{
    SandboxScenario scenario;
    QString error;
    if (!SandboxScenario::load(m_options.scenario, scenario, error)) {
        logProblem("reading the sandbox scenario", QStringLiteral("%1: %2").arg(m_options.scenario, error));
        ShowMeg(kMegError, (m_options.scenarioIsDemo ? QStringLiteral("无法载入演示店铺：%1")
                                                     : QStringLiteral("无法载入沙盒场景：%1"))
                               .arg(error));
        return false;
    }
    // The scenario was read above, so the file is there and is JSON.
    QFile file(m_options.scenario);
    // The scenario object feeds the workbench, while the raw shop section is kept for seedShop();
    // without one m_shop stays empty and start() skips the seeding.
    if (file.open(QIODevice::ReadOnly))
        m_shop = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("shop")).toObject();
    m_workbench = SandboxWorkbench::create(scenario);
    return true;
}

void ProgramStart::copyMenus()
{
    // The reply menus and plug-in modules a shop would have in its menu
    // folder; the seller's own files are never overwritten.
    const QDir source(m_options.menuFolder);
    const QString target = MyComm->MyMenuPath.get();
    for (const QString& name : source.entryList(QDir::Files)) {
        // This runs before seedShop(), whose menus replace files of the same name, so the
        // scenario's copy wins over one put here.
        if (!QFileInfo::exists(target + name))
            QFile::copy(source.filePath(name), target + name);
    }
}

void ProgramStart::seedShop()
{
    // A failure in here is logged and the start goes on with whatever reached the store.
    try {
        // Learned questions are keyed with the dictionary's words.
        m_services->loadDictionary();
        // Names in the shop section are relative to the scenario file: faq.txt named in
        // /s/demo.json means /s/faq.txt.
        const DemoShopReport report =
            seedDemoShop(m_services->store(), m_shop, QFileInfo(m_options.scenario).absolutePath());
        if (m_hooks.shopSeeded)
            m_hooks.shopSeeded(report);
    } catch (...) {
        logCaught("putting the scenario's shop into the store");
    }
}

int ProgramStart::start()
{
    if (!prepareHome()) {
        logProblem("starting", QStringLiteral("cannot create the home folder %1").arg(m_home));
        ShowMeg(kMegError, QStringLiteral("无法创建主目录 %1").arg(m_home));
        return 1;
    }
    // One running copy per executable path.
    m_instanceLock = SingleInstance::acquire(GetExeFilePath(), m_options.instanceLockFolder);
    if (!m_instanceLock) {
        ShowMeg(kMegWarning, QStringLiteral("程序已经运行中，不能重复运行！"));
        return 1;
    }
    if (m_hooks.opening)
        m_hooks.opening();
    if (!m_options.scenario.isEmpty() && !loadScenario())
        return 1;

    m_services = std::make_unique<RunServices>(m_home);
    QString storeError;
    if (!m_services->openStore(m_options.dbUrl, &storeError)) {
        logProblem("opening the database", storeError);
        ShowMeg(kMegWarning, QStringLiteral("连接数据库失败！"));
        return 1;
    }
    // What the robot does is counted for the statistics window.
    m_services->installTally();
    MyComm->bIsFixUpdate = fixUpdateFromArgument(m_options.firstArgument);
    if (m_workbench)
        m_services->installWindowSystem(m_workbench);
    if (m_hooks.storeOpened && !m_hooks.storeOpened())
        return 1;
    if (!m_options.menuFolder.isEmpty())
        copyMenus();
    // The shop goes into the store before the settings are read.
    if (!m_shop.isEmpty())
        seedShop();

    m_init = std::make_unique<TGetSysSetThr>(m_services->connection(), m_services->store(), m_hooks.thread);

    // Loading is waited for at most so long; what is left of it then runs
    // through the message loop.
    QElapsedTimer waited;
    waited.start();
    // Running out of time does not fail the start: once more than loadWaitMs has passed, 15001 ms
    // with the default, the wait ends and start() still returns kUp.
    processEventsUntil(
        [&] {
            if (m_hooks.endRequested && m_hooks.endRequested())
                MyComm->bIsExit = true;
            return MyComm->bIsLoadOver.load() || MyComm->bIsExit.load() ||
                   waited.elapsed() > m_options.loadWaitMs;
        },
        m_options.waitSliceMs);
    if (MyComm->bIsExit)
        return 0;
    return kUp;
}

void ProgramStart::stopThreads()
{
    // The flag is set before the thread is joined, since it is what tells the thread to end. Once
    // m_services is gone, MyComm may belong to an earlier run, which must not be told to exit.
    if (MyComm && m_services)
        MyComm->bIsExit = true;
    m_init.reset();
}

void ProgramStart::releaseServices()
{
    stopThreads();
    m_services.reset();
}

void ProgramStart::finish()
{
    // The database may lie in the fresh home, so the services close it before that folder is
    // removed. The lock goes after them too, so another copy cannot start while the store is still
    // open.
    releaseServices();
    m_workbench.reset();
    m_instanceLock.reset();
    m_freshHome.reset();
}
