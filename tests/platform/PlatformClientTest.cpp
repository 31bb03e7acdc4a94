/*
 * Exercises the client side of the platform calls, from signing to reply handling. The signing
 * tests work on parameter lists alone and need no server. The PlatformClientTest cases set a
 * fault, a delay or new settings on a local gateway, make a call through TTaobaoApiCls or
 * TMyTaobao, and then check the record, the failure text, the elapsed time or the requests the
 * gateway saw. Faults and settings have to be in place before the call they are meant for. The
 * last test checks how the gateway's fixture dates are shifted.
 */
#include "PlatformTestSupport.h"

#include "platform/BlockingHttpClient.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TMyTaobao.h"
#include "platform/TTaobaoApiCls.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {
// Keeps the order of the pairs, so comparing the result with a list checks the sorting as well as
// the names.
QStringList names(const QList<QPair<QString, QString>>& pairs)
{
    QStringList out;
    for (const auto& pair : pairs)
        out.append(pair.first);
    return out;
}

// Hashes the UTF-8 bytes, so Chinese text in a parameter counts as its encoded form. The 16 digest
// bytes give 32 upper-case hex digits.
QString md5Upper(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

const QString kTracedTid = QStringLiteral("194470365503211");
} // namespace

TEST(PlatformSigning, SortsNamesAndSignsWithAndWithoutSession)
{
    // The timestamp is part of the signed text, so the clock has to stand still for the expected
    // hash to be known in advance.
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(10, 0, 0)));
    struct Case
    {
        QString session;
        QStringList order;
        QString signedText;
    };
    // Signed text is the secret, then each name followed directly by its value in name order, then
    // the secret again. For example, app_key with value K-1 adds app_keyK-1. The text is split in
    // two here because session sorts between seller_nick and sign_method and drops out completely
    // when it is empty.
    const QString common =
        QStringLiteral("app_keyK-1formatxmlmethodtaobao.logistics.trace.searchseller_nick云裳");
    const QString tail = QStringLiteral("sign_methodmd5tid1001timestamp2013-05-12 10:00:00v2.0");
    const Case cases[] = {
        {QStringLiteral("SK-9"),
         {"app_key", "format", "method", "seller_nick", "session", "sign_method", "tid", "timestamp", "v",
          "sign"},
         QStringLiteral("s3cr") + common + QStringLiteral("sessionSK-9") + tail + QStringLiteral("s3cr")},
        {QString(),
         {"app_key", "format", "method", "seller_nick", "sign_method", "tid", "timestamp", "v", "sign"},
         QStringLiteral("s3cr") + common + tail + QStringLiteral("s3cr")},
    };
    for (const Case& c : cases) {
        tAppKeyInfo keys;
        keys.apiId = 3;
        keys.appkey = QStringLiteral("K-1");
        keys.appsecret = QStringLiteral("s3cr");
        keys.sessionkey = c.session;
        TTaobaoApiCls api(&keys);
        TLogisticsTraceSearch record;
        record.FillParams(QStringLiteral("1001"), QStringLiteral("云裳"));
        const auto pairs = api.SignedParams(record.QParams);
        EXPECT_EQ(names(pairs), c.order) << c.session.toStdString();
        // The sign is computed over the sorted parameters and appended after them, so it comes
        // last although its name would sort before sign_method.
        EXPECT_EQ(pairs.last().second, md5Upper(c.signedText)) << c.session.toStdString();
        EXPECT_EQ(pairs.last().second.size(), 32);
    }
}

TEST(PlatformSigning, SystemParametersReplaceSameNamedRecordLines)
{
    tAppKeyInfo keys;
    keys.appkey = QStringLiteral("real");
    keys.appsecret = QStringLiteral("x");
    TTaobaoApiCls api(&keys);
    // Three record lines go in and seven pairs come out. The app_key and v lines are overridden
    // rather than sent twice, while method, which the record alone supplies, survives.
    const auto pairs = api.SignedParams(
        {QStringLiteral("method=m"), QStringLiteral("app_key=forged"), QStringLiteral("v=9")});
    EXPECT_EQ(names(pairs),
              (QStringList{"app_key", "format", "method", "sign_method", "timestamp", "v", "sign"}));
    // Positions follow the sorted list above: app_key is at 0 and v at 5, just before the sign.
    EXPECT_EQ(pairs.at(0).second, QStringLiteral("real"));
    EXPECT_EQ(pairs.at(5).second, QStringLiteral("2.0"));
}

