/*
 * Checks the texts a seller gets about a buyer's orders: logistics replies, address checks, their
 * templates, and the marking of an order as sent. Most tests query the local platform with the
 * demo shop's keys and compare complete texts, so line ends and separators count. The template and
 * refresh-rule tests need no platform. Faults and fixtures set on the platform decide what the
 * next query finds, so they have to be set before the call they are meant for.
 */
#include "PlatformTestSupport.h"

#include "platform/TDummySend.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {
const QString kBuyer = QStringLiteral("xiaomei2013");
const QString kSep = QStringLiteral("------------------------\r\n");
// The tracking steps of the first shipped order, which follow its formatted block whatever the
// format is.
const QString kSteps = QStringLiteral("2013-05-09 18:20:11 杭州转运中心 已发出\r\n"
                                      "2013-05-10 07:45:03 到达 杭州西湖区营业点，正在派件\r\n");
} // namespace

class OrderRepliesTest : public PlatformServerTest
{
};

TEST_F(OrderRepliesTest, MenuLogisticsReplyResultCodes)
{
    // Session key removed, the rest kept: shows that the application pair alone is not enough for
    // a shop's orders.
    tAppKeyInfo noSession = shopKeys();
    noSession.sessionkey.clear();
    tAppKeyInfo defaultPair; // a default application pair, not bound to a shop
    const tAppKeyInfo keys = shopKeys();
    struct Case
    {
        const char* what;
        const tAppKeyInfo* keys;
        QString buyer;
        bool serverFails;
        int result;
    };
    // Missing input gives -1, missing authorisation -2, a refused query -3. From 0 upwards the
    // result is the number of shipped orders, so 0 is a valid answer and not a failure.
    const Case cases[] = {
        {"no profile", nullptr, kBuyer, false, -1},
        {"no buyer", &keys, QString(), false, -1},
        {"no session key", &noSession, kBuyer, false, -2},
        {"default pair only", &defaultPair, kBuyer, false, -2},
        {"query refused", &keys, kBuyer, true, -3},
        {"buyer without shipped orders", &keys, QStringLiteral("小王爱购物"), false, 0},
    };
    for (const Case& c : cases) {
        // Set for each case, since a fault stays with the platform until it is replaced.
        platform().setFault(c.serverFails ? LocalOpenPlatform::Fault::ErrorReply
                                          : LocalOpenPlatform::Fault::None);
        // Old text that must be gone afterwards, also when the call gives up early.
        QString reply = QStringLiteral("stale");
        EXPECT_EQ(TMyTaobao::DOQWL(c.keys, c.buyer, TMyTaobao::DefaultWLFormat(), reply), c.result) << c.what;
        EXPECT_TRUE(reply.isEmpty()) << c.what;
    }
}

