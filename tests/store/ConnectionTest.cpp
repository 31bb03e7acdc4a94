#include "StoreTestSupport.h"

#include "matching/tNodeData.h"
#include "store/DbError.h"
#include "store/DbSchema.h"
#include "store/tGuestbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>

#include <memory>
#include <vector>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

class ConnectionTest : public StoreTest
{
};

TEST_P(ConnectionTest, NewDatabaseGetsEveryTableColumnAndIndex)
{
    open();
    for (const DbSchema::Table& table : DbSchema::tables()) {
        ASSERT_TRUE(hasTable(QLatin1String(table.name))) << table.name;
        const QStringList names = columns(QLatin1String(table.name));
        EXPECT_EQ(names.size(), static_cast<qsizetype>(table.columns.size())) << table.name;
        for (const DbSchema::Column& column : table.columns)
            EXPECT_TRUE(names.contains(QLatin1String(column.name), Qt::CaseInsensitive))
                << table.name << "." << column.name;
    }
    for (const DbSchema::Index& index : DbSchema::indexes()) {
        EXPECT_TRUE(connection().dialect().indexExists(connection().database(), QLatin1String(index.name)))
            << index.name;
    }
    if (!isPostgres()) {
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }
}

TEST_P(ConnectionTest, RetiredTablesAreDroppedAndEveryIndexMadeAtOpen)
{
    open();
    for (const char* table : DbSchema::retiredTables())
        store().MyExecSql(
            QStringLiteral("CREATE TABLE %1 (cTerm VARCHAR(255), iDf INTEGER)").arg(QLatin1String(table)));
    // An older version's single-column indexes, beside the wider ones.
    store().MyExecSql(QStringLiteral("CREATE INDEX ixSmartDbClassId ON tSmartDb (iClassID)"));
    store().MyExecSql(QStringLiteral("CREATE INDEX ixNodeDataPid ON tNodeData (PID)"));
    reopen();
    for (const char* table : DbSchema::retiredTables())
        EXPECT_FALSE(connection().dialect().tableExists(connection().database(), QLatin1String(table)))
            << table;
    for (const char* index : DbSchema::retiredIndexes())
        EXPECT_FALSE(connection().dialect().indexExists(connection().database(), QLatin1String(index)))
            << index;
    for (const DbSchema::Index& index : DbSchema::indexes()) {
        EXPECT_TRUE(connection().dialect().indexExists(connection().database(), QLatin1String(index.name)))
            << index.name;
    }
}

TEST_P(ConnectionTest, ReopeningKeepsDataAndDoesNotRecreateTables)
{
    open();
    store().SetValue(QStringLiteral("QCount"), QStringLiteral("7"));
    reopen();
    EXPECT_EQ(store().GetValue(QStringLiteral("QCount")), QStringLiteral("7"));
}

TEST_P(ConnectionTest, NextPositionOfACategoryIsReadFromAnIndex)
{
    open();
    // Without it, every new phrase read the whole category: an import of
    // one large category took time by the square of its size.
    struct Case
    {
        const char* sql;
        const char* index;
    } cases[] = {
        {"SELECT MAX(iSort) AS m FROM tSmartDb WHERE iClassID = 5", "ixSmartDbClassSort"},
        {"SELECT MAX(iSort) AS m FROM tNodeData WHERE PID = 5", "ixNodeDataPidSort"},
    };
    QSqlQuery q(connection().database());
    // An empty table is scanned when that is cheaper; the plan is asked for
    // as the planner would choose it on a large one.
    if (isPostgres()) {
        ASSERT_TRUE(q.exec(QStringLiteral("SET enable_seqscan = off")));
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(
            q.exec((isPostgres() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                   QLatin1String(c.sql)));
        QString plan;
        while (q.next())
            plan += q.value(q.record().count() - 1).toString() + u'\n';
        EXPECT_TRUE(plan.contains(QLatin1String(c.index), Qt::CaseInsensitive)) << c.sql << "\n"
                                                                                << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("SCAN tSmartDb")) ||
                     plan.contains(QLatin1String("Seq Scan")))
            << plan.toStdString();
    }
    if (isPostgres())
        q.exec(QStringLiteral("SET enable_seqscan = on"));
}

