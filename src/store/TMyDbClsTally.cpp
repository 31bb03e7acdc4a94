// The daily tally of the statistics window: counts added by the desktops'
// batches, read back per day and run mode.
#include "TMyDbCls.h"

#include "SaveTransaction.h"

#include <QSqlRecord>

#include <algorithm>
#include <map>
#include <tuple>

namespace {
// Adds batches of counts to tDailyTally, one row per day, account and run mode, and sums them back
// for a range of days. AddTally merges its input and lets the database add the numbers; ReadTally
// reads them back per day and run mode. Both build their SQL from one list of column names and
// reach the matching struct members through countFields. Days are stored as plain integers,
// converted by dayNumber and dayOf.
const char* const kCountColumns[] = {
    "iQuestions",   "iExact",   "iKeyword", "iSimilar", "iMenu",    "iFallback", "iHandOff", "iAssistShown",
    "iAssistTaken", "iLearned", "iReply0",  "iReply1",  "iReply2",  "iReply3",   "iReply4",  "iReply5",
    "iReply6",      "iReply7",  "iReply8",  "iReply9",  "iReply10", "iReply11"};
constexpr int kCountColumnCount = static_cast<int>(std::size(kCountColumns));
// Stops the build when the number of reply buckets changes without the column list following: ten
// fixed counts plus one column per bucket.
static_assert(kCountColumnCount == 10 + DailyTallyRow::kReplyBuckets);

// The order must be that of kCountColumns, since position alone ties a column to its member;
// swapping two entries in one place would silently mix up counts. The pointers lead into the given
// row, for reading in AddTally and for writing in ReadTally, and hold only while that row lives.
std::array<int*, kCountColumnCount> countFields(DailyTallyRow& row)
{
    std::array<int*, kCountColumnCount> fields = {
        &row.questions, &row.exact,   &row.keyword,     &row.similar,     &row.menu,
        &row.fallback,  &row.handOff, &row.assistShown, &row.assistTaken, &row.learned};
    for (int i = 0; i < DailyTallyRow::kReplyBuckets; ++i)
        fields[static_cast<size_t>(10 + i)] = &row.replies[static_cast<size_t>(i)];
    return fields;
}

// 7 March 2024 becomes 20240307. Larger numbers are later days, so ranges, MIN and MAX work on the
// integer column.
int dayNumber(const QDate& day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

// Takes the digits apart again: 20240307 gives 2024, then 202403 % 100 = 3, then 7. A number that
// is no calendar day, such as 20240231, gives an invalid date.
QDate dayOf(int number)
{
    return QDate(number / 10000, number / 100 % 100, number % 100);
}
} // namespace

int TMyDbCls::tallyDay(const QDate& day)
{
    return dayNumber(day);
}

bool TMyDbCls::AddTally(const std::vector<DailyTallyRow>& rows)
{
    // One row per key, written in key order: two desktops adding to the
    // same rows of a server then take the rows' locks in the same order and
    // never wait for each other in a circle.
    using Key = std::tuple<int, QString, int>;
    std::map<Key, DailyTallyRow> merged;
    for (const DailyTallyRow& row : rows) {
        if (!row.day.isValid() || row.isEmpty())
            continue;
        const QString account = row.account.trimmed();
        // Accounts that differ only in case or outer spaces share one entry within a batch.
        DailyTallyRow& into = merged[Key{dayNumber(row.day), account.toLower(), row.runMode}];
        // A day not yet valid marks an entry the map has just created; it takes the spelling of
        // the first row that reached it.
        if (!into.day.isValid()) {
            into.day = row.day;
            into.account = account;
            into.runMode = row.runMode;
        }
        into.add(row);
    }
    // Nothing left to add counts as success, and no transaction is opened.
    if (merged.empty())
        return true;

    // Three lists grow side by side. The first count gives the column iQuestions, the placeholder
    // :n0 and the sum iQuestions = tDailyTally.iQuestions + excluded.iQuestions, where excluded is
    // the row being offered.
    QStringList columns{QStringLiteral("iDay"), QStringLiteral("cAccount"), QStringLiteral("iRunType")};
    QStringList values{QStringLiteral(":day"), QStringLiteral(":acc"), QStringLiteral(":mode")};
    QStringList sums;
    for (int i = 0; i < kCountColumnCount; ++i) {
        const QString column = QLatin1String(kCountColumns[i]);
        columns << column;
        values << QStringLiteral(":n%1").arg(i);
        // Added on the server, in the row's lock: never a count read here and written back.
        sums << QStringLiteral("%1 = tDailyTally.%1 + excluded.%1").arg(column);
    }
    // ON CONFLICT needs a unique constraint on exactly these three columns.
    const QString sql =
        QStringLiteral("INSERT INTO tDailyTally (%1) VALUES (%2) ON CONFLICT (iDay, cAccount, "
                       "iRunType) DO UPDATE SET %3")
            .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                 sums.join(QStringLiteral(", ")));
    SaveTransaction transaction(FconData);
    for (auto& [key, row] : merged) {
        DbParams params{{QStringLiteral("day"), std::get<0>(key)},
                        {QStringLiteral("acc"), row.account},
                        {QStringLiteral("mode"), row.runMode}};
        // Negative counts are sent as 0, so a batch cannot lower a stored total.
        const auto fields = countFields(row);
        for (int i = 0; i < kCountColumnCount; ++i)
            params.append({QStringLiteral("n%1").arg(i), std::max(0, *fields[static_cast<size_t>(i)])});
        execQuery(qryTempB, sql, params);
    }
    transaction.commit();
    return true;
}

