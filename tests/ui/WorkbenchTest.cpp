/*
 * Tests the visible workbench against the sandbox model it draws, in both directions: changes in
 * the model must appear in the widgets, and typing, clicks and moves in the widgets must reach the
 * model. Each test starts the sandbox with a script of buyers, moves the manual clock or runs what
 * is due, and then refreshes the drawing before looking at it. The last test adds the engine's
 * worker and the prompt window, and follows one question from the buyer to the learned pair.
 */
#include "UiFixture.h"

#include "chatclient/TChatWin.h"
#include "engine/EngineGlobals.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/workbench/VisibleWorkbench.h"
#include "ui/workbench/WorkbenchChatWindow.h"
#include "ui/workbench/WorkbenchControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

// Names the one sub-account that startSandbox creates, seller "shop" with "a1"; the scripts below
// must address it in the same form.
const QString kSeller = QStringLiteral("shop:a1");

class WorkbenchTest : public UiTest
{
protected:
    void TearDown() override
    {
        // The drawn windows work on the sandbox, so they go before the base class releases it and
        // the run.
        m_visible.reset();
        UiTest::TearDown();
    }

    VisibleWorkbench& drawn()
    {
        // Created on first use, because the sandbox exists only after the test has called
        // startSandbox.
        if (!m_visible) {
            m_visible = std::make_unique<VisibleWorkbench>(sandboxPtr());
            m_visible->refresh();
        }
        return *m_visible;
    }

    WorkbenchChatWindow* window()
    {
        // Refreshes first, so the caller sees the model as it is now. The result is null while the
        // seller has no chat window, and a pointer kept from earlier is valid only as long as that
        // window lives.
        drawn().refresh();
        return drawn().chatWindow(kSeller);
    }

    int learnedCount()
    {
        std::lock_guard lock(recorder->mutex);
        return static_cast<int>(recorder->learned.size());
    }

private:
    std::unique_ptr<VisibleWorkbench> m_visible;
};