TEST_F(OrderRepliesTest, MenuLogisticsReplyKeepsASeparatorForAnOrderWhoseShipmentFails)
{
    // Two shipped orders; the second one's shipment query is refused by the platform.
    const tAppKeyInfo keys = shopKeys();
    QString reply;
    // 2 counts both orders although the second has no shipment data.
    ASSERT_EQ(TMyTaobao::DOQWL(&keys, kBuyer, TMyTaobao::DefaultWLFormat(), reply), 2);
    // The first order ends with a separator and the second contributes nothing but its own, hence
    // two in a row.
    EXPECT_EQ(reply,
              QStringLiteral(
                  "您好！交易号：194470365503211的订单，已通过圆通速递为您配送，运单号：1200398765432 \r\n"
                  "物流状态：运输中\r\n"
                  "物流跟踪信息如下：\r\n") +
                  kSteps + kSep + kSep);

    struct Case
    {
        QString format;
        QString firstBlock;
    };
    // A missing line end is added, an existing one is not doubled, and a bare line feed becomes CR
    // LF. A placeholder used twice is filled twice. An empty format gives no block at all here;
    // DOQWL() does not fall back to the default template as LogisticsLines() does.
    const Case cases[] = {
        {QStringLiteral("亲，包裹已发出"), QStringLiteral("亲，包裹已发出\r\n")},
        {QStringLiteral("[交易号]/[交易号]\n[物流状态]\n"),
         QStringLiteral("194470365503211/194470365503211\r\n运输中\r\n")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        // The reply still holds the text of the call before, which must be replaced and not added
        // to.
        ASSERT_EQ(TMyTaobao::DOQWL(&keys, kBuyer, c.format, reply), 2);
        EXPECT_EQ(reply, c.firstBlock + kSteps + kSep + kSep) << c.format.toStdString();
    }
}

TEST_F(OrderRepliesTest, PromptLogisticsLinesSkipFailedShipmentsWithoutSeparators)
{
    const tAppKeyInfo keys = shopKeys();
    const auto lines = TMyTaobao::LogisticsLines(&keys, kBuyer, QStringLiteral("[物流名称] [运单号]"));
    ASSERT_TRUE(lines.has_value());
    // The order with the refused shipment leaves no trace here, unlike in DOQWL().
    EXPECT_EQ(*lines, (QStringList{"圆通速递 1200398765432", "2013-05-09 18:20:11 杭州转运中心 已发出",
                                   "2013-05-10 07:45:03 到达 杭州西湖区营业点，正在派件"}));
    // The default template when the stored one is empty.
    EXPECT_TRUE(TMyTaobao::LogisticsLines(&keys, kBuyer, QString())
                    ->first()
                    .startsWith(QStringLiteral("您好！交易号：1944")));

    platform().setFault(LocalOpenPlatform::Fault::NotXml);
    const auto failed = TMyTaobao::LogisticsLines(&keys, kBuyer, QString());
    // A failed query gives an empty list. No value at all is kept for missing input, such as an
    // incomplete key pair or no buyer, as checked below.
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->isEmpty()); // the window then says NoShippedOrderText()

    tAppKeyInfo incomplete = keys;
    incomplete.appsecret.clear();
    EXPECT_FALSE(TMyTaobao::LogisticsLines(&incomplete, kBuyer, QString()).has_value());
    EXPECT_FALSE(TMyTaobao::LogisticsLines(&keys, QString(), QString()).has_value());
}

TEST_F(OrderRepliesTest, AddressCheckListsUnpaidThenUnshippedOrders)
{
    const tAppKeyInfo keys = shopKeys();
    const QString format = QStringLiteral("[交易号]|[姓名]|[地址]|[邮编]|[电话]|[手机]");
    // The part both orders share. In the unpaid order nothing stands between the next two bars,
    // because it has no phone, only a mobile number.
    const QString address = QStringLiteral("|李小梅|浙江省杭州市西湖区文三路 90 号 3 幢 502 室|310012|");
    struct Case
    {
        QString buyer;
        bool unpaidToo;
        QStringList lines;
    };
    // Unpaid orders come first; switching them off drops that line and leaves the unshipped one
    // unchanged.
    const Case cases[] = {
        {kBuyer,
         true,
         {QStringLiteral("194470365503620") + address + QStringLiteral("|13800000001"),
          QStringLiteral("194470365503501") + address + QStringLiteral("0571-88880000|13800000001")}},
        {kBuyer,
         false,
         {QStringLiteral("194470365503501") + address + QStringLiteral("0571-88880000|13800000001")}},
        // The only unshipped order has no recipient data at all.
        {QStringLiteral("小王爱购物"), true, {}},
    };
    for (const Case& c : cases) {
        const auto lines = TMyTaobao::AddressCheckLines(&keys, c.buyer, format, c.unpaidToo);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines) << c.buyer.toStdString() << " " << c.unpaidToo;
    }
}

TEST_F(OrderRepliesTest, UnpaidOrderAloneIsHiddenWhenUnpaidOrdersAreOff)
{
    // The JSON objects and arrays taken from the fixture are copies, so each changed level has to
    // be put back into the one above it before the fixture is set again.
    QJsonObject fixture = platform().fixture();
    QJsonArray shops = fixture.value(QStringLiteral("shops")).toArray();
    QJsonObject shop = shops.at(0).toObject();
    QJsonArray trades;
    for (const QJsonValue& trade : shop.value(QStringLiteral("trades")).toArray()) {
        if (trade.toObject().value(QStringLiteral("status")).toString() == QLatin1String("WAIT_BUYER_PAY"))
            trades.append(trade);
    }
    shop.insert(QStringLiteral("trades"), trades);
    shops.replace(0, shop);
    fixture.insert(QStringLiteral("shops"), shops);
    platform().setFixture(fixture);

    const tAppKeyInfo keys = shopKeys();
    // An empty format still gives a line, so a stored template that is empty does not hide the
    // order.
    EXPECT_EQ(TMyTaobao::AddressCheckLines(&keys, kBuyer, QString(), true)->size(), 1);
    EXPECT_TRUE(TMyTaobao::AddressCheckLines(&keys, kBuyer, QString(), false)->isEmpty());
}

