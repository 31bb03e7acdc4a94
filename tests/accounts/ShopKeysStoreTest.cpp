#include "PlatformTestSupport.h"
#include "StoreTestSupport.h"

#include "accounts/ProfileShopKeys.h"
#include "accounts/tAccProfile.h"
#include "base/MainThread.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/TUserReader.h"
#include "platform/Terror_response.h"
#include "store/DbConnection.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"
#include "store/tBuyerInfo.h"

#include <QDomDocument>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

// The platform side of the data store: shop keys and buyer records fetched
// from the local open platform, on every store backend.
class ShopKeysStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a store is opened and used.
        if (IsSkipped())
            return;
        open();
        ASSERT_TRUE(m_platform.loadFixture(QStringLiteral(VERBANDO_PLATFORM_FIXTURE)));
        ASSERT_TRUE(m_platform.start());
        PlatformSettings::install(m_platform.settings());
        // The store belongs to the test; the global only borrows it.
        MyDbCls = std::shared_ptr<IMyDbClsInt>(&store(), [](IMyDbClsInt*) {});
        // The name, app key and session key are stored with stray spaces on purpose, so the
        // loading tests can tell whether reading trims them.
        const tAppKeyInfo keys = shopKeys();
        store().MyExecSql(QStringLiteral("INSERT INTO tAppKeyInfo (nick, appkey, appsecret, sessionkey) "
                                         "VALUES (:n, :k, :s, :sk)"),
                          {{QStringLiteral("n"), QStringLiteral(" yunshang ")},
                           {QStringLiteral("k"), QString(keys.appkey + u' ')},
                           {QStringLiteral("s"), keys.appsecret},
                           {QStringLiteral("sk"), QString(QStringLiteral(" ") + keys.sessionkey)}});
        // This shop has a key pair but an empty session key: its row is found, yet IsOk() must be
        // false for it.
        store().MyExecSql(QStringLiteral("INSERT INTO tAppKeyInfo (nick, appkey, appsecret, sessionkey) "
                                         "VALUES ('nokeys', 'k', 's', '')"));
    }
    void TearDown() override
    {
        // The global goes first: its deleter does nothing, so it would keep pointing at the store
        // after the fixture has given that up.
        MyDbCls.reset();
        m_platform.stop();
        // Takes the settings back, so that a later test does not inherit those of a platform that
        // has stopped.
        PlatformSettings::install(std::nullopt);
        StoreTest::TearDown();
    }

    static tAppKeyInfo shopKeys() { return demoShopKeys(); }
    LocalOpenPlatform& platform() { return m_platform; }

    // Matches the name exactly as stored, so the padded shop must be asked for with its spaces.
    // Tests look ids up this way because the inserts leave them to the database.
    int idOf(const QString& nick)
    {
        return scalar(QStringLiteral("SELECT apiId FROM tAppKeyInfo WHERE nick = :n"),
                      {{QStringLiteral("n"), nick}})
            .toInt();
    }

private:
    LocalOpenPlatform m_platform;
};

VERBANDO_STORE_BACKENDS(ShopKeysStoreTest);

// The return value and IsOk() answer different questions. GetAppKeyInfo is false only in the case
// with neither a binding nor a shop name; a deleted row or an unknown name still returns true, and
// IsOk() then reports that the keys are not complete.
TEST_P(ShopKeysStoreTest, LoadingShopKeysByBindingOrShopName)
{
    const int shopId = idOf(QStringLiteral(" yunshang "));
    struct Case
    {
        const char* what;
        int apiId;
        QString nick;
        bool result;
        bool ok;
        bool ok2;
        // Empty means that no row is found and a default pair is expected in its place.
        QString appkey;
    };
    const Case cases[] = {
        {"no binding, no shop name", 0, QString(), false, false, true, QString()},
        {"bound row, values trimmed", shopId, QString(), true, true, true, QStringLiteral("12450001")},
        {"by shop name", 0, QStringLiteral(" yunshang "), true, true, true, QStringLiteral("12450001")},
        {"bound to a deleted row", 999, QString(), true, false, true, QString()},
        {"unknown shop name", 0, QStringLiteral("nobody"), true, false, true, QString()},
        {"shop without session key", idOf(QStringLiteral("nokeys")), QString(), true, false, true,
         QStringLiteral("k")},
    };
    for (const Case& c : cases) {
        tAppKeyInfo keys;
        keys.apiId = c.apiId;
        keys.nick = c.nick;
        // A leftover from an earlier use of the object. If loading fell back to a default pair and
        // kept it, one shop's session would be combined with another key pair.
        keys.sessionkey = QStringLiteral("left over");
        EXPECT_EQ(store().GetAppKeyInfo(keys), c.result) << c.what;
        EXPECT_EQ(keys.IsOk(), c.ok) << c.what;
        EXPECT_EQ(keys.IsOk2(), c.ok2) << c.what;
        if (c.appkey.isEmpty()) {
            // A default pair of the local platform's settings.
            EXPECT_TRUE(keys.appkey == QStringLiteral("21000001") ||
                        keys.appkey == QStringLiteral("21000002"))
                << c.what;
            EXPECT_TRUE(keys.sessionkey.isEmpty()) << c.what;
            // The name is cleared as well, even for "nobody", which was passed in: the default
            // pair belongs to no shop.
            EXPECT_TRUE(keys.nick.isEmpty()) << c.what;
        } else {
            EXPECT_EQ(keys.appkey, c.appkey) << c.what;
        }
    }
    // Loads by id alone, so the name and session key can only come from the row: " yunshang "
    // comes back as "yunshang", and the id stays as it was.
    tAppKeyInfo keys;
    keys.apiId = shopId;
    ASSERT_TRUE(store().GetAppKeyInfo(keys));
    EXPECT_EQ(keys.nick, QStringLiteral("yunshang"));
    EXPECT_EQ(keys.sessionkey, shopKeys().sessionkey);
    EXPECT_EQ(keys.apiId, shopId);
}

