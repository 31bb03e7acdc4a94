/*
 * Checks how TMyTaobaoComm turns a nick into a user id. The two plain tests call its static
 * helpers, one encoding the nick for a query and one cutting text out from between two markers,
 * and need no server. The fixture tests run whole lookups against a local server and then read its
 * request list and the log folder, so their later checks depend on what the earlier calls left
 * there.
 */
#include "PlatformTestSupport.h"

#include "base/AnsiCodec.h"
#include "platform/TMyTaobaoComm.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(PageLookup, NickIsFormEncodedFromGbk)
{
    struct Case
    {
        QString nick;
        QByteArray encoded;
    };
    // GBK gives a Chinese character two bytes, so 小 becomes %d0%a1. A space turns into a plus,
    // which is why a real plus has to be escaped as %2b.
    const Case cases[] = {
        {QStringLiteral("小王爱购物"), "%d0%a1%cd%f5%b0%ae%b9%ba%ce%ef"},
        {QStringLiteral("tom lee"), "tom+lee"},
        {QStringLiteral("*@._-$!'()"), "*@._-$!'()"},
        {QStringLiteral("a&b=c+d%~/"), "a%26b%3dc%2bd%25%7e%2f"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyTaobaoComm::EncodeNick(c.nick), c.encoded) << c.nick.toStdString();
}

TEST(PageLookup, TextBetweenMarkers)
{
    struct Case
    {
        QString text, begin, end, result;
    };
    // The end marker is looked for after the begin marker, so the quote before user_id=5 is passed
    // over. Without a begin marker the cut starts at the front of the text; without an end marker
    // the result is empty.
    const Case cases[] = {
        {"a user_id=123\" b user_id=9\"", "user_id=", "\"", "123"},
        {"no begin marker here\"", "user_id=", "\"", "no begin marker here"},
        {"user_id=123 and no end", "user_id=", "\"", ""},
        {"x\"user_id=5\"", "user_id=", "\"", "5"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyTaobaoComm::GetBetweenStr(c.text, c.begin, c.end), c.result) << c.text.toStdString();
}

class PageLookupTest : public PlatformServerTest
{
};

TEST_F(PageLookupTest, UserIdOfNickFromThePublicPage)
{
    TMyTaobaoComm lookup;
    EXPECT_EQ(lookup.GetUserIdOfNick(QStringLiteral("小王爱购物")), QStringLiteral("73004511"));
    EXPECT_EQ(lookup.GetUserIdOfNick(QStringLiteral("tom lee")), QStringLiteral("90000017"));
    const auto requests = platform().requests();
    ASSERT_EQ(requests.size(), 2u);
    // The URL class writes percent escapes in upper case on the wire; either case means the same bytes.
    EXPECT_EQ(QByteArray::fromStdString(requests[0].target).toLower(),
              QByteArray("/user/index.htm?user_nick=%d0%a1%cd%f5%b0%ae%b9%ba%ce%ef"));
    EXPECT_EQ(requests[1].target, "/user/index.htm?user_nick=tom+lee");

    EXPECT_TRUE(lookup.GetUserIdOfNick(QString()).isEmpty());
    EXPECT_EQ(platform().requests().size(), 2u); // an empty nick asks nothing
}

TEST_F(PageLookupTest, EmptyPageAndNetworkErrors)
{
    TMyTaobaoComm lookup;
    QByteArray page;
    EXPECT_EQ(lookup.MyGet(platform().baseUrl() + QStringLiteral("/user/index.htm?user_nick=nobody"), page),
              TDoWebBas::kEmptyPage);
    EXPECT_TRUE(lookup.GetUserIdOfNick(QStringLiteral("nobody")).isEmpty());
    EXPECT_FALSE(QDir(home() + QStringLiteral("log")).entryList(QDir::Files).size() >
                 0); // an empty page is no error

    EXPECT_EQ(lookup.MyGet(platform().baseUrl() + QStringLiteral("/no/such/page"), page),
              TDoWebBas::kPageError);
    const QStringList logs = QDir(home() + QStringLiteral("log")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString log = fromAnsi(readFileBytes(home() + QStringLiteral("log/") + logs.first()));
    EXPECT_TRUE(log.contains(QStringLiteral("->\r\n错误："))) << log.toStdString();

    // On success the return value is the number of bytes stored in page.
    const int size = lookup.MyGet(platform().baseUrl() + QStringLiteral("/container/done"), page);
    EXPECT_EQ(size, page.size());
    EXPECT_GT(size, 0);
}
