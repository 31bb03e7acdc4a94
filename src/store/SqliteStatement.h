#pragma once

#include <QString>

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// One statement on the SQLite handle of a Qt connection, prepared once and
// stepped many times: bulk writes bind through the engine's own interface,
// which costs a fraction of what the general query class spends on binding
// by name and building a variant per value.
//
// Finalised on every way out: a statement left open keeps the connection from
// closing (the compaction closes and reopens it). Values are bound the way the
// Qt driver binds them (texts as UTF-16), so rows read the same whichever way
// they were written. Errors throw DbError.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* handle, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Positions count from 1; a named parameter's position is index(":name").
    int index(const char* name) const;
    void bindText(int position, const QString& text);
    void bindInt(int position, qint64 value);
    void bindDouble(int position, double value);
    void bindNull(int position);

    // Runs the statement to its next row: true on a row, false when done.
    bool step();
    // Runs a statement without result to its end and resets it; the rows changed.
    int run();
    // Ready to bind and run again (the bindings are cleared).
    void reset();

    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    QString columnText(int column) const;

    qint64 lastInsertId() const;

private:
    [[noreturn]] void fail() const;

    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
};
