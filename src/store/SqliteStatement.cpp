/*
 * Wraps one prepared SQLite statement from preparation to finalisation and turns engine errors
 * into DbError. The order is bind, step, read columns while a row is current, then reset before
 * binding again; `run` does the stepping and the reset in one call for statements whose rows are
 * not wanted. Change counts and insert ids come from the connection handle, not the statement, so
 * they must be read before another write on that connection.
 */
#include "SqliteStatement.h"

#include "DbError.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* handle, const char* sql) : m_handle(handle)
{
    if (sqlite3_prepare_v2(m_handle, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        // The destructor does not run when a constructor throws, so the cleanup happens here;
        // finalising a null statement does nothing.
        sqlite3_finalize(m_statement);
        throw DbError(message + QStringLiteral(" [") + QString::fromUtf8(sql) + u']');
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

int SqliteStatement::index(const char* name) const
{
    // SQLite matches the name with its prefix, as in ":id", and answers 0 when there is none,
    // since positions start at 1.
    const int position = sqlite3_bind_parameter_index(m_statement, name);
    if (position == 0)
        throw DbError(QStringLiteral("no parameter %1 in the statement").arg(QLatin1String(name)));
    return position;
}

void SqliteStatement::bindText(int position, const QString& text)
{
    // A null text binds as an empty one, as the query class's callers bind it.
    static const char16_t empty[] = u"";
    // A null pointer would make SQLite bind NULL instead of an empty text.
    const void* data =
        text.isNull() ? static_cast<const void*>(empty) : static_cast<const void*>(text.utf16());
    // The length is in bytes, two per UTF-16 unit: "abc" passes 6. SQLITE_TRANSIENT makes SQLite
    // copy the text, so `text` may go once this returns.
    if (sqlite3_bind_text16(m_statement, position, data, int(text.size() * 2), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

void SqliteStatement::bindInt(int position, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, position, value) != SQLITE_OK)
        fail();
}

void SqliteStatement::bindDouble(int position, double value)
{
    if (sqlite3_bind_double(m_statement, position, value) != SQLITE_OK)
        fail();
}

void SqliteStatement::bindNull(int position)
{
    if (sqlite3_bind_null(m_statement, position) != SQLITE_OK)
        fail();
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail();
}

int SqliteStatement::run()
{
    while (step()) {
    }
    const int changed = sqlite3_changes(m_handle);
    reset();
    return changed;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // A reset alone keeps the old values; once cleared, a parameter that is not bound again reads
    // as NULL.
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text is fetched before its byte count because the fetch may convert the value to UTF-16.
    // A NULL column gives a null pointer and 0 bytes, hence a null QString.
    const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, column));
    return QString(text, sqlite3_column_bytes16(m_statement, column) / 2);
}

qint64 SqliteStatement::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

void SqliteStatement::fail() const
{
    // Copied before the reset, as later calls on the handle may replace the message.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
    sqlite3_reset(m_statement);
    throw DbError(message);
}
