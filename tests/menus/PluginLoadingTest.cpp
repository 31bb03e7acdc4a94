/*
 * Checks how the host finds, opens and calls plug-in modules, mainly with small modules built to
 * behave in chosen ways. Modules are copied into the menu folder first, then opened either singly
 * through TMyIntfCls or together by TMyIntfList::LoadData. The later tests go through a whole
 * recharge, where a menu entry names the module, DoMenu picks the entry and DoMyRech carries the
 * recharge out. Failing modules must end in fallback values or the failure text, and no exception
 * may reach the test.
 */
#include "MenuFixtures.h"

#include "menus/PluginText.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuNode.h"
#include "menus/TMyDoMenu.h"
#include "menus/TMyIntfCls.h"
#include "menus/TMyIntfList.h"
#include "records/TMyComm.h"

#include <QDir>

namespace {
class PluginLoadingTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        MyComm->MyIntfList = &m_plugins;
    }

private:
    TMyIntfList m_plugins; // the run's plug-in list
};
} // namespace

TEST_F(PluginLoadingTest, LoadDataKeepsOnlyCompleteModulesThatOpen)
{
    installModule(QStringLiteral(VERBANDO_CARDSTORE_MODULE), QStringLiteral("CardStore.so"));
    installModule(testModulePath(QStringLiteral("testmod_good")), QStringLiteral("good.so"));
    installModule(testModulePath(QStringLiteral("testmod_no_fix")), QStringLiteral("nofix.so"));
    installModule(testModulePath(QStringLiteral("testmod_open_false")), QStringLiteral("closed.so"));
    // A good module under a .txt name: only the extension can keep it out.
    installModule(testModulePath(QStringLiteral("testmod_good")), QStringLiteral("notamodule.txt"));
    writeFile(QStringLiteral("Menu/fake.so"), "not a library");
    // A directory with a module's name must be passed over as well.
    QDir(home()).mkpath(QStringLiteral("Menu/folder.so"));

    TMyIntfList list;
    // Of seven candidates two stay: nofix.so lacks an export, closed.so answers false from Open,
    // and the other three are no loadable .so files.
    EXPECT_EQ(list.LoadData(), 2);
    EXPECT_EQ(list.names(), (QStringList{"cardstore.so", "good.so"}));
    // Listed under the lower-case name; the spelling on disk finds nothing.
    ASSERT_NE(list.GetTMyIntfCls(QStringLiteral("cardstore.so")), nullptr);
    EXPECT_EQ(list.GetTMyIntfCls(QStringLiteral("CardStore.so")), nullptr);
    EXPECT_EQ(list.GetTMyIntfCls(QString()), nullptr);
    EXPECT_EQ(list.GetTMyIntfCls(QStringLiteral("nofix.so")), nullptr);
    EXPECT_EQ(list.GetTMyIntfCls(QStringLiteral("good.so"))->iIntfType, 42);
    EXPECT_TRUE(list.GetTMyIntfCls(QStringLiteral("good.so"))->isLoaded());

    // A menu entry resolves its module by the exact file name.
    TMenuNode entry;
    entry.cFunName = QStringLiteral("CardStore.so");
    EXPECT_FALSE(entry.GetIntfCls(&list));
    entry.cFunName = QStringLiteral("cardstore.so");
    EXPECT_TRUE(entry.GetIntfCls(&list));
    EXPECT_EQ(entry.MyIntfCls, list.GetTMyIntfCls(QStringLiteral("cardstore.so")));
    // The entry still holds cardstore.so from the last lookup; a lookup by an empty name must
    // reset MyIntfCls to null.
    entry.cFunName.clear();
    EXPECT_FALSE(entry.GetIntfCls(&list));
    EXPECT_EQ(entry.MyIntfCls, nullptr);
}