TEST_P(ShopKeysStoreTest, WorkerAnswersLogisticsForAServedAccount)
{
    tAccProfile bound;
    bound.apiId = idOf(QStringLiteral(" yunshang "));
    tAccProfile unbound;
    tAccProfile incomplete;
    incomplete.apiId = idOf(QStringLiteral("nokeys"));

    int results[3] = {0, 0, 0};
    // Only the first call writes here; the others get their own string, so they cannot overwrite
    // the text checked below.
    QString reply;
    bool done = false;
    std::thread worker([&] {
        QString ignored;
        results[0] =
            ProfileShopKeys::DOQWL(&bound, QStringLiteral("xiaomei2013"), QStringLiteral("[运单号]"), reply);
        results[1] = ProfileShopKeys::DOQWL(&unbound, QStringLiteral("xiaomei2013"), QString(), ignored);
        results[2] = ProfileShopKeys::DOQWL(&incomplete, QStringLiteral("xiaomei2013"), QString(), ignored);
        done = true;
    });
    // The keys are read on this (the main) thread while the worker waits.
    processEventsUntil([&] { return done; });
    // Joining before the event loop has finished would block the main thread while the worker
    // waits for it to read the keys, and neither would go on. The results are compared only after
    // the join.
    worker.join();
    EXPECT_EQ(results[0], 2);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("1200398765432\r\n2013-05-09 18:20:11 ")));
    // A profile without a binding and one bound to a shop without a session key end alike: the
    // look-up needs a complete set of keys, and a default pair does not replace it.
    EXPECT_EQ(results[1], -2);
    EXPECT_EQ(results[2], -2);

    QString ignored;
    // A null profile has its own code, -1, apart from the -2 for a profile whose keys cannot be
    // used.
    EXPECT_EQ(ProfileShopKeys::DOQWL(static_cast<const tAccProfile*>(nullptr), QStringLiteral("x"), QString(),
                                     ignored),
              -1);
    MyDbCls.reset(); // no store: no binding, no crash
    // The same profile got 2 above, so the missing store alone makes the difference.
    EXPECT_EQ(ProfileShopKeys::DOQWL(&bound, QStringLiteral("xiaomei2013"), QString(), ignored), -2);
}

