/*
 * Checks the daily question counters in tDailyTally from the write to the finished report. A test
 * builds DailyTallyRow values and hands them to AddTally, then reads them back as single columns
 * through stored() or as rows and sums through ReadTally and TallyReport::read. Day, account and
 * run mode together form the key of a row, and a second batch for the same key is added to what is
 * there. One test runs two writers on connections of their own, one starts from a database without
 * the table, and the last covers the ranking of missed questions by time and account.
 */
#include "StoreTestSupport.h"

#include "store/DbError.h"
#include "store/DbSchema.h"
#include "store/TallyReport.h"

#include <QJsonArray>

#include <barrier>
#include <thread>

namespace {

// Fills the key and the two counts that the tests share. The remaining counters, such as replies
// and the assist fields, keep the defaults of DailyTallyRow until a test sets them.
DailyTallyRow tallyRow(const QDate& day, const QString& account, int runMode, int questions, int exact)
{
    DailyTallyRow row;
    row.day = day;
    row.account = account;
    row.runMode = runMode;
    row.questions = questions;
    row.exact = exact;
    return row;
}

class DailyTallyTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base SetUp() ends that function alone, so it has to be asked for here
        // before the store is opened.
        if (IsSkipped())
            return;
        open();
    }

    // Reads one counter past the store's own read methods, so a fault in ReadTally cannot hide one
    // in AddTally. The column name is put into the text because SQL cannot bind an identifier; the
    // key values are bound. An invalid QVariant also turns into 0, so a zero alone does not prove
    // that a row exists.
    int stored(const QString& column, const QDate& day, const QString& account, int runMode)
    {
        return scalar(QStringLiteral(
                          "SELECT %1 FROM tDailyTally WHERE iDay = :d AND cAccount = :a AND iRunType = :m")
                          .arg(column),
                      {{QStringLiteral("d"), TMyDbCls::tallyDay(day)},
                       {QStringLiteral("a"), account},
                       {QStringLiteral("m"), runMode}})
            .toInt();
    }

    const QDate day1{2026, 12, 1};
    const QDate day2{2026, 12, 2};
};

TEST_P(DailyTallyTest, BatchesAddToTheRowsOfTheirDayAccountAndMode)
{
    DailyTallyRow timed = tallyRow(day1, QStringLiteral("shop:a1"), 2, 3, 2);
    timed.replies[0] = 2;
    timed.replies[11] = 1;
    ASSERT_TRUE(store().AddTally({timed, tallyRow(day1, QStringLiteral("shop:a2"), 1, 1, 0)}));
    // The same key again, in another letter case: one row, added to.
    ASSERT_TRUE(store().AddTally({tallyRow(day1, QStringLiteral("SHOP:a1"), 2, 4, 1),
                                  tallyRow(day2, QStringLiteral("shop:a1"), 2, 1, 1)}));
    // Four rows went in under three keys: day 1 with a1 in mode 2, day 1 with a2 in mode 1, and
    // day 2 with a1 in mode 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tDailyTally")).toInt(), 3);
    // 3 from the first batch and 4 from the second; iExact is likewise 2 + 1. The reply counts
    // stay at 2 and 1 because the second batch brought none.
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day1, QStringLiteral("shop:a1"), 2), 7);
    EXPECT_EQ(stored(QStringLiteral("iExact"), day1, QStringLiteral("shop:a1"), 2), 3);
    EXPECT_EQ(stored(QStringLiteral("iReply0"), day1, QStringLiteral("shop:a1"), 2), 2);
    EXPECT_EQ(stored(QStringLiteral("iReply11"), day1, QStringLiteral("shop:a1"), 2), 1);
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day2, QStringLiteral("shop:a1"), 2), 1);

    const std::vector<DailyTallyRow> all = store().ReadTally(day1, day2, {});
    ASSERT_EQ(all.size(), 3u); // day 1 in two modes, day 2 in one
    const std::vector<DailyTallyRow> one = store().ReadTally(day1, day1, QStringLiteral("shop:a1"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].questions, 7);
    EXPECT_EQ(store().TallyAccounts(), (QStringList{QStringLiteral("shop:a1"), QStringLiteral("shop:a2")}));
    // An empty account spans the whole tally. The account a2 was served on day 1 alone, so its
    // first and last day are the same.
    EXPECT_EQ(store().TallySpan({}), std::make_pair(day1, day2));
    EXPECT_EQ(store().TallySpan(QStringLiteral("shop:a2")), std::make_pair(day1, day1));
}

