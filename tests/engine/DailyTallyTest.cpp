/*
 * Checks how DailyTally turns engine events into counts for each day and run mode and writes them
 * to the store. The fixture opens a database and makes a store, but leaves the global MyDbCls
 * unset, so a test decides itself when the tally has somewhere to write. Tests feed in events made
 * by reply(), offer() and answer() and then read pending(), mostly through only().
 */
#include "TestSupport.h"

#include "engine/DailyTally.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"

#include <algorithm>

namespace {

class DailyTallyTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        m_connection = std::make_unique<DbConnection>(DbConnectionSettings::fromUrl({}, home()));
        ASSERT_TRUE(m_connection->open());
        m_store = std::make_shared<TMyDbCls>(*m_connection);
    }
    // The order matters: the store was built on the connection, so both references to it go first,
    // then the connection, and last the home folder whose path the connection was given.
    void TearDown() override
    {
        MyDbCls.reset();
        m_store.reset();
        m_connection.reset();
        HomeFolderTest::TearDown();
    }

    // Only the distance between the two times matters: by default the text is put 300 ms after the
    // question was seen.
    static IEngineObserver::AutoAnswer reply(ReplyKind kind, qint64 waitedMs = 300, bool sent = true)
    {
        IEngineObserver::AutoAnswer a;
        a.seller = QStringLiteral("shop:a1");
        a.buyer = QStringLiteral("b");
        a.kind = kind;
        a.sent = sent;
        a.questionSeenMs = 1000;
        a.textPutMs = 1000 + waitedMs;
        return a;
    }
    static IEngineObserver::Suggestions offer(const QString& question, const QStringList& candidates)
    {
        IEngineObserver::Suggestions s;
        s.seller = QStringLiteral("shop:a1");
        s.buyer = QStringLiteral("b");
        s.runMode = 1;
        s.question = question;
        s.candidates = candidates;
        return s;
    }
    // Answered 20 seconds after it was asked and marked as learned, which the counts in the tests
    // rely on.
    static IEngineObserver::SellerAnswer answer(const QString& question, const QString& text)
    {
        IEngineObserver::SellerAnswer a;
        a.seller = QStringLiteral("shop:a1");
        a.buyer = QStringLiteral("b");
        a.runMode = 1;
        a.question = question;
        a.answer = text;
        a.askedAt = QDateTime(QDate(2013, 5, 12), QTime(10, 0, 0));
        a.answeredAt = a.askedAt.addSecs(20);
        a.learned = true;
        return a;
    }
    // Adds up the rows of one run mode over all days. Without a matching row the result is an
    // untouched DailyTallyRow.
    static DailyTallyRow only(const std::vector<DailyTallyRow>& rows, int runMode)
    {
        DailyTallyRow found;
        for (const DailyTallyRow& r : rows) {
            if (r.runMode == runMode)
                found.add(r);
        }
        return found;
    }

    // Installed while the fixture is built, before SetUp runs, so that the tally files events
    // under 12 May 2013.
    ScopedManualClock m_clock{QDateTime(QDate(2013, 5, 12), QTime(10, 0))};
    std::unique_ptr<DbConnection> m_connection;
    std::shared_ptr<TMyDbCls> m_store;
};

TEST_F(DailyTallyTest, RepliesAreCountedByStageAndModeWithTheirTimes)
{
    DailyTally tally(0);
    for (ReplyKind kind : {ReplyKind::Exact, ReplyKind::Keyword, ReplyKind::Similar, ReplyKind::Fallback,
                           ReplyKind::HandOff, ReplyKind::Menu})
        tally.onAutoAnswer(reply(kind));
    tally.onAutoAnswer(reply(ReplyKind::Exact, 4000));
    tally.onAutoAnswer(reply(ReplyKind::Exact, 100, false)); // not sent: tried and counted again later
    const std::vector<DailyTallyRow> rows = tally.pending();
    const DailyTallyRow autoMode = only(rows, 2);
    // Five of the six kinds in the loop fall into mode 2, and the 4-second exact reply makes six.
    // The menu reply goes to mode 3, and the unsent one appears nowhere.
    EXPECT_EQ(autoMode.questions, 6);
    EXPECT_EQ(autoMode.exact, 2);
    EXPECT_EQ(autoMode.keyword, 1);
    EXPECT_EQ(autoMode.similar, 1);
    EXPECT_EQ(autoMode.fallback, 1);
    EXPECT_EQ(autoMode.handOff, 1);
    EXPECT_EQ(autoMode.replies[2], 5) << "0.3 s: the bucket from 0.25 to 0.5 s";
    EXPECT_EQ(autoMode.replies[5], 1) << "4 s: the bucket up to 5 s";
    const DailyTallyRow menuMode = only(rows, 3);
    EXPECT_EQ(menuMode.questions, 1);
    EXPECT_EQ(menuMode.menu, 1);
}

