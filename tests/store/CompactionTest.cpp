#include "StoreTestSupport.h"

#include "store/tGuestbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

TEST_P(CompactionTest, TemporaryFolderElsewhereWorks)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    open();
    addMessages(500, 5);
    const QString temp = home() + QStringLiteral("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(connection().MyCompactDatabase(temp));
    EXPECT_EQ(messageCount(), 100);
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("*.compact~")}).isEmpty());
}

TEST_P(CompactionTest, TemporaryFolderOnAnotherFileSystemIsCopiedBesideTheFileFirst)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    QTemporaryDir other(QStringLiteral("/dev/shm/verbando-XXXXXX"));
    struct stat here
    {
    };
    struct stat there
    {
    };
    if (!other.isValid() || ::stat(QFile::encodeName(home()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to put the temporary file on";
    open();
    addMessages(500, 5);
    ASSERT_TRUE(connection().MyCompactDatabase(other.path()));
    EXPECT_EQ(messageCount(), 100);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_TRUE(QDir(other.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("*.compact~")}).isEmpty());
}

TEST_P(CompactionTest, UnusableTemporaryFolderLeavesTheFileUntouchedAndTheConnectionOpen)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    open();
    addMessages(500, 5);
    // Settle the WAL into the file so the digest below is the whole database.
    scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QByteArray digest = fileDigest();
    const QString notAFolder = writeFile(QStringLiteral("plainfile"), "x");
    for (const QString& temp : QStringList{home() + QStringLiteral("missing/folder"), notAFolder}) {
        SCOPED_TRACE(temp.toStdString());
        EXPECT_FALSE(connection().MyCompactDatabase(temp));
        EXPECT_TRUE(connection().isOpen());
        EXPECT_EQ(fileDigest(), digest);
        EXPECT_EQ(messageCount(), 100);
    }
}

TEST_P(CompactionTest, SecondConnectionStillOpenMakesCompactionRefuse)
{
    if (isPostgres())
        GTEST_SKIP() << "the server compacts its own files";
    open();
    addMessages(500, 5);
    // Another connection keeps the write-ahead log alive: replacing the file under
    // it would pair the new file with the old log.
    DbConnection other(settings());
    ASSERT_TRUE(other.open());
    QSqlQuery write(other.database());
    ASSERT_TRUE(write.exec(QStringLiteral("INSERT INTO tSetSys (cKey, cValue) VALUES ('k', 'v')")));

    EXPECT_FALSE(connection().MyCompactDatabase());
    EXPECT_TRUE(connection().isOpen());
    EXPECT_EQ(messageCount(), 100);
    EXPECT_EQ(store().GetValue(QStringLiteral("k")), QStringLiteral("v"));
    other.close();
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

VERBANDO_STORE_BACKENDS(CompactionTest);