TEST(OrderReplyTemplates, PlaceholdersAreFilledOnceFromTheOrder)
{
    Ttrade trade;
    trade.tid = QStringLiteral("T1");
    trade.receiver_name = QStringLiteral("[电话]"); // buyer text that looks like a placeholder stays as typed
    trade.receiver_phone = QStringLiteral("0571");
    trade.receiver_state = QStringLiteral("浙江");
    trade.receiver_address = QStringLiteral("某路1号");
    // One pass over the template: the name inserts "[电话]", which is not looked at again, while the
    // real placeholder becomes 0571. The address joins state and street, and an unknown
    // placeholder stays as it is.
    EXPECT_EQ(
        TMyTaobao::FillCheckAddFormat(QStringLiteral("[交易号]:[姓名]/[电话] [地址] [交易号] [未知]"), trade),
        QStringLiteral("T1:[电话]/0571 浙江某路1号 T1 [未知]"));
    // Fields the order lacks become empty but the blanks around them stay, hence the two before
    // 0571.
    EXPECT_EQ(TMyTaobao::FillCheckAddFormat(TMyTaobao::DefaultCheckAddFormat(), trade),
              QStringLiteral("您好！T1的收货人信息如下：浙江某路1号  0571 请核对是否正确。"));
}

TEST(OrderReplyTemplates, BuyerRefreshRule)
{
    // A fixed time instead of the clock, so the limits can be tested to the second.
    const QDateTime now(QDate(2013, 5, 12), QTime(10, 0));
    struct Case
    {
        const char* what;
        bool stored;
        int level;
        int days;
        QDateTime added;
        bool refresh;
    };
    // Data exactly 7 days old still counts as fresh; one second more makes it stale. An unknown
    // level, a missing date or a period of 0 asks for a refresh whatever the age.
    const Case cases[] = {
        {"fresh", true, 2, 7, now.addDays(-6), false},
        {"exactly the period", true, 2, 7, now.addDays(-7), false},
        {"stale", true, 2, 7, now.addDays(-7).addSecs(-1), true},
        {"never stored", false, 2, 7, now, true},
        {"credit unknown", true, -1, 7, now, true},
        {"period 0 refreshes every time", true, 2, 0, now, true},
        {"no date", true, 2, 7, QDateTime(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyTaobao::BuyerNeedsRefresh(c.stored, c.level, c.days, c.added, now), c.refresh) << c.what;
}

TEST_F(OrderRepliesTest, DummySendShipsAnUnshippedOrderOnce)
{
    const tAppKeyInfo keys = shopKeys();
    const QString tid = QStringLiteral("194470365503777");
    TTaobaoApiCls api(&keys);
    // Changes the order on the platform, which the second call and the query below depend on.
    EXPECT_TRUE(api.do_taobao_logistics_dummy_send(tid, QString()));
    TDummySend again;
    EXPECT_FALSE(api.do_taobao_logistics_dummy_send(tid, QString(), again));
    EXPECT_EQ(again.error_response, nullptr); // refused by the flag, not an error

    TtradeList shipped;
    // This buyer has no shipped orders in the unchanged fixture, so the single one found must be
    // the order just sent.
    ASSERT_TRUE(api.do_taobao_trades_sold_get(QStringLiteral("小王爱购物"), shipped, 3, false));
    ASSERT_EQ(shipped.Count(), 1);
    EXPECT_EQ(shipped.Items(0)->tid, tid);

    TDummySend unknown;
    EXPECT_FALSE(api.do_taobao_logistics_dummy_send(QStringLiteral("1"), QString(), unknown));
    // An order the platform does not know gives an error record, unlike the repeated sending
    // above, which is merely answered with no.
    ASSERT_NE(unknown.error_response, nullptr);
    EXPECT_EQ(unknown.error_response->sub_code, QStringLiteral("isv.logistics-dummy-service-error"));
}
