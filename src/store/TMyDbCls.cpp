/*
 * Runs parameterised SQL on queries the object keeps, reads result columns by name as typed
 * values, and saves rows by insert or update. `openQuery` is the common path: it closes the
 * query's earlier result, binds, executes and leaves the new result open, while `execQuery` adds
 * the row count and closes it. MyExecSql and saveRow use different member queries, so neither
 * disturbs a result open on the other's. Failures are raised as DbError.
 */
#include "TMyDbCls.h"

#include "matching/QuestionIndex.h"

#include "DbError.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {
QString errorText(const QSqlQuery& query, const QString& sql)
{
    // The statement text carries no values (they are parameters), so it is safe to show.
    return query.lastError().text() + QStringLiteral(" [") + sql.simplified() + u']';
}

QVariant columnValue(const QSqlQuery& query, const QString& column)
{
    // An unknown name gives -1 and is raised as an error, so a misspelt column cannot pass for a
    // NULL.
    const int index = query.record().indexOf(column);
    if (index < 0)
        throw DbError(QStringLiteral("no column %1 in the result").arg(column));
    return query.value(index);
}
} // namespace

TMyDbCls::TMyDbCls(DbConnection& conData)
    : FconData(conData), qryTempA(conData.database()), qryTempB(conData.database()),
      qryTempThr(conData.database())
{
}

TMyDbCls::~TMyDbCls() = default;

QSqlQuery& TMyDbCls::openQuery(QSqlQuery& query, const QString& sql, const DbParams& params)
{
    // Ends whatever result this query still held; a caller reading rows from it must be done
    // before the query is used again.
    query.finish();
    query.setForwardOnly(true);
    // A statement without parameters runs directly: PostgreSQL cannot prepare
    // schema statements.
    if (params.isEmpty()) {
        if (!query.exec(sql))
            throw DbError(errorText(query, sql));
        return query;
    }
    if (!query.prepare(sql))
        throw DbError(errorText(query, sql));
    for (const auto& [name, value] : params) {
        // Names work with or without the colon: "id" and ":id" both bind :id.
        const QString placeholder = name.startsWith(u':') ? name : u':' + name;
        // A text goes through the dialect; an explicitly null value stays NULL.
        if (value.typeId() == QMetaType::QString && !value.isNull())
            query.bindValue(placeholder, dialect().textParam(value.toString()));
        else
            query.bindValue(placeholder, value);
    }
    if (!query.exec())
        throw DbError(errorText(query, sql));
    return query;
}

int TMyDbCls::execQuery(QSqlQuery& query, const QString& sql, const DbParams& params)
{
    openQuery(query, sql, params);
    // Read while the result is still active, before finish releases it.
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

int TMyDbCls::MyExecSql(const QString& SqlStr, const DbParams& params)
{
    return execQuery(qryTempB, SqlStr, params);
}

QString TMyDbCls::fieldRawText(const QSqlQuery& query, const QString& column) const
{
    return dialect().fromDbText(columnValue(query, column));
}

QString TMyDbCls::fieldText(const QSqlQuery& query, const QString& column) const
{
    return fieldRawText(query, column).trimmed();
}

int TMyDbCls::fieldInt(const QSqlQuery& query, const QString& column, int nullValue)
{
    const QVariant value = columnValue(query, column);
    // Lets the caller tell NULL from a stored 0 by choosing a substitute such as -1.
    return value.isNull() ? nullValue : value.toInt();
}

bool TMyDbCls::fieldIsNull(const QSqlQuery& query, const QString& column)
{
    return columnValue(query, column).isNull();
}

Currency TMyDbCls::fieldMoney(const QSqlQuery& query, const QString& column)
{
    return DbDialect::moneyFromDb(columnValue(query, column));
}

QDateTime TMyDbCls::fieldDate(const QSqlQuery& query, const QString& column)
{
    return DbDialect::dateFromDb(columnValue(query, column));
}

bool TMyDbCls::fieldBool(const QSqlQuery& query, const QString& column)
{
    const QVariant value = columnValue(query, column);
    if (value.isNull())
        return false;
    // Depending on the database, a flag arrives as a real boolean or as a number; any number but
    // 0, including -1, counts as true.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toLongLong() != 0;
}

// Builds the statement from the names in `values`. For table T, key k and columns a and b, an
// update reads UPDATE T SET a = :a,b = :b WHERE k = :id, and an insert reads INSERT INTO T (a,b)
// VALUES (:a,:b). Table and column names go into the SQL text, so they must be fixed names, and
// `values` must not be empty.
int TMyDbCls::saveRow(const QString& table, const QString& keyColumn, bool exists, int id, DbParams values)
{
    QStringList columns;
    for (const auto& value : values)
        columns << value.first;
    if (exists) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments << column + QStringLiteral(" = :") + column;
        // Works on this method's own copy of the list. The name id is taken by the key here, so a
        // column called id among the values would clash with it.
        values.append({QStringLiteral("id"), id});
        execQuery(
            qryTempA,
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :id").arg(table, assignments.join(u','), keyColumn),
            values);
        // Returns the id passed in without checking that a row matched.
        return id;
    }
    QSqlQuery& insert = openQuery(qryTempA,
                                  QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                      .arg(table, columns.join(u','), columns.join(QStringLiteral(",:"))),
                                  values);
    // The new key must be fetched before finish; it is 0 when the driver reports none.
    const int newId = insert.lastInsertId().toInt();
    insert.finish();
    return newId;
}
