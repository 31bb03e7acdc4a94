/*
 * Runs the robot against a sandbox scenario from the console, printing what happens, until the
 * scenario is over, the time limit passes or the drawn window is closed. ProgramStart brings the
 * services up and calls back through hooks, which install the observer and seller alert and create
 * either drawn or headless windows. The main thread then processes events while a watcher works on
 * the chats. At the end the threads are stopped before the summary is read.
 */
#include "ConsoleRun.h"

#include "DesktopWorkbench.h"
#include "PrintingObserver.h"

#include "accounts/tAccProfileList.h"
#include "app/ProgramStart.h"
#include "app/RunServices.h"
#include "base/MainThread.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/HeadlessSellerAlert.h"
#include "engine/tMySearchWinThr.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"

#include <QElapsedTimer>

int ConsoleRun::run()
{
    ProgramStart::Options start;
    start.home = m_options.home;
    start.dbUrl = m_options.dbUrl;
    start.scenario = m_options.scenario;
    start.firstArgument = m_options.firstArgument;

    auto observer = std::make_shared<PrintingObserver>();
    std::unique_ptr<DesktopWorkbench> desktop;
    // The hooks capture this variable by reference and use it only when called. It has to point to
    // the ProgramStart object before start() runs, since that object can only be built once the
    // hooks exist.
    ProgramStart* program = nullptr;
    ProgramStart::Hooks hooks;
    hooks.storeOpened = [&] {
        program->services().installObserver(observer);
        // Hand-offs are printed for the seller in the console run and beside the drawn workbench.
        program->services().installSellerAlert(
            std::make_shared<HeadlessSellerAlert>(PrintingObserver::printLine));
        PrintingObserver::printLine(
            QStringLiteral("Verbando %1 — 主目录 %2").arg(QStringLiteral(VERBANDO_VERSION), program->home()));
        return true;
    };
    hooks.shopSeeded = [](const DemoShopReport& report) {
        PrintingObserver::printLine(
            QStringLiteral("[店铺] 知识库新增 %1 条问答（%2 条已有），%3 个客服账号，%4 项设置，%5 "
                           "个菜单文件，%6 条快捷短语和类别")
                .arg(report.pairsAdded)
                .arg(report.pairsKnown)
                .arg(report.accounts)
                .arg(report.settings)
                .arg(report.menuFiles)
                .arg(report.phrasesAdded));
    };
    hooks.thread.status = [](const QString& text) {
        PrintingObserver::printLine(QStringLiteral("[启动] ") + text);
    };
    // desktop stays null in a headless run; the wait loop below tells the two modes apart by that.
    hooks.thread.createWindows = [&] {
        if (m_options.drawn)
            desktop = DesktopWorkbench::open(program->services(), program->workbench());
        else
            program->services().installHeadlessWindows(&PrintingObserver::printLine);
    };
    // On the console nobody looks at a status line for two seconds.
    TGetSysSetThr::setPauses(10000, 0);
    ProgramStart started(start, hooks);
    program = &started;
    // Any value but kUp means the program is not running; it becomes the exit code, and no watcher
    // is created.
    const int early = started.start();
    if (early != ProgramStart::kUp)
        return early;

    RunServices& services = started.services();
    PrintingObserver::printLine(QStringLiteral("[启动] %1 个客服账号，词典%2")
                                    .arg(services.profiles().Count())
                                    .arg(services.dictionary().DictLen() > 0
                                             ? QStringLiteral("已载入")
                                             : QStringLiteral("缺失或无法使用")));

    // Run until the scenario is over: nothing scripted left and no new
    // message for a while, or the time limit.
    const std::shared_ptr<SandboxWorkbench> workbench = started.workbench();
    auto watcher = std::make_unique<tMySearchWinThr>();
    QElapsedTimer running;
    running.start();
    // Starts at -1 so that the first check differs even from a count of 0 and sets the start of
    // the quiet time.
    qsizetype lastCount = -1;
    qint64 quietSince = 0;
    processEventsUntil(
        [&] {
            const qsizetype count = workbench->messages().size();
            if (count != lastCount) {
                lastCount = count;
                quietSince = running.elapsed();
            }
            // With the last new message seen at 5000 ms, the run counts as quiet from 8001 ms on.
            // Each new message starts the wait again.
            const bool quiet = running.elapsed() - quietSince > 3000;
            const bool late = running.elapsed() > m_options.maxSeconds * 1000LL;
            // Drawn, the run lasts until the user closes the control window.
            if (desktop)
                return desktop->closed || (m_options.maxSecondsGiven && late);
            // Quiet alone is not enough, as a scripted event may still be due; the time limit ends
            // the run regardless.
            return (quiet && !workbench->hasPendingEvents()) || late;
        },
        20);

    // Set before the join below, so that threads checking the flag can finish while they are
    // waited for.
    MyComm->bIsExit = true;
    watcher.reset(); // joins the watcher and every worker
    started.stopThreads();
    // Read only after the threads have stopped, so no worker is still adding to the figures.
    observer->printSummary(*workbench);
    // Closed by hand because desktop was declared before started and would otherwise be destroyed
    // after it, although it was opened on that object's services and workbench.
    desktop.reset();
    return 0;
}