TEST_P(DailyTallyTest, EmptyAndNegativeRowsWriteNothing)
{
    DailyTallyRow negative = tallyRow(day1, QStringLiteral("shop"), 2, -5, 0);
    // Having nothing to write counts as success: the call returns true and leaves the table empty.
    ASSERT_TRUE(store().AddTally({DailyTallyRow{}, tallyRow(day1, QStringLiteral("shop"), 2, 0, 0)}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tDailyTally")).toInt(), 0);
    ASSERT_TRUE(store().AddTally({negative}));
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day1, QStringLiteral("shop"), 2), 0) << "never below zero";
}

// Two desktops of a team add to the same rows at the same time: every count arrives.
TEST_P(DailyTallyTest, ConcurrentWritersLoseNoCount)
{
    constexpr int kBatches = 150;
    // Holds both threads until each has its connection, so that the batches overlap and one writer
    // does not finish while the other is still opening.
    std::barrier start(2);
    std::atomic<int> failures{0};
    auto writer = [&](int id) {
        try {
            DbConnectionSettings own = settings();
            // A writer that finds the database locked waits up to 30 seconds, so ordinary
            // contention does not show up as a failure.
            own.busyTimeoutMs = 30000;
            // Qt ties a database connection to the thread that created it, so the writer cannot
            // borrow the fixture's.
            DbConnection connection(own);
            if (!connection.open()) {
                ++failures;
                // Without leaving the barrier here, the other writer would wait for ever and the
                // test would hang at join().
                start.arrive_and_drop();
                return;
            }
            TMyDbCls writerStore(connection);
            start.arrive_and_wait();
            for (int i = 0; i < kBatches; ++i) {
                // Both write the same keys, in opposite orders.
                std::vector<DailyTallyRow> rows = {tallyRow(day1, QStringLiteral("shop:a1"), 2, 1, 1),
                                                   tallyRow(day1, QStringLiteral("shop:a2"), 2, 1, 0),
                                                   tallyRow(day2, QStringLiteral("shop:a1"), 1, 2, 0)};
                // Opposite orders are what can make two transactions wait for each other's rows,
                // so this also exercises deadlocks where the database locks by row.
                if (id == 1)
                    std::reverse(rows.begin(), rows.end());
                if (!writerStore.AddTally(rows))
                    ++failures;
            }
        } catch (const DbError& e) {
            ADD_FAILURE() << "writer " << id << ": " << e.message().toStdString();
            ++failures;
        }
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Two writers times 150 batches times 1 question make 300. The day 2 row gets 2 questions a
    // batch and so reaches 600.
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day1, QStringLiteral("shop:a1"), 2), 2 * kBatches);
    EXPECT_EQ(stored(QStringLiteral("iExact"), day1, QStringLiteral("shop:a1"), 2), 2 * kBatches);
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day1, QStringLiteral("shop:a2"), 2), 2 * kBatches);
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day2, QStringLiteral("shop:a1"), 1), 4 * kBatches);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tDailyTally")).toInt(), 3);
}

