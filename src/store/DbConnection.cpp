#include "DbConnection.h"

#include "DirectStatements.h"

#include "DbError.h"
#include "DbSchema.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

namespace {
std::atomic<int> g_connectionCounter{0};

void execOrThrow(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DbError(query.lastError().text());
}

QString scalarText(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DbError(query.lastError().text());
    return query.next() ? query.value(0).toString() : QString();
}
} // namespace

DbConnectionSettings DbConnectionSettings::fromUrl(const QString& url, const QString& homeFolder)
{
    DbConnectionSettings settings;
    const QString text = url.trimmed();
    if (text.isEmpty()) {
        settings.filePath = withTrailingSlash(homeFolder) + QStringLiteral("Data.db");
        return settings;
    }
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl parsed(text, QUrl::StrictMode);
        if (!parsed.isValid())
            throw DbError(QStringLiteral("invalid database URL"));
        settings.kind = DbDialect::Kind::Postgres;
        settings.host = parsed.host();
        settings.port = parsed.port(5432);
        settings.user = parsed.userName(QUrl::FullyDecoded);
        settings.password = parsed.password(QUrl::FullyDecoded);
        settings.databaseName = parsed.path(QUrl::FullyDecoded).mid(1);
        const QUrlQuery query(parsed);
        QStringList options;
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("schema")) {
                settings.schema = value;
            } else if (key == QLatin1String("host")) {
                settings.host = value; // a socket folder
            } else if (key == QLatin1String("sslmode") || key == QLatin1String("connect_timeout") ||
                       key == QLatin1String("application_name")) {
                // Values go into a libpq option string: refuse anything that could add options of its own.
                for (const QChar c : value) {
                    if (!c.isLetterOrNumber() && c != u'_' && c != u'-')
                        throw DbError(QStringLiteral("invalid value of database URL option %1").arg(key));
                }
                options << key + u'=' + value;
            } else {
                throw DbError(QStringLiteral("unknown database URL option %1").arg(key));
            }
        }
        for (const QChar c : settings.schema) {
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
                throw DbError(QStringLiteral("invalid schema name in database URL"));
        }
        // A server that accepts and never answers must not hold the program forever.
        if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
            options << QStringLiteral("connect_timeout=%1").arg(kDefaultConnectTimeoutSeconds);
        settings.options = options.join(u';');
        if (settings.databaseName.isEmpty())
            throw DbError(QStringLiteral("the database URL names no database"));
        return settings;
    }
    if (text.startsWith(QLatin1String("sqlite:")))
        settings.filePath = text.mid(7);
    else if (text.contains(QLatin1String("://")))
        throw DbError(QStringLiteral("unsupported database URL (use a file path or postgresql://)"));
    else
        settings.filePath = text;
    return settings;
}

QString DbConnectionSettings::configuredUrl(const QString& option, const QString& iniFileName)
{
    if (!option.trimmed().isEmpty())
        return option.trimmed();
    const QString fromEnvironment = qEnvironmentVariable("VERBANDO_DB_URL").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    IniFile ini(iniFileName);
    if (!ini.exists() || !ini.load())
        return {};
    return ini.readString(QStringLiteral("Database"), QStringLiteral("Url")).trimmed();
}

DbConnectionSettings DbConnectionSettings::resolve(const QString& option, const QString& homeFolder)
{
    return fromUrl(configuredUrl(option, withTrailingSlash(homeFolder) + QStringLiteral("Parlomat.ini")),
                   homeFolder);
}

