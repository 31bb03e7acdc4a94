// The paged reads and writes of the knowledge-base, customer and guestbook
// windows, and the teaching list, on both databases.
#include "StoreTestSupport.h"

#include "base/Clock.h"
#include "store/BrowseFilter.h"
#include "store/DbDialect.h"
#include "store/PagedTable.h"
#include "store/tGuestbook.h"

#include <QSqlRecord>

namespace {
// Noon keeps the time well inside 10 March 2024, so one day back, 23:59:59 and the next midnight
// fall on clearly known sides of a day boundary.
const QDateTime kDay(QDate(2024, 3, 10), QTime(12, 0));
}

// Opens the parameter's database for a test and puts a hand-moved clock behind the store, so times
// the store stamps itself are known values. Rows come in through addEntry or plain SQL and are
// read back through PagedTable, the store's own calls or scalar.
class BrowseStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip raised in the base SetUp only ends that function. Without this check the code
        // below would go on and open a database that the skipped run doesn't have.
        if (IsSkipped())
            return;
        open();
        m_clock = std::make_shared<ManualClock>(kDay);
        installClock(m_clock);
    }
    void TearDown() override
    {
        // The installed clock is global state. TearDown also runs after a skipped SetUp, so this
        // reset has to work when no clock was installed.
        installClock(nullptr);
        StoreTest::TearDown();
    }

    // Saves a knowledge-base entry as of the given time and returns its key. Starting with id 0
    // asks for a new entry, and SaveKbEntry writes the new key back into id. The clock stays at
    // that time afterwards, so later calls are stamped with the time of the last entry added.
    int addEntry(const QString& question, const QString& answer, const QStringList& words,
                 const QDateTime& when = kDay)
    {
        m_clock->set(when);
        int id = 0;
        EXPECT_TRUE(store().SaveKbEntry(id, question, answer, words));
        return id;
    }

    // Pages over the knowledge-base rows of tSmartDb. The fixed condition iCateType = 0 holds in
    // addition to the filter, and the key column is listed first because keys() reads column 0.
    PagedTable kbTable(BrowseFilter filter = {})
    {
        PagedTable table(connection(), QStringLiteral("tSmartDb"), QStringLiteral("iSmartId"),
                         {QStringLiteral("iSmartId"), QStringLiteral("cAdvisoryMsg")},
                         QStringLiteral("iCateType = 0"));
        table.setFilter(std::move(filter));
        return table;
    }

    // Reduces a page to its keys in the order shown, so one comparison checks both which rows came
    // back and how they are sorted.
    static QList<int> keys(const QList<QSqlRecord>& rows)
    {
        QList<int> ids;
        for (const QSqlRecord& r : rows)
            ids << r.value(0).toInt();
        return ids;
    }

    // The same object that installClock received, so setting it here changes what the store sees
    // as now.
    std::shared_ptr<ManualClock> m_clock;
};