TEST_F(WorkbenchTest, ChatWindowsAreDrawnFromTheModel)
{
    startSandbox(R"("buyers": [{"account": "buyer1", "seller": "shop:a1",
                   "messages": [{"text": "在吗", "delayMs": 100}, {"text": "有货吗", "delayMs": 1000}]}])");
    EXPECT_EQ(window(), nullptr) << "no chat window before a buyer writes";

    // At 150 ms the first message, due at 100, has come and the second has not.
    sandbox().advanceBy(150);
    WorkbenchChatWindow* chat = window();
    ASSERT_NE(chat, nullptr);
    winsys::Rect rect;
    ASSERT_TRUE(sandbox().windowRect(chat->frame(), rect));
    // The model's right and bottom lie just outside the window, while a QRect made from two points
    // includes both. A rectangle from 20 to 120 is 100 wide, so its last point is 119.
    EXPECT_EQ(chat->geometry(), QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    EXPECT_EQ(chat->windowTitle(), sandbox().windowText(chat->frame()));
    EXPECT_EQ(chat->windowTitle(), QStringLiteral("buyer1 - shop:a1"));
    EXPECT_TRUE(chat->transcript()->toPlainText().contains(QStringLiteral("在吗")));
    EXPECT_FALSE(chat->transcript()->toPlainText().contains(QStringLiteral("有货吗")));

    // Held, the script writes nothing; resumed, what fell due comes.
    drawn().control()->togglePause();
    // The clock passes the second message's time while the script is held, so only the pause can
    // keep it back.
    sandbox().advanceBy(2000);
    EXPECT_FALSE(window()->transcript()->toPlainText().contains(QStringLiteral("有货吗")));
    drawn().control()->togglePause();
    // The clock is not moved again: the message is already overdue and needs only to be run.
    sandbox().runPending();
    EXPECT_TRUE(window()->transcript()->toPlainText().contains(QStringLiteral("有货吗")));

    // The seller types: the model's input box has it; Enter sends it.
    typeText(chat->input(), QStringLiteral("有的"));
    EXPECT_EQ(sandbox().windowText(sandbox().chatParts(kSeller).edit), QStringLiteral("有的"));
    QTest::keyClick(chat->input(), Qt::Key_Return);
    const QList<SandboxMessage> messages = sandbox().messagesWith(QStringLiteral("buyer1"));
    // Two messages from the buyer and the seller's reply, which must be the last.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages.last().fromSeller);
    EXPECT_EQ(messages.last().text, QStringLiteral("有的"));
    EXPECT_TRUE(window()->input()->toPlainText().isEmpty());
    EXPECT_TRUE(window()->transcript()->toPlainText().contains(QStringLiteral("有的")));

    // The program writes into the box: the drawn box shows it.
    sandbox().setWindowText(sandbox().chatParts(kSeller).edit, QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(window()->input()->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Moving the drawn window moves the model's.
    window()->move(333, 222);
    ASSERT_TRUE(sandbox().windowRect(chat->frame(), rect));
    // The two positions are compared with each other and not with 333, 222, because move() places
    // the window's frame while geometry() leaves the frame out.
    EXPECT_EQ(QPoint(rect.left, rect.top), window()->geometry().topLeft());
    EXPECT_NE(QPoint(rect.left, rect.top), QPoint(20, 20));

    // "结束对话" with nobody waiting closes the chat window; the drawn one goes.
    QTest::mouseClick(window()->endButton(), Qt::LeftButton);
    sandbox().runPending();
    drawn().refresh();
    // A widget released with deleteLater lives until its deferred delete event is handled. Sending
    // those events here destroys it without returning to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(drawn().chatWindow(kSeller), nullptr);
    EXPECT_EQ(sandbox().chatWindowOf(kSeller), 0u);
}

TEST_F(WorkbenchTest, ControlWindowWritesAsAnyBuyer)
{
    startSandbox(R"("buyers": [{"account": "buyer1", "seller": "shop:a1", "messages": [{"text": "在吗"}]}])");
    sandbox().runPending();
    drawn().control()->refresh();
    ASSERT_EQ(drawn().control()->buyerList()->topLevelItemCount(), 1);
    EXPECT_EQ(drawn().control()->buyerList()->topLevelItem(0)->text(0), QStringLiteral("buyer1"));

    // Nothing is sent with a field left empty.
    drawn().control()->buyerField()->setCurrentText(QString());
    drawn().control()->messageField()->setText(QStringLiteral("你好"));
    // The buyer is missing and the message is filled in. The refused send must leave the message
    // in its field, since the next send relies on it still being there.
    EXPECT_FALSE(drawn().control()->sendAsBuyer());

    // This buyer is not in the script. Writing under a new name is enough to create the
    // conversation and add a second row to the list.
    drawn().control()->buyerField()->setCurrentText(QStringLiteral("新买家"));
    drawn().control()->sellerField()->setCurrentText(kSeller);
    QTest::keyClick(drawn().control()->messageField(), Qt::Key_Return);
    const QList<SandboxMessage> messages = sandbox().messagesWith(QStringLiteral("新买家"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front().text, QStringLiteral("你好"));
    EXPECT_EQ(drawn().control()->buyerList()->topLevelItemCount(), 2);
}

// The whole road on the drawn workbench: a buyer's question appears in the
// chat window, the prompt window offers candidates, the seller clicks one and
// sends it from the chat window, and the robot learns the pair once.
TEST_F(WorkbenchTest, SellerPicksACandidateAndThePairIsLearnedOnce)
{
    // The stored question is only part of what the buyer will ask, so the candidate has to be
    // found by likeness and not by an equal text.
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(kSeller, 1);
    startSandbox(
        R"("buyers": [{"account": "buyer1", "seller": "shop:a1", "messages": [{"text": "请问今天什么时候发货"}]}])");
    sandbox().runPending();

    WorkbenchChatWindow* chat = window();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->transcript()->toPlainText().contains(QStringLiteral("请问今天什么时候发货")));

    // The seller comes to the chat window: it is the model's window in front.
    chat->show();
    chat->activateWindow();
    // Activation is asynchronous, and the model's foreground window follows the drawn one, so the
    // worker must not run before the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chat));
    EXPECT_EQ(sandbox().foregroundWindow(), chat->frame());

    auto worker = workerFor(kSeller);
    cycles(*worker, 2);
    ASSERT_TRUE(prompt().isVisible());
    const QStringList rows = prompt().rowTexts();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.front().contains(QStringLiteral("亲，下午4点前付款当天发货")));
    EXPECT_TRUE(prompt().captionText().contains(QStringLiteral("买家旺旺号：buyer1")));

    QTreeWidget* list = prompt().candidateList();
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    // Picking a candidate only fills the input box; nothing is sent until the seller clicks the
    // send button.
    chat = window();
    EXPECT_EQ(chat->input()->toPlainText(), QStringLiteral("亲，下午4点前付款当天发货"));

    QTest::mouseClick(chat->sendButton(), Qt::LeftButton);
    sandbox().runPending();
    // The worker finds the sent answer by reading the chat window again, so it needs further
    // cycles after the sandbox has delivered it.
    cycles(*worker, 3);
    EXPECT_EQ(learnedCount(), 1);
    {
        // The block ends the lock before learnedCount() is called again below; that method takes
        // the same mutex, which cannot be locked twice by one thread.
        std::lock_guard lock(recorder->mutex);
        // The question is learned in the buyer's own words, not as the shorter one stored at the
        // start.
        EXPECT_EQ(recorder->learned.front().first, QStringLiteral("请问今天什么时候发货"));
        EXPECT_EQ(recorder->learned.front().second, QStringLiteral("亲，下午4点前付款当天发货"));
    }
    EXPECT_TRUE(window()->transcript()->toPlainText().contains(QStringLiteral("亲，下午4点前付款当天发货")));

    // More cycles over the same transcript learn nothing more.
    sandbox().advanceBy(1000);
    cycles(*worker, 5);
    EXPECT_EQ(learnedCount(), 1);
    tNodeDataList found;
    // The same answer was stored already: learning it counts one more use.
    ASSERT_TRUE(store().QAnswersMsgListOfKey(QStringLiteral("当天发货"), found, 10));
    // A single hit shows that learning did not store the answer a second time.
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0].iFrequency, 2);
    // This global outlives the test, while the worker and its chat window do not, so it is cleared
    // before they go.
    ActiveChatWin = nullptr;
}

} // namespace
