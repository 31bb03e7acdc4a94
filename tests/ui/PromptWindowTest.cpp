#include "UiFixture.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "chatclient/TChatWin.h"
#include "engine/EngineGlobals.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/tBuyerInfo.h"
#include "ui/common/ScreenLayout.h"
#include "ui/conversation/TfrmRecList.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kSeller = QStringLiteral("shop:a1");

class PromptWindowTest : public UiTest
{
protected:
    tAccProfile* profile() { return run().profiles().Items().front().get(); }

    void storeBuyer(const QString& account, int level, int total, int good)
    {
        tBuyerInfo buyer;
        buyer.setcFullAccName(QStringLiteral("cntaobao") + account);
        buyer.buyer_credit.level = level;
        buyer.buyer_credit.score = level >= 0 ? 120 : -1;
        buyer.buyer_credit.total_num = total;
        buyer.buyer_credit.good_num = good;
        ASSERT_TRUE(store().SetBuyerInfo(buyer, true, QString()));
    }

    // The seller's chat window in front, served in assist mode, with the
    // prompt window pointed at it.
    std::unique_ptr<TMyAutowwThr> serveInFront(const QString& buyer, const QString& question)
    {
        sandbox().buyerSays(buyer, kSeller, question);
        sandbox().setForeground(sandbox().chatWindowOf(kSeller));
        auto worker = workerFor(kSeller);
        cycles(*worker, 2);
        EXPECT_EQ(ActiveChatWin.load(), worker->ChatWin());
        return worker;
    }

    static tNodeDataList numbered(int count)
    {
        tNodeDataList list;
        for (int i = 0; i < count; ++i) {
            tNodeData node;
            node.Name = QStringList{QStringLiteral("答案%1").arg(i)};
            node.iCateType = 0;
            node.PID = -1;
            node.fScore = Currency::fromInt(100);
            list.Add(node);
        }
        return list;
    }

    QStringList answersShown() const
    {
        QStringList answers;
        for (int i = 0;; ++i) {
            const QString text = const_cast<PromptWindowTest*>(this)->prompt().GetNodeDataOfID(i);
            if (text.isEmpty())
                return answers;
            answers << text;
        }
    }
};

TEST_F(PromptWindowTest, CaptionsFollowProfileBuyerAndCredit)
{
    addProfile(kSeller, 1);
    storeBuyer(QStringLiteral("rated0"), 3, 10, 0);
    storeBuyer(QStringLiteral("rated"), 3, 200, 197);
    prompt().show();

    struct Case
    {
        bool withProfile;
        const char16_t* buyer;
        const char16_t* caption;
        int beeps; // rates below the minimum credit beep while the window is visible
    };
    const Case cases[] = {
        {false, u"", u"Verbando", 0},
        {true, u"", u"Verbando－当前旺旺号：shop:a1", 0},
        {true, u"nocredit", u"Verbando－当前旺旺号：shop:a1  买家旺旺号：nocredit", 1},
        {true, u"rated0", u"Verbando－当前旺旺号：shop:a1  买家旺旺号：rated0  信用等级：3  信用总分：120",
         1},
        {true, u"rated",
         u"Verbando－当前旺旺号：shop:a1  买家旺旺号：rated  信用等级：3 信用总分：120  好评率：98.50%", 0},
    };
    for (const Case& c : cases) {
        const QString buyer = QString::fromUtf16(c.buyer);
        const int beepsBefore = prompt().beeps();
        prompt().setProfile(c.withProfile ? profile() : nullptr);
        prompt().setSeftFullAccName(QStringLiteral("cntaobao") + kSeller);
        prompt().setClsFullAccName(buyer.isEmpty() ? QString() : QStringLiteral("cntaobao") + buyer);
        prompt().ShowAccInfoWW();
        EXPECT_EQ(prompt().captionText(), QString::fromUtf16(c.caption)) << buyer.toStdString();
        EXPECT_EQ(prompt().beeps() - beepsBefore, c.beeps) << buyer.toStdString();
        EXPECT_EQ(prompt().runTypeButton()->isEnabled(), c.withProfile);
    }

    // Hidden, a buyer of poor credit does not beep.
    prompt().hide();
    const int beepsBefore = prompt().beeps();
    prompt().setProfile(profile());
    prompt().setClsFullAccName(QStringLiteral("cntaobaorated0"));
    prompt().ShowAccInfoWW();
    EXPECT_EQ(prompt().beeps(), beepsBefore);
}

