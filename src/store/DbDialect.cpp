#include "DbDialect.h"

#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// PostgreSQL text cannot store U+0000. It is written as kEscape + '0'; a genuine
// kEscape (a private-use character nobody types) is written as kEscape + 'E'.
constexpr char32_t kEscape = 0x10FFFD;
const QString& escapeText()
{
    static const QString text = QString::fromUcs4(&kEscape, 1);
    return text;
}

QSqlQuery runCatalogQuery(QSqlDatabase& db, const QString& sql, const QString& name)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec())
        throw DbError(query.lastError().text());
    return query;
}
} // namespace

QString DbDialect::typeName(DbType type) const
{
    const bool pg = isPostgres();
    switch (type) {
    case DbType::AutoKey:
        return pg ? QStringLiteral("SERIAL PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case DbType::Integer:
        return QStringLiteral("INTEGER");
    case DbType::Text255:
        return pg ? QStringLiteral("CITEXT") : QStringLiteral("VARCHAR(255) COLLATE NOCASE");
    case DbType::LongText:
        return pg ? QStringLiteral("CITEXT") : QStringLiteral("TEXT COLLATE NOCASE");
    case DbType::Money:
        return QStringLiteral("NUMERIC(19,4)");
    case DbType::Boolean:
        return QStringLiteral("BOOLEAN");
    case DbType::DateTime:
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    }
    return {};
}

QString DbDialect::addColumnSql(const QString& table, const QString& column, DbType type) const
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, typeName(type));
}

bool DbDialect::tableExists(QSqlDatabase& db, const QString& table) const
{
    const QString sql =
        isPostgres()
            ? QStringLiteral(
                  "SELECT 1 FROM information_schema.tables WHERE table_schema = "
                  "current_schema() AND table_type = 'BASE TABLE' AND lower(table_name) = lower(:name)")
            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = "
                             "lower(:name)");
    QSqlQuery query = runCatalogQuery(db, sql, table);
    return query.next();
}

bool DbDialect::indexExists(QSqlDatabase& db, const QString& index) const
{
    const QString sql =
        isPostgres() ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND "
                                      "lower(indexname) = lower(:name)")
                     : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = "
                                      "lower(:name)");
    QSqlQuery query = runCatalogQuery(db, sql, index);
    return query.next();
}

QStringList DbDialect::columnNames(QSqlDatabase& db, const QString& table) const
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The table name is one of the program's own constants, never outside input.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(table)))
        throw DbError(query.lastError().text());
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QVariant DbDialect::textParam(const QString& text) const
{
    if (text.isNull())
        return QVariant(QString::fromLatin1(""));
    if (!isPostgres() || (!text.contains(QChar(0)) && !text.contains(escapeText())))
        return QVariant(text);
    QString escaped;
    escaped.reserve(text.size() + 4);
    const QString& esc = escapeText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar(0)) {
            escaped += esc + u'0';
        } else if (text.mid(i, esc.size()) == esc) {
            escaped += esc + u'E';
            i += esc.size() - 1;
        } else {
            escaped += text[i];
        }
    }
    return QVariant(escaped);
}

QString DbDialect::fromDbText(const QVariant& value) const
{
    QString text = value.isNull() ? QString() : value.toString();
    if (!isPostgres() || !text.contains(escapeText()))
        return text;
    const QString& esc = escapeText();
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, esc.size()) == esc && i + esc.size() < text.size()) {
            const QChar code = text[i + esc.size()];
            plain += code == u'0' ? QString(QChar(0)) : esc;
            i += esc.size();
        } else {
            plain += text[i];
        }
    }
    return plain;
}

QVariant DbDialect::moneyParam(Currency value) const
{
    // PostgreSQL gets the exact decimal text; SQLite keeps NUMERIC values as
    // doubles, which round back to the same four decimals when read.
    if (isPostgres())
        return QVariant(value.toFixedString());
    return QVariant(value.toDouble());
}

Currency DbDialect::moneyFromDb(const QVariant& value)
{
    if (value.isNull())
        return Currency();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return Currency::fromDouble(value.toDouble());
    if (const auto parsed = Currency::parse(value.toString()))
        return *parsed;
    return Currency::fromDouble(value.toDouble());
}

QVariant DbDialect::dateParam(const QDateTime& when)
{
    if (!when.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    return QVariant(when);
}

QDateTime DbDialect::dateFromDb(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return when;
}
