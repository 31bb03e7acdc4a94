/*
 * Plays buyer conversations against a small shop menu, with a scripted platform, a recording
 * guestbook and the real card store module behind it. The position in the menu travels in the
 * first line of each answer, as title, "--", entry tag and optional state in brackets, and the
 * next turn reads it back from there. The fixture's say() therefore runs one turn through
 * MenuTurnRunner and keeps the answer as the last message. Tests either chain such turns or set
 * m_last to a header of their own to enter a dialogue midway. Card states are read straight from
 * the module's database to show what a recharge really did.
 */
#include "MenuFixtures.h"

#include "base/MainThread.h"
#include "menus/IMenuProfile.h"
#include "menus/MenuCodec.h"
#include "menus/MenuListText.h"
#include "menus/MenuTurnRunner.h"
#include "menus/TMenuNode.h"
#include "menus/TMyDoMenu.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <thread>

namespace {
const QString kRecharged = QStringLiteral("充值成功！谢谢您的支持！");
const QString kRechargeFailed = QStringLiteral("充值失败！请与人工客服联系！");
const QString kNoOrder = QStringLiteral("查询订单失败或不存在需要充值的订单！请与人工客服联系！");

// The order is the numbering the buyer sees, so it has to match the children in shopMenu(): 话费充值
// is sixth, is chosen with "6" and has the tag 1-6. A new entry belongs at the same place in both.
QStringList rootTitles()
{
    return {"发货时间", "尺码", "客户留言", "物流查询", "开通试用", "话费充值", "未知", "无模块"};
}

// After title, type and text lines come three strings whose use depends on the type. Type 2 has
// the acknowledgement first; type 3 has the text for no result, then the one for a failed query;
// type 4 ends with the module file, and its first string is "0" for the trial and "1" for the
// recharge. The children come last.
EntryDef shopMenu()
{
    EntryDef root{QStringLiteral("主菜单"), 1, makeMenuListText(rootTitles(), true)};
    root.children = {
        {QStringLiteral("发货时间"), 1, {QStringLiteral("48小时内发货")}},
        {QStringLiteral("尺码"),
         1,
         makeMenuListText({"上衣", "裤子"}, false),
         {},
         {},
         {},
         {{QStringLiteral("上衣"), 1, {QStringLiteral("S/M/L")}},
          {QStringLiteral("裤子"), 1, {QStringLiteral("28-34")}}}},
        {QStringLiteral("客户留言"),
         2,
         {QStringLiteral("请输入您的留言，谢谢！")},
         QStringLiteral("留言已接收，您可以继续输入留言或按0退出留言，我们将尽快与您联系！")},
        {QStringLiteral("物流查询"),
         3,
         {QStringLiteral("单号：[运单号]")},
         QStringLiteral("客户订单不存在或未发货，请与人工客户联系！"),
         QStringLiteral("查询失败，请与人工客户联系！")},
        {QStringLiteral("开通试用"),
         4,
         {QStringLiteral("试用说明")},
         QStringLiteral("0"),
         QStringLiteral("TRIAL"),
         QStringLiteral("cardstore.so")},
        {QStringLiteral("话费充值"),
         4,
         {QStringLiteral("充值说明")},
         QStringLiteral("1"),
         {},
         QStringLiteral("cardstore.so")},
        {QStringLiteral("未知"), 9, {QStringLiteral("never sent")}},
        {QStringLiteral("无模块"), 4, {}, QStringLiteral("接口未开通"), {}, QStringLiteral("missing.so")},
    };
    return root;
}

// Cards of one type are handed out in the order given here, so C001 goes first and FAIL-C003
// third. The price 500000 is what Currency::fromInt(50) has to match, an amount of 50 in
// ten-thousandths. CZ-50 exists so that an order for it is turned down for its dash and not for an
// unknown code.
const char* const kSeed = R"sql(
INSERT INTO card_types(type_no, title, price) VALUES('CZ50', '50元话费', 500000), ('CZ-50', 'dash', 500000),
    ('TRIAL', '试用', 0);
INSERT INTO cards(type_no, card_no, pwd) VALUES
    ('CZ50', 'C001', 'p1'), ('CZ50', 'C002', 'p2'), ('CZ50', 'FAIL-C003', 'p3'), ('TRIAL', 'T001', 'tp1'),
    ('CZ-50', 'D001', 'dp1');
)sql";

class MenuDialogueTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        // The list has to be registered before LoadData() is called through MyComm below, and the
        // module file has to be in the menu folder by then.
        MyComm->MyIntfList = &m_plugins;
        ASSERT_TRUE(writeMenu(QStringLiteral("shop"), shopMenu()));
        writeFile(QStringLiteral("Menu/cardstore.seed.sql"), kSeed);
        installModule(QStringLiteral(VERBANDO_CARDSTORE_MODULE), QStringLiteral("cardstore.so"));
        ASSERT_EQ(MyComm->MyIntfList->LoadData(), 1);
        ASSERT_EQ(m_menu.InitMenu(QStringLiteral("shop")), 0);
        m_platform = std::make_shared<ScriptedPlatform>();
        m_doMenu.setPlatform(m_platform);
    }

    // One turn as the worker runs it; the answer becomes the last message.
    MenuTurnResult say(const QString& text)
    {
        MenuTurnRunner runner(
            m_doMenu,
            [this](const std::function<void()>& step) {
                // The step runs at once on the calling thread; the count lets a test tell how many
                // steps were handed over.
                ++m_mainThreadSteps;
                step();
            },
            &m_guestbook);
        // Of the names, "buyer1" ends up as the guestbook entry's cClassAccName and "shop:amy" as
        // its cSeftAccName.
        const MenuTurnResult result = runner.run(
            {text, m_last, QStringLiteral("buyer1"), QStringLiteral("buyer1"), QStringLiteral("shop:amy")});
        // A turn without an answer sends the buyer nothing, so the earlier message remains the
        // last one.
        if (!result.answer.isEmpty())
            m_last = result.answer;
        return result;
    }
    QString rootMenu() const { return m_menu.FirstMenuNode()->GetNodeAnswersStr(); }
    QString entryMenu(const QString& tag) const
    {
        return m_menu.MenuNodeList().GetMenuNode(tag)->GetNodeAnswersStr();
    }
    // A final message followed by the menu it returns to.
    QString wrapped(const QString& tag, const QString& text) const
    {
        const TMenuNode* node = m_menu.MenuNodeList().GetMenuNode(tag);
        // GetSendMeg() supplies the position line; the body is the given text, a ruler and the
        // entry's own menu lines.
        return node->GetSendMeg({}, {}, {},
                                text + QStringLiteral("\r\n------------------------\r\n") +
                                    joinMenuLines(node->cText));
    }
    // Returns -1 when the database cannot be opened or has no such card, which keeps both apart
    // from 0, the state of an unused card. The tests meet 2 after a successful recharge and 3
    // after a failed one.
    int cardState(const QString& cardNo)
    {
        int state = -1;
        {
            // The inner block destroys the query and the connection object before
            // removeDatabase(), which Qt requires: a connection still in use at that point draws a
            // warning and leaves its queries invalid.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cards"));
            db.setDatabaseName(MyComm->MyMenuPath.get() + QStringLiteral("cardstore.db"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT state FROM cards WHERE card_no = ?"));
                q.addBindValue(cardNo);
                if (q.exec() && q.next())
                    state = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cards"));
        return state;
    }
    void setOrders(MenuTradeList trades)
    {
        // The size is taken before the list is moved from; the other way round the count would
        // come from an emptied list.
        m_platform->tradesResult = static_cast<int>(trades.size());
        m_platform->trades = std::move(trades);
    }

    TMyIntfList m_plugins; // the run's plug-in list
    TMenuInfo m_menu;
    MenuProfileInfo m_profile{QStringLiteral("shop"), QStringLiteral("shop")};
    // Holds the addresses of m_menu and m_profile, so it is declared after them and destroyed
    // before them.
    TMyDoMenu m_doMenu{&m_menu, &m_profile};
    std::shared_ptr<ScriptedPlatform> m_platform;
    RecordingGuestbook m_guestbook;
    QString m_last;
    int m_mainThreadSteps = 0;
};

MenuTrade trade(const QString& tid, std::vector<MenuTradeItem> items)
{
    return MenuTrade{tid, std::move(items)};
}
} // namespace

TEST_F(MenuDialogueTest, NavigationThroughCommonEntries)
{
    struct Step
    {
        QString input;
        QString expectedTitleState; // text between "当前位置：" and the first CR
        QString body;               // empty: not checked
    };
    // Each row starts where the answer before it left off, so rows cannot be moved freely: the "2"
    // that gives 裤子 would open 尺码 if the dialogue stood at the root.
    const Step steps[] = {
        {"你好", "主菜单--1", {}},             // new chat: any text gives the root menu
        {"9", "主菜单--1", {}},                // no such child: the same menu again
        {"1-2", "主菜单--1", {}},              // not a child number
        {" 2 ", "尺码--1-2", {}},              // blanks around the digit are removed
        {"1", "尺码[上衣]--1-2", "S/M/L\r\n"}, // a leaf answers from its parent's position
        {"2", "尺码[裤子]--1-2", "28-34\r\n"}, // ... so the next number picks a sibling
        {"0", "主菜单--1", {}},                // "0" goes up
        {"0", "主菜单--1", {}},                // "0" at the root stays at the root
        {"1", "主菜单[发货时间]--1", "48小时内发货\r\n"},
        {"２", "主菜单--1", {}}, // a full-width digit is not a child number
    };
    for (const Step& step : steps) {
        const MenuTurnResult result = say(step.input);
        EXPECT_EQ(result.outcome, TMyDoMenu::Ordinary) << step.input.toStdString();
        const QString head = result.answer.section(u'\r', 0, 0);
        EXPECT_EQ(head, QStringLiteral("当前位置：") + step.expectedTitleState) << step.input.toStdString();
        if (!step.body.isEmpty()) {
            // Matching from the ruler to the end shows that the leaf's text is the whole body,
            // with nothing after it.
            EXPECT_TRUE(result.answer.endsWith(QStringLiteral("------------------------\r\n") + step.body))
                << step.input.toStdString();
        }
    }
    EXPECT_TRUE(m_guestbook.entries.empty());
}

TEST_F(MenuDialogueTest, RootMenuOfANewChatIsTheWholeRootEntry)
{
    // At the root "1" would choose 发货时间; with no last message it only opens the chat.
    EXPECT_EQ(say(QStringLiteral("1")).answer, rootMenu());
    EXPECT_EQ(m_menu.GetDefAnswers(), rootMenu());
}

TEST_F(MenuDialogueTest, ExpiredOrForeignLastMessagesRestartAtTheRoot)
{
    // No message, one without a position line, and one whose tag 7-7 is not in this menu. If any
    // of them counted as the root position, the "3" below would open the guestbook.
    for (const QString& last :
         {QString(), QStringLiteral("人工客服的回复"), header("旧菜单", "7-7[0]", "x")}) {
        m_last = last;
        EXPECT_EQ(say(QStringLiteral("3")).answer, rootMenu()) << last.toStdString();
    }
}

TEST_F(MenuDialogueTest, GuestbookStoresEveryMessageUntilZero)
{
    say(QStringLiteral("start"));
    MenuTurnResult r = say(QStringLiteral("3"));
    EXPECT_EQ(r.outcome, TMyDoMenu::Prompting);
    // The state "0" marks a guestbook that has been opened but holds no message yet. The answers
    // to stored messages carry "1" in its place.
    EXPECT_EQ(r.answer, m_menu.MenuNodeList().GetMenuNode(QStringLiteral("1-3"))->GetSendMeg({}, {}, "0"));
    EXPECT_FALSE(r.guestbookTaken);

    const QString ack = QStringLiteral("留言已接收，您可以继续输入留言或按0退出留言，我们将尽快与您联系！");
    // "2" is a menu number elsewhere but plain text here, and the last message contains the very
    // marks a position line is built from: "--", brackets and a line break.
    for (const QString& message :
         {QStringLiteral("请尽快发货"), QStringLiteral("2"), QStringLiteral("a--b[c]\r\nd")}) {
        r = say(message);
        EXPECT_EQ(r.outcome, TMyDoMenu::GuestbookSave);
        EXPECT_TRUE(r.guestbookSaved);
        EXPECT_EQ(r.answer,
                  QStringLiteral("当前位置：客户留言--1-3[1]\r\n------------------------\r\n") + ack);
    }
    ASSERT_EQ(m_guestbook.entries.size(), 3u);
    EXPECT_EQ(m_guestbook.entries[0].cMessage, QStringLiteral("请尽快发货"));
    EXPECT_EQ(m_guestbook.entries[1].cMessage, QStringLiteral("2"));
    EXPECT_EQ(m_guestbook.entries[0].cSeftAccName, QStringLiteral("shop:amy"));
    EXPECT_EQ(m_guestbook.entries[0].cClassAccName, QStringLiteral("buyer1"));
    EXPECT_FALSE(m_guestbook.entries[0].bCheck);
    EXPECT_TRUE(m_guestbook.entries[0].dData.isValid());

    // The one input the guestbook does not store: it leads back to the root menu and the count of
    // entries stays at three.
    r = say(QStringLiteral("0"));
    EXPECT_EQ(r.answer, rootMenu());
    EXPECT_EQ(m_guestbook.entries.size(), 3u);
    EXPECT_EQ(m_mainThreadSteps, 3); // every store call went through the main thread
}

TEST_F(MenuDialogueTest, LogisticsAnswersStayAtTheParentWithTheInputAsExtraState)
{
    struct Case
    {
        int result;
        QString body;
    };
    // A negative result gives the entry's failure text, 0 its text for no order, and a positive
    // one the text the platform supplied.
    const Case cases[] = {
        {-3, QStringLiteral("查询失败，请与人工客户联系！")},
        {-2, QStringLiteral("查询失败，请与人工客户联系！")},
        {0, QStringLiteral("客户订单不存在或未发货，请与人工客户联系！")},
        {2, QStringLiteral("单号：123\r\n------------------------\r\n")},
    };
    for (const Case& c : cases) {
        m_platform->logisticsResult = c.result;
        m_platform->logisticsText = QStringLiteral("单号：123\r\n------------------------\r\n");
        // Each case needs a fresh root header, since the answer to the previous one carries extra
        // state in brackets.
        m_last = rootMenu();
        const MenuTurnResult r = say(QStringLiteral(" 4"));
        EXPECT_EQ(r.outcome, TMyDoMenu::Ordinary);
        // The blank is ignored when the entry is chosen but kept in the state, hence "1[ 4]". The
        // position itself stays at the root.
        EXPECT_EQ(r.answer, header("主菜单[物流查询]", "1[ 4]", c.body)) << c.result;
    }
    // The platform is given the buyer's account and the entry's text as the template to fill in.
    EXPECT_EQ(m_platform->calls.last(), QStringLiteral("logistics:buyer1:单号：[运单号]"));

    // Choosing the guestbook right after a logistics answer stores the typed
    // number as a message: the header still carries extra state.
    const MenuTurnResult r = say(QStringLiteral("3"));
    EXPECT_EQ(r.outcome, TMyDoMenu::GuestbookSave);
    ASSERT_EQ(m_guestbook.entries.size(), 1u);
    EXPECT_EQ(m_guestbook.entries[0].cMessage, QStringLiteral("3"));
}

TEST_F(MenuDialogueTest, WithoutAPlatformTheLogisticsEntryGivesItsFailureText)
{
    // A second dialogue on the same menu that never gets setPlatform(), driven directly without
    // the runner.
    TMyDoMenu plain(&m_menu, &m_profile);
    plain.DoMenu(QStringLiteral("4"), rootMenu(), QStringLiteral("buyer1"));
    EXPECT_EQ(plain.AnswersMsgStr(),
              header("主菜单[物流查询]", "1[4]", QStringLiteral("查询失败，请与人工客户联系！")));
}

TEST_F(MenuDialogueTest, UnknownTypeAndMissingModuleReturnToTheMenu)
{
    m_last = rootMenu();
    MenuTurnResult r = say(QStringLiteral("7"));
    EXPECT_EQ(r.outcome, TMyDoMenu::Ordinary);
    // The entry's own text, "never sent", does not appear; an entry of unknown type just shows the
    // menu again.
    EXPECT_EQ(r.answer, rootMenu());

    r = say(QStringLiteral("8"));
    EXPECT_EQ(r.outcome, TMyDoMenu::Finished);
    // The position line appears twice: the entry's text already has its own header when it is
    // wrapped as a final message with the root menu below it.
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), header("主菜单", "1", QStringLiteral("接口未开通"))));
}