TEST_P(DailyTallyTest, ReportFillsTheDaysAndSumsTheModes)
{
    // The outcomes add up to the 10 questions: 4 exact, 2 keyword, 1 similar, 2 fallback and 1
    // hand-off. The 10 replies are split 6 and 4 over the first two time buckets.
    DailyTallyRow autoRow = tallyRow(day1, QStringLiteral("shop:a1"), 2, 10, 4);
    autoRow.keyword = 2;
    autoRow.similar = 1;
    autoRow.fallback = 2;
    autoRow.handOff = 1;
    autoRow.replies[0] = 6;
    autoRow.replies[1] = 4;
    DailyTallyRow assist = tallyRow(day2.addDays(1), QStringLiteral("shop:a2"), 1, 5, 0);
    assist.assistShown = 4;
    assist.assistTaken = 3;
    assist.learned = 2;
    ASSERT_TRUE(store().AddTally({autoRow, assist}));

    const TallyReport report = TallyReport::read(store(), day1, day2.addDays(2), {});
    // The range runs from 1 to 4 December, with rows on the 1st and the 3rd; the 2nd and 4th are
    // filled in.
    ASSERT_EQ(report.days().size(), 4u);
    EXPECT_EQ(report.days()[1].counts.questions, 0) << "a day without rows counts zero";
    EXPECT_EQ(report.total().questions, 15);
    EXPECT_EQ(TallyReport::answered(report.total()), 7);
    EXPECT_EQ(TallyReport::other(report.total()), 1) << "one assist question without candidates";
    // 7 answered of the 10 automatic questions; the 5 assist questions do not enter the divisor.
    // The fallback rate is 2 of 10 and the adoption 3 taken of 4 shown.
    EXPECT_EQ(TallyReport::autoAnswerRate(report.total()), 0.7);
    EXPECT_EQ(TallyReport::fallbackRate(report.total()), 0.2);
    EXPECT_EQ(TallyReport::assistAdoption(report.total()), 0.75);
    EXPECT_EQ(report.modes().size(), 2u);
    // 6 of 10 replies within 0.1 s: the median in the first bucket, the
    // 90th percentile in the second (0.1 to 0.25 s), each interpolated.
    EXPECT_EQ(TallyReport::replyPercentileMs(report.total(), 0.5), 83);
    EXPECT_EQ(TallyReport::replyPercentileMs(report.total(), 0.9), 213);

    const QJsonObject json = report.toJson();
    EXPECT_EQ(json[QStringLiteral("total")][QStringLiteral("questions")].toInt(), 15);
    EXPECT_EQ(json[QStringLiteral("days")].toArray().size(), 4);
    // The key must be present with a null value: for an absent key QJsonValue is undefined, and
    // isNull() would be false.
    EXPECT_TRUE(json[QStringLiteral("days")].toArray()[1][QStringLiteral("autoAnswerRate")].isNull());

    const QByteArray csv = report.toCsv();
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding. It is three
    // bytes long, hence mid(3) below.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6); // header, four days, total
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("日期,买家提问")));
    // The same totals as above, with rates as percentages and the two percentiles in seconds, so
    // 83 ms reads 0.083.
    EXPECT_TRUE(lines[5].startsWith(
        QStringLiteral("合计,15,4,2,1,0,2,1,4,3,1,2,70.00%,20.00%,75.00%,10,0.083,0.213")))
        << lines[5].toStdString();
}