TEST_P(ConnectionTest, LookupsByTextIgnoreLetterCase)
{
    open();
    store().SetValue(QStringLiteral("SomeKey"), QStringLiteral("v"));
    EXPECT_EQ(store().GetValue(QStringLiteral("somekey")), QStringLiteral("v"));
    EXPECT_EQ(store().GetValue(QStringLiteral("SOMEKEY")), QStringLiteral("v"));
    store().SetValue(QStringLiteral("SOMEKEY"), QStringLiteral("w"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSetSys")).toInt(), 1);
}

TEST_P(ConnectionTest, ProviderErrorsAreRaisedToTheCaller)
{
    open();
    EXPECT_THROW(store().MyExecSql(QStringLiteral("UPDATE tNoSuchTable SET x = 1")), DbError);
    EXPECT_EQ(store().MyExecSql(QStringLiteral("UPDATE tSetSys SET cValue = :v WHERE cKey = :k"),
                                {{QStringLiteral("v"), QStringLiteral("x")},
                                 {QStringLiteral("k"), QStringLiteral("none")}}),
              0);
}

VERBANDO_STORE_BACKENDS(ConnectionTest);

// ---------------------------------------------------------------------------
// Connection settings

TEST(ConnectionSettings, UrlsAreReadOrRefused)
{
    struct Case
    {
        const char* url;
        bool valid;
        DbDialect::Kind kind;
        const char* file; // SQLite
        const char* host; // PostgreSQL
        int port;
        const char* user;
        const char* password;
        const char* database;
        const char* schema;
    };
    using K = DbDialect::Kind;
    const Case cases[] = {
        {"", true, K::Sqlite, "/home/x/Data.db", "", 0, "", "", "", ""},
        {"/data/shop.db", true, K::Sqlite, "/data/shop.db", "", 0, "", "", "", ""},
        {"sqlite:/data/a b.db", true, K::Sqlite, "/data/a b.db", "", 0, "", "", "", ""},
        {"postgresql://agent:p%40ss%3Aword@db.local:6543/shop?schema=team1&sslmode=require", true,
         K::Postgres, "", "db.local", 6543, "agent", "p@ss:word", "shop", "team1"},
        {"postgres://agent@db.local/shop", true, K::Postgres, "", "db.local", 5432, "agent", "", "shop", ""},
        // A schema or an option value that could smuggle in SQL or further connection options.
        {"postgresql://h/shop?schema=a;drop", false, K::Postgres, "", "", 0, "", "", "", ""},
        {"postgresql://h/shop?schema=a%20b", false, K::Postgres, "", "", 0, "", "", "", ""},
        {"postgresql://h/shop?sslmode=disable%20host=evil", false, K::Postgres, "", "", 0, "", "", "", ""},
        {"postgresql://h/shop?password=x", false, K::Postgres, "", "", 0, "", "", "", ""},
        {"postgresql://h/", false, K::Postgres, "", "", 0, "", "", "", ""},
        {"mysql://h/shop", false, K::Sqlite, "", "", 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        if (!c.valid) {
            EXPECT_THROW(DbConnectionSettings::fromUrl(QString::fromUtf8(c.url), QStringLiteral("/home/x")),
                         DbError);
            continue;
        }
        const auto s = DbConnectionSettings::fromUrl(QString::fromUtf8(c.url), QStringLiteral("/home/x"));
        EXPECT_EQ(s.kind, c.kind);
        if (c.kind == K::Sqlite) {
            EXPECT_EQ(s.filePath, QString::fromUtf8(c.file));
            continue;
        }
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        EXPECT_EQ(s.databaseName, QString::fromUtf8(c.database));
        EXPECT_EQ(s.schema, QString::fromUtf8(c.schema));
        EXPECT_FALSE(s.displayName().contains(QStringLiteral("p@ss"))) << "the password must not be shown";
    }
}

class ConfiguredUrl : public HomeFolderTest
{
};

TEST_F(ConfiguredUrl, OptionThenEnvironmentThenIniFile)
{
    const QString ini =
        writeFile(QStringLiteral("Parlomat.ini"),
                  "[Setup]\r\nProxy=0\r\n[Database]\r\nUrl=postgresql://agent@ini-host/shop\r\n");
    qunsetenv("VERBANDO_DB_URL");
    EXPECT_EQ(DbConnectionSettings::configuredUrl(QStringLiteral("/x/option.db"), ini),
              QStringLiteral("/x/option.db"));
    EXPECT_EQ(DbConnectionSettings::configuredUrl({}, ini),
              QStringLiteral("postgresql://agent@ini-host/shop"));
    qputenv("VERBANDO_DB_URL", "sqlite:/x/env.db");
    EXPECT_EQ(DbConnectionSettings::configuredUrl({}, ini), QStringLiteral("sqlite:/x/env.db"));
    qunsetenv("VERBANDO_DB_URL");
    EXPECT_EQ(DbConnectionSettings::configuredUrl({}, home() + QStringLiteral("missing.ini")), QString());
}

// ---------------------------------------------------------------------------
// Files that cannot serve as the database: the open fails cleanly.

class SqliteFileTest : public HomeFolderTest
{
protected:
    QString dataFile() const { return home() + QStringLiteral("Data.db"); }
    DbConnectionSettings fileSettings(int busyTimeoutMs = 5000) const
    {
        DbConnectionSettings s = DbConnectionSettings::fromUrl({}, home());
        s.busyTimeoutMs = busyTimeoutMs;
        return s;
    }
    void createDatabase() const
    {
        DbConnection connection(fileSettings());
        ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
    }
    static QString child() { return QStringLiteral(STORE_TEST_CHILD); }
};

TEST_F(SqliteFileTest, FileThatIsNoDatabaseFailsToOpen)
{
    const QByteArray garbage = QByteArray("This is a text file, not a database.\n").repeated(200);
    writeFile(QStringLiteral("Data.db"), garbage);
    DbConnection connection(fileSettings());
    EXPECT_FALSE(connection.open());
    EXPECT_FALSE(connection.lastError().isEmpty());
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(readFileBytes(dataFile()), garbage) << "a failed open must not touch the file";
    EXPECT_EQ(DbConnection::connectFailedText(), QStringLiteral("连接数据库失败！"));
}

TEST_F(SqliteFileTest, FolderInPlaceOfTheFileFailsToOpen)
{
    ASSERT_TRUE(QDir().mkpath(dataFile()));
    DbConnection connection(fileSettings());
    EXPECT_FALSE(connection.open());
}

#ifndef Q_OS_WIN
// File modes bind by user id, and the child changes user: POSIX only.
TEST_F(SqliteFileTest, ReadOnlyFileFailsToOpenWhileAWritableOneOpens)
{
    createDatabase();
    // The child drops to an unprivileged user when the tests run as root, because
    // file permissions do not bind root.
    const QString uid = geteuid() == 0 ? QStringLiteral("65534") : QStringLiteral("-1");
    if (geteuid() == 0) {
        for (QDir dir(home()); dir.cdUp();) {
            if (!(QFileInfo(dir.absolutePath()).permissions() & QFile::ExeOther))
                GTEST_SKIP() << "the unprivileged user cannot reach " << dir.absolutePath().toStdString();
            if (dir.isRoot())
                break;
        }
    }
    QFile::setPermissions(home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const auto runChild = [&] {
        QProcess process;
        process.start(child(), {QStringLiteral("open"), dataFile(), uid});
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    };

    QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(runChild(), 3) << "a read-only database must fail to open";

    // The same child with a writable file and folder succeeds, so the failure above is the read-only file.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                     QFile::ReadOther | QFile::WriteOther;
    QFile::setPermissions(dataFile(), all);
    QFile::setPermissions(home(), all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    EXPECT_EQ(runChild(), 0);
}
#endif

TEST_F(SqliteFileTest, DatabaseLockedByAnotherProcessFailsToOpen)
{
    createDatabase();
    QProcess holder;
    holder.start(child(), {QStringLiteral("lock"), dataFile()});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));

    DbConnection connection(fileSettings(200));
    EXPECT_FALSE(connection.open());
    EXPECT_FALSE(connection.lastError().isEmpty());

    holder.kill();
    holder.waitForFinished(10000);
    EXPECT_TRUE(connection.open()) << connection.lastError().toStdString();
}

TEST_F(SqliteFileTest, KilledWriterLeavesAnIntactDatabaseWithEveryCommittedRow)
{
    createDatabase();
    QProcess writer;
    writer.start(child(), {QStringLiteral("write-loop"), dataFile()});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QByteArray output;
    int committed = 0;
    while (committed < 300 && writer.waitForReadyRead(30000)) {
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.trimmed().split('\n');
        committed = lines.isEmpty() ? 0 : lines.last().toInt();
    }
    ASSERT_GE(committed, 300) << writer.readAllStandardError().toStdString();
    writer.kill(); // SIGKILL, TerminateProcess on Windows
    ASSERT_TRUE(writer.waitForFinished(10000));
    output += writer.readAllStandardOutput();
    // The last complete line is the last row known to be committed.
    QList<QByteArray> lines = output.split('\n');
    if (!output.endsWith('\n'))
        lines.removeLast();
    int lastCommitted = 0;
    for (const QByteArray& line : lines) {
        if (!line.trimmed().isEmpty())
            lastCommitted = line.trimmed().toInt();
    }
    ASSERT_GE(lastCommitted, committed);

    DbConnection connection(fileSettings());
    ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
    QSqlQuery check(connection.database());
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));

    QSet<int> rows;
    QSqlQuery read(connection.database());
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT cMessage FROM tGuestbook")));
    while (read.next())
        rows.insert(read.value(0).toString().section(u' ', 1, 1).toInt());
    for (int i = 1; i <= lastCommitted; ++i)
        ASSERT_TRUE(rows.contains(i)) << "committed row " << i << " is missing";
    QSqlQuery buyers(connection.database());
    ASSERT_TRUE(buyers.exec(QStringLiteral("SELECT count(*) FROM tBuyerInfo")));
    ASSERT_TRUE(buyers.next());
    EXPECT_GE(buyers.value(0).toInt(), lastCommitted / 5);
}

// Saves that read before they write, from several processes at once: each
// waits for the write lock instead of failing with "database is locked".
TEST_F(SqliteFileTest, ConcurrentLearnersWaitForTheWriteLockAndAllPairsAreKept)
{
    createDatabase();
    const int learners = 6;
    const int pairs = 60;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < learners; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(child(), {QStringLiteral("learn"), dataFile(),
                                          QStringLiteral("learner%1").arg(i), QString::number(pairs)});
    }
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    DbConnection connection(fileSettings());
    ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
    QSqlQuery count(connection.database());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT count(*) FROM tSmartDb")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), learners * pairs);
}