TEST_F(DailyTallyTest, AssistSuggestionsTakenAsTheyWereOrEdited)
{
    DailyTally tally(0);
    const QStringList candidates{QStringLiteral("亲，下午4点前付款当天发货"), QStringLiteral("亲，包邮哦")};
    // Sent as it was.
    tally.onSuggestions(offer(QStringLiteral("什么时候发货"), candidates));
    tally.onSellerAnswer(answer(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货")));
    // Written by the seller: shown, not taken.
    tally.onSuggestions(offer(QStringLiteral("包邮吗"), candidates));
    tally.onSellerAnswer(answer(QStringLiteral("包邮吗"), QStringLiteral("新疆不包邮")));
    // Picked in the prompt window, then rewritten.
    tally.onSuggestions(offer(QStringLiteral("发什么快递"), candidates));
    // Set after the candidates were shown, so it counts as a pick from them. The text sent next
    // contains neither candidate, and it is this pick alone that makes the suggestion taken.
    MyComm->cLastSelectString = QStringLiteral("亲，包邮哦");
    tally.onSellerAnswer(answer(QStringLiteral("发什么快递"), QStringLiteral("顺丰，也包邮")));
    // Nothing to offer.
    tally.onSuggestions(offer(QStringLiteral("老板在吗"), {}));

    const DailyTallyRow assist = only(tally.pending(), 1);
    // The offer without candidates still counts as a question but not as shown, which gives 4
    // against 3. Taken are the first answer and the picked one.
    EXPECT_EQ(assist.questions, 4);
    EXPECT_EQ(assist.assistShown, 3);
    EXPECT_EQ(assist.assistTaken, 2);
    EXPECT_EQ(assist.learned, 3);
    EXPECT_EQ(assist.replies[7], 3) << "20 s: the bucket up to 30 s";
}

TEST_F(DailyTallyTest, TakenCases)
{
    // A sent text counts when it contains the candidate or is a large enough part of it: six of
    // its eight characters are enough, two are not. The last two arguments are the pick before the
    // offer and the pick now; a candidate counts as picked only if the two differ.
    const QStringList c{QStringLiteral("亲，今天下午发货")};
    EXPECT_TRUE(DailyTally::taken(QStringLiteral("亲，今天下午发货"), c, {}, {}));
    EXPECT_TRUE(DailyTally::taken(QStringLiteral(" 亲，今天下午发货，放心吧 "), c, {}, {}));
    EXPECT_TRUE(DailyTally::taken(QStringLiteral("今天下午发货"), c, {}, {}));
    EXPECT_FALSE(DailyTally::taken(QStringLiteral("发货"), c, {}, {}));
    EXPECT_FALSE(DailyTally::taken(QStringLiteral("明天"), c, {}, {}));
    EXPECT_FALSE(DailyTally::taken(QString(), c, {}, {}));
    EXPECT_TRUE(DailyTally::taken(QStringLiteral("明天"), c, QStringLiteral("别的"),
                                  QStringLiteral("亲，今天下午发货")));
    EXPECT_FALSE(DailyTally::taken(QStringLiteral("明天"), c, QStringLiteral("亲，今天下午发货"),
                                   QStringLiteral("亲，今天下午发货")))
        << "picked before the candidates were shown";
}

TEST_F(DailyTallyTest, AClockPutBackAddsToAnEarlierDayAndAReplyBeforeItsQuestionHasNoTime)
{
    DailyTally tally(0);
    tally.onAutoAnswer(reply(ReplyKind::Exact));
    m_clock.clock().set(QDateTime(QDate(2013, 5, 11), QTime(23, 0)));
    tally.onAutoAnswer(reply(ReplyKind::Keyword));
    IEngineObserver::SellerAnswer backwards = answer(QStringLiteral("q"), QStringLiteral("a"));
    // One minute before the question was asked. The answer is still counted as learned but goes
    // into no time bucket.
    backwards.answeredAt = backwards.askedAt.addSecs(-60);
    tally.onSellerAnswer(backwards);
    const std::vector<DailyTallyRow> rows = tally.pending();
    // Mode 2 on 12 May, mode 2 on 11 May and mode 1 on 11 May. The day comes from the clock when
    // the event arrives: the seller's answer is stamped 12 May and still lands on the 11th.
    ASSERT_EQ(rows.size(), 3u);
    for (const DailyTallyRow& r : rows) {
        EXPECT_GE(r.questions, 0);
        for (int n : r.replies)
            EXPECT_GE(n, 0);
    }
    const auto earlier = std::find_if(rows.begin(), rows.end(), [](const DailyTallyRow& r) {
        return r.day == QDate(2013, 5, 11) && r.runMode == 1;
    });
    ASSERT_NE(earlier, rows.end());
    EXPECT_EQ(TallyReport::replies(*earlier), 0);
    EXPECT_EQ(earlier->learned, 1);
}

TEST_F(DailyTallyTest, FlushWritesTheCountsOnceAndKeepsThemWhileThereIsNoStore)
{
    DailyTally tally(0);
    tally.onAutoAnswer(reply(ReplyKind::Exact));
    // flush() returns the number of rows written, not the number of events.
    EXPECT_EQ(tally.flush(), 0) << "no store: kept";
    EXPECT_EQ(tally.pending().size(), 1u);
    MyDbCls = m_store;
    // Joins the reply that was kept, so the flush writes a single row with exact at 2.
    tally.onAutoAnswer(reply(ReplyKind::Exact));
    EXPECT_EQ(tally.flush(), 1);
    EXPECT_TRUE(tally.pending().empty());
    // Written counts have left the tally, so a second flush does not add them to the store again.
    EXPECT_EQ(tally.flush(), 0);
    const std::vector<DailyTallyRow> stored = m_store->ReadTally(QDate(2013, 5, 12), QDate(2013, 5, 12), {});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].exact, 2);
}

} // namespace
