// The prompt window's marketplace buttons against the local open platform
// serving the demo shop.
#include "UiFixture.h"

#include "LocalOpenPlatform.h"

#include "accounts/AccountStore.h"
#include "accounts/tAccProfileList.h"
#include "engine/EngineGlobals.h"
#include "records/PlatformSettings.h"
#include "records/TMyComm.h"
#include "records/tAppKeyInfo.h"
#include "store/TMyDbCls.h"
#include "ui/conversation/TfrmRecList.h"

#include <QAction>
#include <QTest>

namespace {

const QString kSeller = QStringLiteral("yunshang:a1");
const QString kBuyer = QStringLiteral("xiaomei2013");

class PromptMarketplaceTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_platform.loadFixture(QStringLiteral(VERBANDO_PLATFORM_FIXTURE)));
        ASSERT_TRUE(m_platform.start());
        PlatformSettings::install(m_platform.settings());
    }
    void TearDown() override
    {
        ActiveChatWin = nullptr;
        m_worker.reset();
        m_platform.stop();
        PlatformSettings::install(std::nullopt);
        UiTest::TearDown();
    }

    // The seller's account bound to the shop's keys (complete, or without the
    // session key), served in assist mode with its chat window in front.
    void serveBoundSeller(bool completeKeys)
    {
        tAppKeyInfo keys;
        keys.nick = QStringLiteral("yunshang");
        keys.appkey = QStringLiteral("12450001");
        keys.appsecret = QStringLiteral("demo-shop-secret-yunshang");
        if (completeKeys)
            keys.sessionkey = QStringLiteral("6100e1d8demo2b1f7a9c4e0session");
        keys.apiId = 0;
        ASSERT_TRUE(store().SaveAppKeyInfo(keys));
        store().MyExecSql(
            QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cRemark, "
                           "iOptId, apiId, cMenuName) VALUES (0, 1, :acc, 1, '', 0, :api, '')"),
            {{QStringLiteral("acc"), kSeller}, {QStringLiteral("api"), keys.apiId}});
        run().profiles().Clear();
        LoadProfiles(store(), run().profiles());
        SandboxScenario scenario;
        QString error;
        ASSERT_TRUE(SandboxScenario::fromJson(
            R"({"sellers": [{"account": "yunshang", "subAccounts": ["a1"]}]})", scenario, error));
        m_sandbox =
            SandboxWorkbench::create(scenario, std::dynamic_pointer_cast<ManualClock>(currentClock()));
        run().installWindowSystem(m_sandbox);
        m_sandbox->buyerSays(kBuyer, kSeller, QStringLiteral("我的快递到哪了"));
        m_sandbox->setForeground(m_sandbox->chatWindowOf(kSeller));
        m_worker = std::make_unique<TMyAutowwThr>(m_sandbox->chatWindowOf(kSeller), 0, false);
        ASSERT_TRUE(m_worker->runInit());
        m_worker->runCycle();
        m_sandbox->runPending();
        m_worker->runCycle();
        ASSERT_EQ(ActiveChatWin.load(), m_worker->ChatWin());
    }

    QString inputBox() { return m_sandbox->windowText(m_sandbox->chatParts(kSeller).edit); }
    QStringList sentToBuyer()
    {
        m_sandbox->runPending();
        QStringList texts;
        for (const SandboxMessage& m : m_sandbox->messagesWith(kBuyer)) {
            if (m.fromSeller)
                texts << m.text;
        }
        return texts;
    }

    LocalOpenPlatform m_platform;
    std::shared_ptr<SandboxWorkbench> m_sandbox;
    std::unique_ptr<TMyAutowwThr> m_worker;
};

TEST_F(PromptMarketplaceTest, LogisticsAndAddressGoIntoTheInputBoxAndAreSentAsSet)
{
    MyComm->bAutoWL = false;
    MyComm->bAutoCheckAdd = false;
    serveBoundSeller(true);
    QAction* logistics = prompt().action(QStringLiteral("物流查询"));
    QAction* address = prompt().action(QStringLiteral("地址核对"));
    ASSERT_TRUE(logistics->isEnabled()) << "complete keys: every look-up";
    ASSERT_TRUE(address->isEnabled());

    logistics->trigger();
    EXPECT_TRUE(inputBox().contains(QStringLiteral("1200398765432"))) << inputBox().toStdString();
    EXPECT_TRUE(inputBox().contains(QStringLiteral("杭州转运中心 已发出")));
    QTest::qWait(300);
    EXPECT_TRUE(sentToBuyer().isEmpty()) << "sending at once is off";

    address->trigger();
    const QString addressLines = inputBox();
    EXPECT_FALSE(addressLines.isEmpty());
    EXPECT_FALSE(addressLines.contains(QStringLiteral("1200398765432")))
        << "the address lines replace the box";

    MyComm->bAutoWL = true;
    logistics->trigger();
    QTest::qWait(300);
    const QStringList sent = sentToBuyer();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.front().contains(QStringLiteral("1200398765432")));
}

TEST_F(PromptMarketplaceTest, KeysForUserLookUpsOnlyLeaveTheOrderButtonsOff)
{
    serveBoundSeller(false);
    EXPECT_FALSE(prompt().action(QStringLiteral("物流查询"))->isEnabled());
    EXPECT_FALSE(prompt().action(QStringLiteral("地址核对"))->isEnabled());
    EXPECT_TRUE(prompt().action(QStringLiteral("评价查询"))->isEnabled());
    prompt().lookUpLogistics(); // reached anyway: nothing happens, no box
    EXPECT_TRUE(inputBox().isEmpty());
    EXPECT_TRUE(messages().texts().isEmpty());
}

} // namespace