TEST_P(BrowseStoreTest, EachFilterConditionFindsWhatItSays)
{
    const int old = addEntry(QStringLiteral("包邮吗"), QStringLiteral("满99包邮"), {QStringLiteral("包邮")},
                             kDay.addDays(-1));
    // The last second of the day: a date condition that compared with midnight only would miss
    // this row. It is also the one row with two keywords and with a percent and an underscore in
    // its answer.
    const int lateOnDay =
        addEntry(QStringLiteral("发什么快递"), QStringLiteral("默认圆通 100%_正品"),
                 {QStringLiteral("快递"), QStringLiteral("发货")}, QDateTime(kDay.date(), QTime(23, 59, 59)));
    // Has no keywords and frequency 0, so it would turn up under "date >=", "frequency =" and
    // "keyword count <=" if the iCateType condition were dropped once it has become a quick
    // phrase.
    const int nextDay = addEntry(QStringLiteral("有优惠吗"), QStringLiteral("今天9折"), {},
                                 QDateTime(kDay.date().addDays(1), QTime(0, 0)));
    store().MyExecSql(QStringLiteral("UPDATE tSmartDb SET iFrequency = 5 WHERE iSmartId = :id"),
                      {{QStringLiteral("id"), lateOnDay}});
    // A quick phrase is no knowledge-base entry.
    store().MyExecSql(QStringLiteral("UPDATE tSmartDb SET iCateType = 1 WHERE iSmartId = :id"),
                      {{QStringLiteral("id"), nextDay}});
    // Sits exactly on the following midnight, which "date =" for 10 March must leave out and "date
    // >=" must take in.
    const int phraseFree = addEntry(QStringLiteral("退货"), QStringLiteral("七天无理由"),
                                    {QStringLiteral("退货")}, QDateTime(kDay.date().addDays(1), QTime(0, 0)));

    using C = BrowseFilter::Compare;
    // One filter condition and the keys it must find. The build step runs later, in the loop, on
    // an empty filter.
    struct Case
    {
        const char* name;
        std::function<void(BrowseFilter&)> build;
        // In ascending key order, which is the order of insertion and the order of a forward page.
        QList<int> expected;
    };
    const QString time = QStringLiteral("dAddTime");
    // AtMost compares with the start of the day: for 10 March the limit is 00:00, so the row of
    // 23:59:59 drops out and just the one of 9 March is left. The search text " 包邮 " matches
    // although the stored answer has no blanks, so the ends are trimmed. A lone "%" taken as a
    // wildcard would return three rows instead of one.
    const std::vector<Case> cases = {
        {"date =", [&](BrowseFilter& f) { f.addDate(time, C::Equal, kDay.date()); }, {lateOnDay}},
        {"date >=",
         [&](BrowseFilter& f) { f.addDate(time, C::AtLeast, kDay.date()); },
         {lateOnDay, phraseFree}},
        {"date <= day start", [&](BrowseFilter& f) { f.addDate(time, C::AtMost, kDay.date()); }, {old}},
        {"frequency >=",
         [&](BrowseFilter& f) { f.addNumber(QStringLiteral("iFrequency"), C::AtLeast, 1); },
         {lateOnDay}},
        {"frequency =",
         [&](BrowseFilter& f) { f.addNumber(QStringLiteral("iFrequency"), C::Equal, 0); },
         {old, phraseFree}},
        {"answer contains",
         [&](BrowseFilter& f) { f.addContains(QStringLiteral("cAnswersMsg"), QStringLiteral(" 包邮 ")); },
         {old}},
        {"percent and underscore are literal",
         [&](BrowseFilter& f) { f.addContains(QStringLiteral("cAnswersMsg"), QStringLiteral("0%_")); },
         {lateOnDay}},
        {"a lone percent finds no other entry",
         [&](BrowseFilter& f) { f.addContains(QStringLiteral("cAnswersMsg"), QStringLiteral("%")); },
         {lateOnDay}},
        {"question contains",
         [&](BrowseFilter& f) { f.addContains(QStringLiteral("cAdvisoryMsg"), QStringLiteral("快递")); },
         {lateOnDay}},
        {"keyword count <=",
         [&](BrowseFilter& f) { f.addNumber(QStringLiteral("iKeyCount"), C::AtMost, 1); },
         {old, phraseFree}},
        {"keyword count >=",
         [&](BrowseFilter& f) { f.addNumber(QStringLiteral("iKeyCount"), C::AtLeast, 2); },
         {lateOnDay}},
        {"combined",
         [&](BrowseFilter& f) {
             // Conditions are joined with "and": the date alone leaves lateOnDay and phraseFree,
             // and the question text then leaves phraseFree.
             f.addDate(time, C::AtLeast, kDay.date());
             f.addContains(QStringLiteral("cAdvisoryMsg"), QStringLiteral("退"));
         },
         {phraseFree}},
        {"statement text in a value stays a value",
         [&](BrowseFilter& f) { f.addContains(QStringLiteral("cAnswersMsg"), QStringLiteral("x) OR (1=1")); },
         {}},
    };
    for (const Case& c : cases) {
        BrowseFilter filter;
        c.build(filter);
        PagedTable table = kbTable(filter);
        // The count and the page are separate queries and must apply the same filter, or the
        // number of pages would not fit the rows shown.
        EXPECT_EQ(table.count(), c.expected.size()) << c.name;
        // Key 0 lies below the stored keys, and a limit of 10 exceeds the four rows, so this one
        // page is the whole result.
        EXPECT_EQ(keys(table.page(0, true, 10)), c.expected) << c.name;
    }
    // All four rows are still there, the quick phrase included: reading with these filters changed
    // nothing in the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb")).toInt(), 4);
}

