// The chat-log import from the command line: its report, and a store that
// stays whole when the process is killed half-way.
#include "TestSupport.h"

#include "base/AnsiCodec.h"
#include "store/DbConnection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Each test runs the built command-line program as a child process, so the test and the program
// share nothing but the files in the home folder and the child's exit code and output.
class ChatLogCliTest : public HomeFolderTest
{
protected:
    struct Run
    {
        int exitCode = -1;
        // Stays an empty object when standard output is not one JSON object, so a lookup then
        // gives its default instead of a parse error.
        QJsonObject json;
        QString errors;
    };

    void SetUp() override
    {
        HomeFolderTest::SetUp();
        // The home's dictionary, from the fixture word list.
        const Run built =
            cli({QStringLiteral("dict"), QStringLiteral("build"),
                 QStringLiteral(VERBANDO_TEST_DATA "/words.txt"), home() + QStringLiteral("Dict.dat")});
        // A fatal failure here makes gtest skip the test body, so no test goes on without a
        // dictionary.
        ASSERT_EQ(built.exitCode, 0) << built.errors.toStdString();
    }

    // Returns without waiting for the end, which the kill test needs; cli() adds the waiting. The
    // home option goes before the subcommand and its arguments.
    static void start(QProcess& process, const QStringList& args, const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A value inherited from the developer's shell must not reach the child: the kill test
        // afterwards looks for the store through the home folder with an empty URL.
        environment.remove(QStringLiteral("VERBANDO_DB_URL"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VERBANDO_CLI), QStringList{QStringLiteral("--home"), home} + args);
    }

    Run cli(const QStringList& args, const QString& homeFolder = {})
    {
        QProcess process;
        start(process, args, homeFolder.isEmpty() ? home() : homeFolder);
        // Not fatal: after a timeout the caller still gets a Run, and the QProcess destructor
        // kills a child that is still running.
        EXPECT_TRUE(process.waitForFinished(120000));
        Run run;
        run.exitCode = process.exitCode();
        run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // `pairs` questions "快递N号", each with its own answer.
    static QByteArray numberedLog(int pairs)
    {
        QByteArray bytes = "me\n";
        for (int i = 0; i < pairs; ++i) {
            bytes += U("d t b(10:00:00): 快递%1号\n").arg(i).toUtf8();
            bytes += U("d t me(10:00:01): 答案%1\n").arg(i).toUtf8();
        }
        return bytes;
    }
};
} // namespace

TEST_F(ChatLogCliTest, ImportLogReportsPairsAndSkippedLinesWithProgressOnStandardError)
{
    // Enough good lines that the file as a whole reads as text.
    QByteArray log = numberedLog(40);
    log += QByteArray("\x01\x02garbage", 9) + "\n";
    // A whole pair in the ANSI encoding after UTF-8 lines; it must be imported, not counted as
    // undecodable.
    log += toAnsi(U("d t b(10:00:00): 包邮吗\nd t me(10:00:01): 满99包邮\n"));
    log += "d t b(10:00:00): \xFF\xFE\n";
    writeFile(QStringLiteral("log.txt"), log);
    const Run run =
        cli({QStringLiteral("kb"), QStringLiteral("import-log"), home() + QStringLiteral("log.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.json.value(QStringLiteral("ok")).toBool());
    // 40 numbered pairs and the ANSI pair make 41; the line after them is a question without an
    // answer and adds none.
    EXPECT_EQ(run.json.value(QStringLiteral("imported")).toInt(), 41);
    const QJsonObject skipped = run.json.value(QStringLiteral("skippedLines")).toObject();
    EXPECT_EQ(skipped.value(QStringLiteral("total")).toInt(), 2);
    EXPECT_EQ(skipped.value(QStringLiteral("binary")).toInt(), 1);
    EXPECT_EQ(skipped.value(QStringLiteral("undecodable")).toInt(), 1);
    EXPECT_EQ(skipped.value(QStringLiteral("overlong")).toInt(), 0);
    EXPECT_TRUE(
        run.json.value(QStringLiteral("summary")).toString().startsWith(U("导入数据完成，共导入41条数据！")));
    EXPECT_TRUE(run.errors.contains(QStringLiteral("importing: 100%"))) << run.errors.toStdString();

    // A file that cannot be read is a failure, said so.
    writeFile(QStringLiteral("binary.txt"), QByteArray(4096, '\0'));
    const Run refused =
        cli({QStringLiteral("kb"), QStringLiteral("import-log"), home() + QStringLiteral("binary.txt")});
    EXPECT_EQ(refused.exitCode, 1);
    // The default is true, so a report without an "ok" field fails the test as well.
    EXPECT_FALSE(refused.json.value(QStringLiteral("ok")).toBool(true));
    EXPECT_TRUE(refused.json.value(QStringLiteral("summary")).toString().startsWith(U("导入数据失败！")));
}

TEST_F(ChatLogCliTest, AHomeFolderThatDoesNotExistIsNamed)
{
    const QString missing = home() + QStringLiteral("no/such/home");
    const Run run = cli({QStringLiteral("kb"), QStringLiteral("search"), U("发货")}, missing);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("does not exist"))) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("no/such/home"))) << run.errors.toStdString();
}

