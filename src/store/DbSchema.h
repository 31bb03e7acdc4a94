#pragma once

#include "DbDialect.h"

#include <QString>

#include <vector>

class QSqlDatabase;

// The tables of the data file. A new database gets every table and column; the
// databases older versions shipped hold only the base tables with their base
// columns, and the upgrade adds the rest.
class DbSchema
{
public:
    struct Column
    {
        const char* name;
        DbType type;
        bool base;                // present in databases of older versions
        const char* defaultValue; // SQL default, or nullptr
    };
    struct Table
    {
        const char* name;
        bool base; // the table exists in databases of older versions
        std::vector<Column> columns;
    };
    struct Index
    {
        const char* name;
        const char* table;
        const char* column; // one column, or several separated by commas
    };

    static const std::vector<Table>& tables();
    static const std::vector<Index>& indexes();
    // Tables of earlier versions that nothing reads any more: dropped where
    // they are found.
    static const std::vector<const char*>& retiredTables();
    // Indexes of earlier versions that a wider one replaced: dropped likewise.
    static const std::vector<const char*>& retiredIndexes();
    static const Table* table(const QString& name);

    static QString createTableSql(const DbDialect& dialect, const Table& table, bool baseOnly);

    // Learning finds the entry of an answer by its text, and a long answer by
    // its first 200 characters. The answer column is a memo, too long for a
    // plain index on PostgreSQL (an index row holds at most about 2.7 KB), so
    // it is indexed on an expression of its first 200 characters, folded the
    // way each backend compares the column: SQLite's NOCASE (ASCII letters),
    // PostgreSQL's citext (lower() of the text).
    static constexpr int kAnswerStartLength = 200;
    static const char* const kAnswerStartIndex;
    // The daily tally's one row per day, account and run mode: what its
    // upsert adds to.
    static const char* const kDailyTallyKeySql;
    // The indexed expression as a condition's left side: compared with `=` to
    // answerStartOf(a parameter), it finds rows through the index.
    static QString answerStart(const DbDialect& dialect);
    static QString answerStartOf(const DbDialect& dialect, const QString& parameter);
    static QString answerStartIndexSql(const DbDialect& dialect);

    // A database without any of the program's tables gets the full schema (in
    // one transaction, with the answer-start index). Nothing happens when the main table already exists.
    static void createIfEmpty(QSqlDatabase& db, const DbDialect& dialect);
    // Creates the base tables with their base columns only: the layout of a
    // database shipped by an older version.
    static void createBaseSchema(QSqlDatabase& db, const DbDialect& dialect);
    // Drops the retired tables and creates every missing index whose column exists.
    static void ensureIndexes(QSqlDatabase& db, const DbDialect& dialect);
};
