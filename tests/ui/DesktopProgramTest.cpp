// The desktop program from start to shutdown on the demo shop: the windows
// and the tray come up after loading, buyers are answered and listed in the
// history, a news address that cannot be loaded holds nothing up, and the
// exit saves the windows' places and ends every thread.
#include "LocalService.h"
#include "UiTestSupport.h"

#include "app/TGetSysSetThr.h"
#include "base/AppPaths.h"
#include "base/SingleInstance.h"
#include "engine/EngineGlobals.h"
#include "engine/ISellerAlert.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"
#include "ui/conversation/TfrmShowDList.h"
#include "ui/phrases/TfrmShortWord.h"
#include "ui/program/DeskSellerAlert.h"
#include "ui/program/DesktopProgram.h"
#include "ui/program/TfrmDm.h"
#include "ui/program/TfrmMin.h"
#include "ui/program/TfrmNew.h"
#include "ui/workbench/WorkbenchChatWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>

namespace {

class DesktopProgramTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        TGetSysSetThr::setPauses(200, 0);
    }
    void TearDown() override
    {
        TGetSysSetThr::setPauses(10000, 2000);
        HomeFolderTest::TearDown();
    }
    DesktopProgram::Options options()
    {
        DesktopProgram::Options o;
        o.home = home() + QStringLiteral("desk");
        o.demoScenario = QStringLiteral(VERBANDO_DEMO_SCENARIO);
        o.demoMenuFolder = QStringLiteral(VERBANDO_DEMO_MENU);
        o.showDemoNotice = false;
        o.instanceLockFolder = home();
        return o;
    }
};

TEST_F(DesktopProgramTest, RunsTheDemoShopAndShutsDownInOrder)
{
    // A news address where nobody answers.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    // The news address comes with the remote settings of the local service.
    LocalService service;
    ASSERT_TRUE(service.start());
    service.setDefaultSettings(QStringLiteral("cNewUrl:http://127.0.0.1:%1/news.htm").arg(port));
    QDir().mkpath(home() + QStringLiteral("desk"));
    ASSERT_TRUE(service.config().saveToIni(home() + QStringLiteral("desk/Parlomat.ini")));

    DesktopProgram program(options());
    ASSERT_EQ(program.start(), -1);
    ASSERT_TRUE(MyComm);
    EXPECT_TRUE(MyComm->bIsLoadOver.load());
    EXPECT_TRUE(program.runsDemo());
    EXPECT_TRUE(program.frmMin()->isVisible());
    EXPECT_FALSE(program.frmShowDList()->isVisible());
    EXPECT_EQ(program.frmDm()->trycnMain()->toolTip(), DesktopProgram::demoHint());
    // The demo's card store module is loaded and has its menu entry.
    ASSERT_EQ(MyComm->MyIntfList->Count(), 1);
    EXPECT_TRUE(program.frmDm()->miMIntf()->menuAction()->isVisible());
    // The news window is up while its page fails in the background.
    ASSERT_NE(program.frmNew(), nullptr);
    EXPECT_TRUE(waitFor([&] { return program.frmNew()->state() == TfrmNew::State::Failed; }, 20000));

    // The quick-phrase window holds the demo shop's library, expands the
    // workers' short keys, and the toolbar button shows it.
    TfrmShortWord* phrases = program.frmShortWord();
    ASSERT_NE(phrases, nullptr);
    EXPECT_EQ(dynamic_cast<TfrmShortWord*>(frmShortWord.get()), phrases);
    EXPECT_GT(phrases->pageControl()->count(), 0);
    ASSERT_TRUE(program.frmMin()->btnShortWord()->isEnabled());
    // (a worker may have shown it already for a chat window in front)
    const bool shown = phrases->isVisible();
    program.frmMin()->btnShortWord()->click();
    EXPECT_NE(phrases->isVisible(), shown);
    if (!phrases->isVisible())
        program.frmMin()->btnShortWord()->click();
    EXPECT_TRUE(phrases->isVisible());

    // The seller is alerted on the desktop; the demo says it has no open platform.
    EXPECT_EQ(dynamic_cast<DeskSellerAlert*>(sellerAlert.get()), program.sellerAlert());
    EXPECT_EQ(program.shopsWithoutPlatform(), QStringList{QStringLiteral("yunshang")});
    EXPECT_TRUE(DesktopProgram::demoPlatformNotice(program.shopsWithoutPlatform())
                    .contains(QStringLiteral("没有连接淘宝开放平台（店铺 yunshang）")));

    // The robot serves the demo buyers; the history lists what it answered.
    EXPECT_TRUE(waitFor([&] { return !program.frmShowDList()->list().lines().empty(); }, 30000));
    EXPECT_TRUE(messages().entries().empty());

    messages().queueAnswer(mrYes);
    program.frmDm()->actExit()->trigger();
    EXPECT_TRUE(MyComm->bIsExit.load());
    EXPECT_FALSE(program.frmMin()->isVisible());
    const QString show = QString::fromUtf8(readFileBytes(home() + QStringLiteral("desk/Show.xml")));
    EXPECT_TRUE(show.contains(QStringLiteral("<frmMin>")));
    EXPECT_TRUE(show.contains(QStringLiteral("<frmShowDList>")));
    EXPECT_TRUE(show.contains(QStringLiteral("<frmShortWord>")));
    program.finish();
}

