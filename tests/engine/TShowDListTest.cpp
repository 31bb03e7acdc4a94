/*
 * Checks how TShowDList turns a question and its answer into listed lines and a log file. Each
 * test builds messages with message(), passes them to ShowData and compares the lines it returns
 * with what the list and the log hold afterwards. The cases cover a repeated question, the list
 * reaching its size limit and a log that cannot be written.
 */
#include "engine/TShowDList.h"
#include "base/AnsiCodec.h"
#include "chatclient/TMsgCls.h"

#include "TestSupport.h"

namespace {

TMsgCls message(const QString& id, const QString& sender, const QString& text, bool self, const QTime& time)
{
    TMsgCls msg;
    msg.cMsgId = id;
    msg.SendIdInfo.setcFullAccName(sender);
    msg.cSendMsg = text;
    msg.bIsSelfSendMsg = self;
    msg.dSendMsgTime = QDateTime(QDate(2013, 5, 12), time);
    return msg;
}

class TShowDListTest : public HomeFolderTest
{
protected:
    // Holds the day that message() stamps on its messages, so the log name D20130512.log stays the
    // same whenever the test runs.
    ScopedManualClock m_clock{QDateTime(QDate(2013, 5, 12), QTime(14, 0))};
};

TEST_F(TShowDListTest, PairIsListedAndLoggedOnce)
{
    TShowDList list;
    const TMsgCls q = message(QStringLiteral("Q1"), QStringLiteral("cntaobaobuyer"), QStringLiteral("发货吗"),
                              false, QTime(13, 59, 1));
    const TMsgCls a = message(QStringLiteral("A1"), QStringLiteral("cntaobaoshop:小雨"),
                              QStringLiteral("今天发"), true, QTime(13, 59, 30));
    const auto added = list.ShowData(&q, &a);
    ASSERT_EQ(added.size(), 2u);
    // The heading drops the "cntaobao" prefix of the full account name and keeps a sub-account
    // such as ":小雨".
    EXPECT_EQ(added[0].heading, QStringLiteral("buyer(13:59:01):"));
    EXPECT_FALSE(added[0].selfSent);
    EXPECT_EQ(added[1].heading, QStringLiteral("shop:小雨(13:59:30):"));
    EXPECT_TRUE(added[1].selfSent);

    // The same question again (ids compare ignoring case): nothing new.
    TMsgCls again = q;
    again.cMsgId = QStringLiteral("q1");
    EXPECT_TRUE(list.ShowData(&again, &a).empty());
    EXPECT_EQ(list.lines().size(), 2u);

    const QByteArray log = readFileBytes(home() + QStringLiteral("log/D20130512.log"));
    EXPECT_EQ(log,
              toAnsi(QStringLiteral("buyer(13:59:01):\r\n发货吗\r\nshop:小雨(13:59:30):\r\n今天发\r\n")));
}

TEST_F(TShowDListTest, ListStartsOverAfterAThousandQuestions)
{
    TShowDList list;
    const TMsgCls a = message(QStringLiteral("A"), QStringLiteral("cntaobaoshop"), QStringLiteral("好"), true,
                              QTime(10, 0));
    // Fills the list exactly to its limit. The answer has the same id each time, which does not
    // make a new question count as a repeat.
    for (int i = 1; i <= TShowDList::kMaxListed; ++i) {
        const TMsgCls q = message(QString::number(i), QStringLiteral("cntaobaob"), QStringLiteral("?"), false,
                                  QTime(10, 0));
        list.ShowData(&q, &a);
    }
    EXPECT_EQ(list.msgIds().size(), TShowDList::kMaxListed);
    const TMsgCls q1001 = message(QStringLiteral("1001"), QStringLiteral("cntaobaob"), QStringLiteral("?"),
                                  false, QTime(10, 0));
    EXPECT_EQ(list.ShowData(&q1001, &a).size(), 2u);
    // The question past the limit still returns its two lines, but the list has been emptied: its
    // id is the only one remembered and lines() holds nothing.
    EXPECT_EQ(list.msgIds(), QStringList{QStringLiteral("1001")});
    EXPECT_TRUE(list.lines().empty());
}

TEST_F(TShowDListTest, UnwritableLogDoesNotStopTheList)
{
    // rmdir removes the folder only if it is empty. The plain file then takes its name, so no path
    // below log/ can be opened.
    QDir(home()).rmdir(QStringLiteral("log"));
    writeFile(QStringLiteral("log"), "a file in the way");
    TShowDList list;
    const TMsgCls q =
        message(QStringLiteral("Q"), QStringLiteral("cntaobaob"), QStringLiteral("在吗"), false, QTime(9, 0));
    // A null answer is allowed and adds the question's line alone.
    EXPECT_EQ(list.ShowData(&q, nullptr).size(), 1u);
    EXPECT_TRUE(list.lastLogFailed());
    EXPECT_EQ(list.msgIds().size(), 1);
}

} // namespace
