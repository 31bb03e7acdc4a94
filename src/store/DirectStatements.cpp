/*
 * Caches prepared SQLite statements by their SQL text, for one connection handle at a time. get()
 * returns the cached statement or prepares it, a Use resets it at the end of its scope for the
 * next caller, and clear() finalizes them all. The cache owns the statements, so callers must not
 * finalize them.
 */
#include "DirectStatements.h"

#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

DirectStatements::~DirectStatements()
{
    clear();
}

sqlite3_stmt* DirectStatements::get(sqlite3* handle, const QByteArray& sql)
{
    // A statement belongs to the handle that prepared it, so another handle empties the cache
    // first.
    if (handle != m_handle) {
        clear();
        m_handle = handle;
    }
    const auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)) + QStringLiteral(" [") +
                      QString::fromUtf8(sql) + u']');
    }
    m_statements.emplace(sql, statement);
    return statement;
}

void DirectStatements::clear()
{
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    m_handle = nullptr;
}

DirectStatements::Use::~Use()
{
    // A reset keeps the bound values, so they are cleared separately.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

sqlite3* DirectStatements::handleOf(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool DirectStatements::bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    // The length is in bytes, two per UTF-16 unit: 5 units give 10. SQLITE_TRANSIENT makes SQLite
    // copy the text, so `text` need not outlive the call.
    return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

QString DirectStatements::columnText(sqlite3_stmt* statement, int column)
{
    // Fetched before the byte count, which then measures this UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString::fromLatin1("");
}