TEST_F(DesktopProgramTest, EndedByTheSystemItShutsDownInOrder)
{
    DesktopProgram program(options());
    ASSERT_EQ(program.start(), -1);
    std::raise(SIGTERM);
    EXPECT_TRUE(waitFor([&] { return MyComm->bIsExit.load(); }));
    EXPECT_FALSE(program.frmMin()->isVisible());
    EXPECT_TRUE(QString::fromUtf8(readFileBytes(home() + QStringLiteral("desk/Show.xml")))
                    .contains(QStringLiteral("<frmMin>")));
    program.finish();
}

// However the seller or the system ends the program, the message loop ends,
// also while the workbench's drawn chat windows are up: they leave closing to
// the workbench's model and decline a plain close.
TEST_F(DesktopProgramTest, EveryWayOfEndingEndsTheMessageLoopWithTheWorkbenchDrawn)
{
    struct Case
    {
        const char* name;
        bool asks; // the seller confirms "是否确定退出系统？"
        std::function<void(DesktopProgram&)> end;
    };
    const Case cases[] = {
        {"the exit action", true, [](DesktopProgram& p) { p.frmDm()->actExit()->trigger(); }},
        {"closing the toolbar", true, [](DesktopProgram& p) { p.frmMin()->close(); }},
        {"SIGTERM", false, [](DesktopProgram&) { std::raise(SIGTERM); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        DesktopProgram program(options());
        ASSERT_EQ(program.start(), -1);
        const auto drawnChatWindowUp = [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (qobject_cast<WorkbenchChatWindow*>(window) && window->isVisible())
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(waitFor(drawnChatWindowUp, 30000));
        if (c.asks)
            messages().queueAnswer(mrYes);
        QTimer::singleShot(0, [&] { c.end(program); });
        // A loop that does not end is ended here, and the case fails.
        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            hung = true;
            QCoreApplication::exit(1);
        });
        guard.start(20000);
        const int code = QApplication::exec();
        guard.stop();
        EXPECT_FALSE(hung);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(MyComm->bIsExit.load());
        program.finish();
        EXPECT_FALSE(drawnChatWindowUp());
    }
}

TEST_F(DesktopProgramTest, ASecondCopyIsRefused)
{
    auto held = SingleInstance::acquire(GetExeFilePath(), home());
    ASSERT_TRUE(held);
    DesktopProgram program(options());
    EXPECT_EQ(program.start(), 1);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("程序已经运行中，不能重复运行！")});
    EXPECT_EQ(program.frmMin(), nullptr);
}

TEST_F(DesktopProgramTest, AMissingDemoShopEndsWithAMessage)
{
    DesktopProgram::Options o = options();
    o.demoScenario = home() + QStringLiteral("no-such-scenario.json");
    DesktopProgram program(o);
    EXPECT_EQ(program.start(), 1);
    ASSERT_EQ(messages().entries().size(), 1u);
    EXPECT_EQ(messages().entries()[0].title, QStringLiteral("系统错误"));
    EXPECT_TRUE(messages().entries()[0].text.contains(QStringLiteral("演示店铺")));
}

} // namespace
