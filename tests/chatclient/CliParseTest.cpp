// verbando-cli parse, run as a user runs it.
#include "TestSupport.h"

#include "base/AnsiCodec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// What one finished run left behind. The two output streams are kept apart because the tests
// require results on one and messages on the other.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CliParseTest : public HomeFolderTest
{
protected:
    // Starts the built program as a separate process, with the test's own home folder placed
    // before the given arguments. A run that takes longer than 60 seconds is reported as a failure
    // here, but the function still returns what it has, so the caller's own checks run as well.
    CliRun run(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
                      QStringList{QStringLiteral("--home"), home()} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return CliRun{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
    static QString sample() { return QStringLiteral(VERBANDO_SOURCE_DIR "/data/samples/transcript.html"); }
};

// Follows the sample transcript through to the printed JSON: the buyer's message comes out as the
// question and the shop's reply as the answer, each as an object of its own.
TEST_F(CliParseTest, PrintsQuestionAndAnswer)
{
    const CliRun r = run({QStringLiteral("parse"), sample()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    const QJsonObject question = json.value(QStringLiteral("question")).toObject();
    const QJsonObject answer = json.value(QStringLiteral("answer")).toObject();
    EXPECT_EQ(question.value(QStringLiteral("cMsgId")).toString(), QStringLiteral("6035510187"));
    EXPECT_EQ(
        question.value(QStringLiteral("sender")).toObject().value(QStringLiteral("cFullAccName")).toString(),
        QStringLiteral("cntaobaoxiaomei2013"));
    EXPECT_TRUE(question.value(QStringLiteral("bAnswersOver")).toBool());
    EXPECT_FALSE(question.value(QStringLiteral("bIsSelfSendMsg")).toBool());
    EXPECT_EQ(question.value(QStringLiteral("time")).toString(), QStringLiteral("2013-05-12T14:05:26"));
    EXPECT_TRUE(answer.value(QStringLiteral("bIsSelfSendMsg")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("iSendAccType")).toInt(), 0);
    // The key is left out of the answer altogether, not printed as false; only the question
    // carries it.
    EXPECT_FALSE(answer.contains(QStringLiteral("bAnswersOver")));
    EXPECT_TRUE(
        answer.value(QStringLiteral("cSendMsg")).toString().startsWith(QStringLiteral(u"亲，下午4点前")));
}

TEST_F(CliParseTest, GbkSnapshotGivesTheSameOutput)
{
    // The same sample, re-encoded. Comparing the raw output bytes shows that the encoding of the
    // input leaves no trace in the result.
    const QString gbkPath =
        writeFile(QStringLiteral("gbk.html"), toAnsi(QString::fromUtf8(readFileBytes(sample()))));
    const CliRun utf8 = run({QStringLiteral("parse"), sample()});
    const CliRun gbk = run({QStringLiteral("parse"), gbkPath});
    ASSERT_EQ(gbk.exitCode, 0);
    EXPECT_EQ(gbk.out, utf8.out);
}

TEST_F(CliParseTest, NothingFoundIsNotAnError)
{
    // A file of zero bytes can be read, so this is a successful run without a result, unlike the
    // missing file further down.
    const QString empty = writeFile(QStringLiteral("empty.html"), QByteArray());
    const CliRun r = run({QStringLiteral("parse"), empty});
    EXPECT_EQ(r.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    // Both keys must be present with a JSON null. A missing key would read as undefined, for which
    // isNull() is false.
    EXPECT_TRUE(json.value(QStringLiteral("question")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("answer")).isNull());
}

#ifndef Q_OS_WIN
// Named pipes and /dev/zero are POSIX's; Windows has neither in its file system.
TEST_F(CliParseTest, UnreadableFileFailsWithAMessage)
{
    const QString pipe = home() + QStringLiteral("pipe");
    // The pipe has no writer, so a plain open for reading would wait for one and the run would hit
    // its time limit. The case below needs the pipe to exist, hence the assertion.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Each row gives the arguments and a part of the message that must appear. A missing file, a
    // folder, a special file and a missing argument are told apart by their texts.
    const struct
    {
        QStringList args;
        const char* inMessage;
    } cases[] = {
        {{QStringLiteral("parse"), home() + QStringLiteral("missing.html")}, "cannot read"},
        {{QStringLiteral("parse"), home()}, "folder"},
        // Neither blocks nor grows without end.
        {{QStringLiteral("parse"), pipe}, "not a regular file"},
        {{QStringLiteral("parse"), QStringLiteral("/dev/zero")}, "not a regular file"},
        {{QStringLiteral("parse")}, "usage"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_NE(r.exitCode, 0) << c.inMessage;
        // Nothing may reach standard output on failure, so a caller reading it never sees half a
        // result.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(c.inMessage)) << r.err.toStdString();
    }
}
#endif

} // namespace