TEST(PlatformSigning, FormBodyEncodesUtf8AndReservedCharacters)
{
    // In the request body a space becomes %20, not a plus, and the hex digits are upper case.
    // Escaping & and = inside the nick keeps it from splitting into further pairs.
    const QByteArray body =
        BlockingHttpClient::encodeForm({{QStringLiteral("nick"), QStringLiteral("小王 a&b=c+d")},
                                        {QStringLiteral("v"), QStringLiteral("2.0")}});
    EXPECT_EQ(body, QByteArray("nick=%E5%B0%8F%E7%8E%8B%20a%26b%3Dc%2Bd&v=2.0"));
}

// Adds nothing to the base fixture; TEST_F takes its suite name from a fixture class, so the
// subclass gives these tests a name of their own.
class PlatformClientTest : public PlatformServerTest
{
};

TEST_F(PlatformClientTest, SignedCallPassesTheGatewayChecks)
{
    const tAppKeyInfo keys = shopKeys();
    TTaobaoApiCls api(&keys);
    TLogisticsTraceSearch trace;
    // A failed call stops the test here and prints the client's own reason, since the record
    // checks below would only add noise.
    ASSERT_TRUE(api.do_taobao_logistics_trace_search(kTracedTid, QStringLiteral("yunshang"), trace))
        << api.lastFailure().toStdString();
    EXPECT_EQ(trace.company_name, QStringLiteral("圆通速递"));
    EXPECT_EQ(trace.out_sid, QStringLiteral("1200398765432"));
    ASSERT_EQ(trace.Tracelist.size(), 2u);
    EXPECT_EQ(trace.Tracelist[1].status_desc, QStringLiteral("到达 杭州西湖区营业点，正在派件"));
    EXPECT_EQ(trace.error_response, nullptr);

    const auto requests = platform().requests();
    // One call has to mean exactly one request, and the size must hold before element 0 is read.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/router/rest");
    EXPECT_EQ(requests[0].params.at("session"), keys.sessionkey.toStdString());
}

TEST_F(PlatformClientTest, PlatformErrorsFillTheErrorRecord)
{
    struct Case
    {
        const char* what;
        QString secret;
        QString session;
        QString code, msg, subCode, subMsg;
    };
    // A wrong secret gives code 25 with both sub fields empty. A foreign session and a missing one
    // give the same code 27 with the same sub code, so the caller can't tell those two apart from
    // the reply.
    const Case cases[] = {
        {"wrong secret", QStringLiteral("guess"), shopKeys().sessionkey, QStringLiteral("25"),
         QStringLiteral("Invalid signature"), QString(), QString()},
        {"foreign session", shopKeys().appsecret, QStringLiteral("6100stolen"), QStringLiteral("27"),
         QStringLiteral("Invalid session"), QStringLiteral("invalid-sessionkey"),
         QStringLiteral("SessionKey非法")},
        {"no session", shopKeys().appsecret, QString(), QStringLiteral("27"),
         QStringLiteral("Invalid session"), QStringLiteral("invalid-sessionkey"),
         QStringLiteral("SessionKey非法")},
    };
    for (const Case& c : cases) {
        tAppKeyInfo keys = shopKeys();
        keys.appsecret = c.secret;
        keys.sessionkey = c.session;
        TTaobaoApiCls api(&keys);
        TtradeList trades;
        EXPECT_FALSE(api.do_taobao_trades_sold_get(QStringLiteral("xiaomei2013"), trades, 3, true)) << c.what;
        // The record is dereferenced on the next lines, so a null pointer has to end the test
        // here.
        ASSERT_NE(trades.error_response, nullptr) << c.what;
        EXPECT_EQ(trades.error_response->code, c.code) << c.what;
        EXPECT_EQ(trades.error_response->msg, c.msg) << c.what;
        EXPECT_EQ(trades.error_response->sub_code, c.subCode) << c.what;
        EXPECT_EQ(trades.error_response->sub_msg, c.subMsg) << c.what;
        EXPECT_EQ(trades.Count(), 0) << c.what;
    }
}