TEST_F(MenuDialogueTest, TrialOpeningOncePerAccount)
{
    m_last = rootMenu();
    MenuTurnResult r = say(QStringLiteral("5"));
    // The outcome is that of the buyer's message itself, while finalOutcome is where the turn
    // ended once the module's steps had run.
    EXPECT_EQ(r.outcome, TMyDoMenu::RechargeReady);
    EXPECT_EQ(r.finalOutcome, TMyDoMenu::Finished);
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), kRecharged));
    EXPECT_EQ(m_doMenu.cRechAcc, QStringLiteral("buyer1"));
    EXPECT_EQ(m_doMenu.cTypeNo, QStringLiteral("TRIAL"));
    EXPECT_EQ(cardState(QStringLiteral("T001")), 2);
    // A trial has no order to mark as shipped.
    EXPECT_FALSE(m_platform->calls.contains(QStringLiteral("ship:buyer1")));

    r = say(QStringLiteral("5"));
    // The seed holds a single TRIAL card, already used by now, so a lack of cards could refuse
    // this too. The text shows that the account is the reason.
    EXPECT_EQ(r.answer,
              wrapped(QStringLiteral("1"),
                      QStringLiteral("旺旺帐号：[buyer1]已成功开通过试用，不能重复操作！请联系人工客服！")));
}