// Needs no database, so it is a plain TEST and runs once, not once per backend. It looks at the
// text of the conditions, where the test above looks at the rows they find.
TEST(BrowseFilterTest, QuotesAndEmptyTextsAreRefusedAndLinesKeepTheirOrder)
{
    // Refused are both kinds of quotes, and texts with nothing left after trimming, a null string
    // among them.
    for (const QString& text :
         {QStringLiteral("it's"), QStringLiteral("say \"hi\""), QStringLiteral("   "), QString()})
        EXPECT_TRUE(BrowseFilter::textRefused(text)) << text.toStdString();
    // Percent signs, semicolons, dashes and outer blanks are accepted, because the value is not
    // part of the statement text.
    for (const QString& text : {QStringLiteral("100%"), QStringLiteral("a;b--c"), QStringLiteral(" 包邮 ")})
        EXPECT_FALSE(BrowseFilter::textRefused(text)) << text.toStdString();

    BrowseFilter filter;
    filter.addDate(QStringLiteral("dAddTime"), BrowseFilter::Compare::Equal, QDate(2024, 1, 1));
    filter.addNumber(QStringLiteral("iFrequency"), BrowseFilter::Compare::AtMost, 3);
    filter.addContains(QStringLiteral("cAnswersMsg"), QStringLiteral("x"));
    // An ASSERT, since the lines are indexed below and a shorter list would be read out of range.
    ASSERT_EQ(filter.lines().size(), 3);
    for (const QString& line : filter.lines())
        EXPECT_TRUE(line.startsWith(QStringLiteral(" and "))) << line.toStdString();
    // Equality on a date becomes a half-open range, from the start of the day up to but not
    // including the next one. That is how the entry of 23:59:59 counts as part of its day and
    // midnight after it does not.
    EXPECT_TRUE(filter.lines()[0].contains(QStringLiteral("dAddTime >=")));
    EXPECT_TRUE(filter.lines()[0].contains(QStringLiteral("dAddTime <")));
    EXPECT_TRUE(filter.lines()[1].contains(QStringLiteral("iFrequency <=")));
    // The typed text is nowhere in the statement.
    EXPECT_FALSE(filter.sql().contains(u'x'));
}