TEST(PlatformUserRecord, UserReplyReading)
{
    const auto parse = [](const QString& text) {
        QDomDocument doc;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the document.
        EXPECT_TRUE(doc.setContent(text));
        return doc;
    };
    std::unique_ptr<Terror_response> error;

    TUser onlyId;
    ASSERT_TRUE(TUserReader::FillDataAll(
        onlyId,
        parse(QStringLiteral(
            "<user_get_response><user><user_id>58412093</user_id></user></user_get_response>")),
        error));
    EXPECT_EQ(onlyId.user_id, 58412093);
    // Ratings missing from the reply read as -1, which keeps "unknown" apart from a real level or
    // count of 0.
    EXPECT_EQ(onlyId.buyer_credit.level, -1);
    EXPECT_EQ(onlyId.seller_credit.good_num, -1);
    EXPECT_TRUE(onlyId.location.city.isEmpty());
    EXPECT_EQ(error, nullptr);

    TUser full;
    ASSERT_TRUE(TUserReader::FillDataAll(
        full,
        parse(QStringLiteral(
            "<user_get_response><user><user_id>7</user_id><nick>买家</nick><type>C</type>"
            "<created>2009-03-14 09:12:45</created><birthday>1990-02-03</birthday><has_shop>true</has_shop>"
            "<buyer_credit><level>5</level><score>318</score><total_num>20</total_num><good_num>19</good_num>"
            "</buyer_credit><seller_credit><level>x</level></seller_credit>"
            "<location><city>杭州</city><state>浙江</state></location></user></user_get_response>")),
        error));
    EXPECT_EQ(full.nick, QStringLiteral("买家"));
    EXPECT_EQ(full._type, QStringLiteral("C"));
    EXPECT_EQ(full.created, QDateTime(QDate(2009, 3, 14), QTime(9, 12, 45)));
    EXPECT_EQ(full.birthday, QDate(1990, 2, 3));
    EXPECT_TRUE(full.has_shop);
    EXPECT_EQ(full.buyer_credit.good_num, 19);
    EXPECT_EQ(full.seller_credit.level, -1); // not a number
    EXPECT_EQ(full.location.city, QStringLiteral("杭州"));

    // 99999999999 is beyond the 32-bit limit of 2147483647. The id becomes 0 instead of a wrapped
    // number, and the reply as a whole is still accepted.
    TUser absurd;
    ASSERT_TRUE(TUserReader::FillDataAll(
        absurd,
        parse(QStringLiteral(
            "<user_get_response><user><user_id>99999999999</user_id></user></user_get_response>")),
        error));
    EXPECT_EQ(absurd.user_id, 0);

    TUser missing;
    // A well-formed reply without a user element counts as a failure, just as an error reply does.
    EXPECT_FALSE(TUserReader::FillDataAll(missing, parse(QStringLiteral("<user_get_response/>")), error));
    EXPECT_FALSE(TUserReader::FillDataAll(
        missing,
        parse(
            QStringLiteral("<error_response><code>15</code><sub_msg>用户不存在</sub_msg></error_response>")),
        error));
    // ASSERT, because the next lines dereference the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, QStringLiteral("15"));
    EXPECT_EQ(error->sub_msg, QStringLiteral("用户不存在"));
}

TEST_P(ShopKeysStoreTest, FullBuyerSaveFromAUserReply)
{
    // A reply with the buyer's ratings: 19 good of 20 are stored as 95 percent.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<user_get_response><user><user_id>58412093</user_id><alipay_account>m@example.com</alipay_account>"
        "<buyer_credit><level>5</level><score>318</score><total_num>20</total_num><good_num>19</good_num>"
        "</buyer_credit><seller_credit><level>0</level><score>0</score><total_num>0</total_num>"
        "<good_num>0</good_num></seller_credit><location><city>杭州</city><state>浙江</state></location>"
        "</user></user_get_response>")));
    tBuyerInfo buyer;
    buyer.setcAccNameAndSub(QStringLiteral("xiaomei2013"));
    std::unique_ptr<Terror_response> error;
    ASSERT_TRUE(TUserReader::FillDataAll(buyer, doc, error));
    ASSERT_TRUE(store().SetBuyerInfo(buyer, true, QString()));
    // 19 * 100 / 20 = 95, and the caller's own object carries the figure too, not just the stored
    // row.
    EXPECT_EQ(buyer.fCredit, Currency::fromInt(95));

    // A new object with only the name set, so the values compared below must have come from the
    // store.
    tBuyerInfo read;
    read.setcAccNameAndSub(QStringLiteral("xiaomei2013"));
    ASSERT_TRUE(store().GetBuyerInfo(read));
    EXPECT_EQ(read.user_id, 58412093);
    EXPECT_EQ(read.fCredit, Currency::fromInt(95));
    // With 0 good of 0 ratings there is no percentage to work out, so the result is -1 and not a
    // misleading 0.
    EXPECT_EQ(read.fSeller_Credit, Currency::fromInt(-1));
    EXPECT_EQ(read.location.city, QStringLiteral("杭州"));
    EXPECT_EQ(read.alipay_no, QStringLiteral("m@example.com"));
}

