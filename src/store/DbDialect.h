#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class QSqlDatabase;

// Column kinds of the schema, independent of the backend.
enum class DbType {
    AutoKey,  // auto-incrementing integer primary key
    Integer,  // 32-bit signed
    Text255,  // short text, compared ignoring case
    LongText, // text without length limit, compared ignoring case
    Money,    // fixed point, four decimals
    Boolean,
    DateTime,
};

// Everything that differs between the two backends lives here, so the rest of
// the store writes one statement for both.
//
// Text comparison: the program looks records up by account names, keys and
// keywords that people type in any letter case, and expects "Abc" to find
// "abc". SQLite columns carry COLLATE NOCASE; PostgreSQL columns use citext.
class DbDialect
{
public:
    enum class Kind {
        Sqlite,
        Postgres,
    };

    explicit DbDialect(Kind kind = Kind::Sqlite) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == Kind::Sqlite; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }

    // The column type text for CREATE TABLE / ADD COLUMN.
    QString typeName(DbType type) const;

    // "ALTER TABLE t ADD COLUMN c type".
    QString addColumnSql(const QString& table, const QString& column, DbType type) const;

    // True when the current database (PostgreSQL: the current schema) has the table.
    bool tableExists(QSqlDatabase& db, const QString& table) const;
    bool indexExists(QSqlDatabase& db, const QString& index) const;
    // Column names of a table as a query of all its columns reports them (works on an empty table).
    QStringList columnNames(QSqlDatabase& db, const QString& table) const;

    // Values bound to statements. Texts are never null (a null QString would bind
    // NULL and then never compare equal); PostgreSQL text cannot hold U+0000, so
    // it is escaped there and unescaped by fromDbText.
    QVariant textParam(const QString& text) const;
    QString fromDbText(const QVariant& value) const;
    QVariant moneyParam(Currency value) const;
    static Currency moneyFromDb(const QVariant& value);
    // An invalid date-time binds NULL.
    static QVariant dateParam(const QDateTime& when);
    static QDateTime dateFromDb(const QVariant& value);

private:
    Kind m_kind;
};