TEST_F(PlatformClientTest, BrokenRepliesFailTheCallWithoutRaising)
{
    using Fault = LocalOpenPlatform::Fault;
    struct Case
    {
        const char* what;
        Fault fault;
        bool succeeds;
    };
    // Only the intact gzip reply succeeds, which shows that compression is undone before the XML
    // is read. Every other row must end in a plain false with a reason.
    const Case cases[] = {
        {"gzip", Fault::Gzip, true},
        {"gzip with a damaged CRC", Fault::DamagedGzip, false},
        {"gzip cut in half", Fault::TruncatedGzip, false},
        {"empty body", Fault::EmptyBody, false},
        {"not XML", Fault::NotXml, false},
        {"XML cut in half", Fault::TruncatedXml, false},
        {"GBK instead of UTF-8", Fault::GbkXml, false},
        {"server error", Fault::Http500, false},
        {"endless body", Fault::Huge, false},
    };
    const tAppKeyInfo keys = shopKeys();
    for (const Case& c : cases) {
        // Set again in each pass, right before the call, so that each row meets its own fault.
        platform().setFault(c.fault, 1);
        TTaobaoApiCls api(&keys);
        TLogisticsTraceSearch trace;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(api.do_taobao_logistics_trace_search(kTracedTid, QStringLiteral("yunshang"), trace),
                  c.succeeds)
            << c.what;
        // Four seconds is below the 5000 ms read time-out reported by the silent gateway test, so
        // a failure has to come from the reply itself and not from waiting.
        EXPECT_LT(timer.elapsed(), 4000) << c.what;
        if (c.succeeds) {
            EXPECT_EQ(trace.company_name, QStringLiteral("圆通速递")) << c.what;
        } else {
            EXPECT_FALSE(api.lastFailure().isEmpty()) << c.what;
            // A failed call must not leave half-read data in the record.
            EXPECT_TRUE(trace.company_name.isEmpty()) << c.what;
        }
    }
}

TEST_F(PlatformClientTest, GatewayThatNeverAnswersEndsAfterTheReadTimeout)
{
    // The server's delay is four times the read time-out, so only the client's own limit can end
    // the call inside the window checked below.
    platform().setSlowMs(20000);
    platform().setFault(LocalOpenPlatform::Fault::Slow, 1);
    const tAppKeyInfo keys = shopKeys();
    QString reply;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(TMyTaobao::DOQWL(&keys, QStringLiteral("xiaomei2013"), QStringLiteral("x"), reply), -3);
    const qint64 elapsed = timer.elapsed();
    std::printf("[ measured ] silent gateway ended after %lld ms (read time-out 5000 ms)\n",
                static_cast<long long>(elapsed));
    // The window allows half a second of timer slack below 5000 ms and four seconds of load above
    // it. A call that gave up at once or sat out the full 20 seconds would fall outside.
    EXPECT_GE(elapsed, 4500);
    EXPECT_LT(elapsed, 9000);
    EXPECT_TRUE(reply.isEmpty());
}

TEST_F(PlatformClientTest, OversizedRepliesAreRefusedAsTooLargeWhateverTheFraming)
{
    using Fault = LocalOpenPlatform::Fault;
    struct Case
    {
        const char* what;
        Fault fault;
        qint64 hugeBytes;
    };
    // The shifts give 67,108,864 and 1,073,741,824 bytes, and the LL suffix makes them 64-bit. The
    // gzip row needs no size, because its flood appears only when the body is unpacked.
    const Case cases[] = {
        {"chunked 64 MB", Fault::Huge, 64LL << 20},
        {"chunked 1 GB", Fault::Huge, 1LL << 30},
        {"gzip bomb", Fault::GzipBomb, 0},
    };
    const tAppKeyInfo keys = shopKeys();
    for (const Case& c : cases) {
        platform().setHugeBytes(c.hugeBytes);
        platform().setFault(c.fault, 1);
        TTaobaoApiCls api(&keys);
        // A loaded machine must not turn a slow flood into a read time-out here.
        api.setReadTimeoutMs(60000);
        TLogisticsTraceSearch trace;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(api.do_taobao_logistics_trace_search(kTracedTid, QStringLiteral("yunshang"), trace))
            << c.what;
        // The prefix tells a refusal by size from a time-out or a damaged reply, which would also
        // return false.
        EXPECT_TRUE(api.lastFailure().startsWith(QStringLiteral("reply too large")))
            << c.what << ": " << api.lastFailure().toStdString();
        std::printf("[ measured ] %s refused after %lld ms, %lld body bytes sent\n", c.what,
                    static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(platform().hugeBytesSent()));
        // The reply is read as it arrives and dropped at the cap: the server gets
        // no further than the cap and what the sockets' buffers hold, so the
        // client never held more either.
        if (c.fault == Fault::Huge) {
            // The same 64 MB limit applies to both chunked rows, so for the 1 GB body less than a
            // sixteenth may have left the server.
            EXPECT_LT(platform().hugeBytesSent(), 64LL << 20) << c.what;
        }
    }
}

