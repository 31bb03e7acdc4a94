/*
 * Checks how reply records and their helpers turn raw data into fields, using hand-written input
 * and no server. A record's FillParams builds the request lines, and FillDataAll reads a parsed
 * reply into either the data fields or error_response. ReplyReader supplies the field conversions,
 * ApiParams edits and sorts the name=value lines, and GzipDecoder unpacks a compressed body under
 * a size cap. Much of the input is odd on purpose, because the fallback for a bad value is part of
 * what callers depend on.
 */
#include "platform/ApiParams.h"
#include "platform/GzipDecoder.h"
#include "platform/ReplyReader.h"
#include "platform/TDummySend.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {
// A parse failure is recorded but doesn't stop the test, since gtest's fatal assertions can't be
// used in a function that returns a value. The caller then goes on with whatever document came
// out.
QDomDocument xml(const QString& text)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(text)) << text.toStdString();
    return doc;
}

// Holds several values that test the conversions: an oid of 2^32 + 1, a price with six decimals, a
// price that is no number, and a flag in capitals.
const QString kTwoOrderTrade = QStringLiteral(
    "<trades_sold_get_response><total_results>1</total_results><has_next>true</has_next><trades><trade>"
    "<tid>77</tid><seller_nick>yunshang</seller_nick><payment>128.00</payment><num>3</num>"
    "<created>2013-05-08 21:04:11</created><seller_rate>true</seller_rate><type>fixed</type>"
    "<orders><order><oid>4294967297</oid><title>A</title><price>118.123456</price><num>1</num></order>"
    "<order><oid>2</oid><title>B</title><price>x</price><num>2</num><buyer_rate>TRUE</buyer_rate></order></"
    "orders>"
    "<promotion_details><promotion_detail><id>9</id><promotion_name>满100减10</promotion_name>"
    "<discount_fee>10.00</discount_fee></promotion_detail></promotion_details>"
    "</trade></trades></trades_sold_get_response>");
} // namespace

TEST(PlatformRecords, TradeListReadsTradesWithOrWithoutLineItems)
{
    TtradeList all;
    ASSERT_TRUE(all.FillDataAll(xml(kTwoOrderTrade)));
    ASSERT_EQ(all.Count(), 1);
    const Ttrade* trade = all.Items(0);
    EXPECT_EQ(trade->tid, QStringLiteral("77"));
    EXPECT_EQ(trade->payment, QStringLiteral("128.00")); // money of a trade stays text
    EXPECT_EQ(trade->num, 3u);
    EXPECT_EQ(trade->_type, QStringLiteral("fixed"));
    EXPECT_TRUE(trade->seller_rate);
    EXPECT_EQ(trade->created, QDateTime(QDate(2013, 5, 8), QTime(21, 4, 11)));
    EXPECT_EQ(all.total_results, 1);
    EXPECT_TRUE(all.has_next);
    ASSERT_EQ(trade->orders.size(), 2u);
    EXPECT_EQ(trade->orders[0].title, QStringLiteral("A"));
    EXPECT_EQ(trade->orders[0].oid, 1u); // 2^32 + 1 truncated to 32 bits
    // Currency keeps four decimals as a scaled integer: 118.123456 times 10,000 is 1181234.56,
    // which rounds to 1181235.
    EXPECT_EQ(trade->orders[0].price, Currency::fromRaw(1181235));
    EXPECT_EQ(trade->orders[1].title, QStringLiteral("B"));
    // The price text x is no number and reads as zero, while the remaining fields of the order are
    // still filled.
    EXPECT_EQ(trade->orders[1].price, Currency());
    EXPECT_EQ(trade->orders[1].num, 2);
    EXPECT_TRUE(trade->orders[1].buyer_rate);
    ASSERT_EQ(trade->promotion_details.size(), 1u);
    EXPECT_EQ(trade->promotion_details[0].discount_fee, Currency::fromInt(10));

    // FillData reads the same reply but leaves the line items and promotions empty.
    TtradeList plain;
    ASSERT_TRUE(plain.FillData(xml(kTwoOrderTrade)));
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain.Items(0)->tid, QStringLiteral("77"));
    EXPECT_TRUE(plain.Items(0)->orders.empty());
    EXPECT_TRUE(plain.Items(0)->promotion_details.empty());
    // An index outside the list gives null instead of failing. With one trade only index 0 is
    // valid.
    EXPECT_EQ(plain.Items(1), nullptr);
    EXPECT_EQ(plain.Items(-1), nullptr);

    // A second reply appends; Clear empties.
    ASSERT_TRUE(plain.FillData(xml(kTwoOrderTrade)));
    EXPECT_EQ(plain.Count(), 2);
    plain.Clear();
    EXPECT_EQ(plain.Count(), 0);
}

