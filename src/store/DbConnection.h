#pragma once

#include "DbDialect.h"

#include <QSqlDatabase>
#include <QString>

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

    // "" (the home folder's Data.db), a file path, "sqlite:PATH", or
    // "postgresql://user:password@host:port/dbname?schema=S&sslmode=M".
    // Throws DbError for a URL it cannot use.
    static DbConnectionSettings fromUrl(const QString& url, const QString& homeFolder);
    // The database the program uses: the --db option when given, else
    // $VERBANDO_DB_URL, else "Url" in section "Database" of the INI file, else ""
    // (the SQLite file). A server password is best left out of the INI file:
    // without one in the URL the PostgreSQL client reads it from ~/.pgpass.
    static QString configuredUrl(const QString& option, const QString& iniFileName);
    // The URL with the password left out, for messages.
    QString displayName() const;
};

// The one connection of the program (owned by the main module). Opened once at
// start-up, closed and reopened around the compaction, open until the end.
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
    const DbDialect& dialect() const { return m_dialect; }
    const DbConnectionSettings& settings() const { return m_settings; }

    // Bytes the database occupies on disk (SQLite: the file with its WAL); -1 for a server.
    qint64 fileSize() const;

    // Compacts the SQLite file: a consistent copy is written into a new file in
    // tempFolder (the system's temporary folder when empty), then moved over the
    // data file in one atomic step. Any failure leaves the data file as it was.
    // The connection is open again afterwards, whatever the result. On a server
    // the tables are vacuumed in place.
    bool MyCompactDatabase(const QString& tempFolder = {});

    // Transactions for batched writes; throw DbError.
    void beginTransaction();
    void commit();
    void rollback();

private:
    bool openSqlite();
    bool openPostgres();
    bool fail(const QString& message);
    bool compactSqlite(const QString& tempFolder);

    DbConnectionSettings m_settings;
    DbDialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_lastError;
};