TEST_F(PluginLoadingTest, OpenFailsForMissingExportsFalseOpenAndMissingFiles)
{
    struct Case
    {
        const char* target;
        bool opens;
    };
    // The throwing and garbage modules open, since their Open is as well-behaved as the good one;
    // they misbehave in later calls.
    const Case cases[] = {{"testmod_good", true},
                          {"testmod_no_fix", false},
                          {"testmod_open_false", false},
                          {"testmod_throwing", true},
                          {"testmod_garbage", true}};
    for (const Case& c : cases) {
        const QString file = QString::fromLatin1(c.target) + QStringLiteral(".so");
        installModule(testModulePath(QString::fromLatin1(c.target)), file);
        TMyIntfCls module(file);
        EXPECT_EQ(module.Open(), c.opens) << c.target;
        EXPECT_EQ(module.isLoaded(), c.opens) << c.target;
        // A module that did not open answers every call with the fallback.
        if (!c.opens) {
            EXPECT_EQ(module.FixCardType(QStringLiteral("CARD"), Currency()), -1) << c.target;
            EXPECT_FALSE(module.ShowSetup()) << c.target;
        }
    }
    TMyIntfCls missing(QStringLiteral("nothere.so"));
    EXPECT_FALSE(missing.Open());
}

TEST_F(PluginLoadingTest, TextsAndNumbersCrossTheBoundaryIntact)
{
    installModule(testModulePath(QStringLiteral("testmod_good")), QStringLiteral("good.so"));
    // A clock that stands still lets dRechDate be compared for equality below.
    ScopedManualClock clock(QDateTime(QDate(2013, 6, 1), QTime(9, 30)));
    TMyIntfCls module(QStringLiteral("good.so"));
    ASSERT_TRUE(module.Open());
    EXPECT_EQ(module.FixCardType(QStringLiteral("CARD"), Currency::fromInt(1)), 5);
    // The module divides the raw price by 10000, so 37 yuan, raw 370000, comes back as 37.
    EXPECT_EQ(module.FixCardType(QStringLiteral("other"), Currency::fromInt(37)), 37);
    // The raw value needs more than 32 bits. After the division 5000000000 is left, and the
    // module's int32_t keeps its low 32 bits, 705032704, so a price cut short on the way in would
    // give another number.
    EXPECT_EQ(module.FixCardType(QStringLiteral("other"), Currency::fromRaw(5000000000LL * 10000)),
              static_cast<int>(5000000000LL & 0xffffffff));
    EXPECT_TRUE(module.ShowSetup());

    int cardId = 0;
    QString cardNo = QStringLiteral("0");
    QString pwd;
    // 𝄞 takes two UTF-16 units, so a length counted in characters would cut the text. CardNo goes
    // both ways: 0 goes in, and the module returns tid, a bar and that 0.
    EXPECT_EQ(module.AssignCardInfo(QStringLiteral("订单𝄞1"), QStringLiteral("CARD"), QStringLiteral("shop"),
                                    QStringLiteral("buyer"), QStringLiteral("账号-1"), Currency(), cardId,
                                    cardNo, pwd),
              1);
    EXPECT_EQ(cardId, 1234);
    EXPECT_EQ(cardNo, QStringLiteral("订单𝄞1|0"));
    EXPECT_EQ(pwd, QStringLiteral("账号-1"));
    EXPECT_EQ(module.iCardId, 1234);
    EXPECT_EQ(module.ctid, QStringLiteral("订单𝄞1"));
    EXPECT_EQ(module.cOptName, QStringLiteral("shop"));
    EXPECT_EQ(module.cClsAcc, QStringLiteral("buyer"));
    EXPECT_EQ(module.cRechAcc, QStringLiteral("账号-1"));
    EXPECT_EQ(module.dRechDate, clock.clock().now());
    EXPECT_EQ(module.iCardSt, 1);

    QString intfId, meg = QStringLiteral("stale");
    // meg starts as stale so that a slot left unwritten can be told from an empty answer.
    EXPECT_EQ(module.DoRech(cardNo, pwd, QStringLiteral("acc"), intfId, meg), 0);
    EXPECT_EQ(intfId, QStringLiteral("T-1"));
    EXPECT_EQ(meg, QString()); // an empty output text arrives as an empty string
    // The module agrees only to result 0, card 1234 and T-1, so card 99 turns the answer to false.
    EXPECT_TRUE(module.SaveRechRes(0, true, 1234, QStringLiteral("T-1"), QString()));
    EXPECT_FALSE(module.SaveRechRes(0, true, 99, QStringLiteral("T-1"), QString()));

    EXPECT_TRUE(module.Close());
    EXPECT_FALSE(module.isLoaded());
    // A closed module answers like one that did not open.
    EXPECT_EQ(module.FixCardType(QStringLiteral("CARD"), Currency()), -1);
    EXPECT_EQ(module.DoRech(cardNo, pwd, QStringLiteral("acc"), intfId, meg), -1);
}