QString DbConnectionSettings::displayName() const
{
    if (kind == DbDialect::Kind::Sqlite)
        return filePath;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

DbConnection::DbConnection(DbConnectionSettings settings)
    : m_settings(std::move(settings)), m_dialect(m_settings.kind),
      m_connectionName(QStringLiteral("verbando-db-%1").arg(++g_connectionCounter)),
      m_direct(std::make_unique<DirectStatements>())
{
    m_db = QSqlDatabase::addDatabase(
        m_dialect.isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_connectionName);
}

DbConnection::~DbConnection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString DbConnection::connectFailedText()
{
    return QStringLiteral("连接数据库失败！");
}

bool DbConnection::isOpen() const
{
    return m_db.isOpen();
}

bool DbConnection::fail(const QString& message)
{
    m_lastError = message;
    close();
    return false;
}

bool DbConnection::open()
{
    if (m_db.isOpen())
        return true;
    m_lastError.clear();
    if (!m_db.isValid())
        return fail(QStringLiteral("database driver not available"));
    try {
        return m_dialect.isPostgres() ? openPostgres() : openSqlite();
    } catch (const DbError& error) {
        return fail(error.message());
    }
}

bool DbConnection::openSqlite()
{
    const QFileInfo info(m_settings.filePath);
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("%1 is not a file").arg(m_settings.filePath));
    m_db.setDatabaseName(m_settings.filePath);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_settings.busyTimeoutMs));
    if (!m_db.open())
        return fail(m_db.lastError().text());
    // Reading the header fails on a file that is not a database.
    scalarText(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // WAL: readers never wait for the writer, and a killed process loses no
    // committed transaction. FULL sync: a commit survives a power cut too.
    const QString mode = scalarText(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("cannot switch the database to WAL mode (%1)").arg(mode));
    execOrThrow(m_db, QStringLiteral("PRAGMA synchronous=FULL"));
    // The answer search reads the keyword index dozens of times per question:
    // a larger page cache and reads through a memory map keep those reads off
    // the system-call path.
    execOrThrow(m_db, QStringLiteral("PRAGMA cache_size=-65536"));
    scalarText(m_db, QStringLiteral("PRAGMA mmap_size=268435456"));
    // A write lock proves the file is writable and not held by another process.
    execOrThrow(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    execOrThrow(m_db, QStringLiteral("COMMIT"));
    DbSchema::createIfEmpty(m_db, m_dialect);
    DbSchema::ensureIndexes(m_db, m_dialect);
    return true;
}

bool DbConnection::openPostgres()
{
    m_db.setHostName(m_settings.host);
    m_db.setPort(m_settings.port);
    m_db.setUserName(m_settings.user);
    m_db.setPassword(m_settings.password);
    m_db.setDatabaseName(m_settings.databaseName);
    // Server notices (such as those of DROP ... CASCADE) are no business of the program's output.
    QString serverOptions = QStringLiteral("-cclient_min_messages=warning");
    if (!m_settings.schema.isEmpty()) {
        // The schema name was checked to be a plain identifier when the URL was read.
        serverOptions += QStringLiteral(" -csearch_path=%1,public").arg(m_settings.schema);
    }
    QString options = m_settings.options;
    options += (options.isEmpty() ? QString() : QStringLiteral(";")) +
               QStringLiteral("options='%1'").arg(serverOptions);
    m_db.setConnectOptions(options);
    if (!m_db.open())
        return fail(m_db.lastError().text());
    if (!m_settings.schema.isEmpty())
        execOrThrow(m_db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(m_settings.schema));
    // Case-insensitive text columns need the citext type.
    if (scalarText(m_db, QStringLiteral("SELECT count(*) FROM pg_type WHERE typname = 'citext'")) == u"0")
        execOrThrow(m_db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext SCHEMA public"));
    DbSchema::createIfEmpty(m_db, m_dialect);
    DbSchema::ensureIndexes(m_db, m_dialect);
    return true;
}

void DbConnection::close()
{
    m_inTransaction = false;
    m_direct->clear();
    if (m_db.isOpen())
        m_db.close();
}

qint64 DbConnection::fileSize() const
{
    if (!m_dialect.isSqlite())
        return -1;
    qint64 size = QFileInfo(m_settings.filePath).size();
    const QFileInfo wal(m_settings.filePath + QStringLiteral("-wal"));
    if (wal.exists())
        size += wal.size();
    return size;
}

void DbConnection::execTransactionStatement(const QString& sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throw DbError(query.lastError().text());
}

void DbConnection::beginTransaction(TransactionKind kind)
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("a transaction is already open on this connection"));
    execTransactionStatement(kind == TransactionKind::Write && m_dialect.isSqlite()
                                 ? QStringLiteral("BEGIN IMMEDIATE")
                                 : QStringLiteral("BEGIN"));
    m_inTransaction = true;
    m_writeTransaction = kind == TransactionKind::Write;
}