TEST_F(MenuDialogueTest, RechargeOfAPaidOrderEndToEnd)
{
    // The first order has two line items and is passed over; the second has
    // one card item of quantity 1.
    setOrders({trade(QStringLiteral("1001"), {{QStringLiteral("CZ50"), Currency::fromInt(50), 1},
                                              {QStringLiteral("CZ50"), Currency::fromInt(50), 1}}),
               trade(QStringLiteral("1002"), {{QStringLiteral("SHIRT"), Currency::fromInt(50), 1}}),
               trade(QStringLiteral("1003"), {{QStringLiteral("CZ50"), Currency::fromInt(50), 1}})});
    m_last = rootMenu();
    MenuTurnResult r = say(QStringLiteral("6"));
    EXPECT_EQ(r.outcome, TMyDoMenu::OrdersFetched);
    EXPECT_EQ(r.finalOutcome, TMyDoMenu::Prompting);
    // The state reads step 1, card code, order number. Nothing else carries the order to the next
    // turn, so these parts have to survive the round trip through the message.
    EXPECT_EQ(r.answer, header("话费充值", "1-6[1-CZ50-1003]", QStringLiteral("请输入您需要充值的帐号：")));

    // An account with "-" in it is passed to the module whole.
    r = say(QStringLiteral("138-0013-8000"));
    EXPECT_EQ(r.outcome, TMyDoMenu::Ordinary);
    // Only the first three parts, 2, CZ50 and 1003, end at a dash; all that follows is the
    // account, 138-0013-8000. That is why a code or order number may not contain a dash but an
    // account may.
    EXPECT_EQ(r.answer,
              header("话费充值", "1-6[2-CZ50-1003-138-0013-8000]",
                     QStringLiteral("订单号：1003 充值帐号为：138-0013-8000，请确认是否确定充值？\r\n"
                                    "确定请输入“1”,输入其他字符则返回上级菜单。")));

    r = say(QStringLiteral("1"));
    EXPECT_EQ(r.outcome, TMyDoMenu::RechargeReady);
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), kRecharged));
    EXPECT_EQ(m_doMenu.cRechAcc, QStringLiteral("138-0013-8000"));
    EXPECT_EQ(m_doMenu.ctid, QStringLiteral("1003"));
    EXPECT_EQ(m_doMenu.cCardNo, QStringLiteral("C001"));
    EXPECT_TRUE(m_doMenu.cIntfId.startsWith(QStringLiteral("CS")));
    EXPECT_TRUE(m_doMenu.bDummySendRes);
    // The order is marked as shipped under its own number once the recharge has succeeded.
    EXPECT_TRUE(m_platform->calls.contains(QStringLiteral("ship:1003")));
    EXPECT_EQ(cardState(QStringLiteral("C001")), 2);

    // The same order again: the module reports it served.
    say(QStringLiteral("6"));
    // Another account than the first time, so the refusal below hangs on the order number alone.
    say(QStringLiteral("x"));
    r = say(QStringLiteral("1"));
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"),
                                QStringLiteral("订单号：[1003]已成功充值，不能重复操作！请联系人工客服！")));
    // The refused attempt has not used up the next card.
    EXPECT_EQ(cardState(QStringLiteral("C002")), 0);
}

