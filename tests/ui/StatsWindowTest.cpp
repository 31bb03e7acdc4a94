// The statistics window on a real store: what it shows, what the command
// line prints and what the CSV export holds are the same figures.
#include "UiTestSupport.h"

#include "app/RunServices.h"
#include "base/MessageBoxes.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"
#include "ui/conversation/TfrmTeachNext.h"
#include "ui/manage/KbEntryDialog.h"
#include "ui/manage/TfrmQAutoDb.h"
#include "ui/program/TfrmDm.h"
#include "ui/stats/TfrmStats.h"

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTextEdit>

namespace {
// Turns a UTF-8 literal into a QString, which the Chinese captions and questions below need; a
// Latin-1 conversion would garble them.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The two dates leave 2 November between them without any tally, so a range from kDay1 to kDay3
// also checks how a day with no figures is shown.
const QDate kDay1(2026, 11, 1);
const QDate kDay3(2026, 11, 3);

// Each test fills a fresh store through seed(), then reads the same figures by separate paths: the
// window's widgets, the CSV it exports and the JSON of the command line program. Message boxes go
// to a recording handler for the length of a test.
class StatsWindowTest : public StoreHomeTest
{
protected:
    void SetUp() override
    {
        // The base comes first, and the current handler is saved before ours is installed; the
        // other way round m_previous would hold our own handler and TearDown would restore
        // nothing. TearDown undoes the steps in reverse.
        StoreHomeTest::SetUp();
        m_messages = std::make_shared<RecordingMessageHandler>();
        m_previous = messageHandler();
        installMessageHandler(m_messages);
    }
    void TearDown() override
    {
        installMessageHandler(m_previous);
        StoreHomeTest::TearDown();
    }
    TMyDbCls& store() { return run().store(); }

    void seed()
    {
        DailyTallyRow a;
        a.day = kDay1;
        a.account = U("shop:a1");
        a.runMode = 2;
        // The outcomes add up to the questions: 5 exact + 3 keyword + 1 similar + 2 fallback + 1
        // hand-off = 12.
        a.questions = 12;
        a.exact = 5;
        a.keyword = 3;
        a.similar = 1;
        a.fallback = 2;
        a.handOff = 1;
        a.replies = {4, 5, 2, 1, 0, 0, 0, 0, 0, 0};
        DailyTallyRow b;
        b.day = kDay3;
        b.account = U("shop:a2");
        b.runMode = 1;
        b.questions = 7;
        b.assistShown = 6;
        b.assistTaken = 4;
        b.learned = 3;
        b.replies = {0, 0, 0, 1, 2, 3, 1, 0, 0, 0};
        // The copy keeps the account shop:a1, so kDay3 has rows from two accounts and two run
        // modes that must be merged into one day. Outcomes not wanted here are zeroed below,
        // leaving 3 menu + 1 fallback = 4 questions.
        DailyTallyRow c = a;
        c.day = kDay3;
        c.runMode = 3;
        c.exact = c.keyword = c.similar = c.handOff = 0;
        c.questions = 4;
        c.menu = 3;
        c.fallback = 1;
        ASSERT_TRUE(store().AddTally({a, b, c}));
        // The misses are recorded with the time set to kDay1, inside the range the tests ask for;
        // with the real time they could fall outside it.
        ScopedManualClock clock(QDateTime(kDay1, QTime(15, 0)));
        store().RecordMiss(U("能便宜点吗"), U("shop:a1"), U("b(2026-11-01 15:00:00): 能便宜点吗"));
        // The same question a second time makes one entry with two misses, not two entries: the
        // tests expect two rows for these three calls.
        store().RecordMiss(U("能便宜点吗"), U("shop:a1"), U("b(2026-11-01 15:00:00): 能便宜点吗"));
        store().RecordMiss(U("包邮吗"), U("shop:a2"), U("c(2026-11-01 15:00:00): 包邮吗"));
    }