// Transactions do not nest: an inner begin is refused on both back ends (on
// PostgreSQL the server would ignore it and the inner commit would end the
// outer transaction), and the outer transaction still decides alone.
TEST_P(ConnectionTest, NestedTransactionIsRefusedAndTheOuterOneDecides)
{
    open();
    for (const bool commitOuter : {true, false}) {
        SCOPED_TRACE(commitOuter ? "commit" : "rollback");
        store().MyExecSql(QStringLiteral("DELETE FROM tSetSys WHERE cKey = 'nested'"));
        const QString answer = commitOuter ? QStringLiteral("答案一") : QStringLiteral("答案二");
        connection().beginTransaction();
        EXPECT_TRUE(connection().inTransaction());
        store().MyExecSql(QStringLiteral("INSERT INTO tSetSys (cKey, cValue) VALUES ('nested', 'v')"));
        for (const auto kind : {DbConnection::TransactionKind::Write, DbConnection::TransactionKind::Read})
            EXPECT_THROW(connection().beginTransaction(kind), DbError);
        // A save that joins the open transaction must not end it.
        tGuestbook entry;
        entry.cMessage = QStringLiteral("inside");
        store().SaveGuestbook(entry);
        tNodeData pair = tNodeData::LearnedPair(QStringLiteral("问题"), answer, nullptr, nullptr, nullptr);
        EXPECT_TRUE(store().SaveNodeDb(pair, 1));
        EXPECT_TRUE(connection().inTransaction());
        if (commitOuter)
            connection().commit();
        else
            connection().rollback();
        EXPECT_FALSE(connection().inTransaction());
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSetSys WHERE cKey = 'nested'")).toInt(),
                  commitOuter ? 1 : 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE cAnswersMsg = :a"),
                         {{QStringLiteral("a"), answer}})
                      .toInt(),
                  commitOuter ? 1 : 0);
    }
}

// A server that accepts the connection and never answers: the open gives up
// with an error after the URL's connect_timeout, or after the default one.
TEST(PostgresConnectTimeout, SilentServerFailsAfterTheTimeout)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case
    {
        const char* query;
        int limitSeconds;
    };
    for (const Case& c :
         {Case{"?connect_timeout=2", 2}, Case{"", DbConnectionSettings::kDefaultConnectTimeoutSeconds}}) {
        SCOPED_TRACE(c.query);
        const QString url = QStringLiteral("postgresql://agent@127.0.0.1:%1/shop%2")
                                .arg(silent.serverPort())
                                .arg(QLatin1String(c.query));
        DbConnection connection(DbConnectionSettings::fromUrl(url, QStringLiteral("/home/x")));
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(connection.open());
        EXPECT_LT(timer.elapsed(), (c.limitSeconds + 5) * 1000);
        EXPECT_FALSE(connection.lastError().isEmpty());
    }
}