TEST_F(MenuDialogueTest, RechargeExchangeEdges)
{
    struct Case
    {
        const char* name;
        MenuTradeList trades;
        int tradesResult; // -1: the query fails
        QString answer;
    };
    const Case cases[] = {
        {"quantity",
         {trade("2001", {{"CZ50", Currency::fromInt(50), 2}})},
         0,
         QStringLiteral("您购买数量大于１，无法进行自动充值！请与人工客服联系！")},
        {"no orders", {}, 0, kNoOrder},
        {"query fails", {trade("2002", {{"CZ50", Currency::fromInt(50), 1}})}, -1, kNoOrder},
        {"wrong price", {trade("2003", {{"CZ50", Currency::fromInt(30), 1}})}, 0, kNoOrder},
        // A "-" in the code or order number would shift the header's parts.
        {"dash in code", {trade("2004", {{"CZ-50", Currency::fromInt(50), 1}})}, 0, kNoOrder},
        {"dash in tid", {trade("20-05", {{"CZ50", Currency::fromInt(50), 1}})}, 0, kNoOrder},
    };
    for (const Case& c : cases) {
        m_platform->trades = c.trades;
        // In the failing case the list still holds a valid order, so the test would notice if the
        // trades were used despite the -1.
        m_platform->tradesResult = c.tradesResult < 0 ? -1 : static_cast<int>(c.trades.size());
        m_last = rootMenu();
        const MenuTurnResult r = say(QStringLiteral("6"));
        EXPECT_EQ(r.finalOutcome, TMyDoMenu::Finished) << c.name;
        EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), c.answer)) << c.name;
        // However the exchange ends, the dialogue stands at the root again.
        EXPECT_EQ(m_doMenu.MenuNode(), m_menu.FirstMenuNode()) << c.name;
    }
}