TEST(PlatformRecords, EmptyTradeListIsASuccess)
{
    // Both forms count as no trades: the element left out and the element present but empty.
    for (const QString& reply :
         {QStringLiteral(
              "<trades_sold_get_response><total_results>0</total_results></trades_sold_get_response>"),
          QStringLiteral("<trades_sold_get_response><total_results>0</total_results><trades/>"
                         "</trades_sold_get_response>")}) {
        TtradeList list;
        // The total starts at -1, so a 0 read from a reply can be told from a total that was never
        // filled.
        EXPECT_EQ(list.total_results, -1);
        EXPECT_TRUE(list.FillDataAll(xml(reply)));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.total_results, 0);
    }
}

TEST(PlatformRecords, ErrorReplyFillsTheErrorRecordOfEveryMethod)
{
    const QDomDocument error = xml(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><error_response><code>27</code><msg>Invalid session</msg>"
        "<sub_code>invalid-sessionkey</sub_code><sub_msg>SessionKey非法</sub_msg></error_response>"));
    struct Case
    {
        const char* method;
        // The pointer is passed by reference so that each reader can hand back the record it
        // filled. The loop then checks all three through their common base class.
        std::function<bool(TTaobaoApiBasCls*&)> read;
    };
    // Declared before the readers, which capture them by reference and need them alive throughout
    // the loop.
    TtradeList trades;
    TLogisticsTraceSearch trace;
    TDummySend dummy;
    const Case cases[] = {
        {"trades",
         [&](TTaobaoApiBasCls*& r) {
             r = &trades;
             return trades.FillDataAll(error);
         }},
        {"trace",
         [&](TTaobaoApiBasCls*& r) {
             r = &trace;
             return trace.FillDataAll(error);
         }},
        {"dummy send",
         [&](TTaobaoApiBasCls*& r) {
             r = &dummy;
             return dummy.FillDataAll(error);
         }},
    };
    for (const Case& c : cases) {
        TTaobaoApiBasCls* record = nullptr;
        EXPECT_FALSE(c.read(record)) << c.method;
        ASSERT_NE(record->error_response, nullptr) << c.method;
        EXPECT_EQ(record->error_response->code, QStringLiteral("27"));
        EXPECT_EQ(record->error_response->msg, QStringLiteral("Invalid session"));
        EXPECT_EQ(record->error_response->sub_code, QStringLiteral("invalid-sessionkey"));
        EXPECT_EQ(record->error_response->sub_msg, QStringLiteral("SessionKey非法"));
    }
    // Another element than the expected one, and no error element: false, nothing captured.
    TtradeList other;
    EXPECT_FALSE(other.FillDataAll(xml(QStringLiteral("<user_get_response/>"))));
    EXPECT_EQ(other.error_response, nullptr);
}

