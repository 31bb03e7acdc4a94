/*
 * Checks where an application key pair comes from and when it counts as complete. Settings put in
 * place by PlatformSettings::install() apply to each tAppKeyInfo made or cleared afterwards;
 * without them, current() takes the values from the INI file in the home folder. The last test
 * relies on that second way, so installed settings must not outlive their test.
 */
#include "PlatformTestSupport.h"

#include "records/PlatformSettings.h"
#include "records/tAppKeyInfo.h"

#include <gtest/gtest.h>

#include <set>

class AppKeyInfoTest : public HomeFolderTest
{
protected:
    // Installed settings outlive the test object. Passing nullopt removes them, whereas a default
    // PlatformSettings would stay installed as an empty configuration.
    void TearDown() override
    {
        PlatformSettings::install(std::nullopt);
        HomeFolderTest::TearDown();
    }
};

TEST_F(AppKeyInfoTest, ClearPicksAConfiguredDefaultPair)
{
    PlatformSettings settings;
    settings.defaultAppKey[0] = QStringLiteral("k0");
    settings.defaultAppSecret[0] = QStringLiteral("s0");
    settings.defaultAppKey[1] = QStringLiteral("k1");
    settings.defaultAppSecret[1] = QStringLiteral("s1");
    PlatformSettings::install(settings);
    std::set<int> seen;
    // Both pairs have to turn up. If each is equally likely, 64 draws giving the same one
    // throughout have a chance of 2 in 2^64, so the check on seen is stable.
    for (int i = 0; i < 64; ++i) {
        tAppKeyInfo keys;
        // Filled first so that Clear() has something to empty.
        keys.nick = QStringLiteral("shop");
        keys.sessionkey = QStringLiteral("sk");
        keys.Clear();
        ASSERT_TRUE(keys.apiId == 0 || keys.apiId == 1);
        EXPECT_EQ(keys.appkey, keys.apiId == 0 ? QStringLiteral("k0") : QStringLiteral("k1"));
        EXPECT_EQ(keys.appsecret, keys.apiId == 0 ? QStringLiteral("s0") : QStringLiteral("s1"));
        EXPECT_TRUE(keys.nick.isEmpty());
        EXPECT_TRUE(keys.sessionkey.isEmpty());
        EXPECT_TRUE(keys.IsOk2());
        // A default pair has key and secret, enough for IsOk2(), but IsOk() also wants a session
        // key.
        EXPECT_FALSE(keys.IsOk());
        seen.insert(keys.apiId);
    }
    EXPECT_EQ(seen.size(), 2u);

    // Only the second pair configured: always that one. None: no made-up key.
    settings.defaultAppSecret[0].clear();
    PlatformSettings::install(settings);
    // The constructor picks a pair just as Clear() does. Pair 0 has lost its secret, and half a
    // pair counts as not configured, so k0 must not appear.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(tAppKeyInfo().appkey, QStringLiteral("k1"));
    PlatformSettings::install(PlatformSettings());
    const tAppKeyInfo none;
    EXPECT_TRUE(none.appkey.isEmpty());
    EXPECT_FALSE(none.IsOk2());
}

TEST_F(AppKeyInfoTest, CompletenessTests)
{
    struct Case
    {
        int apiId;
        QString key, secret, session;
        bool ok, ok2;
    };
    // IsOk2() needs key and secret only. IsOk() needs the session key as well and refuses apiId 0
    // even when the three texts are filled, as the second row shows.
    const Case cases[] = {
        {1, "k", "s", "sk", true, true},  {0, "k", "s", "sk", false, true}, {2, "k", "s", "", false, true},
        {2, "", "s", "sk", false, false}, {2, "k", "", "sk", false, false},
    };
    for (const Case& c : cases) {
        tAppKeyInfo keys;
        keys.apiId = c.apiId;
        keys.appkey = c.key;
        keys.appsecret = c.secret;
        keys.sessionkey = c.session;
        EXPECT_EQ(keys.IsOk(), c.ok) << c.apiId << c.key.toStdString() << c.session.toStdString();
        EXPECT_EQ(keys.IsOk2(), c.ok2);
    }
}

TEST_F(AppKeyInfoTest, AddressesAndPairsComeFromTheIniFile)
{
    writeFile(
        QStringLiteral("Parlomat.ini"),
        QByteArrayLiteral("[Setup]\r\nProxy=0\r\n[OpenPlatform]\r\nGatewayUrl=http://gw.example:81/\r\n"
                          "ContainerUrl=http://c.example/container\r\nUserPageUrl=http://member.example\r\n"
                          "RatePageUrl=http://rate.example/\r\nAuthorizeUrl=http://auth.example\r\n"
                          "DefaultAppKey2=k2\r\nDefaultAppSecret2=s2\r\n"));
    const PlatformSettings settings = PlatformSettings::current();
    // The slash that ends GatewayUrl in the file is not doubled, while UserPageUrl, written
    // without one, gets it added.
    EXPECT_EQ(settings.restUrl(), QStringLiteral("http://gw.example:81/router/rest"));
    EXPECT_EQ(settings.containerUrl, QStringLiteral("http://c.example/container"));
    EXPECT_EQ(settings.userIndexUrl("a+b"),
              QStringLiteral("http://member.example/user/index.htm?user_nick=a+b"));
    EXPECT_EQ(settings.userRateUrl(42), QStringLiteral("http://rate.example/user-rate-42.htm"));
    // Blanks around the application key are trimmed before it goes into the address.
    EXPECT_EQ(settings.authorizePageUrl(QStringLiteral(" 123 ")),
              QStringLiteral("http://auth.example/auth/authorize.htm?appkey=123"));
    // Only the pair numbered 2 is in the file, so there is no other to draw.
    EXPECT_EQ(tAppKeyInfo().appkey, QStringLiteral("k2"));

    // Nothing configured: no address at all, so no call leaves the machine.
    writeFile(QStringLiteral("Parlomat.ini"), QByteArrayLiteral("[Setup]\r\n"));
    // The file was rewritten within the same test, so current() must not go on using the values it
    // gave before.
    EXPECT_TRUE(PlatformSettings::current().restUrl().isEmpty());
    EXPECT_TRUE(PlatformSettings::current().userIndexUrl("x").isEmpty());
}