TEST_F(MenuDialogueTest, ConfirmationOtherThanOneGoesBackToTheParentMenu)
{
    // " 1" is among them because the confirmation is compared exactly, whereas blanks around a
    // menu number are dropped.
    for (const QString& reply :
         {QStringLiteral("2"), QStringLiteral("yes"), QStringLiteral(" 1"), QStringLiteral("0")}) {
        // Enters at the confirmation, step 2, without any order having been fetched: the header
        // alone tells which code, order and account are meant.
        m_last = header("话费充值", "1-6[2-CZ50-3001-acc]", QStringLiteral("确认？"));
        const MenuTurnResult r = say(reply);
        EXPECT_NE(r.outcome, TMyDoMenu::RechargeReady) << reply.toStdString();
        EXPECT_EQ(r.answer, rootMenu()) << reply.toStdString();
    }
    EXPECT_EQ(cardState(QStringLiteral("C001")), 0);
}

TEST_F(MenuDialogueTest, AnAccountWithALineBreakIsAskedForAgain)
{
    m_last = header("话费充值", "1-6[1-CZ50-3002]", QStringLiteral("请输入您需要充值的帐号："));
    MenuTurnResult r = say(QStringLiteral("acc\r\n1"));
    // The position line ends at the first line break, so such an account could not be read back.
    // The step stays at 1 and the same question is put again.
    EXPECT_EQ(r.answer, header("话费充值", "1-6[1-CZ50-3002]", QStringLiteral("请输入您需要充值的帐号：")));
    // A closing bracket is accepted, and the next turn has to read "acc]x" back whole although the
    // first "]" does not end the state.
    r = say(QStringLiteral("acc]x"));
    EXPECT_EQ(r.answer.section(u'\r', 0, 0), QStringLiteral("当前位置：话费充值--1-6[2-CZ50-3002-acc]x]"));
    r = say(QStringLiteral("1"));
    EXPECT_EQ(m_doMenu.cRechAcc, QStringLiteral("acc]x"));
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), kRecharged));
}