TEST_P(ShopKeysStoreTest, BuyerRefreshFetchesOnlyWhenTheStoredDetailsAreStale)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(14, 0)));
    tAppKeyInfo defaults; // the default pair is enough for user look-ups

    // Not stored yet: fetched (the platform answers with the user id only) and stored.
    tBuyerInfo buyer;
    buyer.setcAccNameAndSub(QStringLiteral("xiaomei2013:售后"));
    EXPECT_TRUE(TMyTaobao::RefreshBuyerInfo(store(), &defaults, buyer, 7));
    EXPECT_EQ(buyer.user_id, 58412093);
    EXPECT_GT(buyer.iBuyerid, 0);
    ASSERT_EQ(platform().requests().size(), 1u);
    // The part after the colon names a sub-account; the platform is asked for the main account
    // only.
    EXPECT_EQ(platform().requests()[0].params.at("nick"), "xiaomei2013");
    EXPECT_EQ(platform().requests()[0].params.count("session"), 0u);

    // Stored with a known credit level a day ago: nothing is asked.
    tBuyerInfo rated;
    rated.setcAccNameAndSub(QStringLiteral("xiaomei2013"));
    // Same order as in the replies: level, score, total, good. The fetched record had no ratings,
    // so they are saved by hand here to leave the age of the record to decide about the next
    // refresh.
    rated.buyer_credit = {5, 318, 20, 19};
    rated.seller_credit = {0, 0, 0, 0};
    ASSERT_TRUE(store().SetBuyerInfo(rated, true, QString()));
    clock.clock().set(clock.clock().now().addDays(1));
    // Forgets the first fetch, so that an empty list below proves this refresh asked nothing.
    platform().clearRequests();
    tBuyerInfo again;
    again.setcAccNameAndSub(QStringLiteral("xiaomei2013"));
    EXPECT_FALSE(TMyTaobao::RefreshBuyerInfo(store(), &defaults, again, 7));
    EXPECT_TRUE(platform().requests().empty());
    // A week and a day later it is fetched again; without usable keys it is not.
    clock.clock().set(clock.clock().now().addDays(7));
    tAppKeyInfo none;
    none.appkey.clear();
    // Tried before the refresh that works: the record is now 8 days old against a limit of 7, so
    // the missing app key is what prevents the request. After a successful fetch the record would
    // be fresh and this would prove nothing.
    EXPECT_FALSE(TMyTaobao::RefreshBuyerInfo(store(), &none, again, 7));
    EXPECT_TRUE(platform().requests().empty());
    EXPECT_TRUE(TMyTaobao::RefreshBuyerInfo(store(), &defaults, again, 7));
    EXPECT_EQ(platform().requests().size(), 1u);

    // A refused look-up stores nothing and reports false.
    tBuyerInfo unknown;
    unknown.setcAccNameAndSub(QStringLiteral("stranger"));
    EXPECT_FALSE(TMyTaobao::RefreshBuyerInfo(store(), &defaults, unknown, 7));
    // The refusal must not leave a record holding just the name.
    EXPECT_FALSE(store().GetBuyerInfo(unknown));
}

TEST_P(ShopKeysStoreTest, SavingShopKeysKeepsShopNamesUnique)
{
    tAppKeyInfo fresh;
    // An id of 0 asks for a new row; the save writes the new id back into the object.
    fresh.apiId = 0;
    fresh.nick = QStringLiteral(" newshop ");
    fresh.appkey = QStringLiteral("k9");
    fresh.appsecret = QStringLiteral("s9");
    // A shop can be saved before it has a session key; the edit below adds one, and only then is
    // IsOk() checked.
    fresh.sessionkey.clear();
    ASSERT_TRUE(store().SaveAppKeyInfo(fresh));
    EXPECT_GT(fresh.apiId, 0);

    tAppKeyInfo clash = fresh;
    clash.apiId = 0;
    EXPECT_FALSE(store().SaveAppKeyInfo(clash)); // a second row with that name
    // A refused save leaves the id at 0, so the object cannot be mistaken for a stored row.
    EXPECT_EQ(clash.apiId, 0);

    tAppKeyInfo edited = fresh; // the row that owns the name may change
    edited.sessionkey = QStringLiteral("6100granted");
    ASSERT_TRUE(store().SaveAppKeyInfo(edited));
    EXPECT_EQ(edited.apiId, fresh.apiId);

    // Reading back shows both effects: " newshop " was trimmed, and the edit changed the existing
    // row.
    tAppKeyInfo read;
    read.apiId = fresh.apiId;
    ASSERT_TRUE(store().GetAppKeyInfo(read));
    EXPECT_EQ(read.nick, QStringLiteral("newshop"));
    EXPECT_EQ(read.sessionkey, QStringLiteral("6100granted"));
    EXPECT_TRUE(read.IsOk());

    tAppKeyInfo renamed = read; // renaming onto another shop's name is refused too
    // This name belongs to the second shop seeded in SetUp.
    renamed.nick = QStringLiteral("nokeys");
    EXPECT_FALSE(store().SaveAppKeyInfo(renamed));
}
