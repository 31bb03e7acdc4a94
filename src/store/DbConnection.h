#pragma once

#include "DbDialect.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class DirectStatements;

// Where the data lives: the SQLite file in the home folder, or a PostgreSQL
// database given as a URL. The password of a server only ever comes from the
// URL the user configured.
struct DbConnectionSettings
{
    DbDialect::Kind kind = DbDialect::Kind::Sqlite;
    QString filePath; // SQLite
    QString host;     // PostgreSQL: host name, or a socket folder
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;
    QString schema;           // PostgreSQL: optional schema to work in (created when missing)
    QString options;          // PostgreSQL: extra libpq options ("sslmode=require;connect_timeout=5")
    int busyTimeoutMs = 5000; // SQLite: how long to wait for another process's lock
    // PostgreSQL: how long to wait for the server to accept the connection and
    // answer, unless the URL sets connect_timeout. Without a limit a server that
    // accepts and never answers holds the program forever.
    static constexpr int kDefaultConnectTimeoutSeconds = 10;

    // "" (the home folder's Data.db), a file path, "sqlite:PATH", or
    // "postgresql://user:password@host:port/dbname?schema=S&sslmode=M".
    // Throws DbError for a URL it cannot use.
    static DbConnectionSettings fromUrl(const QString& url, const QString& homeFolder);
    // The database the program uses: the --db option when given, else
    // $VERBANDO_DB_URL, else "Url" in section "Database" of the INI file, else ""
    // (the SQLite file). A server password is best left out of the INI file:
    // without one in the URL the PostgreSQL client reads it from ~/.pgpass.
    static QString configuredUrl(const QString& option, const QString& iniFileName);
    // The one rule every program and command uses to find its database:
    // fromUrl(configuredUrl(option, home's Parlomat.ini), home). Throws DbError
    // for a URL it cannot use.
    static DbConnectionSettings resolve(const QString& option, const QString& homeFolder);
    // The URL with the password left out, for messages.
    QString displayName() const;
};

// The one connection of the program (owned by the main module). Opened once at
// start-up, open until the end (the compaction may reopen it).
// Used from the main thread only.
class DbConnection
{
public:
    explicit DbConnection(DbConnectionSettings settings);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // The text shown when the database cannot be opened.
    static QString connectFailedText();

    // Opens the database, checks that it is a database this program can write,
    // and gives a new one the full schema. False (never a throw) when any of
    // that fails; lastError() tells why.
    bool open();
    void close();
    bool isOpen() const;
    QString lastError() const { return m_lastError; }

    QSqlDatabase& database() { return m_db; }
    // The statements kept by the readers that go past the query class.
    DirectStatements& directStatements() { return *m_direct; }
    const DbDialect& dialect() const { return m_dialect; }
    const DbConnectionSettings& settings() const { return m_settings; }

    // Bytes the database occupies on disk (SQLite: the file with its WAL); -1 for a server.
    qint64 fileSize() const;

    // Compacts the database in place, as one write transaction: writers of other
    // connections and processes wait for it (up to their busy timeout) and fail
    // honestly past that, and connections open on the file stay valid, so no
    // commit can land in a copy that is thrown away. Any failure leaves the data
    // as it was; lastError() tells why. The connection is open again afterwards,
    // whatever the result. On a server the tables are vacuumed.
    bool MyCompactDatabase();
    // True when compacting is worth its time: on SQLite when the free pages
    // make up a sizeable share of the file (checking costs a fraction of a
    // millisecond, a compaction of a large base a second or more).
    bool compactionPays();
    static constexpr qint64 kCompactMinFreePages = 256; // 1 MiB at the default page size
    static constexpr int kCompactMinFreePercent = 20;

    enum class TransactionKind {
        // SQLite: takes the write lock at once (BEGIN IMMEDIATE), so a save that
        // reads before it writes waits for another writer instead of failing with
        // "database is locked" when it comes to write.
        Write,
        // A consistent view for several reads; takes no write lock.
        Read,
    };
    // Transactions do not nest: beginning one while one is open throws DbError
    // (on PostgreSQL an inner BEGIN would be ignored and the inner COMMIT would
    // end the outer transaction early). Helpers that join a caller's transaction
    // check inTransaction() first. begin and commit throw DbError; rollback never
    // throws (destructors call it).
    void beginTransaction(TransactionKind kind = TransactionKind::Write);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // A write transaction is open: what this connection reads may yet be rolled back.
    bool inWriteTransaction() const { return m_inTransaction && m_writeTransaction; }

    // A run of large write transactions, as an import makes. On SQLite the
    // write-ahead log is copied into the database once it holds
    // kLongWritesWalPages instead of after each commit that passes the usual
    // 1000 pages: pages that every transaction of the run rewrites (the
    // keyword index's) are then copied once for several transactions instead
    // of once for each. endLongWrites copies what the log still holds and
    // restores the usual limit. Commits stay as durable as any other. Nothing
    // on a server.
    void beginLongWrites();
    void endLongWrites();
    static constexpr int kLongWritesWalPages = 16384; // 64 MiB at the default page size

private:
    bool openSqlite();
    bool openPostgres();
    bool fail(const QString& message);
    bool compactSqlite();
    void execTransactionStatement(const QString& sql);

    DbConnectionSettings m_settings;
    DbDialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_lastError;
    bool m_inTransaction = false;
    bool m_writeTransaction = false;
    std::unique_ptr<DirectStatements> m_direct;
};
