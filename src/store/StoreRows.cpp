/*
 * Runs SQL with positional placeholders either directly on the SQLite handle or, when the
 * connection has none, through the cached query runner. Reads go through `run`, which wraps the
 * current row of either engine in a StoreRow and hands it to the caller's handler. Writes go
 * through `runToEnd`, whose null result tells `exec` and `insert` that SQLite ran the statement,
 * so that the count or key comes from the handle instead of a query. Prepared statements are
 * shared across calls, which is why values are bound anew for each run.
 */
#include "StoreRows.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DirectStatements.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {
// Reads the handle's latest error, so it must be called before anything else uses the handle.
DbError sqliteError(sqlite3* handle, const QByteArray& sql)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(handle)) + QStringLiteral(" [") + QString::fromUtf8(sql) +
                   u']');
}

// A view of the row the statement stands on, not a copy: the same object shows the next row after
// the next step, so a handler must take what it needs before it returns. It does not own the
// statement.
class SqliteRow final : public StoreRow
{
public:
    explicit SqliteRow(sqlite3_stmt* statement) : m_statement(statement) {}
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const override { return DirectStatements::columnText(m_statement, column); }

private:
    sqlite3_stmt* m_statement;
};

class QueryRow final : public StoreRow
{
public:
    QueryRow(const QSqlQuery& query, const DbDialect& dialect) : m_query(query), m_dialect(dialect) {}
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    QString text(int column) const override
    {
        const QString text = m_dialect.fromDbText(m_query.value(column));
        // Turns a null text into an empty, non-null one, as StoreRow promises an empty text for a
        // null.
        return text.isNull() ? QString::fromLatin1("") : text;
    }

private:
    const QSqlQuery& m_query;
    // Both references are borrowed; the query and the dialect must outlive the row.
    const DbDialect& m_dialect;
};

// Picks the binding by the variant's type, so the caller's type decides how SQLite receives the
// value: an int 5 arrives as an integer, a QString "5" as text. `index` counts from 1. Types
// without a case of their own are bound as their text form.
bool bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QDateTime: {
        // As the query class's SQLite driver writes it.
        const QDateTime when = value.toDateTime();
        // A valid time is written like 2024-05-06T07:08:09.120, with milliseconds; an invalid one
        // becomes NULL.
        return when.isValid() ? DirectStatements::bindText(statement, index, when.toString(Qt::ISODateWithMs))
                              : sqlite3_bind_null(statement, index) == SQLITE_OK;
    }
    default:
        return DirectStatements::bindText(statement, index, value.toString());
    }
}

void bindQuery(QSqlQuery& query, const QVariantList& values, const DbDialect& dialect)
{
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& value = values.at(i);
        // Positions count from 0 here, unlike in bindSqlite. Only texts pass through the dialect;
        // other values go to the driver unchanged.
        query.bindValue(i,
                        value.typeId() == QMetaType::QString ? dialect.textParam(value.toString()) : value);
    }
}
} // namespace

StoreRows::StoreRows(DbConnection& connection, CachedRunner cached)
    : m_connection(connection), m_cached(std::move(cached))
{
}

void StoreRows::run(const QString& sql, const std::vector<QVariantList>& runs, const RowHandler& row)
{
    if (runs.empty())
        return;
    if (sqlite3* handle = DirectStatements::handleOf(m_connection.database())) {
        const QByteArray utf8 = sql.toUtf8();
        const DirectStatements::Use use{m_connection.directStatements().get(handle, utf8)};
        sqlite3_stmt* statement = use.statement;
        const SqliteRow current(statement);
        for (std::size_t at = 0; at < runs.size(); ++at) {
            const QVariantList& values = runs[at];
            // SQLite refuses to bind on a statement that has been stepped and not reset. The reset
            // keeps old bindings, so each list must hold a value for every placeholder or the
            // previous run's value stays in force.
            sqlite3_reset(statement);
            for (int i = 0; i < int(values.size()); ++i) {
                if (!bindSqlite(statement, i + 1, values.at(i)))
                    throw sqliteError(handle, utf8);
            }
            int step = SQLITE_ROW;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                row(at, current);
            // The loop also ends on an error, and only SQLITE_DONE means all rows were read. Rows
            // handed over before the error are not taken back.
            if (step != SQLITE_DONE)
                throw sqliteError(handle, utf8);
        }
        return;
    }
    const DbDialect& dialect = m_connection.dialect();
    for (std::size_t at = 0; at < runs.size(); ++at) {
        QSqlQuery& query = m_cached(sql, [&](QSqlQuery& q) { bindQuery(q, runs[at], dialect); });
        const QueryRow current(query, dialect);
        while (query.next())
            row(at, current);
        // Releases the result set but keeps the statement prepared for the next run.
        query.finish();
    }
}

QSqlQuery* StoreRows::runToEnd(const QString& sql, const QVariantList& values)
{
    if (sqlite3* handle = DirectStatements::handleOf(m_connection.database())) {
        const QByteArray utf8 = sql.toUtf8();
        const DirectStatements::Use use{m_connection.directStatements().get(handle, utf8)};
        for (int i = 0; i < int(values.size()); ++i) {
            if (!bindSqlite(use.statement, i + 1, values.at(i)))
                throw sqliteError(handle, utf8);
        }
        int step = SQLITE_ROW;
        // Rows, if the statement yields them, are stepped over, because a statement has finished
        // its work only at SQLITE_DONE.
        while ((step = sqlite3_step(use.statement)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE)
            throw sqliteError(handle, utf8);
        return nullptr;
    }
    return &m_cached(sql, [&](QSqlQuery& q) { bindQuery(q, values, m_connection.dialect()); });
}

qint64 StoreRows::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery* query = runToEnd(sql, values);
    // The count belongs to the latest completed INSERT, UPDATE or DELETE on the connection, so
    // nothing may write between the run and this read.
    if (!query)
        return sqlite3_changes64(DirectStatements::handleOf(m_connection.database()));
    const qint64 changed = query->numRowsAffected();
    query->finish();
    return changed;
}

qint64 StoreRows::insert(const QString& sql, const QVariantList& values)
{
    QSqlQuery* query = runToEnd(sql, values);
    // SQLite keeps the last key per connection: an INSERT that adds no row, such as one ignoring a
    // conflict, would give the key of an earlier insert.
    if (!query)
        return sqlite3_last_insert_rowid(DirectStatements::handleOf(m_connection.database()));
    const qint64 key = query->lastInsertId().toLongLong();
    query->finish();
    return key;
}