TEST(PlatformRecords, DummySendReportsTheSuccessFlag)
{
    struct Case
    {
        QString reply;
        bool result;
    };
    // Only a true flag inside the shipping element counts. The third row has the flag directly
    // under the root and still gives false, as does an empty shipping element.
    const Case cases[] = {
        {QStringLiteral("<delivery_dummy_send_response><shipping><is_success>true</is_success></shipping>"
                        "</delivery_dummy_send_response>"),
         true},
        {QStringLiteral("<delivery_dummy_send_response><shipping><is_success>false</is_success></shipping>"
                        "</delivery_dummy_send_response>"),
         false},
        {QStringLiteral(
             "<delivery_dummy_send_response><is_success>true</is_success></delivery_dummy_send_response>"),
         false},
        {QStringLiteral("<delivery_dummy_send_response><shipping/></delivery_dummy_send_response>"), false},
    };
    for (const Case& c : cases) {
        TDummySend send;
        EXPECT_EQ(send.FillDataAll(xml(c.reply)), c.result) << c.reply.toStdString();
        EXPECT_EQ(send.shipping, c.result);
        // A reply that says false is still no error reply. The null pointer lets a caller tell a
        // refused shipment from a failed call.
        EXPECT_EQ(send.error_response, nullptr);
    }
}

TEST(PlatformRecords, DummySendFeatureAddsALineButNeverRetargetsTheCall)
{
    struct Case
    {
        QString feature;
        QStringList params;
    };
    const QStringList base{QStringLiteral("method=taobao.logistics.dummy.send"), QStringLiteral("tid=9")};
    // Only a line named feature is appended, and its value may hold further equals signs. Lines
    // named method or tid, or with no name, are dropped, so the base lines stay as they were.
    const Case cases[] = {
        {QString(), base},
        {QStringLiteral("feature=mobileCode=tel:13800000001"),
         base + QStringList{"feature=mobileCode=tel:13800000001"}},
        {QStringLiteral("method=taobao.trade.close"), base},
        {QStringLiteral("tid=1"), base},
        {QStringLiteral("=x"), base},
    };
    for (const Case& c : cases) {
        TDummySend send;
        send.FillParams(QStringLiteral("9"), c.feature);
        EXPECT_EQ(send.QParams, c.params) << c.feature.toStdString();
    }
}

TEST(PlatformRecords, TraceReadsStepsInReplyOrder)
{
    TLogisticsTraceSearch trace;
    ASSERT_TRUE(trace.FillDataAll(xml(QStringLiteral(
        "<logistics_trace_search_response><tid>5</tid><out_sid>W1</out_sid><company_name>EMS</company_name>"
        "<status>在途</status><trace_list><transit_step_info><status_time>t1</status_time><status_desc>d1</"
        "status_desc>"
        "</transit_step_info><transit_step_info><status_time>t2</status_time><status_desc>d2</status_desc>"
        "</transit_step_info></trace_list></logistics_trace_search_response>"))));
    EXPECT_EQ(trace.tid, QStringLiteral("5"));
    EXPECT_EQ(trace.status, QStringLiteral("在途"));
    ASSERT_EQ(trace.Tracelist.size(), 2u);
    // The time of a step is kept as text: t1 is no date and still comes through unchanged.
    EXPECT_EQ(trace.Tracelist[0].status_time, QStringLiteral("t1"));
    EXPECT_EQ(trace.Tracelist[1].status_desc, QStringLiteral("d2"));
}