// Walks 45 rows in pages of 20 to the end and back. PagedTable fetches the rows, while PageCursor
// keeps the page number and the keys from which the next fetch in either direction starts.
TEST_P(BrowseStoreTest, PagingRunsForwardAndBackAcrossBothEnds)
{
    QList<int> all;
    for (int i = 0; i < 45; ++i)
        all << addEntry(QStringLiteral("问题%1").arg(i), QStringLiteral("答案%1").arg(i), {});
    PagedTable table = kbTable();
    PageCursor cursor(20);
    cursor.reset(table.count());
    // 45 rows at 20 a page make 20 + 20 + 5, so three pages.
    ASSERT_EQ(cursor.SumPage(), 3);
    EXPECT_FALSE(cursor.canNext()); // no page shown yet

    // Fetches a page and then tells the cursor its keys and direction. Both steps belong together:
    // nextFrom and priorFrom are worked out from the page last reported, so a fetch that isn't
    // reported leaves them at the old place.
    auto load = [&](int from, bool forward) {
        const QList<int> ids = keys(table.page(from, forward, cursor.pageSize()));
        cursor.loaded(ids, forward);
        return ids;
    };
    EXPECT_EQ(load(0, true), all.mid(0, 20));
    EXPECT_EQ(cursor.PageNo(), 1);
    EXPECT_FALSE(cursor.canPrior());
    EXPECT_FALSE(cursor.canFirst());
    EXPECT_TRUE(cursor.canNext());
    load(cursor.nextFrom(), true);
    // The last page is short: the five rows from index 40 on.
    const QList<int> last = load(cursor.nextFrom(), true);
    EXPECT_EQ(last, all.mid(40));
    EXPECT_EQ(cursor.PageNo(), 3);
    EXPECT_FALSE(cursor.canNext());
    EXPECT_TRUE(cursor.canPrior());

    // Back: shown in descending order.
    QList<int> second = all.mid(20, 20);
    // A backward page starts at the row just before the current page and runs down, so the 20 keys
    // arrive from all[39] to all[20].
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(load(cursor.priorFrom(), false), second);
    EXPECT_EQ(cursor.PageNo(), 2);
    // The lowest and highest key of the page, whatever its order: here the last and the first row
    // as shown. Taking them by position would swap them after a step back.
    EXPECT_EQ(cursor.MinId(), all[20]);
    EXPECT_EQ(cursor.MaxId(), all[39]);
    load(cursor.priorFrom(), false);
    EXPECT_EQ(cursor.PageNo(), 1);
    EXPECT_FALSE(cursor.canPrior());
    // Nothing lies before the first page.
    EXPECT_TRUE(table.page(cursor.priorFrom(), false, 20).isEmpty());

    // Puts the cursor back before the first page. Without it the forward load below would be
    // counted as one page further on, not as page 1.
    cursor.toStart();
    EXPECT_EQ(load(0, true), all.mid(0, 20));
    EXPECT_EQ(cursor.PageNo(), 1);
}

// An entry has rows in tWordList and tSmartQuestion besides its own in tSmartDb. Deleting must
// clear all three for the given keys and leave the fourth entry's rows alone.
TEST_P(BrowseStoreTest, DeletingEntriesRemovesTheirKeywordsAndStoredQuestions)
{
    const int a = addEntry(QStringLiteral("包邮吗"), QStringLiteral("满99包邮"), {QStringLiteral("包邮")});
    const int b = addEntry(QStringLiteral("发什么快递"), QStringLiteral("圆通"), {QStringLiteral("快递")});
    const int c = addEntry(QStringLiteral("退货"), QStringLiteral("七天"), {QStringLiteral("退货")});
    const int keep = addEntry(QStringLiteral("尺码"), QStringLiteral("看表"), {QStringLiteral("尺码")});
    QList<int> told;
    // The callback receives the running total after each entry, here 1, 2, 3, and the return value
    // is the number deleted.
    EXPECT_EQ(store().DeleteKbEntries({a, b, c}, [&](int done) { told << done; }), 3);
    EXPECT_EQ(told, (QList<int>{1, 2, 3}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tWordList")).toInt(), 1);
    // One keyword row is left, and it must be the one of the kept entry; the count alone would not
    // show that.
    EXPECT_EQ(scalar(QStringLiteral("SELECT iSmartId FROM tWordList")).toInt(), keep);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartQuestion WHERE iSmartId <> :k"),
                     {{QStringLiteral("k"), keep}})
                  .toInt(),
              0);
}