TEST_F(PromptWindowTest, PagesAcrossPageEndsAndNumbersRowsPerPage)
{
    MyComm->QCount = 5;
    prompt().ReSetNodeDataList(numbered(12), 1);
    prompt().FillFirstPage();
    EXPECT_EQ(prompt().cursor().SumPage(), 3);
    EXPECT_EQ(answersShown(), (QStringList{u"答案0"_qs, u"答案1"_qs, u"答案2"_qs, u"答案3"_qs, u"答案4"_qs}));
    EXPECT_TRUE(prompt().rowTexts().front().startsWith(QStringLiteral("[0]答案0")));
    EXPECT_FALSE(prompt().action(QStringLiteral("上一页"))->isEnabled());
    EXPECT_FALSE(prompt().action(QStringLiteral("最前页"))->isEnabled());

    prompt().nextPage();
    EXPECT_TRUE(prompt().rowTexts().front().startsWith(QStringLiteral("[0]答案5")));
    prompt().nextPage();
    EXPECT_EQ(answersShown(), (QStringList{u"答案10"_qs, u"答案11"_qs}));
    EXPECT_EQ(prompt().cursor().PageNo(), 3);
    EXPECT_FALSE(prompt().action(QStringLiteral("下一页"))->isEnabled());
    prompt().nextPage(); // past the end: nothing
    EXPECT_EQ(prompt().cursor().PageNo(), 3);
    EXPECT_EQ(prompt().cursor().MinId(), 10);

    prompt().priorPage();
    EXPECT_EQ(prompt().cursor().MinId(), 5);
    EXPECT_EQ(prompt().cursor().MaxId(), 9);
    EXPECT_TRUE(prompt().action(QStringLiteral("下一页"))->isEnabled());
    prompt().priorPage();
    EXPECT_EQ(prompt().cursor().MinId(), 0);
    EXPECT_FALSE(prompt().action(QStringLiteral("上一页"))->isEnabled());
    EXPECT_FALSE(prompt().action(QStringLiteral("最前页"))->isEnabled());

    // A candidate hidden by deletion leaves a gap; the rows are numbered without it.
    const_cast<tNodeData&>(prompt().candidates()[1]).bShow = false;
    prompt().FillFirstPage();
    EXPECT_EQ(answersShown(), (QStringList{u"答案0"_qs, u"答案2"_qs, u"答案3"_qs, u"答案4"_qs}));
    EXPECT_TRUE(prompt().rowTexts().at(1).startsWith(QStringLiteral("[1]答案2")));
    EXPECT_EQ(prompt().GetNodeDataOfID(4), QString());

    // Fewer candidates than a page, then none: nothing to page to.
    prompt().ReSetNodeDataList(numbered(3), 1);
    prompt().FillFirstPage();
    EXPECT_FALSE(prompt().action(QStringLiteral("下一页"))->isEnabled());
    prompt().ReSetNodeDataList(numbered(0), 1);
    prompt().FillFirstPage();
    EXPECT_EQ(prompt().candidateList()->topLevelItemCount(), 0);
    prompt().nextPage();
    EXPECT_EQ(prompt().cursor().PageNo(), 0) << "no page to show";
    EXPECT_EQ(prompt().candidateList()->topLevelItemCount(), 0);
}

// Candidates belong to the buyer in the caption: a window that serves
// another buyer offers none of the last one's answers.
TEST_F(PromptWindowTest, AnotherBuyerTakesTheLastBuyersCandidatesAway)
{
    MyComm->QCount = 5;
    prompt().setClsFullAccName(QStringLiteral("cntaobao买家甲"));
    prompt().ReSetNodeDataList(numbered(3), 1);
    prompt().FillFirstPage();
    ASSERT_EQ(prompt().candidateList()->topLevelItemCount(), 3);

    prompt().setClsFullAccName(QStringLiteral("cntaobao买家甲")); // the same buyer again
    EXPECT_EQ(prompt().candidateList()->topLevelItemCount(), 3);

    prompt().setClsFullAccName(QStringLiteral("cntaobao买家乙"));
    EXPECT_EQ(prompt().candidateList()->topLevelItemCount(), 0);
    EXPECT_EQ(prompt().candidates().Count(), 0);
    EXPECT_EQ(prompt().GetNodeDataOfID(0), QString()) << "no short key reaches the last buyer's answer";
    EXPECT_FALSE(prompt().action(QStringLiteral("下一页"))->isEnabled());
}

