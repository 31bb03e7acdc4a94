/*
 * Checks how MenuOpenPlatform lists a buyer's trades, marks one as shipped and reports failures,
 * with a local platform server giving the answers. The first two tests hand it the keys through a
 * function, so no account list is involved. The last one builds it without that function and works
 * from the profile list in MyComm. Results are told apart by code: a count of trades, -1 or -2 for
 * failures, and false for a refused shipment.
 */
#include "PlatformTestSupport.h"

#include "accounts/MenuOpenPlatform.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "base/MainThread.h"
#include "menus/IMenuProfile.h"
#include "records/TMyComm.h"

#include <gtest/gtest.h>

#include <thread>

// The reply menus' view of the open platform, answered by the local platform.
class MenuOpenPlatformTest : public PlatformServerTest
{
protected:
    // The lookup gives the same keys for whichever profile is asked about; an empty optional plays
    // an account that has none.
    MenuOpenPlatform platformFor(std::optional<tAppKeyInfo> keys)
    {
        return MenuOpenPlatform([keys](const IMenuProfile*) { return keys; });
    }
    MenuProfileInfo profile{QStringLiteral("yunshang:小雨"), QStringLiteral("demo")};
};

TEST_F(MenuOpenPlatformTest, PaidOrdersForARechargeWithTheirLineItems)
{
    MenuOpenPlatform menus = platformFor(shopKeys());
    MenuTradeList trades;
    ASSERT_EQ(menus.GetTradesList(&profile, QStringLiteral("tb_buyer01"), trades), 2);
    EXPECT_EQ(trades[0].tid, QStringLiteral("3100200300401"));
    ASSERT_EQ(trades[0].orders.size(), 2u);
    EXPECT_EQ(trades[0].orders[1].outer_iid, QStringLiteral("CZ50"));
    EXPECT_EQ(trades[0].orders[1].price, Currency::fromInt(50));
    EXPECT_EQ(trades[0].orders[1].num, 1);
    EXPECT_EQ(trades[1].tid, QStringLiteral("3100200300402"));

    // Shipped: the order is no longer among the paid, unshipped ones.
    EXPECT_TRUE(menus.DummySend(&profile, QStringLiteral("3100200300402")));
    // The first call changed the order's state on the platform, so repeating it is refused, and
    // the buyer's two trades become one.
    EXPECT_FALSE(menus.DummySend(&profile, QStringLiteral("3100200300402")));
    ASSERT_EQ(menus.GetTradesList(&profile, QStringLiteral("tb_buyer01"), trades), 1);

    // An unknown buyer is no error: the count is 0, while the broken reply below gives -1.
    EXPECT_EQ(menus.GetTradesList(&profile, QStringLiteral("nobody"), trades), 0);
    platform().setFault(LocalOpenPlatform::Fault::TruncatedXml, 1);
    EXPECT_EQ(menus.GetTradesList(&profile, QStringLiteral("tb_buyer01"), trades), -1);
    EXPECT_TRUE(trades.empty());
}

TEST_F(MenuOpenPlatformTest, AccountsWithoutUsableKeysGetFailureCodes)
{
    tAppKeyInfo noSession = shopKeys();
    // Keys that are present but lack a session must fail just as missing keys do.
    noSession.sessionkey.clear();
    for (const std::optional<tAppKeyInfo>& keys : {std::optional<tAppKeyInfo>(), std::optional(noSession)}) {
        MenuOpenPlatform menus = platformFor(keys);
        // The list starts with an old entry to show that a failed call empties it, so a caller
        // cannot take earlier trades for new ones.
        MenuTradeList trades{{QStringLiteral("stale"), {}}};
        EXPECT_EQ(menus.GetTradesList(&profile, QStringLiteral("tb_buyer01"), trades), -1);
        EXPECT_TRUE(trades.empty());
        QString text;
        EXPECT_EQ(menus.DOQWL(&profile, QStringLiteral("xiaomei2013"), QStringLiteral("x"), text), -2);
        EXPECT_FALSE(menus.DummySend(&profile, QStringLiteral("3100200300401")));
    }
    // Nothing reached the server in either round: the calls were turned down before a request was
    // made.
    EXPECT_TRUE(platform().requests().empty());
}

TEST_F(MenuOpenPlatformTest, ServedAccountBindingIsFoundByTheSellerName)
{
    // The account profile is bound, but no store is open: the binding cannot be
    // read, so the shop counts as not set up.
    tAccProfileList profiles;
    MyComm->ProfileList = &profiles;
    auto account = std::make_shared<tAccProfile>();
    tUserInfo info;
    info.cAccount = QStringLiteral("yunshang");
    account->UserInfo = info;
    account->apiId = 1;
    MyComm->ProfileList->Add(account);

    // The profile's seller name is yunshang:小雨 while the list holds only yunshang, the part before
    // the colon. A value here means that a binding was found, not that its keys are usable, as the
    // -2 below shows.
    EXPECT_TRUE(MenuOpenPlatform::KeysOfServedAccount(&profile).has_value()); // found via the main account
    MenuProfileInfo stranger(QStringLiteral("other"), QString());
    EXPECT_FALSE(MenuOpenPlatform::KeysOfServedAccount(&stranger).has_value());
    EXPECT_FALSE(MenuOpenPlatform::KeysOfServedAccount(nullptr).has_value());

    MenuOpenPlatform menus;
    QString text;
    int result = 0;
    bool done = false;
    // The call is made off the main thread, as a background worker would make it.
    std::thread worker([&] {
        result = menus.DOQWL(&profile, QStringLiteral("xiaomei2013"), QStringLiteral("x"), text);
        done = true;
    });
    // The main thread handles events while it waits, so work that the call hands over to it can be
    // done. Joining at once would leave such work waiting for a thread that is itself blocked.
    processEventsUntil([&] { return done; });
    worker.join();
    EXPECT_EQ(result, -2);
}
