#include "StoreTestSupport.h"

#include "store/tGuestbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

class CompactionTest : public StoreTest
{
protected:
    QString dataFile() const { return home() + QStringLiteral("Data.db"); }

    void addMessages(int count, int keepEvery)
    {
        connection().beginTransaction();
        for (int i = 0; i < count; ++i) {
            tGuestbook entry;
            entry.cClassAccName = QStringLiteral("buyer%1").arg(i);
            entry.cSeftAccName = QStringLiteral("shop");
            entry.cMessage = QStringLiteral("message %1 ").arg(i) + QString(500, u'文');
            store().SaveGuestbook(entry);
        }
        connection().commit();
        // Leave free pages behind.
        store().MyExecSql(QStringLiteral("DELETE FROM tGuestbook WHERE ID % :n <> 0"),
                          {{QStringLiteral("n"), keepEvery}});
    }

    // Rows written and deleted again: free pages that are not the writer's rows.
    void addFiller(int count, const QString& kind)
    {
        connection().beginTransaction();
        for (int i = 0; i < count; ++i) {
            tGuestbook entry;
            entry.cSeftAccName = kind;
            entry.cMessage = QString(500, u'填');
            store().SaveGuestbook(entry);
        }
        connection().commit();
    }
    void churnFiller()
    {
        addFiller(200, QStringLiteral("filler"));
        store().MyExecSql(QStringLiteral("DELETE FROM tGuestbook WHERE cSeftAccName = 'filler'"), {});
    }

    int messageCount() { return scalar(QStringLiteral("SELECT count(*) FROM tGuestbook")).toInt(); }

    QByteArray fileDigest() const
    {
        return QCryptographicHash::hash(readFileBytes(dataFile()), QCryptographicHash::Sha256);
    }

    QString integrity() { return scalar(QStringLiteral("PRAGMA integrity_check")).toString(); }
};

TEST_P(CompactionTest, CompactionShrinksTheFileAndKeepsEveryRow)
{
    open();
    addMessages(3000, 10);
    const int kept = messageCount();
    ASSERT_EQ(kept, 300);
    if (isPostgres()) {
        EXPECT_TRUE(connection().MyCompactDatabase());
        EXPECT_EQ(messageCount(), kept);
        return;
    }
    const qint64 before = connection().fileSize();

    ASSERT_TRUE(connection().MyCompactDatabase());
    EXPECT_TRUE(connection().isOpen());
    EXPECT_LT(connection().fileSize(), before / 3);
    EXPECT_EQ(messageCount(), kept);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // The store's statement objects work on the reopened connection.
    tGuestbook entry;
    entry.cMessage = QStringLiteral("after");
    EXPECT_TRUE(store().SaveGuestbook(entry));
    EXPECT_EQ(messageCount(), kept + 1);
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("*.compact~")}).isEmpty());
}

TEST_P(CompactionTest, CompactsOnlyWhenTheFreePagesPayForIt)
{
    open();
    if (isPostgres()) {
        EXPECT_TRUE(connection().compactionPays()) << "the server's vacuum runs beside writers";
        return;
    }
    addMessages(300, 1); // deletes nothing
    EXPECT_FALSE(connection().compactionPays());
    addMessages(3000, 10);
    EXPECT_TRUE(connection().compactionPays());
    ASSERT_TRUE(connection().MyCompactDatabase());
    EXPECT_FALSE(connection().compactionPays());
}

TEST_P(CompactionTest, FileKeepsItsModeAndALeftOverCopyIsRemoved)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    open();
    addMessages(500, 5);
    // A copy left by a compaction that was killed half-way.
    writeFile(QStringLiteral("Data.db.compact~"), QByteArray(4096, 'x'));
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(dataFile(), mode));
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dataFile()).constData(), &before), 0);

    ASSERT_TRUE(connection().MyCompactDatabase()) << connection().lastError().toStdString();
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(dataFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(messageCount(), 100);
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("*.compact~")}).isEmpty());
}

TEST_P(CompactionTest, FailedCompactionLeavesTheFileUntouchedAndTheConnectionOpen)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    open();
    addMessages(500, 5);
    // Settle the WAL into the file so the digest below is the whole database.
    scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QByteArray digest = fileDigest();
    closeAll();
    DbConnectionSettings quick = settings();
    quick.busyTimeoutMs = 300;
    DbConnection compacting(quick);
    ASSERT_TRUE(compacting.open());

    // Another process holds the write lock past the busy timeout.
    QProcess holder;
    holder.start(QStringLiteral(STORE_TEST_CHILD), {QStringLiteral("lock"), dataFile()});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    EXPECT_FALSE(compacting.MyCompactDatabase());
    EXPECT_FALSE(compacting.lastError().isEmpty());
    EXPECT_TRUE(compacting.isOpen());
    EXPECT_EQ(fileDigest(), digest);
    holder.kill();
    holder.waitForFinished(10000);
    QSqlQuery count(compacting.database());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT count(*) FROM tGuestbook")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 100);
}

// Every row a writer saw committed is there after compactions ran beside it,
// whether the writer keeps its connection open across them (it must not go on
// writing into a file that was replaced) or opens one per row, as a
// command-line call after another does (its commits must not fall between a
// copy and a swap).
TEST_P(CompactionTest, WritesCommittedBesideCompactionsAreAllKept)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    struct Case
    {
        const char* mode;
        int rows;
        const char* pauseMs;
    };
    for (const Case& c : {Case{"write-each", 100, "10"}, Case{"write-loop", 300, "0"}}) {
        SCOPED_TRACE(c.mode);
        QFile::remove(dataFile());
        QFile::remove(dataFile() + QStringLiteral("-wal"));
        QFile::remove(dataFile() + QStringLiteral("-shm"));
        open();
        // A base large enough that a compaction takes a while.
        addFiller(2000, QStringLiteral("base"));
        const int rows = c.rows;
        QProcess writer;
        writer.start(
            QStringLiteral(STORE_TEST_CHILD),
            {QString::fromLatin1(c.mode), dataFile(), QString::number(rows), QString::fromLatin1(c.pauseMs)});
        ASSERT_TRUE(writer.waitForStarted(10000));
        int compactions = 0;
        while (writer.state() != QProcess::NotRunning) {
            churnFiller();
            if (connection().MyCompactDatabase())
                ++compactions;
            writer.waitForFinished(5);
        }
        EXPECT_GT(compactions, 0) << "no compaction ran beside the writer";
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        const QList<QByteArray> printed = writer.readAllStandardOutput().trimmed().split('\n');
        ASSERT_EQ(printed.size(), rows);
        closeAll();
        open();
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tGuestbook WHERE cSeftAccName = 'shop:agent'"))
                      .toInt(),
                  rows)
            << compactions << " compactions ran";
        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        closeAll();
    }
}

VERBANDO_STORE_BACKENDS(CompactionTest);