TEST_F(PromptWindowTest, RowsShowKindAndExactMatch)
{
    tNodeDataList list;
    tNodeData exact;
    exact.Name = {QStringLiteral("完全相同")};
    exact.iCateType = 0;
    exact.PID = -1;
    exact.fScore = Currency::fromInt(-1);
    list.Add(exact);
    tNodeData phrase;
    phrase.Name = {QStringLiteral("快捷语")};
    phrase.iCateType = 1;
    phrase.PID = 3;
    list.Add(phrase);
    prompt().ReSetNodeDataList(list, 1);
    prompt().FillFirstPage();
    const QTreeWidgetItem* first = prompt().candidateList()->topLevelItem(0);
    const QTreeWidgetItem* second = prompt().candidateList()->topLevelItem(1);
    EXPECT_TRUE(first->font(0).bold());
    EXPECT_EQ(first->foreground(0).color(), QColor(0, 0, 128));
    EXPECT_FALSE(second->font(0).bold());
    EXPECT_EQ(second->foreground(0).style(), Qt::NoBrush); // the window's own text colour
}

TEST_F(PromptWindowTest, KeySearchesSkipApostrophesAndShortKeys)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addPair(QStringLiteral("发什么快递"), QStringLiteral("默认中通快递"));

    prompt().FillAnswersMsgListOfKey(QStringLiteral("&1"));
    EXPECT_TRUE(prompt().rowTexts().isEmpty());
    QTest::keyClicks(prompt().keyField(), QStringLiteral("'''"));
    EXPECT_TRUE(prompt().rowTexts().isEmpty());
    EXPECT_TRUE(prompt().searchedKey().isEmpty());

    prompt().FillAnswersMsgListOfKey(QStringLiteral("快'递"));
    EXPECT_EQ(prompt().searchedKey(), QStringLiteral("快'递")); // the worker's key as given
    EXPECT_TRUE(answersShown().contains(QStringLiteral("默认中通快递")));

    prompt().keyField()->clear();
    typeText(prompt().keyField(), QStringLiteral("发货"));
    EXPECT_EQ(prompt().searchedKey(), QStringLiteral("发货"));
    EXPECT_TRUE(answersShown().contains(QStringLiteral("亲，下午4点前付款当天发货")));
}

TEST_F(PromptWindowTest, RunModeSwitchReachesProfileAndStore)
{
    addProfile(kSeller, 1);
    startSandbox();
    auto worker = serveInFront(QStringLiteral("buyer1"), QStringLiteral("你好"));
    QMenu* menu = prompt().runTypeMenu();
    EXPECT_TRUE(menu->actions().at(1)->isChecked()); // assist shown
    EXPECT_TRUE(menu->actions().at(3)->isVisible()) << "a chat window is served: every mode is offered";

    menu->actions().at(2)->trigger(); // 自动模式
    EXPECT_EQ(profile()->iRunType.load(), 2);
    EXPECT_EQ(storedRunType(kSeller), 2);
    EXPECT_EQ(worker->ChatWin()->iRunType(), 2) << "every window of the account";
    EXPECT_EQ(prompt().runTypeButton()->toolTip(), QStringLiteral("当前运行模式:自动模式"));

    menu->actions().at(0)->trigger(); // 暂停模式
    EXPECT_EQ(profile()->iRunType.load(), 0);
    EXPECT_EQ(storedRunType(kSeller), 0);

    // Without a chat window served nothing changes.
    ActiveChatWin = nullptr;
    menu->actions().at(1)->trigger();
    EXPECT_EQ(profile()->iRunType.load(), 0);
    EXPECT_EQ(storedRunType(kSeller), 0);
}