TEST_F(MenuDialogueTest, AFailingRechargeReportsFailureAndFreesTheOrder)
{
    // Cards are handed out in order: use up C001 and C002 first.
    for (const char* tid : {"4001", "4002"}) {
        // The two orders use up C001 and C002, which leaves FAIL-C003 as the card for order 4003.
        m_last = header("话费充值", QStringLiteral("1-6[2-CZ50-%1-acc]").arg(tid), {});
        say(QStringLiteral("1"));
    }
    m_last = header("话费充值", "1-6[2-CZ50-4003-acc]", {});
    MenuTurnResult r = say(QStringLiteral("1"));
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), kRechargeFailed));
    EXPECT_LT(m_doMenu.iRechRes, 0);
    // A failed recharge must not mark the order as shipped.
    EXPECT_FALSE(m_platform->calls.contains(QStringLiteral("ship:4003")));
    EXPECT_EQ(cardState(QStringLiteral("FAIL-C003")), 3);

    // Out of cards now; the failed order may try again and gets the plain failure.
    m_last = header("话费充值", "1-6[2-CZ50-4003-acc]", {});
    r = say(QStringLiteral("1"));
    // The plain failure text, not the one about an order already served, shows that the failed
    // attempt does not count as a recharge.
    EXPECT_EQ(r.answer, wrapped(QStringLiteral("1"), kRechargeFailed));
    // No CZ50 card is left, so none was assigned; D001 is still unused but belongs to the type
    // CZ-50.
    EXPECT_EQ(m_doMenu.iCardId, 0);
}

TEST_F(MenuDialogueTest, ATitleWithDoubleHyphenLosesThePosition)
{
    EntryDef root{QStringLiteral("主菜单"), 1, {QStringLiteral("1-a--b")}};
    root.children = {{QStringLiteral("a--b"),
                      1,
                      {QStringLiteral("sub")},
                      {},
                      {},
                      {},
                      {{QStringLiteral("深"), 1, {QStringLiteral("deep")}}}}};
    ASSERT_TRUE(writeMenu(QStringLiteral("dash"), root));
    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("dash")), 0);
    TMyDoMenu doMenu(&menu);
    // The default answer serves as the last message, so "1" is a choice from the root and not the
    // start of a chat.
    doMenu.DoMenu(QStringLiteral("1"), menu.GetDefAnswers(), QStringLiteral("b"));
    const QString atSub = doMenu.AnswersMsgStr();
    EXPECT_TRUE(atSub.startsWith(QStringLiteral("当前位置：a--b--1-1\r\n")));
    // The next "1" should choose 深 but the header reads as position "b--1-1".
    doMenu.DoMenu(QStringLiteral("1"), atSub, QStringLiteral("b"));
    EXPECT_EQ(doMenu.MenuNode()->cTag, QStringLiteral("1"));
}

