/*
 * Runs the built verbando-cli as a separate process and checks its exit codes, its JSON output and
 * its error text. Most tests go through cli(), which points the program at the test's home folder,
 * so what one call stores there is found by the next. The tests build a dictionary and segment
 * with it, teach question and answer pairs, search them and ask what the automatic reply would be.
 * Failures are expected as a non-zero exit code with a message on the error stream.
 */
#include "TestSupport.h"

#include "matching/ShippedDictionary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class MatchingCliTest : public HomeFolderTest
{
protected:
    struct Run
    {
        // Stays at -1 until the process has been waited for, so it cannot pass for success.
        int exitCode = -1;
        QJsonDocument json;
        QString errors;
    };

    // Puts --home before the given arguments and collects both output streams once the program has
    // ended. Output that is not valid JSON leaves json a null document, whose object() and array()
    // are empty, so the checks on values fail rather than crash.
    Run cli(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
                      QStringList{QStringLiteral("--home"), home()} + args);
        // This is an EXPECT because ASSERT needs a function that returns void.
        EXPECT_TRUE(process.waitForFinished(60000));
        Run run;
        run.exitCode = process.exitCode();
        run.json = QJsonDocument::fromJson(process.readAllStandardOutput());
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};
} // namespace

#ifndef Q_OS_WIN
// Named pipes and /dev/zero are POSIX's; Windows has neither in its file system.
TEST_F(MatchingCliTest, BuildRefusesWhatIsNotARegularFile)
{
    const QString pipe = home() + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe that has no writer blocks, and /dev/zero never reaches an end. The program
    // therefore has to refuse both by file type before reading; one that tried to read them would
    // run into the time limit in cli().
    for (const QString& input : {pipe, QStringLiteral("/dev/zero")}) {
        const Run built = cli({QStringLiteral("dict"), QStringLiteral("build"), input, home() + "Out.dat"});
        EXPECT_EQ(built.exitCode, 1) << input.toStdString();
        EXPECT_TRUE(built.errors.contains(QStringLiteral("not a regular file")))
            << built.errors.toStdString();
        // A refused build must not leave an output file behind.
        EXPECT_FALSE(QFile::exists(home() + "Out.dat"));
    }
}
#endif

TEST_F(MatchingCliTest, BuildSegmentLearnAndSearch)
{
    const QString dict = home() + QStringLiteral("Fixture.dat");
    Run built = cli({QStringLiteral("dict"), QStringLiteral("build"),
                     testDataPath(VERBANDO_TEST_DATA, QStringLiteral("words.txt")), dict});
    ASSERT_EQ(built.exitCode, 0) << built.errors.toStdString();
    EXPECT_EQ(built.json.object().value(QStringLiteral("words")).toInt(), 14);

    Run segmented = cli({QStringLiteral("dict"), QStringLiteral("segment"), QStringLiteral("--dict"), dict,
                         U("中华人民共和国什么时候发货")});
    // The checks below are on the words in sentence order. 中华人民 is taken before 共和国 because the
    // longest word at each position wins.
    ASSERT_EQ(segmented.exitCode, 0);
    EXPECT_EQ(segmented.json.array().toVariantList(),
              QVariantList({U("中华人民"), U("共和国"), U("什么时候"), U("发货")}));

    // The home folder gets its dictionary from the fixture for learning.
    ASSERT_TRUE(QFile::copy(dict, home() + QStringLiteral("Dict.dat")));
    // The two questions share one answer on purpose: the search below has to return it once, not
    // twice.
    for (const char* question : {"什么时候发货", "今天什么时候发货"}) {
        Run added = cli({QStringLiteral("kb"), QStringLiteral("add"), QStringLiteral("--question"),
                         U(question), QStringLiteral("--answer"), U("明天发货")});
        ASSERT_EQ(added.exitCode, 0) << added.errors.toStdString();
    }
    Run keys = cli({QStringLiteral("kb"), QStringLiteral("keywords"), U("请问什么时候发货")});
    // 请问 is not among the keywords; only the two words the dictionary finds remain.
    EXPECT_EQ(keys.json.array().toVariantList(), QVariantList({U("什么时候"), U("发货")}));

    Run found = cli({QStringLiteral("kb"), QStringLiteral("search"), U("请问什么时候发货"),
                     QStringLiteral("--max"), QStringLiteral("3")});
    ASSERT_EQ(found.exitCode, 0);
    const QJsonArray results = found.json.array();
    ASSERT_EQ(results.size(), 1);
    const QJsonObject first = results.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("answer")).toString(), U("明天发货"));
    // The same score appears in two scales: fScore is the raw 200, score is the 2.0 shown to the
    // user, a hundredth of it.
    EXPECT_EQ(first.value(QStringLiteral("fScore")).toDouble(), 200.0);
    EXPECT_EQ(first.value(QStringLiteral("GetPP")).toInt(), 100);
    EXPECT_EQ(first.value(QStringLiteral("score")).toDouble(), 2.0) << "as the program shows it";
    EXPECT_EQ(first.value(QStringLiteral("matchDegree")).toString(), QStringLiteral("100%"));
    // Of the two questions learned with this answer, the one added last is reported.
    EXPECT_EQ(first.value(QStringLiteral("question")).toString(), U("今天什么时候发货"));

    Run text = cli({QStringLiteral("kb"), QStringLiteral("text"), U("明天")});
    EXPECT_EQ(text.json.array().size(), 1);

    // With no text to search for, the command has to fail and print its usage on the error stream.
    Run bad = cli({QStringLiteral("kb"), QStringLiteral("search")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.errors.contains(QStringLiteral("usage")));
}