TEST_F(PromptWindowTest, CandidateClickPutsTheAnswerIntoTheInputBox)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(kSeller, 1);
    startSandbox();
    auto worker = serveInFront(QStringLiteral("buyer1"), QStringLiteral("请问什么时候发货"));
    ASSERT_TRUE(prompt().isVisible()) << "assist mode shows the prompt window";
    ASSERT_FALSE(prompt().rowTexts().isEmpty());

    QTreeWidget* list = prompt().candidateList();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    const auto parts = sandbox().chatParts(kSeller);
    EXPECT_EQ(sandbox().windowText(parts.edit), QStringLiteral("亲，下午4点前付款当天发货"));
    EXPECT_EQ(MyComm->cLastSelectString.get(), QStringLiteral("亲，下午4点前付款当天发货"));
    EXPECT_TRUE(sandbox().messagesWith(QStringLiteral("buyer1")).size() == 1) << "a click does not send";

    // Send mode 0: a right click fills and sends.
    MyComm->iSendType = 0;
    sandbox().sellerTypes(kSeller, QString());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row.center());
    QTest::qWait(300);
    sandbox().runPending();
    const QList<SandboxMessage> messages = sandbox().messagesWith(QStringLiteral("buyer1"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.last().fromSeller);
    EXPECT_EQ(messages.last().text, QStringLiteral("亲，下午4点前付款当天发货"));
}

TEST_F(PromptWindowTest, ChatWindowClosingWhileFollowedIsNoCrash)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(kSeller, 1);
    // Small enough that no screen edge shifts it: the place is the chat window's.
    prompt().resize(300, 200);
    startSandbox();
    auto worker = serveInFront(QStringLiteral("buyer1"), QStringLiteral("请问什么时候发货"));
    const winsys::Handle frame = sandbox().chatWindowOf(kSeller);
    winsys::Rect chat;
    ASSERT_TRUE(sandbox().windowRect(frame, chat));

    const QRect screen = ScreenLayout::workArea();
    auto besideOf = [&](const winsys::Rect& r) {
        return TfrmRecList::placeBeside(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)),
                                        prompt().frameGeometry().size(), screen)
            .topLeft();
    };
    ASSERT_TRUE(prompt().followChatWindow());
    EXPECT_EQ(prompt().pos(), besideOf(chat));
    const winsys::Rect moved{chat.left + 40, chat.top + 30, chat.right + 40, chat.bottom + 30};
    sandbox().setWindowRect(frame, moved);
    ASSERT_TRUE(prompt().followChatWindow());
    const QPoint followed = prompt().pos();
    EXPECT_EQ(followed, besideOf(moved));
    EXPECT_NE(followed, besideOf(chat));

    // The chat window goes while the prompt window still serves it.
    sandbox().destroyWindow(frame);
    EXPECT_FALSE(prompt().followChatWindow());
    EXPECT_EQ(prompt().pos(), followed) << "stays where it was";
    QTreeWidget* list = prompt().candidateList();
    ASSERT_GT(list->topLevelItemCount(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    prompt().action(QStringLiteral("地址核对"))->trigger();
    prompt().runTypeMenu()->actions().at(2)->trigger();
    QTest::qWait(300); // the follow timer ticks over the closed window

    // The worker ends: the window no longer points at its chat window.
    cycles(*worker, 1);
    ActiveChatWin = nullptr;
    worker.reset();
    QTest::qWait(300);
    EXPECT_FALSE(prompt().followChatWindow());
}

TEST(PromptPlacement, BelowTheChatWindowOrAboveWhenThereIsNoRoom)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize size(760, 220);
    struct Case
    {
        QRect chat;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(20, 20, 500, 440), QPoint(20, 464)},    // room below
        {QRect(20, 600, 500, 380), QPoint(20, 376)},   // no room below: above
        {QRect(1300, 20, 500, 440), QPoint(436, 464)}, // clear of the right-hand column
        {QRect(-200, 20, 500, 440), QPoint(0, 464)},   // and at the left
        {QRect(20, 100, 500, 880), QPoint(20, 0)},     // no room either way: kept on the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfrmRecList::placeBeside(c.chat, size, screen).topLeft(), c.expected);
}

} // namespace
