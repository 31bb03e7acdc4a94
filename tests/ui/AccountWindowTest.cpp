// The account window against a real store and the run's profile list: every
// change reaches the account table and the profile in memory, a profile list
// read afresh from the table matches, and deleting an account that open chat
// windows use leaves them a working profile.
#include "UiFixture.h"
#include "UiTestSupport.h"

#include "accounts/AccountStore.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "app/RunServices.h"
#include "base/MessageBoxes.h"
#include "chatclient/TChatWin.h"
#include "engine/TMyAutowwThr.h"
#include "menus/TMenuInfo.h"
#include "records/tAppKeyInfo.h"
#include "store/TMyDbCls.h"
#include "ui/accounts/ShopKeyWindows.h"
#include "ui/accounts/TfrmUser.h"
#include "ui/menus/TfrmMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class AccountWindowTest : public StoreHomeTest
{
protected:
    void SetUp() override
    {
        StoreHomeTest::SetUp();
        m_savedAccounts = TfrmAddUser::loggedInAccounts();
        m_savedCount = TfrmUser::openChatWindows();
        TfrmAddUser::loggedInAccounts() = [this] { return loggedIn; };
        const QString demo = QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/demo.xml");
        ASSERT_TRUE(QFile::copy(demo, home() + QStringLiteral("Menu/demo.xml")));
    }
    void TearDown() override
    {
        TfrmAddUser::loggedInAccounts() = m_savedAccounts;
        TfrmUser::openChatWindows() = m_savedCount;
        StoreHomeTest::TearDown();
    }

    // Picks the account in the add dialog and presses "增加(&A)".
    static auto pick(const QString& account)
    {
        return [account](TfrmAddUser& dialog) {
            dialog.cbbUser()->setCurrentIndex(dialog.cbbUser()->findText(account));
            return true;
        };
    }
    QStringList gridColumn(const TfrmUser& window, int column)
    {
        QStringList texts;
        for (int i = 0; i < window.grid()->topLevelItemCount(); ++i)
            texts << window.grid()->topLevelItem(i)->text(column);
        return texts;
    }
    // The profiles a fresh start would make of the table.
    std::unique_ptr<tAccProfileList> reloaded()
    {
        auto list = std::make_unique<tAccProfileList>();
        LoadProfiles(run().store(), *list);
        return list;
    }

    QStringList loggedIn{"shop:a1", "shop:b2", "shop:a1", "  "};

private:
    std::function<QStringList()> m_savedAccounts;
    std::function<int(const QString&)> m_savedCount;
};