TEST_F(MatchingCliTest, SegmentWithoutADictionarySeedsAHomeThatDoesNotExistYet)
{
    if (shippedDictionaryPath().isEmpty())
        GTEST_SKIP() << "no shipped Dict.dat in this build";
    // The trailing slash matters, since file names are appended to the folder directly.
    const QString fresh = home() + QStringLiteral("not-yet/");
    // Starts the process by hand because cli() would pass the existing home() folder.
    QProcess process;
    process.start(QStringLiteral(VERBANDO_BINARY_DIR "/apps/cli/verbando-cli"),
                  {QStringLiteral("--home"), fresh, QStringLiteral("dict"), QStringLiteral("segment"),
                   U("这件衣服会缩水吗")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(process.readAllStandardOutput()).array().contains(U("缩水")));
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("Dict.dat")));
}

TEST_F(MatchingCliTest, AnswerSaysWhatAutoModeWouldSendAndWhy)
{
    for (const auto& [question, answer] :
         {std::pair{"什么时候发货", "明天发货"}, std::pair{"能开发票吗", "可以开"}}) {
        Run added = cli({QStringLiteral("kb"), QStringLiteral("add"), QStringLiteral("--question"),
                         U(question), QStringLiteral("--answer"), U(answer)});
        ASSERT_EQ(added.exitCode, 0) << added.errors.toStdString();
    }
    struct Case
    {
        const char* question;
        const char* stage;
        const char* answer;
    };
    // One group of cases for each stage: a learned question word for word, the same question in
    // other wording or traditional characters, a request for a human, and questions that nothing
    // learned fits, including one with no words at all.
    const Case cases[] = {
        {"什么时候发货", "exact", "明天发货"},
        {"亲，啥时候发貨呀？", "similar", "明天发货"},
        {"能開發票嗎", "similar", "可以开"},
        {"转人工", "hand-off", "好的，马上为您转接人工客服，请稍候"},
        {"你们老板是哪里人", "fallback", "智能机器人暂时无法回复您所提问题，请与人工客服联系！"},
        {"😀？", "fallback", "智能机器人暂时无法回复您所提问题，请与人工客服联系！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const Run run = cli({QStringLiteral("kb"), QStringLiteral("answer"), U(c.question)});
        // An ASSERT in the loop ends the whole test, so the cases after a failed run are not
        // tried.
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QJsonObject o = run.json.object();
        EXPECT_EQ(o.value(QStringLiteral("stage")).toString(), QLatin1String(c.stage));
        EXPECT_EQ(o.value(QStringLiteral("answer")).toString(), U(c.answer));
        EXPECT_EQ(o.value(QStringLiteral("head")).toString(), QStringLiteral("[自动回复]"));
        // What is sent is the head directly followed by the answer, with no separator.
        EXPECT_EQ(o.value(QStringLiteral("sent")).toString(), QStringLiteral("[自动回复]") + U(c.answer));
    }
    // An account that does not exist is an error naming the account, not a fallback answer.
    const Run unknown = cli({QStringLiteral("kb"), QStringLiteral("answer"), U("发货"),
                             QStringLiteral("--account"), QStringLiteral("nobody")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("nobody")));
}