// Both end days are included. A blank account sums over all accounts, and the rows returned then
// carry an empty account.
std::vector<DailyTallyRow> TMyDbCls::ReadTally(const QDate& from, const QDate& to, const QString& account)
{
    QStringList sums;
    for (const char* column : kCountColumns)
        sums << QStringLiteral("SUM(%1) AS %1").arg(QLatin1String(column));
    QString sql =
        QStringLiteral("SELECT iDay, iRunType, %1 FROM tDailyTally WHERE iDay >= :from AND iDay <= :to")
            .arg(sums.join(QStringLiteral(", ")));
    DbParams params{{QStringLiteral("from"), dayNumber(from)}, {QStringLiteral("to"), dayNumber(to)}};
    if (!account.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND cAccount = :acc");
        params.append({QStringLiteral("acc"), account.trimmed()});
    }
    sql += QStringLiteral(" GROUP BY iDay, iRunType ORDER BY iDay, iRunType");
    std::vector<DailyTallyRow> rows;
    QSqlQuery& q = openQuery(qryTempA, sql, params);
    // By position: a look-up by name builds the row's record every time,
    // which costs more than the rest of the read for a year of rows.
    while (q.next()) {
        DailyTallyRow row;
        row.day = dayOf(q.value(0).toInt());
        row.runMode = q.value(1).toInt();
        row.account = account.trimmed();
        // The counts start at position 2, after iDay and iRunType, in the order the sums were
        // listed. A new column in front of them in the SELECT would shift every count.
        const auto fields = countFields(row);
        for (int i = 0; i < kCountColumnCount; ++i)
            *fields[static_cast<size_t>(i)] = std::max(0, q.value(2 + i).toInt());
        // Drops rows whose stored number is no real day.
        if (row.day.isValid())
            rows.push_back(row);
    }
    q.finish();
    return rows;
}

std::pair<QDate, QDate> TMyDbCls::TallySpan(const QString& account)
{
    QString sql = QStringLiteral("SELECT MIN(iDay) AS iFirst, MAX(iDay) AS iLast FROM tDailyTally");
    DbParams params;
    if (!account.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE cAccount = :acc");
        params.append({QStringLiteral("acc"), account.trimmed()});
    }
    QSqlQuery& q = openQuery(qryTempA, sql, params);
    std::pair<QDate, QDate> span;
    // MIN and MAX give one row even when nothing matches, with nulls in it, so a row alone proves
    // nothing. The null test leaves both dates invalid in that case.
    if (q.next() && !fieldIsNull(q, QStringLiteral("iFirst"))) {
        span.first = dayOf(fieldInt(q, QStringLiteral("iFirst")));
        span.second = dayOf(fieldInt(q, QStringLiteral("iLast")));
    }
    q.finish();
    return span;
}

QStringList TMyDbCls::TallyAccounts()
{
    QStringList accounts;
    QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT DISTINCT cAccount FROM tDailyTally"));
    while (q.next())
        accounts << fieldText(q, QStringLiteral("cAccount"));
    q.finish();
    // Sorted here so that the order ignores case.
    accounts.sort(Qt::CaseInsensitive);
    return accounts;
}