TEST_F(AccountWindowTest, AddBindAndRemoveReachTheTableAndTheProfiles)
{
    TfrmUser window(run().store(), run().profiles());
    EXPECT_EQ(window.grid()->topLevelItemCount(), 0);

    // The candidates: logged-in accounts not stored yet, without repeats.
    ASSERT_TRUE(window.addAccount([&](TfrmAddUser& dialog) {
        EXPECT_EQ(dialog.cbbUser()->count(), 2);
        EXPECT_EQ(dialog.cbbUser()->currentText(), QStringLiteral("shop:a1"));
        return true;
    }));
    ASSERT_TRUE(window.addAccount([&](TfrmAddUser& dialog) {
        EXPECT_EQ(dialog.cbbUser()->count(), 1); // shop:a1 is stored now
        return pick(QStringLiteral("shop:b2"))(dialog);
    }));
    EXPECT_FALSE(
        window.addAccount([](TfrmAddUser& dialog) { return dialog.cbbUser()->count() == 0 && false; }));
    EXPECT_EQ(gridColumn(window, 0), (QStringList{"shop:a1", "shop:b2"}));
    EXPECT_EQ(gridColumn(window, 1), (QStringList{"辅助模式", "辅助模式"}));
    ASSERT_EQ(run().profiles().Count(), 2);
    EXPECT_EQ(run().profiles().GetProfileOfAcc("shop:b2")->iRunType.load(), 1);
    EXPECT_EQ(window.currentAccount(), QStringLiteral("shop:b2"));
    EXPECT_EQ(window.runTypeButton()->toolTip(), QStringLiteral("辅助模式"));

    // Run mode: the row and the profile; the same mode again changes nothing.
    EXPECT_TRUE(window.changeRunType(3));
    EXPECT_FALSE(window.changeRunType(3));
    EXPECT_EQ(run().profiles().GetProfileOfAcc("shop:b2")->iRunType.load(), 3);
    EXPECT_EQ(window.runTypeButton()->toolTip(), QStringLiteral("菜单模式"));

    // Menu binding: a menu that loads is bound; "-" unbinds.
    auto choose = [](const QString& name) {
        return [name](TfrmSetMenu& dialog) {
            EXPECT_EQ(dialog.menuChoice()->itemText(0), QStringLiteral("-"));
            dialog.menuChoice()->setCurrentIndex(dialog.menuChoice()->findText(name));
            return true;
        };
    };
    EXPECT_TRUE(window.bindMenu(choose(QStringLiteral("demo"))));
    auto b2 = run().profiles().GetProfileOfAcc("shop:b2");
    EXPECT_EQ(b2->cMenuName.get(), QStringLiteral("demo"));
    EXPECT_TRUE(b2->MenuInfo->LoadSucc);
    EXPECT_EQ(window.grid()->currentItem()->text(2), QStringLiteral("demo"));
    // A menu file that stopped loading is not bound; the old binding stays.
    writeFile(QStringLiteral("Menu/broken.xml"), "<NodeList><Node>");
    EXPECT_FALSE(window.bindMenu(choose(QStringLiteral("broken"))));
    EXPECT_EQ(messages().texts().last(), QStringLiteral("载入菜单文件失败！"));
    EXPECT_EQ(b2->cMenuName.get(), QStringLiteral("demo"));
    EXPECT_TRUE(b2->MenuInfo->LoadSucc);
    // Cancel changes nothing.
    EXPECT_FALSE(window.bindMenu([](TfrmSetMenu& dialog) {
        dialog.menuChoice()->setCurrentIndex(0);
        return false;
    }));
    EXPECT_EQ(b2->cMenuName.get(), QStringLiteral("demo"));

    // Shop binding.
    tAppKeyInfo shop;
    shop.apiId = 0;
    shop.nick = QStringLiteral(" yunshang ");
    shop.appkey = QStringLiteral("12450001");
    shop.appsecret = QStringLiteral("secret");
    shop.sessionkey = QStringLiteral("session");
    ASSERT_TRUE(run().store().SaveAppKeyInfo(shop));
    EXPECT_TRUE(window.bindShop([&](TfrmSelectAppKey& dialog) {
        EXPECT_EQ(dialog.apiId(), 0);
        dialog.setApiId(shop.apiId);
        return true;
    }));
    EXPECT_EQ(b2->apiId.load(), shop.apiId);
    EXPECT_EQ(window.grid()->currentItem()->text(3), QStringLiteral("yunshang"));

    // A fresh start reads the same bindings.
    {
        const auto fresh = reloaded();
        ASSERT_EQ(fresh->Count(), 2);
        const auto again = fresh->GetProfileOfAcc("shop:b2");
        EXPECT_EQ(again->iRunType.load(), 3);
        EXPECT_EQ(again->cMenuName.get(), QStringLiteral("demo"));
        EXPECT_EQ(again->apiId.load(), shop.apiId);
        EXPECT_EQ(fresh->GetProfileOfAcc("shop:a1")->iRunType.load(), 1);
    }

    // "-" unbinds at once.
    EXPECT_TRUE(window.bindMenu(choose(QStringLiteral("-"))));
    EXPECT_FALSE(b2->MenuInfo->LoadSucc);
    EXPECT_EQ(reloaded()->GetProfileOfAcc("shop:b2")->cMenuName.get(), QStringLiteral("-"));
    // Clearing the shop.
    EXPECT_TRUE(window.bindShop([](TfrmSelectAppKey& dialog) {
        dialog.setApiId(0);
        return true;
    }));
    EXPECT_EQ(b2->apiId.load(), 0);

    // Deleting an account two chat windows use: the question says so, the
    // windows keep their profile, the list and the table lose it.
    TfrmUser::openChatWindows() = [](const QString& account) { return account == "shop:b2" ? 2 : 0; };
    const tAccProfile* held = b2.get();
    b2.reset();
    messages().clear();
    EXPECT_FALSE(window.deleteAccount()); // No
    EXPECT_TRUE(messages().texts()[0].contains(QStringLiteral("2 个打开的旺旺对话框")));
    EXPECT_TRUE(messages().texts()[0].endsWith(QStringLiteral("是否确定删除?")));
    messages().queueAnswer(mrYes);
    EXPECT_TRUE(window.deleteAccount());
    EXPECT_EQ(run().profiles().GetProfileOfAcc("shop:b2"), nullptr);
    EXPECT_EQ(held->cAccount(), QStringLiteral("shop:b2")); // still alive for its windows
    EXPECT_EQ(gridColumn(window, 0), QStringList{"shop:a1"});
    EXPECT_EQ(reloaded()->Count(), 1);
    // A profile that was taken away cannot be bound any more.
    EXPECT_EQ(window.currentAccount(), QStringLiteral("shop:a1"));
    run().profiles().DelProfile(QStringLiteral("shop:a1"));
    messages().clear();
    EXPECT_FALSE(window.bindShop([](TfrmSelectAppKey&) { return true; }));
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("设置失败！")});
}