TEST_F(ChatLogCliTest, KilledImportLeavesAConsistentStoreWithEveryBatchItCommitted)
{
    writeFile(QStringLiteral("big.txt"), numberedLog(60000));
    QProcess process;
    // waitForReadyRead() watches the current read channel, and the progress lines come on standard
    // error.
    process.setReadChannel(QProcess::StandardError);
    start(process, {QStringLiteral("kb"), QStringLiteral("import-log"), home() + QStringLiteral("big.txt")},
          home());
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray progress;
    // Ends early when the child exits or stays silent for two minutes; the assertion below then
    // shows what did arrive.
    while (!progress.contains("importing: 30%") && process.waitForReadyRead(120000))
        progress += process.readAllStandardError();
    ASSERT_TRUE(progress.contains("importing: 30%")) << progress.toStdString();
    process.kill(); // as abruptly as a power cut: SIGKILL, TerminateProcess on Windows
    // The child must be gone before the store is opened, or two processes would hold it at once.
    ASSERT_TRUE(process.waitForFinished(10000));

    DbConnection connection(DbConnectionSettings::fromUrl(QString(), home()));
    ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
    // Gives -1 when there is no row, which fails the comparisons with 0 below.
    const auto count = [&](const char* sql) {
        QSqlQuery q(connection.database());
        EXPECT_TRUE(q.exec(QLatin1String(sql))) << sql;
        return q.next() ? q.value(0).toInt() : -1;
    };
    QSqlQuery check(connection.database());
    ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    // Whole batches only: each entry with its keyword rows and its question
    // in the similar-question index, nothing of a batch that was not committed.
    const int entries = count("SELECT count(*) FROM tSmartDb");
    EXPECT_GT(entries, 0);
    // All 60000 questions and answers differ, so a full import would store 60000 entries; fewer
    // shows that the kill came before the end.
    EXPECT_LT(entries, 60000);
    EXPECT_EQ(count("SELECT count(*) FROM tSmartDb WHERE iKeyCount <> (SELECT count(*) FROM tWordList w "
                    "WHERE w.iSmartId = tSmartDb.iSmartId) OR iKeyCount = 0"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM tWordList WHERE iSmartId NOT IN (SELECT iSmartId FROM tSmartDb)"),
              0);
    // No two pairs merge in this log, so the index holds one question for each entry.
    EXPECT_EQ(count("SELECT count(*) FROM tSmartQuestion"), entries);
    EXPECT_EQ(
        count("SELECT count(*) FROM tSmartQuestion WHERE iSmartId NOT IN (SELECT iSmartId FROM tSmartDb)"),
        0);
}