TEST(PlatformRecords, FieldReadersFallBackOnOddValues)
{
    struct IntCase
    {
        QString text;
        int integer;
        std::uint32_t cardinal;
    };
    // The signed reader falls back when a number doesn't fit in 32 bits; the unsigned one keeps
    // the low 32 bits. So -7 wraps to 2^32 - 7, which is 0xfffffff9, and 4294967297 gives 0 and 1.
    // The 23-digit number is too big even for 64 bits and reads as 0 in both, and trailing letters
    // reject the whole text.
    const IntCase ints[] = {
        {QStringLiteral("42"), 42, 42u},
        {QStringLiteral(" -7 "), -7, 0xfffffff9u},
        {QStringLiteral("4294967297"), 0, 1u},
        {QStringLiteral("2147483648"), 0, 2147483648u},
        {QStringLiteral("99999999999999999999999"), 0, 0u},
        {QStringLiteral("12abc"), 0, 0u},
        {QString(), 0, 0u},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(ReplyReader::parseInteger(c.text, 0), c.integer) << c.text.toStdString();
        EXPECT_EQ(ReplyReader::parseCardinal(c.text, 0), c.cardinal) << c.text.toStdString();
    }
    // The fallback is the caller's second argument, not a fixed zero.
    EXPECT_EQ(ReplyReader::parseInteger(QStringLiteral("x"), -1), -1);

    const QDomElement node =
        xml(QStringLiteral("<r><a>12.34567</a><b>1e400</b><d>2013-05-12 10:00:00</d>"
                           "<e>2013/05/12</e><f>TRUE</f><g>yes</g><h>1990-02-03 00:00:00</h></r>"))
            .documentElement();
    // 12.34567 scales to 123456.7 and rounds to 123457. A number beyond the range of a double,
    // such as 1e400, reads as zero, the same as a missing element.
    EXPECT_EQ(ReplyReader::currency(node, QStringLiteral("a")), Currency::fromRaw(123457));
    EXPECT_EQ(ReplyReader::currency(node, QStringLiteral("b")), Currency());
    EXPECT_EQ(ReplyReader::currency(node, QStringLiteral("missing")), Currency());
    EXPECT_EQ(ReplyReader::dateTime(node, QStringLiteral("d")), QDateTime(QDate(2013, 5, 12), QTime(10, 0)));
    EXPECT_FALSE(ReplyReader::dateTime(node, QStringLiteral("e")).isValid());
    // The word true is accepted in any case; other words such as yes count as false.
    EXPECT_TRUE(ReplyReader::boolean(node, QStringLiteral("f")));
    EXPECT_FALSE(ReplyReader::boolean(node, QStringLiteral("g")));
    // The element holds a full stamp, and only its day part is returned.
    EXPECT_EQ(ReplyReader::date(node, QStringLiteral("h")), QDate(1990, 2, 3));

    struct DateCase
    {
        QString text;
        QDateTime expected;
    };
    // Spaces around the text are ignored, but the shape has to match exactly. A day that doesn't
    // exist, hour 24, a T separator, missing seconds or a full-width digit all give an invalid
    // QDateTime.
    const DateCase dates[] = {
        {QStringLiteral(" 2013-05-12 23:59:58 "), QDateTime(QDate(2013, 5, 12), QTime(23, 59, 58))},
        {QStringLiteral("2013-02-30 10:00:00"), QDateTime()},
        {QStringLiteral("2013-05-12 24:00:00"), QDateTime()},
        {QStringLiteral("2013-05-12T10:00:00"), QDateTime()},
        {QStringLiteral("2013-05-12 10:00"), QDateTime()},
        {QStringLiteral("2013-0５-12 10:00:00"), QDateTime()},
        {QString(), QDateTime()},
    };
    for (const DateCase& c : dates)
        EXPECT_EQ(ReplyReader::parseDateTime(c.text), c.expected) << c.text.toStdString();
}

TEST(PlatformRecords, ParamsKeepOrderAndReplaceByName)
{
    // Setting b changes its line in place and c, being new, goes to the end even with an empty
    // value. A line splits at its first equals sign, so a yields x=y.
    QStringList lines{QStringLiteral("b=1"), QStringLiteral("a=x=y")};
    ApiParams::setValue(lines, QStringLiteral("b"), QStringLiteral("2"));
    ApiParams::setValue(lines, QStringLiteral("c"), QString());
    EXPECT_EQ(lines, (QStringList{"b=2", "a=x=y", "c="}));
    EXPECT_EQ(ApiParams::valueOf(lines, QStringLiteral("a")), QStringLiteral("x=y"));
    // T is 0x54 and a is 0x61, so a sort that ignored case would put app_key first.
    const auto sorted = ApiParams::sortedPairs(
        {QStringLiteral("tid=1"), QStringLiteral("Tid=2"), QStringLiteral("app_key=k")});
    EXPECT_EQ(sorted.at(0).first, QStringLiteral("Tid")); // byte order: upper case first
    EXPECT_EQ(sorted.at(1).first, QStringLiteral("app_key"));
}

