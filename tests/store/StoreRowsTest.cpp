// The reader of many small statements: the same rows on both databases, the
// run each row belongs to, errors, and statements kept prepared that never
// stand in the way of closing, reopening or compacting the connection.
#include "StoreTestSupport.h"

#include "store/DbError.h"
#include "store/StoreRows.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

namespace {
class StoreRowsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        open();
        store().MyExecSql(QStringLiteral("INSERT INTO tWordList (cWord, iWordCount, iSmartId) VALUES "
                                         "('快递', 3, 0), ('Ab', 5, 0), ('  空格 ', 7, 0), ('', 2, 30)"));
    }

    StoreRows rows()
    {
        return StoreRows(
            connection(),
            [this](const QString& sql, const std::function<void(QSqlQuery&)>& bind) -> QSqlQuery& {
                auto& query = m_queries[sql];
                if (!query) {
                    query = std::make_unique<QSqlQuery>(connection().database());
                    if (!query->prepare(sql))
                        throw DbError(query->lastError().text());
                }
                bind(*query);
                if (!query->exec())
                    throw DbError(query->lastError().text());
                return *query;
            });
    }

    // "run:term=df" for every row of reading `terms` one run each.
    QStringList read(const QStringList& terms)
    {
        std::vector<QVariantList> runs;
        for (const QString& term : terms)
            runs.push_back({term});
        QStringList seen;
        rows().run(
            QStringLiteral("SELECT cWord, iWordCount FROM tWordList WHERE cWord = ? ORDER BY iWordCount"),
            runs, [&](std::size_t run, const StoreRow& row) {
                seen << QStringLiteral("%1:%2=%3").arg(run).arg(row.text(0)).arg(row.integer(1));
            });
        return seen;
    }

    std::map<QString, std::unique_ptr<QSqlQuery>> m_queries;
};

TEST_P(StoreRowsTest, RowsComeWithTheRunTheyWereReadForAsStored)
{
    // Blanks are kept, the text compares without letter case, a term without
    // rows gives none, and the totals row is an empty text.
    EXPECT_EQ(read({QStringLiteral("快递"), QStringLiteral("没有"), QStringLiteral("ab"),
                    QStringLiteral("  空格 "), QString()}),
              (QStringList{QStringLiteral("0:快递=3"), QStringLiteral("2:Ab=5"),
                           QStringLiteral("3:  空格 =7"), QStringLiteral("4:=2")}));
    // Numbers are bound as numbers.
    QStringList terms;
    rows().run(QStringLiteral(
                   "SELECT cWord FROM tWordList WHERE iWordCount > ? AND iWordCount < ? ORDER BY iWordCount"),
               QVariantList{2, qint64(7)}, [&](std::size_t, const StoreRow& row) { terms << row.text(0); });
    EXPECT_EQ(terms, (QStringList{QStringLiteral("快递"), QStringLiteral("Ab")}));
}

TEST_P(StoreRowsTest, ErrorsAreThrownAndTheNextReadStartsAfresh)
{
    EXPECT_THROW(rows().run(QStringLiteral("SELECT nothing FROM tNoSuchTable WHERE x = ?"), QVariantList{1},
                            [](std::size_t, const StoreRow&) {}),
                 DbError);
    // A handler that gives up in the middle of the rows leaves nothing half read.
    struct Stop
    {
    };
    int seen = 0;
    EXPECT_THROW(
        rows().run(QStringLiteral("SELECT cWord FROM tWordList WHERE iWordCount > ? ORDER BY iWordCount"),
                   QVariantList{0},
                   [&](std::size_t, const StoreRow&) {
                       ++seen;
                       throw Stop{};
                   }),
        Stop);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(read({QStringLiteral("快递"), QStringLiteral("AB")}),
              (QStringList{QStringLiteral("0:快递=3"), QStringLiteral("1:Ab=5")}));
}

TEST_P(StoreRowsTest, KeptStatementsLetTheConnectionCloseReopenAndCompact)
{
    ASSERT_EQ(read({QStringLiteral("快递")}).size(), 1);
    m_queries.clear();
    EXPECT_TRUE(connection().MyCompactDatabase()) << qPrintable(connection().lastError());
    store().MyExecSql(QStringLiteral("UPDATE tWordList SET iWordCount = 4 WHERE cWord = '快递'"));
    EXPECT_EQ(read({QStringLiteral("快递")}), QStringList{QStringLiteral("0:快递=4")});
    m_queries.clear();
    connection().close();
    if (!isPostgres()) {
        // The last connection to close takes the write-ahead log away: one
        // left open by a statement would keep it.
        EXPECT_FALSE(QFile::exists(settings().filePath + QStringLiteral("-wal")));
    }
    ASSERT_TRUE(connection().open()) << qPrintable(connection().lastError());
    EXPECT_EQ(read({QStringLiteral("快递")}), QStringList{QStringLiteral("0:快递=4")});
}

VERBANDO_STORE_BACKENDS(StoreRowsTest);
} // namespace