TEST_F(PlatformClientTest, TricklingGatewayEndsAtTheCallDeadline)
{
    // A byte every 100 ms never trips the read time-out, and the reply would take a minute.
    platform().setTrickleMs(100);
    platform().setFault(LocalOpenPlatform::Fault::Trickle, 1);
    const tAppKeyInfo keys = shopKeys();
    TTaobaoApiCls api(&keys);
    // This limit covers the whole call, however steadily bytes keep arriving.
    api.setCallTimeoutMs(1500);
    TLogisticsTraceSearch trace;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(api.do_taobao_logistics_trace_search(kTracedTid, QStringLiteral("yunshang"), trace));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(api.lastFailure(), QStringLiteral("no complete reply within 1500 ms"));
    // Leaves 100 ms of slack below the 1500 ms deadline; the upper bound is still far from the
    // minute a full reply would need.
    EXPECT_GE(elapsed, 1400);
    EXPECT_LT(elapsed, 4000);
    EXPECT_TRUE(trace.company_name.isEmpty());
}

TEST_F(PlatformClientTest, DeeplyNestedReplyIsRefusedBeforeItIsBuilt)
{
    platform().setFault(LocalOpenPlatform::Fault::DeepXml, 1);
    const tAppKeyInfo keys = shopKeys();
    TTaobaoApiCls api(&keys);
    // Execute is called directly, without a record, so that the document itself can be inspected:
    // it has to stay null instead of holding a partly built tree.
    QDomDocument reply;
    EXPECT_FALSE(api.Execute({QStringLiteral("method=taobao.logistics.trace.search")}, reply));
    EXPECT_EQ(api.lastFailure(), QStringLiteral("reply nested deeper than 64 levels"));
    EXPECT_TRUE(reply.isNull());
}

TEST_F(PlatformClientTest, UnreachableOrUnsetGatewayFails)
{
    // A port that was free a moment ago: connection refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    const tAppKeyInfo keys = shopKeys();
    // Covers three kinds of bad address: a port that refuses the connection, an empty setting and
    // text that is no URL. Each must return false with a reason.
    for (const QString& gateway :
         {QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QString(), QStringLiteral("not a url")}) {
        PlatformSettings settings = platform().settings();
        settings.gatewayUrl = gateway;
        // Installed before the client is constructed, so the new address is in force for both its
        // construction and its call.
        PlatformSettings::install(settings);
        TTaobaoApiCls api(&keys);
        TtradeList trades;
        EXPECT_FALSE(api.do_taobao_trades_sold_get(QStringLiteral("xiaomei2013"), trades, 3, false))
            << gateway.toStdString();
        EXPECT_FALSE(api.lastFailure().isEmpty());
    }
}

TEST_F(PlatformClientTest, CallsRunOnWorkerThreadsAndKeepTheMainLoopTurning)
{
    const tAppKeyInfo keys = shopKeys();
    // Every reply takes a while, so the calls overlap.
    platform().setSlowMs(300);
    platform().setFault(LocalOpenPlatform::Fault::Slow);
    // Sized before the threads start, so no reallocation happens while they write. Each worker
    // writes only its own element, which is why no lock is needed.
    std::vector<int> results(4, 0);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and has to outlive the join.
        workers.emplace_back([&, i] {
            QString reply;
            results[i] =
                TMyTaobao::DOQWL(&keys, QStringLiteral("xiaomei2013"), QStringLiteral("[运单号]"), reply);
        });
    }
    // Meanwhile a call on the main thread: its own loop keeps timers firing.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer can fire up to about 300 times during a 300 ms reply. A call that blocked the
    // main loop would leave the count at zero, and the threshold of 50 leaves room for a busy
    // machine.
    ticker.start(1);
    TTaobaoApiCls api(&keys);
    TLogisticsTraceSearch trace;
    api.do_taobao_logistics_trace_search(kTracedTid, QStringLiteral("yunshang"), trace);
    // Joining comes before the results are read, since the workers may still be writing. A
    // std::thread destroyed while joinable would also end the process.
    for (std::thread& worker : workers)
        worker.join();
    for (int result : results)
        EXPECT_EQ(result, 2);
    EXPECT_GT(ticks, 50);
}

