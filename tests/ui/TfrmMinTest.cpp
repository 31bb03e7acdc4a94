// The mini toolbar: on top and borderless, its buttons, snapping to the
// screen edges, and closing only when the program is exiting.
#include "UiTestSupport.h"

#include "records/TMyComm.h"
#include "ui/program/TfrmMin.h"

#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

class TfrmMinTest : public HomeFolderTest
{
protected:
    // It belongs to the fixture, so it outlives the toolbars, which are locals of the test bodies
    // and hold a pointer to it.
    QMenu m_menu;
    int m_exitAsked = 0;
    int m_sessionEnded = 0;
};

TEST_F(TfrmMinTest, SnapsToTheEdgesItComesNear)
{
    const QRect area(0, 0, 1600, 970);
    struct Case
    {
        const char* what;
        QPoint wanted;
        QPoint placed;
    };
    // The window is 200 by 30, so its last free position is x = 1600 - 200 = 1400 and y = 970 - 30
    // = 940. The cases pin the snap distance from both sides: a gap of 14 at the bottom still
    // snaps, while 15 at the left stays. A window slightly outside the area is pulled back in, and
    // both axes snap independently, so a corner takes two corrections.
    const Case cases[] = {
        {"in the middle stays", {700, 500}, {700, 500}},
        {"near the left edge", {12, 500}, {0, 500}},
        {"just beyond the left edge", {-9, 500}, {0, 500}},
        {"near the right edge", {1600 - 200 - 10, 500}, {1400, 500}},
        {"near the bottom", {700, 970 - 30 - 14}, {700, 940}},
        {"near the top-left corner", {5, -7}, {0, 0}},
        {"too far from the left edge", {15, 500}, {15, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TfrmMin::snapToEdges(QRect(c.wanted, QSize(200, 30)), area, TfrmMin::kSnapDistance),
                  c.placed);
    }
}

TEST_F(TfrmMinTest, ClosesOnlyWhenTheProgramIsExiting)
{
    TfrmMin toolbar(&m_menu, [this] { ++m_exitAsked; }, {});
    EXPECT_TRUE(toolbar.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(toolbar.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(toolbar.windowTitle(), QStringLiteral("Verbando 快捷工具"));
    toolbar.show();
    // A close without the exit action goes to the exit question instead.
    EXPECT_FALSE(toolbar.close());
    EXPECT_TRUE(toolbar.isVisible());
    // The question may be asked only after close() has returned, so events are run until the
    // counter moves. Exactly 1 is expected for one refused close.
    EXPECT_TRUE(waitFor([&] { return m_exitAsked == 1; }));
    MyComm->bIsExit = true;
    EXPECT_TRUE(toolbar.close());
    EXPECT_FALSE(toolbar.isVisible());
}

TEST_F(TfrmMinTest, ButtonsServeTheirWindowsAndAreDisabledWithoutOne)
{
    TfrmMin toolbar(&m_menu, {}, {});
    toolbar.show();
    // The menu comes through the constructor, so its button works from the start. The other three
    // depend on windows that have not been set yet.
    EXPECT_EQ(toolbar.btnSysMenu()->menu(), &m_menu);
    EXPECT_TRUE(toolbar.btnSysMenu()->isEnabled());
    EXPECT_FALSE(toolbar.btnRecList()->isEnabled());
    EXPECT_FALSE(toolbar.btnShortWord()->isEnabled());
    EXPECT_FALSE(toolbar.btnBtnNote()->isEnabled());

    QWidget history;
    toolbar.setHistoryWindow(&history);
    ASSERT_TRUE(toolbar.btnBtnNote()->isEnabled());
    QTest::mouseClick(toolbar.btnBtnNote(), Qt::LeftButton);
    EXPECT_TRUE(history.isVisible());
    // The same button toggles: a second click hides the window that the first one showed.
    QTest::mouseClick(toolbar.btnBtnNote(), Qt::LeftButton);
    EXPECT_FALSE(history.isVisible());

    QWidget prompt;
    toolbar.setRecListWindow(&prompt);
    QTest::mouseClick(toolbar.btnRecList(), Qt::LeftButton);
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(toolbar.btnRecList()->toolTip(), QStringLiteral("显示/隐藏智能提示窗体"));
}

TEST_F(TfrmMinTest, OpaqueOnlyWhileTheMouseIsOver)
{
    TfrmMin toolbar(&m_menu, {}, {});
    toolbar.show();
    // Qt stores a window's opacity in steps of 1/255, about 0.004, so the value read back is
    // compared with a tolerance.
    EXPECT_NEAR(toolbar.windowOpacity(), TfrmMin::kAwayOpacity, 0.01);
    // Enter and leave are sent straight to the widget, so the result does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&toolbar, &enter);
    EXPECT_NEAR(toolbar.windowOpacity(), 1.0, 0.01);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&toolbar, &leave);
    EXPECT_NEAR(toolbar.windowOpacity(), TfrmMin::kAwayOpacity, 0.01);
}

} // namespace
