#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class DbConnection;
class QSqlQuery;

// One row of a read, by column position.
class StoreRow
{
public:
    virtual ~StoreRow() = default;
    virtual qint64 integer(int column) const = 0;
    // The text as stored, blanks kept; a null is empty.
    virtual QString text(int column) const = 0;
};

// Reads through small statements run many times, whose rows are handled one
// by one.
//
// On SQLite the statement runs through the engine's own interface on the
// connection's handle, prepared once while the connection is open: the query
// class builds a variant per column and row, which costs several times the
// reading itself. Elsewhere the query class runs it.
class StoreRows
{
public:
    // Gets the position in `runs` of the values the row was read for.
    using RowHandler = std::function<void(std::size_t run, const StoreRow& row)>;
    // Runs a statement on the other databases: prepares `sql` once and keeps
    // it, binds through `bind`, executes it and returns it; throws DbError.
    using CachedRunner =
        std::function<QSqlQuery&(const QString& sql, const std::function<void(QSqlQuery&)>& bind)>;

    StoreRows(DbConnection& connection, CachedRunner cached);

    // Runs `sql` (with `?` placeholders) once for each list of values in
    // `runs`, in order, handing every row to `row`. Texts are bound as texts,
    // numbers as numbers, date-times as the database's driver writes them (an
    // invalid one as NULL). Throws DbError.
    void run(const QString& sql, const std::vector<QVariantList>& runs, const RowHandler& row);
    void run(const QString& sql, const QVariantList& values, const RowHandler& row)
    {
        run(sql, std::vector<QVariantList>{values}, row);
    }

    // Runs a statement without rows; the rows it changed.
    qint64 exec(const QString& sql, const QVariantList& values);
    // Runs an INSERT; the key of the row it made.
    qint64 insert(const QString& sql, const QVariantList& values);

private:
    // Binds and runs `sql` to its end; the query that ran it elsewhere than on SQLite.
    QSqlQuery* runToEnd(const QString& sql, const QVariantList& values);

    DbConnection& m_connection;
    CachedRunner m_cached;
};
