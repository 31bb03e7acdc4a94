#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <unordered_map>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// Statements prepared on an SQLite connection's handle past the query class,
// kept while the connection is open: preparing costs more than running the
// small reads they serve. The connection finalises them before it closes (a
// statement left prepared keeps the handle from closing).
class DirectStatements
{
public:
    DirectStatements() = default;
    ~DirectStatements();
    DirectStatements(const DirectStatements&) = delete;
    DirectStatements& operator=(const DirectStatements&) = delete;

    // The statement for `sql` on `handle`, with no values bound. Throws
    // DbError when it does not prepare. Use it through a Use, which leaves
    // it reset.
    sqlite3_stmt* get(sqlite3* handle, const QByteArray& sql);
    void clear();

    // Resets the statement and its values however the use ends: a statement
    // left in the middle of its rows holds on to the snapshot it read.
    struct Use
    {
        sqlite3_stmt* statement;
        ~Use();
    };

    // The connection's SQLite handle; null for any other database.
    static sqlite3* handleOf(QSqlDatabase& db);
    // Binds `text` in the database's own encoding: a text bound in another is
    // converted again for every comparison an index search makes. False when
    // SQLite refuses.
    static bool bindText(sqlite3_stmt* statement, int index, const QString& text);
    // The text of a column; a null is empty.
    static QString columnText(sqlite3_stmt* statement, int column);

private:
    sqlite3* m_handle = nullptr;
    std::unordered_map<QByteArray, sqlite3_stmt*> m_statements;
};