TEST_F(PluginLoadingTest, ThrowingAndGarbageModulesYieldFallbacks)
{
    installModule(testModulePath(QStringLiteral("testmod_throwing")), QStringLiteral("throwing.so"));
    installModule(testModulePath(QStringLiteral("testmod_garbage")), QStringLiteral("garbage.so"));

    TMyIntfCls throwing(QStringLiteral("throwing.so"));
    ASSERT_TRUE(throwing.Open());
    int cardId = 0;
    QString cardNo = QStringLiteral("1"), pwd, intfId, meg;
    EXPECT_FALSE(throwing.ShowSetup());
    EXPECT_EQ(throwing.FixCardType(QStringLiteral("CARD"), Currency()), -1);
    // The module sets card id 9 and a half-done card number before it throws; the call still has
    // to count as failed.
    EXPECT_EQ(throwing.AssignCardInfo("t", "CARD", "s", "b", "r", Currency(), cardId, cardNo, pwd), -1);
    EXPECT_EQ(throwing.iCardSt, 0); // nothing recorded
    EXPECT_EQ(throwing.DoRech(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("r"), intfId, meg),
              -1);
    EXPECT_FALSE(throwing.SaveRechRes(0, false, 1, {}, {}));
    EXPECT_TRUE(throwing.Close());

    TMyIntfCls garbage(QStringLiteral("garbage.so"));
    ASSERT_TRUE(garbage.Open());
    EXPECT_FALSE(garbage.ShowSetup()); // Boolean 7 is not "yes"
    cardNo = QStringLiteral("1");
    // A module's own failure code is passed on: -3 here, where a thrown exception gives the
    // fallback -1.
    EXPECT_EQ(garbage.AssignCardInfo("t", "CARD", "s", "b", "r", Currency(), cardId, cardNo, pwd), -3);
    EXPECT_EQ(cardNo, QString()); // damaged text reads as empty
    EXPECT_EQ(garbage.DoRech(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("r"), intfId, meg), 3);
    EXPECT_EQ(intfId, QString());
    // The module returns 2, which like 7 above does not count as true.
    EXPECT_FALSE(garbage.SaveRechRes(0, false, 1, {}, {}));
}

TEST_F(PluginLoadingTest, ThrowingModuleInARechargeGivesTheFailureText)
{
    installModule(testModulePath(QStringLiteral("testmod_good")), QStringLiteral("good.so"));
    installModule(testModulePath(QStringLiteral("testmod_throwing")), QStringLiteral("throwing.so"));
    installModule(testModulePath(QStringLiteral("testmod_garbage")), QStringLiteral("garbage.so"));
    // All three open without trouble, so what differs below comes from the recharge calls.
    ASSERT_EQ(MyComm->MyIntfList->LoadData(), 3);

    struct Case
    {
        const char* module;
        QString answer;
    };
    const Case cases[] = {
        {"good.so", QStringLiteral("充值成功！谢谢您的支持！")},
        {"throwing.so", QStringLiteral("充值失败！请与人工客服联系！")},
        // Failure code with a card id: no recharge may start.
        {"garbage.so", QStringLiteral("充值失败！请与人工客服联系！")},
    };
    for (const Case& c : cases) {
        EntryDef root{QStringLiteral("主菜单"), 1, {QStringLiteral("1-试用")}};
        // Type 4 is the recharge entry, reached by answering 1, and the module is named in lower
        // case as the list keeps it.
        root.children = {{QStringLiteral("试用"),
                          4,
                          {},
                          QStringLiteral("0"),
                          QStringLiteral("CARD"),
                          QString::fromLatin1(c.module)}};
        ASSERT_TRUE(writeMenu(QStringLiteral("m"), root));
        TMenuInfo menu;
        ASSERT_EQ(menu.InitMenu(QStringLiteral("m")), 0);
        TMyDoMenu doMenu(&menu);
        doMenu.DoMenu(QStringLiteral("1"), menu.GetDefAnswers(), QStringLiteral("b"));
        // Bad modules get this far as well; their failure shows only after DoMyRech.
        ASSERT_EQ(doMenu.DoAnswersRet(), TMyDoMenu::RechargeReady) << c.module;
        doMenu.DoMyRech();
        EXPECT_EQ(doMenu.AnswersMsgStr(), c.answer) << c.module;
    }
}

