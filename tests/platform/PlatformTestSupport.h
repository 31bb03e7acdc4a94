#pragma once

#include "LocalOpenPlatform.h"
#include "TestSupport.h"

#include "records/PlatformSettings.h"
#include "records/tAppKeyInfo.h"

// The demo shop's own, authorised keys (as the local platform's fixture has them).
inline tAppKeyInfo demoShopKeys()
{
    tAppKeyInfo keys;
    keys.apiId = 1;
    keys.nick = QStringLiteral("yunshang");
    keys.appkey = QStringLiteral("12450001");
    keys.appsecret = QStringLiteral("demo-shop-secret-yunshang");
    keys.sessionkey = QStringLiteral("6100e1d8demo2b1f7a9c4e0session");
    return keys;
}

// A home folder plus the local open platform serving the demo shop's fixture;
// the program's address settings point at it for the test's duration.
class PlatformServerTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        ASSERT_TRUE(m_platform.loadFixture(QStringLiteral(VERBANDO_PLATFORM_FIXTURE)));
        ASSERT_TRUE(m_platform.start());
        PlatformSettings::install(m_platform.settings());
    }
    void TearDown() override
    {
        m_platform.stop();
        PlatformSettings::install(std::nullopt);
        HomeFolderTest::TearDown();
    }

    LocalOpenPlatform& platform() { return m_platform; }

    // The demo shop's own, authorised keys.
    static tAppKeyInfo shopKeys() { return demoShopKeys(); }

private:
    LocalOpenPlatform m_platform;
};
