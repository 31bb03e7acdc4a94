#include "KeywordRows.h"

#include "DbDialect.h"
#include "DbError.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {
sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A prepared statement, finalised on every way out: one left open keeps the
// connection from closing (the compaction closes and reopens it).
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepare(sqlite3* handle, const QByteArray& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)) + QStringLiteral(" [") +
                      QString::fromUtf8(sql) + u']');
    return Statement(raw, sqlite3_finalize);
}

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    // The string outlives the statement's use of it.
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
}

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
    return QString(text, sqlite3_column_bytes16(statement, column) / 2);
}

// A money column as the query class would give it to DbDialect::moneyFromDb.
Currency columnMoney(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return Currency::fromInt(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return Currency::fromDouble(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return Currency();
    default:
        return DbDialect::moneyFromDb(columnText(statement, column));
    }
}
} // namespace

bool readKeywordRowsDirect(QSqlDatabase& db, const QStringList& words, std::vector<KeywordRow>& rows)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return false;
    if (words.isEmpty())
        return true;
    const QByteArray sql =
        QStringLiteral("SELECT iSmartId, fScore, iFrequency FROM tWordList WHERE cWord IN (%1)")
            .arg(QStringList(words.size(), QStringLiteral("?")).join(u','))
            .toUtf8();
    const Statement statement = prepare(handle, sql);
    sqlite3_stmt* raw = statement.get();
    for (int i = 0; i < int(words.size()); ++i)
        bindText(raw, i + 1, words.at(i));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) == SQLITE_NULL)
            continue;
        rows.push_back({sqlite3_column_int64(raw, 0), columnMoney(raw, 1),
                        Currency::fromInt(sqlite3_column_int64(raw, 2))}); // a null frequency counts 0
    }
    if (step != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
    return true;
}

bool findStoredKeywordsDirect(QSqlDatabase& db, const QStringList& candidates, QHash<QString, QString>& found)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return false;
    if (candidates.isEmpty())
        return true;
    const Statement statement =
        prepare(handle, QByteArrayLiteral("SELECT cWord FROM tWordList WHERE cWord = ? LIMIT 1"));
    sqlite3_stmt* raw = statement.get();
    for (const QString& candidate : candidates) {
        sqlite3_reset(raw);
        bindText(raw, 1, candidate);
        const int step = sqlite3_step(raw);
        if (step == SQLITE_ROW)
            found.insert(candidate, columnText(raw, 0).trimmed());
        else if (step != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    return true;
}