void DbConnection::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("no transaction is open on this connection"));
    // A failed commit leaves the transaction open; the caller rolls it back.
    execTransactionStatement(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void DbConnection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

bool DbConnection::compactionPays()
{
    if (!m_dialect.isSqlite())
        return true; // the server's VACUUM works beside writers and is cheap
    if (!m_db.isOpen() && !open())
        return false;
    try {
        const qint64 freePages = scalarText(m_db, QStringLiteral("PRAGMA freelist_count")).toLongLong();
        const qint64 allPages = scalarText(m_db, QStringLiteral("PRAGMA page_count")).toLongLong();
        return freePages >= kCompactMinFreePages && freePages * 100 >= allPages * kCompactMinFreePercent;
    } catch (const DbError& error) {
        m_lastError = error.message();
        return false;
    }
}

void DbConnection::beginLongWrites()
{
    if (m_dialect.isPostgres())
        return;
    // A limit not taken only costs time.
    QSqlQuery limit(m_db);
    limit.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kLongWritesWalPages));
}

void DbConnection::endLongWrites()
{
    if (m_dialect.isPostgres() || !m_db.isOpen())
        return;
    // Never throws: what the log holds is committed, whether or not it is
    // copied now; a reader of another process may hold the copy back.
    QSqlQuery checkpoint(m_db);
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    checkpoint.finish();
    QSqlQuery limit(m_db);
    limit.exec(QStringLiteral("PRAGMA wal_autocheckpoint=1000"));
}

bool DbConnection::MyCompactDatabase()
{
    m_lastError.clear();
    if (m_inTransaction) {
        m_lastError = QStringLiteral("cannot compact inside a transaction");
        return false;
    }
    if (m_dialect.isPostgres()) {
        try {
            execOrThrow(m_db, QStringLiteral("VACUUM"));
            return true;
        } catch (const DbError& error) {
            m_lastError = error.message();
            return false;
        }
    }
    const bool ok = compactSqlite();
    if (!m_db.isOpen())
        open();
    return ok && m_db.isOpen();
}

bool DbConnection::compactSqlite()
{
    if (!m_db.isOpen() && !open())
        return false;
    // Earlier versions compacted into a copy that was renamed over the file;
    // one killed half-way left this copy behind.
    const QString staleCopy = QFileInfo(m_settings.filePath).absoluteFilePath() + QStringLiteral(".compact~");
    // VACUUM rewrites the file as one write transaction through the WAL: other
    // writers wait on their busy timeout, readers keep reading, and the file
    // keeps its inode, mode and owner.
    QSqlQuery vacuum(m_db);
    if (!vacuum.exec(QStringLiteral("VACUUM"))) {
        // VACUUM refuses while one of this connection's statements is still
        // active; reopening finalises every statement the store left prepared.
        if (!vacuum.lastError().text().contains(QLatin1String("in progress"))) {
            m_lastError = vacuum.lastError().text();
            return false;
        }
        vacuum = QSqlQuery();
        close();
        if (!open())
            return false;
        QSqlQuery again(m_db);
        if (!again.exec(QStringLiteral("VACUUM"))) {
            m_lastError = again.lastError().text();
            return false;
        }
    }
    QFile::remove(staleCopy);
    try {
        // The rewritten pages go back into the file now, so the file shrinks now
        // and the WAL does not stay as large as the whole database. Readers of
        // other processes may hold the checkpoint back; it then ends later.
        execOrThrow(m_db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const DbError& error) {
        m_lastError = error.message();
        return false;
    }
    return true;
}
