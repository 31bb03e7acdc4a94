#include "DbConnection.h"

#include "DbError.h"
#include "DbSchema.h"

#include "base/AppPaths.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
std::atomic<int> g_connectionCounter{0};

// Flushes a file (or folder) to the disk so a rename that follows cannot
// leave an empty file behind after a power cut.
bool syncPath(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    return true;
#endif
}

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

QString DbConnectionSettings::displayName() const
{
    if (kind == DbDialect::Kind::Sqlite)
        return filePath;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

DbConnection::DbConnection(DbConnectionSettings settings)
    : m_settings(std::move(settings)), m_dialect(m_settings.kind),
      m_connectionName(QStringLiteral("verbando-db-%1").arg(++g_connectionCounter))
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
    if (m_db.isOpen())
        m_db.close();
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

void DbConnection::beginTransaction()
{
    if (!m_db.transaction())
        throw DbError(m_db.lastError().text());
}

void DbConnection::commit()
{
    if (!m_db.commit())
        throw DbError(m_db.lastError().text());
}

void DbConnection::rollback()
{
    m_db.rollback();
}

bool DbConnection::MyCompactDatabase(const QString& tempFolder)
{
    if (m_dialect.isPostgres()) {
        try {
            execOrThrow(m_db, QStringLiteral("VACUUM"));
            return true;
        } catch (const DbError&) {
            return false;
        }
    }
    const bool ok = compactSqlite(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder);
    if (!m_db.isOpen())
        open();
    return ok && m_db.isOpen();
}

bool DbConnection::compactSqlite(const QString& tempFolder)
{
    namespace fs = std::filesystem;
    if (!m_db.isOpen() && !open())
        return false;
    const QString dataFile = QFileInfo(m_settings.filePath).absoluteFilePath();
    const QString dataFolder = QFileInfo(dataFile).absolutePath();

    // A new empty file reserves a unique name; VACUUM INTO accepts an empty target.
    QTemporaryFile reserve(withTrailingSlash(tempFolder) + QStringLiteral("~CPXXXXXX.db"));
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return false;
    const QString compacted = reserve.fileName();
    reserve.close();
    // A copy next to the data file when the temporary folder is on another file
    // system, because only a rename within one file system replaces a file atomically.
    const QString staged = dataFile + QStringLiteral(".compact~");
    auto cleanUp = [&] {
        QFile::remove(compacted);
        QFile::remove(staged);
    };
    const auto nativePath = [](const QString& path) { return fs::path(QFile::encodeName(path).constData()); };

    try {
        QSqlQuery query(m_db);
        if (!query.prepare(QStringLiteral("VACUUM INTO :target")))
            throw DbError(query.lastError().text());
        query.bindValue(QStringLiteral(":target"), compacted);
        if (!query.exec())
            throw DbError(query.lastError().text());
    } catch (const DbError&) {
        cleanUp();
        return false;
    }
    if (!syncPath(compacted)) {
        cleanUp();
        return false;
    }

    close();
    // A WAL file left after closing belongs to another connection that is still
    // open; replacing the data file under it would corrupt the database.
    if (QFileInfo::exists(dataFile + QStringLiteral("-wal"))) {
        cleanUp();
        return false;
    }
    std::error_code error;
    fs::rename(nativePath(compacted), nativePath(dataFile), error);
    if (error == std::errc::cross_device_link) {
        error.clear();
        QFile::remove(staged);
        if (!QFile::copy(compacted, staged) || !syncPath(staged)) {
            cleanUp();
            return false;
        }
        fs::rename(nativePath(staged), nativePath(dataFile), error);
    }
    if (error) {
        cleanUp();
        return false;
    }
    syncPath(dataFolder);
    cleanUp();
    return true;
}