TEST_F(AccountWindowTest, AnEmptyTableOpensTheAddDialogAndMenusAreNeededForBinding)
{
    QFile::remove(home() + QStringLiteral("Menu/demo.xml"));
    TfrmUser window(run().store(), run().profiles());
    bool sawAdd = false;
    // The add dialog comes up by itself; leave it with "退出(&Q)".
    std::function<void()> closeAdd = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QLatin1String("frmAddUser")) {
            sawAdd = true;
            dialog->reject();
            return;
        }
        QTimer::singleShot(10, closeAdd);
    };
    QTimer::singleShot(0, closeAdd);
    window.show();
    EXPECT_TRUE(waitFor([&] { return sawAdd; }));
    window.hide();

    ASSERT_TRUE(window.addAccount(pick(QStringLiteral("shop:a1"))));
    EXPECT_FALSE(window.bindMenu([](TfrmSetMenu&) { return true; }));
    EXPECT_EQ(messages().texts().last(), QStringLiteral("请先进行回复菜单设置！"));
}

} // namespace

namespace {

// With a real conversation worker on a chat window of the account.
class AccountWithChatWindowTest : public UiTest
{
};

TEST_F(AccountWithChatWindowTest, DeletingAnAccountKeepsItsOpenChatWindowWorking)
{
    startSandbox(R"("buyers": [{"account": "buyer1", "seller": "shop:a1",
                   "messages": [{"text": "在吗", "delayMs": 100}, {"text": "有货吗", "delayMs": 3000}]}])");
    addProfile(QStringLiteral("shop:a1"), 0);
    sandbox().advanceBy(150);
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_NE(worker->ChatWin()->Profile, nullptr);
    const tAccProfile* bound = worker->ChatWin()->Profile;

    TfrmUser window(store(), run().profiles());
    TfrmUser::openChatWindows() = [&](const QString& account) {
        return worker->ChatWin()->Profile && worker->ChatWin()->Profile->cAccount() == account ? 1 : 0;
    };
    window.selectAccount(QStringLiteral("shop:a1"));
    messages().queueAnswer(mrYes);
    EXPECT_TRUE(window.deleteAccount());
    TfrmUser::openChatWindows() = {};
    EXPECT_TRUE(messages().texts()[0].contains(QStringLiteral("1 个打开的旺旺对话框")));
    EXPECT_EQ(run().profiles().GetProfileOfAcc(QStringLiteral("shop:a1")), nullptr);
    EXPECT_EQ(storedRunType(QStringLiteral("shop:a1")), -100); // the row is gone

    // The window keeps its (removed) profile and the worker carries on.
    sandbox().advanceBy(3000);
    cycles(*worker, 3);
    EXPECT_EQ(worker->ChatWin()->Profile, bound);
    EXPECT_EQ(bound->cAccount(), QStringLiteral("shop:a1"));
    EXPECT_EQ(bound->iRunType.load(), 0);
}

} // namespace
