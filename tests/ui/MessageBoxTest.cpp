// ShowMeg and AskMeg as real boxes: asked from a worker thread, shown on the
// main thread, modal and on top, with the program's captions; No is what
// Enter and Escape answer.
#include "UiTestSupport.h"

#include "base/MainThread.h"
#include "base/MessageBoxes.h"
#include "ui/common/DialogsOnTop.h"
#include "ui/common/WidgetMessageHandler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { installMessageHandler(std::make_shared<WidgetMessageHandler>()); }
    void TearDown() override { installMessageHandler(std::make_shared<RecordingMessageHandler>()); }

    static QMessageBox* shownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

    // The box runs its own event loop, so the test looks at it from a timer
    // that fires inside that loop, and answers it there.
    void whenShown(std::function<void(QMessageBox*)> answer)
    {
        m_watch = std::make_unique<QTimer>();
        m_watch->setInterval(10);
        QObject::connect(m_watch.get(), &QTimer::timeout, [this, answer = std::move(answer)] {
            if (QMessageBox* box = shownBox()) {
                m_watch->stop();
                answer(box);
            }
        });
        m_watch->start();
    }

    std::unique_ptr<QTimer> m_watch;
};

TEST_F(MessageBoxTest, BoxesAskedFromAWorkerAreShownOnTheMainThread)
{
    struct Case
    {
        int kind;
        QMessageBox::Icon icon;
        const char* title;
    };
    const Case cases[] = {
        {0, QMessageBox::Information, "系统提示"},
        {1, QMessageBox::Warning, "系统提示"},
        {5, QMessageBox::Critical, "系统错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::atomic<bool> returned{false};
        bool seen = false;
        whenShown([&](QMessageBox* box) {
            seen = true;
            EXPECT_EQ(box->thread(), QApplication::instance()->thread());
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(box->text(), QStringLiteral("连接数据库失败！"));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_FALSE(returned.load()); // the worker waits for the seller
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        std::thread worker([&] {
            ShowMeg(c.kind, QStringLiteral("连接数据库失败！"));
            returned = true;
        });
        EXPECT_TRUE(waitFor([&] { return returned.load(); }));
        worker.join();
        EXPECT_TRUE(seen);
    }
}

TEST_F(MessageBoxTest, QuestionsAnswerWhatWasClickedAndNoByDefault)
{
    for (bool clickYes : {true, false}) {
        SCOPED_TRACE(clickYes);
        std::atomic<int> answer{-1};
        whenShown([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            if (clickYes)
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        std::thread worker([&] { answer = AskMeg(QStringLiteral("是否确定退出系统？")); });
        EXPECT_TRUE(waitFor([&] { return answer.load() != -1; }));
        worker.join();
        EXPECT_EQ(answer.load(), clickYes ? mrYes : mrNo);
    }
}

TEST_F(MessageBoxTest, TheMainThreadItselfGetsTheBoxDirectly)
{
    whenShown([](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    EXPECT_EQ(AskMeg(QStringLiteral("存在更新文件是否立即更新？")), mrYes);
}

} // namespace

TEST(DialogsOnTopTest, DialogsOpenAboveTheFloatingWindowsWhichStayBelowThem)
{
    DialogsOnTop::install();
    DialogsOnTop::install(); // once is enough: a second install adds nothing

    QWidget floating(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    floating.show();
    EXPECT_FALSE(DialogsOnTop::dialogOpen());

    // A plain dialog, one owned by the floating window, and a modal one.
    struct Case
    {
        const char* what;
        QWidget* parent;
        bool modal;
    };
    const Case cases[] = {{"plain", nullptr, false}, {"owned", &floating, false}, {"modal", nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog(c.parent);
        dialog.setModal(c.modal);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        dialog.show();
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(DialogsOnTop::dialogOpen());
        dialog.hide();
        EXPECT_FALSE(DialogsOnTop::dialogOpen());
    }
}

// The quick-phrase window floats over the chat windows and other programs,
// but not over a management window the seller works in: it covered the
// statistics window whenever a chat window had been in front before.
TEST(DialogsOnTopTest, AWindowThatFollowsTheChatWindowsStaysBehindAManagementWindowInFront)
{
    DialogsOnTop::install();
    QWidget phrases(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    DialogsOnTop::floatOverChatWindows(phrases);
    QWidget toolbar(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QWidget chat, prompt(nullptr, Qt::Tool), statistics;
    DialogsOnTop::markChatWindow(chat);
    DialogsOnTop::markChatWindow(prompt);
    QDialog dialog;
    QMenu menu;
    menu.addAction(QStringLiteral("运营统计"));
    for (QWidget* w : {&phrases, &toolbar, &chat, &prompt, &statistics})
        w->show();

    struct Step
    {
        const char* what;
        QWidget* active; // nullptr: another program is in front
        bool phrasesOnTop;
    };
    const Step steps[] = {
        {"a management window", &statistics, false},
        {"a chat window", &chat, true},
        // what is opened over the chat window changes nothing
        {"the quick-phrase window itself", &phrases, true},
        {"the toolbar", &toolbar, true},
        {"a menu", &menu, true},
        {"a dialog", &dialog, true},
        {"the management window again", &statistics, false},
        {"another program", nullptr, true},
        {"the management window once more", &statistics, false},
        {"the prompt window beside the chat window", &prompt, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.active) {
            if (!s.active->isVisible())
                s.active->show();
            QApplication::setActiveWindow(s.active);
        } else {
            QApplication::setActiveWindow(nullptr);
            QApplicationStateChangeEvent away(Qt::ApplicationInactive);
            QCoreApplication::sendEvent(qApp, &away);
        }
        EXPECT_EQ(DialogsOnTop::floatingOnTop(phrases), s.phrasesOnTop);
        EXPECT_EQ(bool(phrases.windowHandle()->flags() & Qt::WindowStaysOnTopHint), s.phrasesOnTop);
        EXPECT_TRUE(DialogsOnTop::floatingOnTop(toolbar)) << "the toolbar always floats";
        EXPECT_TRUE(phrases.isVisible());
    }
}