    // Runs the real program as a second process on the same home folder and returns its JSON
    // object. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value; output that is no JSON object comes back as an empty object. Use it only for calls
    // that should exit with 0.
    QJsonObject cli(const QStringList& options)
    {
        QProcess process;
        process.start(QStringLiteral(VERBANDO_CLI), QStringList{"--home", home(), "stats"} + options);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // A row of figures as the window's table and the CSV write it, from the JSON's numbers.
    static QStringList fromJson(const QString& first, const QJsonObject& f)
    {
        // A key missing from the JSON reads as 0 here, so a misspelt key shows up only where the
        // window has another figure.
        auto n = [&](const char* key) { return QString::number(f.value(QLatin1String(key)).toInt()); };
        // Null means there is no rate to give and becomes an empty cell, which is not the same as
        // 0.00%. A value of 0.75 becomes "75.00%".
        auto pct = [&](const char* key) {
            const QJsonValue v = f.value(QLatin1String(key));
            return v.isNull() ? QString() : QString::number(v.toDouble() * 100.0, 'f', 2) + u'%';
        };
        // Milliseconds to seconds with three decimals: 1500 becomes "1.500". Null again gives an
        // empty cell.
        auto sec = [&](const char* key) {
            const QJsonValue v = f.value(QLatin1String(key));
            return v.isNull() ? QString() : QString::number(v.toDouble() / 1000.0, 'f', 3);
        };
        // The order is that of the table's columns and of the CSV header; a new column has to be
        // added at the same position here.
        return {first,
                n("questions"),
                n("exact"),
                n("keyword"),
                n("similar"),
                n("menu"),
                n("fallback"),
                n("handOff"),
                n("assistShown"),
                n("assistTaken"),
                n("other"),
                n("learned"),
                pct("autoAnswerRate"),
                pct("fallbackRate"),
                pct("assistAdoption"),
                n("replies"),
                sec("replyMedianMs"),
                sec("replyP90Ms")};
    }

    static QStringList tableRow(QTableWidget* table, int row)
    {
        QStringList cells;
        // A cell without an item counts as empty text, so it matches the empty string fromJson()
        // gives for a null.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells;
    }

    // Compares window, CSV and command line for one account, or for all when account is empty. The
    // caller must already have set the window to kDay1..kDay3 and to the same account, since only
    // the command line gets them here. A failed ASSERT leaves this function, not the calling test.
    void expectAgreement(TfrmStats& window, const QString& account)
    {
        QStringList options{"--from", kDay1.toString(Qt::ISODate), "--to", kDay3.toString(Qt::ISODate)};
        if (!account.isEmpty())
            options << "--account" << account;
        const QJsonObject json = cli(options);
        const QJsonArray days = json.value("days").toArray();
        ASSERT_EQ(days.size(), 3);

        const QString csvFile = home() + QStringLiteral("stats.csv");
        // A test may call this twice with the same path, so the export has to replace the earlier
        // file or the line count below is wrong.
        ASSERT_TRUE(window.exportCsv(csvFile));
        QFile file(csvFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a spreadsheet reads it as UTF-8";
        // The three bytes of the byte order mark are cut off first, else they would stick to the
        // first header name. Skipping empty parts drops the piece after a final line break.
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 5); // header, three days, total
        EXPECT_EQ(lines[0].split(u','), TallyReport::csvHeader());

        QTableWidget* table = window.table();
        ASSERT_EQ(table->rowCount(), 4);
        // The CSV has a header line that the table lacks, so table row i is line i + 1. Splitting
        // at commas is enough as long as no cell holds a comma or quotes.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject day = days[i].toObject();
            const QStringList expected = fromJson(day.value("day").toString(), day);
            EXPECT_EQ(tableRow(table, i), expected) << "day " << i;
            EXPECT_EQ(lines[i + 1].split(u','), expected) << "day " << i;
        }
        const QStringList total = fromJson(U("合计"), json.value("total").toObject());
        EXPECT_EQ(tableRow(table, 3), total);
        EXPECT_EQ(lines[4].split(u','), total);
        EXPECT_EQ(window.summary()->text(), TfrmStats::summaryText(window.report().total()));
        EXPECT_TRUE(window.summary()->text().contains(
            U("买家提问 %1").arg(json.value("total").toObject().value("questions").toInt())));

        const QJsonArray misses = json.value("unanswered").toArray();
        // ASSERT, because the loop below reads item(i, 0) for every entry and would follow a null
        // pointer if rows were missing.
        ASSERT_EQ(window.unanswered()->rowCount(), misses.size());
        for (int i = 0; i < misses.size(); ++i)
            EXPECT_EQ(window.unanswered()->item(i, 0)->text(),
                      misses[i].toObject().value("question").toString());
    }

    std::shared_ptr<RecordingMessageHandler> m_messages;
    std::shared_ptr<IMessageHandler> m_previous;
};
} // namespace

TEST_F(StatsWindowTest, WindowCommandLineAndCsvShowTheSameFigures)
{
    seed();
    TfrmStats window(store(), {U("shop:a1"), U("shop:a2")});
    window.setRange(kDay1, kDay3);
    // 12 + 7 + 4 from the three seeded rows.
    EXPECT_EQ(window.report().total().questions, 23);
    EXPECT_EQ(window.chartCategories(), (QStringList{U("11-01"), U("11-02"), U("11-03")}));
    EXPECT_FALSE(window.handledChart()->series().isEmpty());
    expectAgreement(window, {});
    ASSERT_EQ(window.unanswered()->rowCount(), 2);

    // Only row b belongs to shop:a2, so 7 questions remain, yet the table still has all three
    // days.
    ASSERT_TRUE(window.setAccount(U("shop:a2")));
    EXPECT_EQ(window.report().total().questions, 7);
    expectAgreement(window, U("shop:a2"));
    ASSERT_EQ(window.unanswered()->rowCount(), 1);
    // The list shows the question in the form missKey() gives it, not necessarily as the buyer
    // typed it.
    EXPECT_EQ(window.unanswered()->item(0, 0)->text(), TMyDbCls::missKey(U("包邮吗")));
}