TEST(PluginTextTest, HostTextsAreConstantAndSlotsTakeModuleTexts)
{
    PluginText empty{QString()};
    // An empty text crosses as a null pointer, the form the test modules use for their empty
    // outputs too.
    EXPECT_EQ(empty.get(), nullptr);
    PluginText text(QStringLiteral("ab"));
    ASSERT_NE(text.get(), nullptr);
    EXPECT_EQ(vb_text_length(text.get()), 2);
    // A count of -1 marks a constant text, which vb_text_free leaves alone; 1200 is the Windows
    // code page for UTF-16.
    EXPECT_EQ(vb_text_header_of(text.get())->ref_count, -1);
    EXPECT_EQ(vb_text_header_of(text.get())->code_page, 1200);
    EXPECT_EQ(text.get()[2], 0);
    // A module "freeing" an input text leaves it alone.
    vb_text_free(const_cast<vb_char*>(text.get()));
    EXPECT_EQ(pluginTextToString(text.get()), QStringLiteral("ab"));

    PluginTextSlot slot(QStringLiteral("in"));
    const std::u16string out = u"out";
    // The assignment replaces the host's starting text with one made on the module's side; take()
    // then hands it over and leaves the slot empty, as the second call shows.
    vb_text_assign(slot.slot(), vb_text_new(reinterpret_cast<const vb_char*>(out.data()), 3));
    EXPECT_EQ(slot.take(), QStringLiteral("out"));
    EXPECT_EQ(slot.take(), QString());
}

TEST_F(PluginLoadingTest, ARechargeWhoseHandOverDoesNotRunFails)
{
    installModule(testModulePath(QStringLiteral("testmod_good")), QStringLiteral("good.so"));
    ASSERT_EQ(MyComm->MyIntfList->LoadData(), 1);
    EntryDef root{QStringLiteral("主菜单"), 1, {QStringLiteral("1-试用")}};
    root.children = {{QStringLiteral("试用"),
                      4,
                      {},
                      QStringLiteral("0"),
                      QStringLiteral("CARD"),
                      QStringLiteral("good.so")}};
    ASSERT_TRUE(writeMenu(QStringLiteral("m"), root));
    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("m")), 0);
    TMyDoMenu doMenu(&menu);
    doMenu.DoMenu(QStringLiteral("1"), menu.GetDefAnswers(), QStringLiteral("b"));
    doMenu.DoMyRech();
    ASSERT_EQ(doMenu.AnswersMsgStr(), QStringLiteral("充值成功！谢谢您的支持！"));
    // The next recharge's main-thread steps are dropped: the card of the last
    // one must not be recharged again.
    doMenu.DoMenu(QStringLiteral("1"), menu.GetDefAnswers(), QStringLiteral("b"));
    // This runner takes each step and never calls it, whereas the first recharge ran with the
    // default one.
    doMenu.DoMyRech([](const std::function<void()>&) {});
    EXPECT_EQ(doMenu.AnswersMsgStr(), QStringLiteral("充值失败！请与人工客服联系！"));
    // Zero shows that the first recharge's card was cleared.
    EXPECT_EQ(doMenu.iCardId, 0);
}
