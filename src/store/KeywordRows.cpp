/*
 * Reads keyword rows of tWordList through SQLite's C interface, with statements cached on the
 * connection. Both functions return false, with the output untouched, when the database is not
 * SQLite, and true without a query for empty input; SQLite errors are thrown as DbError. One
 * fetches the scores for a whole word list in a single query, the other looks candidates up one at
 * a time.
 */
#include "KeywordRows.h"

#include "DbConnection.h"
#include "DbDialect.h"
#include "DbError.h"
#include "DirectStatements.h"

#include <sqlite3.h>

namespace {
DbError sqliteError(sqlite3* handle)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

// A money column as the query class would give it to DbDialect::moneyFromDb.
Currency columnMoney(sqlite3_stmt* statement, int column)
{
    // SQLite types each value rather than the column, so rows of one column can differ here.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Currency::fromInt(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return Currency::fromDouble(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return Currency();
    default:
        return DbDialect::moneyFromDb(DirectStatements::columnText(statement, column));
    }
}
} // namespace

bool readKeywordRowsDirect(DbConnection& connection, const QStringList& words, std::vector<KeywordRow>& rows)
{
    sqlite3* handle = DirectStatements::handleOf(connection.database());
    if (!handle)
        return false;
    if (words.isEmpty())
        return true;
    // One placeholder per word: three words give IN (?,?,?). The text depends only on the word
    // count, so lists of equal length share a cached statement.
    const QByteArray sql =
        QStringLiteral("SELECT iSmartId, fScore, iFrequency FROM tWordList WHERE cWord IN (%1)")
            .arg(QStringList(words.size(), QStringLiteral("?")).join(u','))
            .toUtf8();
    const DirectStatements::Use use{connection.directStatements().get(handle, sql)};
    sqlite3_stmt* raw = use.statement;
    for (int i = 0; i < int(words.size()); ++i) {
        if (!DirectStatements::bindText(raw, i + 1, words.at(i)))
            throw sqliteError(handle);
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        // Skipped because a null id would otherwise read as entry 0.
        if (sqlite3_column_type(raw, 0) == SQLITE_NULL)
            continue;
        rows.push_back({sqlite3_column_int64(raw, 0), columnMoney(raw, 1),
                        Currency::fromInt(sqlite3_column_int64(raw, 2))}); // a null frequency counts 0
    }
    // The loop also ends on an error; rows appended before it stay in `rows`.
    if (step != SQLITE_DONE)
        throw sqliteError(handle);
    return true;
}

bool findStoredKeywordsDirect(DbConnection& connection, const QStringList& candidates,
                              QHash<QString, QString>& found)
{
    sqlite3* handle = DirectStatements::handleOf(connection.database());
    if (!handle)
        return false;
    if (candidates.isEmpty())
        return true;
    const DirectStatements::Use use{connection.directStatements().get(
        handle, QByteArrayLiteral("SELECT cWord FROM tWordList WHERE cWord = ? LIMIT 1"))};
    sqlite3_stmt* raw = use.statement;
    for (const QString& candidate : candidates) {
        // SQLite refuses to bind while a statement is in the middle of its rows, as LIMIT 1 leaves
        // it after a hit.
        sqlite3_reset(raw);
        if (!DirectStatements::bindText(raw, 1, candidate))
            throw sqliteError(handle);
        const int step = sqlite3_step(raw);
        // Keyed by the candidate as passed in, with the stored word trimmed as value; a candidate
        // without a row ends in SQLITE_DONE and gets no entry.
        if (step == SQLITE_ROW)
            found.insert(candidate, DirectStatements::columnText(raw, 0).trimmed());
        else if (step != SQLITE_DONE)
            throw sqliteError(handle);
    }
    return true;
}