TEST(PlatformGzip, DecodesMembersAndRejectsDamage)
{
    const QByteArray text = QByteArrayLiteral("<r>回复</r>");
    const QByteArray packed = GzipDecoder::encode(text);
    // A gzip member has a 10-byte header and an 8-byte trailer, so anything longer than 18 bytes
    // has compressed data too.
    ASSERT_GT(packed.size(), 18);

    // A member with every optional header field: extra, name, comment, header CRC (zero CRC is not
    // accepted by zlib, so compute it).
    QByteArray full = packed;
    full[3] = 0x04 | 0x08 | 0x10; // FEXTRA | FNAME | FCOMMENT
    // The optional fields follow the fixed 10-byte header in flag order. The extra field opens
    // with its length, 3, as two little-endian bytes; name and comment each end in a zero byte.
    // The explicit length is needed because the constructor would otherwise stop at the first
    // zero, and abc is a separate literal so that it isn't taken as part of the hex escape.
    full.insert(10, QByteArray("\x03\x00"
                               "abc"
                               "name.xml\0"
                               "a comment\0",
                               2 + 3 + 9 + 10));

    // Flips the lowest bit of one byte, counted from the end. The trailer is four CRC bytes and
    // then four length bytes, so 8 hits the CRC and 1 hits the length.
    auto damaged = [&](int fromEnd) {
        QByteArray copy = packed;
        copy[copy.size() - fromEnd] = static_cast<char>(copy[copy.size() - fromEnd] ^ 0x01);
        return copy;
    };
    struct Case
    {
        const char* what;
        QByteArray data;
        std::optional<QByteArray> expected;
    };
    // Members placed back to back decode to their joined text, but other bytes after a member make
    // the whole input fail. The good part isn't returned alone.
    const Case cases[] = {
        {"plain member", packed, text},
        {"optional header fields", full, text},
        {"two members", packed + packed, text + text},
        {"CRC damaged", damaged(8), std::nullopt},
        {"length damaged", damaged(1), std::nullopt},
        {"trailer missing", packed.left(packed.size() - 8), std::nullopt},
        {"garbage after the member", packed + "junk", std::nullopt},
        {"not gzip", text, std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GzipDecoder::decode(c.data, 1 << 20), c.expected) << c.what;

    // Output past the cap is refused (a small body that inflates hugely).
    const QByteArray bomb = GzipDecoder::encode(QByteArray(4 << 20, 'a'));
    EXPECT_LT(bomb.size(), 64 * 1024);
    EXPECT_EQ(GzipDecoder::decode(bomb, 1 << 20), std::nullopt);
    // The same data passes under a larger cap, so the size was the only reason for the refusal
    // above.
    EXPECT_EQ(GzipDecoder::decode(bomb, 8 << 20)->size(), 4 << 20);

    // Why it failed: a bomb is not damage.
    QByteArray out;
    EXPECT_EQ(GzipDecoder::decode(bomb, 1 << 20, &out), GzipDecoder::Outcome::TooLarge);
    // A refused body leaves nothing in the buffer, not even the part that fitted under the cap.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(GzipDecoder::decode(damaged(8), 1 << 20, &out), GzipDecoder::Outcome::Damaged);
    // The buffer is reused after two failures, and a good decode must leave exactly its own text
    // there.
    EXPECT_EQ(GzipDecoder::decode(packed, 1 << 20, &out), GzipDecoder::Outcome::Ok);
    EXPECT_EQ(out, text);
}
