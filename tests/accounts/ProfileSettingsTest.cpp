// Remote settings of the served accounts.
#include "ServiceTestSupport.h"

#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "records/TMyComm.h"
#include "service/TNetKeyCls.h"

namespace {
// Makes a profile with only its account name filled in. The user record is prepared aside and
// assigned as a whole.
std::shared_ptr<tAccProfile> profileOf(const QString& account)
{
    auto profile = std::make_shared<tAccProfile>();
    tUserInfo user;
    user.cAccount = account;
    profile->UserInfo = user;
    return profile;
}
} // namespace

// Puts an empty profile list into the global MyComm for each test, so that settings fetched for a
// profile can also reach the global values.
class ProfileSettingsTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        MyComm->ProfileList = &m_list;
    }
    void TearDown() override
    {
        // Undone in reverse order: the global pointer is cleared while the list still exists,
        // since the list goes away with the fixture.
        MyComm->ProfileList = nullptr;
        ServiceTest::TearDown();
    }
    tAccProfileList m_list;
};

TEST_F(ProfileSettingsTest, EveryProfileFetchesAndTheLastSuccessDecidesTheGlobals)
{
    service().setSettings(QStringLiteral("a"),
                          QStringLiteral("cHelpUrl:http://help/a\ncNewUrl:http://news/a\n"
                                         "iReLoadSetTime:60000\ncEnterStr:结束A"));
    // Account b leaves out the news address and the reload interval on purpose, to show what a
    // missing value does to the ones a has set.
    service().setSettings(QStringLiteral("b"), QStringLiteral("cHelpUrl:http://help/b\ncEnterStr:结束B"));
    m_list.Add(profileOf(QStringLiteral("a")));
    m_list.Add(profileOf(QStringLiteral("b")));
    EXPECT_TRUE(m_list.NetLoadSetData());
    // Each profile keeps its own texts; only the globals are shared and overwritten.
    EXPECT_EQ(m_list.Item(0)->NetKeyCls->cEnterStr, QStringLiteral("结束A"));
    EXPECT_EQ(m_list.Item(1)->NetKeyCls->cEnterStr, QStringLiteral("结束B"));
    // b came last: its (empty) news address and default interval win.
    EXPECT_EQ(MyComm->cHelpUrl.get(), QStringLiteral("http://help/b"));
    EXPECT_EQ(MyComm->cNewUrl.get(), QString());
    // Account a sent 60000, but b sent no interval, so the default of 600000 replaces it.
    EXPECT_EQ(MyComm->iReLoadSetTime.load(), 600000);
}

TEST_F(ProfileSettingsTest, UnreachableGivesTheDefaultsAndKeepsTheGlobals)
{
    ServiceConfig config = service().config();
    // Only the address is changed, so the request fails for want of a server and not for a wrong
    // setting.
    config.url = deadEndpoint();
    configure(config);
    MyComm->cHelpUrl = QStringLiteral("http://kept/");
    auto profile = profileOf(QStringLiteral("a"));
    // Set beforehand to show that the fallback fills in the window class names and the end text
    // but leaves the profile's help address alone.
    profile->NetKeyCls->cHelpUrl = QStringLiteral("http://own/");
    m_list.Add(profile);
    m_list.NetLoadSetData();
    EXPECT_EQ(profile->NetKeyCls->cEditClsType, QStringLiteral("RichEditComponent"));
    EXPECT_EQ(profile->NetKeyCls->cEnterStr, QStringLiteral("结束对话"));
    EXPECT_EQ(profile->NetKeyCls->cEnterClsType, QStringLiteral("StandardButton"));
    EXPECT_EQ(profile->NetKeyCls->cHelpUrl, QStringLiteral("http://own/"));
    EXPECT_EQ(MyComm->cHelpUrl.get(), QStringLiteral("http://kept/"));
}

TEST_F(ProfileSettingsTest, AnyOtherFailureChangesNothing)
{
    service().setMode(LocalService::Mode::DamagedBlock);
    MyComm->cHelpUrl = QStringLiteral("http://kept/");
    auto profile = profileOf(QStringLiteral("a"));
    EXPECT_EQ(profile->LoadValueData(), -1);
    // Unlike with an unreachable service, no defaults are filled in here: the end text stays empty
    // instead of becoming 结束对话.
    EXPECT_EQ(profile->NetKeyCls->cEnterStr, QString());
    EXPECT_EQ(MyComm->cHelpUrl.get(), QStringLiteral("http://kept/"));
}