TEST_F(MenuDialogueTest, AnyBuyerMessageKeepsTheDialogueWorking)
{
    // Blanks, numbers beyond any integer type, a NUL, a very long text and pieces that imitate a
    // position line. At the root, the last three choose the recharge, give "3" as the account and
    // confirm it.
    const QString inputs[] = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("0"),
        QStringLiteral("00"),
        QStringLiteral("-1"),
        QStringLiteral("99999999999999999999"),
        QStringLiteral("1\r\n2"),
        QStringLiteral("[0]"),
        QStringLiteral("--1-3[1]\r\n"),
        QString(QChar(0)),
        QString(100000, u'9'),
        QStringLiteral("当前位置：x--1-2\r\n"),
        QStringLiteral("6"),
        QStringLiteral("3"),
        QStringLiteral("1"),
    };
    setOrders({trade(QStringLiteral("5001"), {{QStringLiteral("CZ50"), Currency::fromInt(50), 1}})});
    // Later rounds begin wherever the one before ended, with order 5001 possibly served by then.
    for (int round = 0; round < 3; ++round) {
        for (const QString& input : inputs) {
            const MenuTurnResult r = say(input);
            // These checks cover what the next turn depends on: there is an answer, its position
            // line can be parsed, and the tag names an entry of the menu. The message is cut to 20
            // characters because one input has 100000.
            ASSERT_FALSE(r.answer.isEmpty()) << input.left(20).toStdString();
            tMenuDState state;
            ASSERT_TRUE(state.FillState(m_last)) << input.left(20).toStdString();
            ASSERT_NE(m_menu.MenuNodeList().GetMenuNode(state.MStateStr()), nullptr);
        }
    }
}

TEST_F(MenuDialogueTest, MenuWithoutRootGivesNoAnswer)
{
    // Without InitMenu() there is no root entry. FillAnswersRet() is called as well, since it too
    // must cope with a dialogue that has no current entry, and below with no menu at all.
    TMenuInfo empty;
    TMyDoMenu doMenu(&empty);
    doMenu.DoMenu(QStringLiteral("1"), QString(), QStringLiteral("b"));
    doMenu.FillAnswersRet();
    EXPECT_TRUE(doMenu.AnswersMsgStr().isEmpty());
    EXPECT_EQ(doMenu.MenuNode(), nullptr);
    TMyDoMenu noMenu(nullptr);
    noMenu.DoMenu(QStringLiteral("1"), QString(), QStringLiteral("b"));
    noMenu.FillAnswersRet();
    EXPECT_TRUE(noMenu.AnswersMsgStr().isEmpty());
}

TEST_F(MenuDialogueTest, ARechargeFromAWorkerThreadRunsPluginStepsOnTheMainThread)
{
    setOrders({trade(QStringLiteral("6001"), {{QStringLiteral("CZ50"), Currency::fromInt(50), 1}})});
    QStringList stepThreads;
    // Set by the worker and polled by the main thread, hence atomic. The results are plain values,
    // as they are read only after join().
    std::atomic<bool> finished{false};
    MenuTurnResult results[3];
    std::thread worker([&] {
        const MainThreadCall handOver = [&](const std::function<void()>& step) {
            runOnMainThread([&] {
                stepThreads.append(isMainThread() ? QStringLiteral("main") : QStringLiteral("other"));
                step();
            });
        };
        MenuTurnRunner runner(m_doMenu, handOver, &m_guestbook);
        // The worker carries the last message in a variable of its own and leaves the fixture's
        // m_last alone.
        QString last = rootMenu();
        const QString inputs[] = {QStringLiteral("6"), QStringLiteral("acc-1"), QStringLiteral("1")};
        for (int i = 0; i < 3; ++i) {
            results[i] = runner.run({inputs[i], last, QStringLiteral("buyer1"), {}, {}});
            last = results[i].answer;
        }
        finished = true;
    });
    // The main thread has to keep processing events here, because the worker's steps are waiting
    // to run on it. Joining straight away would leave both threads waiting for each other.
    processEventsUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(results[0].outcome, TMyDoMenu::OrdersFetched);
    EXPECT_EQ(results[2].answer, wrapped(QStringLiteral("1"), kRecharged));
    // GetTid, then AssignCardInfo and SaveRechRes; DoRech stayed on the worker.
    EXPECT_EQ(stepThreads, (QStringList{"main", "main", "main"}));
    EXPECT_EQ(cardState(QStringLiteral("C001")), 2);
}