TEST_P(BrowseStoreTest, EditingAnEntryReplacesQuestionAnswerAndKeywordsAndKeepsItsFrequency)
{
    // Not const, because SaveKbEntry takes the key by reference and the edit below passes it
    // again. The blanks around the question are there to be trimmed on saving.
    int id = addEntry(QStringLiteral("  包邮吗 "), QStringLiteral("满99包邮"),
                      {QStringLiteral("包邮"), QStringLiteral("邮费")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb")).toString(),
              QStringLiteral("包邮吗"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT iFrequency FROM tSmartDb")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT iClassID FROM tSmartDb")).toInt(), -1);
    // Needs no WHERE, as the table holds a single row; the scalar queries in this test rely on the
    // same.
    store().MyExecSql(QStringLiteral("UPDATE tSmartDb SET iFrequency = 7"));
    const int before = id;
    // A key other than 0 edits that row in place: the key and the row count stay, and the
    // frequency of 7 must not fall back to the 0 of a new entry.
    EXPECT_TRUE(store().SaveKbEntry(id, QStringLiteral("运费多少"), QStringLiteral("十元"),
                                    {QStringLiteral("运费")}));
    EXPECT_EQ(id, before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT iFrequency FROM tSmartDb")).toInt(), 7);
    // The stored count follows the new list, from two keywords down to one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT iKeyCount FROM tSmartDb")).toInt(), 1);
    EXPECT_EQ(store().KbKeywords(id), QStringList{QStringLiteral("运费")});
}

TEST_P(BrowseStoreTest, MissesAreCountedPerQuestionAndRankedOverAccounts)
{
    EXPECT_TRUE(store().RecordMiss(QStringLiteral("能开发票吗？"), QStringLiteral("shopA"),
                                   QStringLiteral("b1(10:00): 能开发票吗？")));
    // Moving the clock a minute separates the first time from the last: the question was first met
    // at 12:00, and both repeats are stamped 12:01.
    m_clock->set(kDay.addSecs(60));
    // The same question in another form and from another account.
    EXPECT_TRUE(store().RecordMiss(QStringLiteral("能开发票吗"), QStringLiteral("shopB"),
                                   QStringLiteral("b2: 能开发票吗")));
    EXPECT_TRUE(
        store().RecordMiss(QStringLiteral("能开发票吗!!"), QStringLiteral("shopA"), QStringLiteral("b3: x")));
    m_clock->set(kDay.addSecs(120));
    EXPECT_TRUE(store().RecordMiss(QStringLiteral("周末发货吗"), QStringLiteral("shopA"),
                                   QStringLiteral("b4: 周末发货吗")));
    // Nothing is left of blanks and question marks once the question is normalised, so there is no
    // key to count under: the call returns false and adds no row.
    EXPECT_FALSE(store().RecordMiss(QStringLiteral("  ？？ "), QStringLiteral("shopA"), QString()));

    // A limit of 0 means no limit, while 1 further down returns just the top row. The three
    // spellings of the invoice question share one key and rank first with a count of 3.
    const QList<MissedQuestion> ranking = store().MissRanking(0);
    ASSERT_EQ(ranking.size(), 2);
    EXPECT_EQ(ranking[0].normalised, TMyDbCls::missKey(QStringLiteral("能开发票吗")));
    EXPECT_EQ(ranking[0].count, 3);
    // An account is listed once, although shopA met the question twice.
    EXPECT_EQ(ranking[0].accounts, (QStringList{QStringLiteral("shopA"), QStringLiteral("shopB")}));
    EXPECT_EQ(ranking[0].first, kDay);
    EXPECT_EQ(ranking[0].last, kDay.addSecs(60));
    EXPECT_FALSE(ranking[0].example.isEmpty());
    EXPECT_EQ(ranking[1].count, 1);
    EXPECT_EQ(ranking[1].accounts, QStringList{QStringLiteral("shopA")});
    // One row per question, whichever account met it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tMissedQuestion")).toInt(), 2);

    EXPECT_EQ(store().MissRanking(1).size(), 1);
    // Takes the normalised form, not the text as typed, and returns the number of rows removed.
    EXPECT_EQ(store().ForgetMiss(ranking[0].normalised), 1);
    ASSERT_EQ(store().MissRanking(0).size(), 1);
    EXPECT_EQ(store().MissRanking(0)[0].normalised, ranking[1].normalised);
}

// A batch of misses (the workers' misses gathered while the main thread was
// busy) leaves the teaching list as recording them one after the other does:
// repeats inside the batch add up, accounts merge, an empty question is no row.
TEST_P(BrowseStoreTest, MissesRecordedTogetherCountAsOneAfterTheOther)
{
    // Three of the five are the same question in different spellings, and one is empty after
    // normalising, so two rows must result.
    const QList<IMyDbClsInt::MissToRecord> misses = {
        {QStringLiteral("能开发票吗？"), QStringLiteral("shopA"), QStringLiteral("b1: 能开发票吗？")},
        {QStringLiteral("周末发货吗"), QStringLiteral("shopB"), QStringLiteral("b2: 周末发货吗")},
        {QStringLiteral("能开发票吗"), QStringLiteral("shopB"), QStringLiteral("b3: 能开发票吗")},
        {QStringLiteral("  ？？ "), QStringLiteral("shopA"), QString()},
        {QStringLiteral("能开发票吗!!"), QStringLiteral("shopA"), QStringLiteral("b4: x")},
    };
    // Flattens the list into strings, so that one comparison covers order, key, count, accounts
    // and example. The chained arg calls would misread a percent sign followed by a digit in an
    // earlier value; these samples contain none.
    auto ranking = [&] {
        QStringList rows;
        for (const MissedQuestion& m : store().MissRanking(0))
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(m.normalised)
                        .arg(m.count)
                        .arg(m.accounts.join(u','))
                        .arg(m.example);
        return rows;
    };
    for (const IMyDbClsInt::MissToRecord& miss : misses)
        store().RecordMiss(miss.question, miss.account, miss.example);
    const QStringList oneByOne = ranking();
    ASSERT_EQ(oneByOne.size(), 2);
    // The batch has to start from an empty table as the single calls did, or its counts would be
    // added to theirs.
    store().MyExecSql(QStringLiteral("DELETE FROM tMissedQuestion"));

    // Returns the misses recorded, not the rows: five less the empty one is 4.
    EXPECT_EQ(store().RecordMisses(misses), 4);
    EXPECT_EQ(ranking(), oneByOne);
    EXPECT_EQ(store().RecordMisses({}), 0);
}

TEST_P(BrowseStoreTest, GuestbookListsBuyersSinceADayAndMarksAndDeletesMessages)
{
    // Sets the message time itself, so the clock plays no part in which day a message belongs to.
    auto leave = [&](const QString& buyer, const QDateTime& when, const QString& text) {
        tGuestbook g;
        g.cSeftAccName = QStringLiteral("shop");
        g.cClassAccName = buyer;
        g.cMessage = text;
        g.dData = when;
        store().SaveGuestbook(g);
    };
    leave(QStringLiteral("old"), kDay.addDays(-1), QStringLiteral("昨天的留言"));
    leave(QStringLiteral("amy"), kDay.addDays(-1), QStringLiteral("昨天"));
    leave(QStringLiteral("amy"), kDay, QStringLiteral("请回电 ' ; --"));
    // Exactly on the limit used below, which therefore has to be inclusive for bob to be listed.
    leave(QStringLiteral("bob"), QDateTime(kDay.date(), QTime(0, 0)), QStringLiteral("零点"));
    const QDateTime since = kDay.date().startOfDay();
    // "old" wrote only the day before and is left out. amy wrote on both days and appears once.
    EXPECT_EQ(store().GuestbookAccounts(since), (QStringList{QStringLiteral("amy"), QStringLiteral("bob")}));
    const QList<tGuestbook> amy = store().GuestbookMessages(QStringLiteral("amy"), since);
    ASSERT_EQ(amy.size(), 1);
    EXPECT_EQ(amy[0].cMessage, QStringLiteral("请回电 ' ; --"));
    EXPECT_FALSE(amy[0].bCheck);

    EXPECT_EQ(store().SetGuestbookRead({amy[0].ID}, true), 1);
    // value(0) gives a default entry if the list is empty, so a missing message shows up as a
    // failed check and not as a read out of range.
    const tGuestbook read = store().GuestbookMessages(QStringLiteral("amy"), since).value(0);
    EXPECT_TRUE(read.bCheck);
    // The time of reading comes from the installed clock, which has stood at kDay since SetUp.
    EXPECT_EQ(read.dCheckData, kDay);

    EXPECT_EQ(store().DeleteGuestbook({amy[0].ID}), 1);
    // amy still has the message of the day before, but none since the limit, so she leaves the
    // list while three of the four rows remain.
    EXPECT_EQ(store().GuestbookAccounts(since), QStringList{QStringLiteral("bob")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tGuestbook")).toInt(), 3);
}

TEST_P(BrowseStoreTest, CustomerRecordsFilterByDayEditAndDelete)
{
    // Inserts by SQL to choose dCreated freely. The date goes through dateParam so that it is
    // stored in the form the filter compares with. The highest key is the row just added, as keys
    // grow with each insert.
    auto addBuyer = [&](const QString& account, const QDateTime& created) {
        store().MyExecSql(
            QStringLiteral("INSERT INTO tBuyerInfo (cClassAccName, cName, cCity, cTel, cMail, cAlipay, "
                           "cMemo, cUserId, dCreated) VALUES (:a, '', '', '', '', '', '', '', :c)"),
            {{QStringLiteral("a"), account}, {QStringLiteral("c"), DbDialect::dateParam(created)}});
        return scalar(QStringLiteral("SELECT max(iBuyerid) FROM tBuyerInfo")).toInt();
    };
    const int late = addBuyer(QStringLiteral("late"), QDateTime(kDay.date(), QTime(23, 59)));
    addBuyer(QStringLiteral("next"), QDateTime(kDay.date().addDays(1), QTime(0, 0)));
    const int other = addBuyer(QStringLiteral("o'brien"), kDay.addDays(-3));

    BrowseFilter onDay;
    onDay.addDate(QStringLiteral("dCreated"), BrowseFilter::Compare::Equal, kDay.date());
    // No fixed condition here, unlike the knowledge-base table: the filter alone picks the rows.
    PagedTable table(connection(), QStringLiteral("tBuyerInfo"), QStringLiteral("iBuyerid"),
                     {QStringLiteral("iBuyerid")});
    table.setFilter(onDay);
    EXPECT_EQ(keys(table.page(0, true, 20)), QList<int>{late});

    // Filled by position, so the order of the values matters. The checks below tie the second to
    // cName and the last to cRemarks.
    TMyDbCls::BuyerEdit edit{QStringLiteral("pay@x"), QStringLiteral("张三"), QStringLiteral("浙江"),
                             QStringLiteral("杭州"),  QStringLiteral("138"),  QStringLiteral("m@x"),
                             QStringLiteral("VIP")};
    EXPECT_TRUE(store().SaveBuyerEdit(late, edit));
    EXPECT_EQ(scalar(QStringLiteral("SELECT cName FROM tBuyerInfo WHERE iBuyerid = :i"),
                     {{QStringLiteral("i"), late}})
                  .toString(),
              QStringLiteral("张三"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT cRemarks FROM tBuyerInfo WHERE iBuyerid = :i"),
                     {{QStringLiteral("i"), late}})
                  .toString(),
              QStringLiteral("VIP"));
    // Returns the number of rows deleted. The customer created at the following midnight is the
    // one left.
    EXPECT_EQ(store().DeleteBuyers({late, other}), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tBuyerInfo")).toInt(), 1);
}

// TEST_P bodies run only through an instantiation, which supplies the backend parameter. The plain
// BrowseFilterTest isn't part of it.
VERBANDO_STORE_BACKENDS(BrowseStoreTest);