TEST_P(DailyTallyTest, BadInputGivesSensibleReports)
{
    // An empty store: today, all zeros.
    TallyReport empty = TallyReport::read(store(), {}, {}, {});
    EXPECT_EQ(empty.days().size(), 1u);
    EXPECT_EQ(empty.total().questions, 0);
    // With no questions there is nothing to divide by, so the rate has no value, which differs
    // from a rate of zero.
    EXPECT_FALSE(TallyReport::autoAnswerRate(empty.total()).has_value());
    EXPECT_FALSE(TallyReport::replyPercentileMs(empty.total(), 0.5).has_value());

    ASSERT_TRUE(store().AddTally({tallyRow(day1, QStringLiteral("shop:a1"), 2, 3, 3)}));
    // The end before the start: the range the other way round, said so.
    const TallyReport swapped = TallyReport::read(store(), day2, day1, {});
    EXPECT_EQ(swapped.from(), day1);
    EXPECT_EQ(swapped.to(), day2);
    EXPECT_EQ(swapped.total().questions, 3);
    EXPECT_EQ(swapped.notes().size(), 1);

    // An account that was deleted or never served: nothing, and a note.
    const TallyReport gone = TallyReport::read(store(), day1, day2, QStringLiteral("nobody"));
    EXPECT_EQ(gone.total().questions, 0);
    EXPECT_EQ(gone.notes().size(), 1);

    // Without dates: the tally's own first and last day.
    const TallyReport whole = TallyReport::read(store(), {}, {}, {});
    EXPECT_EQ(whole.from(), day1);
    EXPECT_EQ(whole.total().questions, 3);

    // A range of centuries is cut to its last ten years.
    const TallyReport huge = TallyReport::read(store(), QDate(1900, 1, 1), QDate(2100, 1, 1), {});
    // One entry per day would otherwise make about 73,000 entries for these two centuries.
    EXPECT_EQ(huge.days().size(), size_t(TallyReport::kMaxDays));
}

TEST_P(DailyTallyTest, OlderDatabaseGetsTheTallyFromTheUpgrade)
{
    makeOldDatabase();
    EXPECT_FALSE(hasTable(QStringLiteral("tDailyTally")));
    EXPECT_EQ(TallyReport::read(store(), day1, day1, {}).notes().size(), 1) << "not upgraded yet: said so";
    ASSERT_TRUE(store().UpDbField());
    EXPECT_TRUE(hasTable(QStringLiteral("tDailyTally")));
    ASSERT_TRUE(store().AddTally({tallyRow(day1, QStringLiteral("shop"), 2, 1, 1)}));
    ASSERT_TRUE(store().AddTally({tallyRow(day1, QStringLiteral("shop"), 2, 1, 1)}));
    // Two separate rows would hold 1 each; reading 2 shows that the upgraded table also adds up by
    // key.
    EXPECT_EQ(stored(QStringLiteral("iQuestions"), day1, QStringLiteral("shop"), 2), 2);
}

TEST_P(DailyTallyTest, UnansweredQuestionsOfTheRangeAndAccount)
{
    {
        // RecordMiss takes no time argument, so the clock set for this block decides the day under
        // which the misses count.
        ScopedManualClock clock(QDateTime(day1, QTime(9, 0)));
        store().RecordMiss(QStringLiteral("能便宜点吗"), QStringLiteral("shop:a1"),
                           QStringLiteral("b(…): 能便宜点吗"));
        store().RecordMiss(QStringLiteral("能便宜点吗"), QStringLiteral("shop:a1"),
                           QStringLiteral("b(…): 能便宜点吗"));
        store().RecordMiss(QStringLiteral("包邮吗"), QStringLiteral("shop:a2"),
                           QStringLiteral("c(…): 包邮吗"));
    }
    {
        // 7 December lies outside the range asked for below, so this question must not appear in
        // it.
        ScopedManualClock clock(QDateTime(day2.addDays(5), QTime(9, 0)));
        store().RecordMiss(QStringLiteral("送什么赠品"), QStringLiteral("shop:a1"),
                           QStringLiteral("d(…): 送什么赠品"));
    }
    const QList<MissedQuestion> range = store().MissRankingBetween(day1, day2, {}, 10);
    ASSERT_EQ(range.size(), 2);
    // The question missed twice ranks before the one missed once.
    EXPECT_EQ(range[0].normalised, QStringLiteral("能便宜点吗"));
    EXPECT_EQ(range[0].count, 2);
    // The account is matched regardless of letter case, as in the tally.
    const QList<MissedQuestion> ofA2 = store().MissRankingBetween(day1, day2, QStringLiteral("SHOP:A2"), 10);
    ASSERT_EQ(ofA2.size(), 1);
    EXPECT_EQ(ofA2[0].normalised, QStringLiteral("包邮吗"));
}

VERBANDO_STORE_BACKENDS(DailyTallyTest);

} // namespace