TEST_F(PlatformClientTest, SessionKeyComesFromTheRedirectTargetOrTheBody)
{
    // Qt's JSON objects and arrays are values, so a change to a copy doesn't reach its source. The
    // edited shop is appended to the array, the array put back into the fixture, and the fixture
    // handed to the server again.
    QJsonObject fixture = platform().fixture();
    QJsonArray shops = fixture.value(QStringLiteral("shops")).toArray();
    // Starts as a copy of the first shop. The overridden nick, app key, session key and code keep
    // the two apart, and authMode makes this one deliver its key in the body.
    QJsonObject second = shops.at(0).toObject();
    second.insert(QStringLiteral("nick"), QStringLiteral("second-shop"));
    second.insert(QStringLiteral("appkey"), QStringLiteral("12450002"));
    second.insert(QStringLiteral("sessionkey"), QStringLiteral("6100bodysession"));
    second.insert(QStringLiteral("authcode"), QStringLiteral("CODE-BODY"));
    second.insert(QStringLiteral("authMode"), QStringLiteral("body"));
    shops.append(second);
    fixture.insert(QStringLiteral("shops"), shops);
    platform().setFixture(fixture);

    struct Case
    {
        QString code;
        QString expected;
    };
    // The last code holds a valid one behind an ampersand. Pasted unescaped into the address it
    // would add a second authcode parameter, so an empty result is expected.
    const Case cases[] = {
        {QStringLiteral("DEMO-AUTH-YUNSHANG"), QStringLiteral("6100e1d8demo2b1f7a9c4e0session")},
        {QStringLiteral("CODE-BODY"), QStringLiteral("6100bodysession")},
        {QStringLiteral("NOT-A-CODE"), QString()},
        {QStringLiteral("a&authcode=DEMO-AUTH-YUNSHANG"), QString()},
    };
    for (const Case& c : cases) {
        TTaobaoApiCls api;
        EXPECT_EQ(api.GetSessionKey(c.code), c.expected) << c.code.toStdString();
    }
    // The code travels as one query value, whatever it holds.
    const auto requests = platform().requests();
    // Calling back() on an empty vector is undefined, hence the assertion first. The last request
    // belongs to the last row, as nothing has been sent since.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().params.at("authcode"), "a&authcode=DEMO-AUTH-YUNSHANG");

    PlatformSettings settings = platform().settings();
    settings.containerUrl.clear();
    PlatformSettings::install(settings);
    TTaobaoApiCls api;
    // The code is one that worked above, so the empty result comes from the cleared container
    // address alone.
    EXPECT_TRUE(api.GetSessionKey(QStringLiteral("DEMO-AUTH-YUNSHANG")).isEmpty());
}

namespace {

// The demo's platform serves orders of this week: every stamp moves by the
// same days, the newest to yesterday, and nothing but stamps changes.
TEST(LocalPlatformDates, EveryStampMovesByTheSameDaysSoTheNewestIsYesterday)
{
    // The newest stamp is 2013-05-12. With today given as 2026-03-02 it moves to 2026-03-01, a
    // shift of 4676 days that applies to every other stamp too.
    const QJsonObject fixture = QJsonDocument::fromJson(R"({
        "users": [{"nick": "xiaomei2013", "created": "2009-03-14 09:12:45"}],
        "shops": [{"trades": [
            {"tid": "1", "created": "2013-05-08 21:04:11", "payment": "2013"},
            {"tid": "2", "created": "2013-05-12 15:31:00"}],
          "traces": {"1": {"trace_list": [{"status_time": "2013-05-09 18:20:11", "status_desc": "2013-05-09"}]}}}]
    })")
                                    .object();
    const QJsonObject moved = LocalOpenPlatform::movedNearToday(fixture, QDate(2026, 3, 2));
    const QJsonObject shop = moved.value("shops").toArray().at(0).toObject();
    const QJsonArray trades = shop.value("trades").toArray();
    EXPECT_EQ(trades.at(1).toObject().value("created").toString(), QStringLiteral("2026-03-01 15:31:00"));
    // Four days before the newest stamp in the fixture and still four days before it afterwards;
    // the time of day is kept.
    EXPECT_EQ(trades.at(0).toObject().value("created").toString(), QStringLiteral("2026-02-25 21:04:11"));
    EXPECT_EQ(trades.at(0).toObject().value("payment").toString(), QStringLiteral("2013"));
    const QJsonObject step =
        shop.value("traces").toObject().value("1").toObject().value("trace_list").toArray().at(0).toObject();
    EXPECT_EQ(step.value("status_time").toString(), QStringLiteral("2026-02-26 18:20:11"));
    EXPECT_EQ(step.value("status_desc").toString(), QStringLiteral("2013-05-09")) << "only whole stamps move";
    const QJsonObject user = moved.value("users").toArray().at(0).toObject();
    EXPECT_EQ(user.value("nick").toString(), QStringLiteral("xiaomei2013"));
    // Stamps outside the shops move by the same 4676 days, which takes 2009-03-14 to 2022-01-01.
    EXPECT_EQ(user.value("created").toString(), QStringLiteral("2022-01-01 09:12:45"));
}

} // namespace