TEST_F(StatsWindowTest, BadInputGivesSensibleFiguresAndMessages)
{
    // An empty store: zeros and a line that says why.
    TfrmStats window(store(), {U("shop:a1")});
    window.reload();
    EXPECT_EQ(window.report().total().questions, 0);
    EXPECT_FALSE(window.notes()->isHidden());
    EXPECT_TRUE(window.notes()->text().contains(U("还没有统计")));

    seed();
    // The end before the start: the range the other way round, said so.
    window.setRange(kDay3, kDay1);
    // The date fields are corrected too, not just the range used for the figures. The window was
    // built before seed(), so setRange() must also read the store again.
    EXPECT_EQ(window.fromEdit()->date(), kDay1);
    EXPECT_EQ(window.toEdit()->date(), kDay3);
    EXPECT_EQ(window.report().total().questions, 23);
    EXPECT_TRUE(window.notes()->text().contains(U("结束日期早于开始日期")));

    // shop:a2 is no longer served: its figures stay, marked.
    QStringList items;
    for (int i = 0; i < window.accountBox()->count(); ++i)
        items << window.accountBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{U("全部帐号"), U("shop:a1"), U("shop:a2（已删除）")}));

    // A year drawn by the week.
    window.setRange(kDay3.addDays(-364), kDay3);
    // Both ends count, so 364 days back gives 365 days. They touch 53 calendar weeks, one under
    // the limit checked for the chart.
    EXPECT_EQ(window.report().days().size(), 365u);
    EXPECT_LE(window.chartCategories().size(), 54);

    const QJsonObject swapped =
        cli({"--from", kDay3.toString(Qt::ISODate), "--to", kDay1.toString(Qt::ISODate)});
    EXPECT_EQ(swapped.value("from").toString(), kDay1.toString(Qt::ISODate));
    EXPECT_EQ(swapped.value("total").toObject().value("questions").toInt(), 23);
    const QJsonObject nobody = cli({"--account", "nobody"});
    EXPECT_EQ(nobody.value("total").toObject().value("questions").toInt(), 0);
    EXPECT_EQ(nobody.value("notes").toArray().size(), 1);

    // Started directly because cli() expects exit code 0. A date that cannot be read must give 2
    // and leave standard output empty.
    QProcess process;
    process.start(QStringLiteral(VERBANDO_CLI), {"--home", home(), "stats", "--from", "yesterday"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

TEST_F(StatsWindowTest, TrayMenuOpensItAndAClickTeachesAnUnansweredQuestion)
{
    seed();
    run().loadDictionary();
    TfrmDm dm([] {});
    dm.setStore(&run().comm(), &run().store());
    QAction* entry = nullptr;
    for (QAction* action : dm.pmMain()->actions()) {
        if (action->text() == U("运营统计"))
            entry = action;
    }
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    TfrmStats* window = dm.openStats();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), U("运营统计"));
    // A second request returns the window already open instead of making another.
    EXPECT_EQ(dm.openStats(), window);
    window->setRange(kDay1, kDay3);
    ASSERT_EQ(window->unanswered()->rowCount(), 2);

    TfrmQAutoDb* kb = dm.openAutoDb();
    ASSERT_TRUE(kb);
    QString asked;
    // Stands in for showing the dialog, which would otherwise wait for a user. It notes the
    // question offered, fills in an answer and accepts; accept() sets the result returned here. It
    // must be in place before teachRow().
    kb->teachNext()->setDialogRunner([&](QDialog& d) {
        auto& dialog = static_cast<KbEntryDialog&>(d);
        asked = dialog.questionEdit()->text();
        dialog.answerEdit()->setPlainText(U("亲，已经是最低价了"));
        dialog.accept();
        return d.result();
    });
    // Row 0 is the question missed twice. The window is given no pointer to kb here; the two meet
    // through dm, which opened both.
    window->teachRow(0);
    EXPECT_EQ(asked, U("能便宜点吗"));
    EXPECT_EQ(kb->tabs()->currentWidget(), kb->teachNext());
    EXPECT_EQ(store().MissRanking(0).size(), 1) << "taught: it left the list";
    window->reload();
    EXPECT_EQ(window->unanswered()->rowCount(), 1);
}
