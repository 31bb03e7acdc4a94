// verbando-cli menu, run as a separate process on the shipped demo menu.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
// The result of one finished process. When standard output holds no JSON object, json is simply
// empty, so a test that reads a missing field gets an empty string or 0 and has to look at
// exitCode and errors for the cause.
struct CliRun
{
    int exitCode = -1;
    QJsonObject json;
    QString errors;
};

// Each test works on its own copies of the demo menu files and the card store module. Every turn
// is a new process, so what one turn knows of an earlier one comes through the message passed with
// --last or through files in the home folder.
class MenuCliTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        const QString demo = QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/");
        for (const QString& file : QDir(demo).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(demo + file, home() + "Menu/" + file));
        // The copy has to be called cardstore.so, because that is the module name the demo menu's
        // entries carry.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VERBANDO_CARDSTORE_MODULE), home() + "Menu/cardstore.so"));
    }

    CliRun cli(const QStringList& args)
    {
        QProcess process;
        process.start(QStringLiteral(VERBANDO_CLI), QStringList{"--home", home()} + args);
        // EXPECT rather than ASSERT, since googletest's ASSERT macros only compile in functions
        // returning void. After a timeout the code below still runs and returns whatever output
        // there is.
        EXPECT_TRUE(process.waitForFinished(30000));
        CliRun run;
        run.exitCode = process.exitCode();
        run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // One buyer turn; the answer is carried to the next turn as the robot's last message.
    CliRun turn(const QString& buyerText)
    {
        QStringList args{"menu", "turn", "demo", "--buyer", buyerText, "--account", "tb_buyer01"};
        // Without --last the program sees a new chat, which is how the first turn of a test
        // begins.
        if (!m_last.isEmpty())
            args << "--last" << m_last;
        CliRun run = cli(args);
        // Replaced even when the answer is empty, so a turn without an answer makes the next one
        // start a new chat.
        m_last = run.json.value("answer").toString();
        return run;
    }
    QString m_last;
};
} // namespace

TEST_F(MenuCliTest, ShowListsEveryEntryWithTagAndType)
{
    const CliRun run = cli({"menu", "show", home() + "Menu/demo.xml"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonArray entries = run.json.value("entries").toArray();
    QStringList tagTypes;
    for (const QJsonValue& entry : entries)
        tagTypes.append(entry["tag"].toString() + u'/' + QString::number(entry["type"].toInt()));
    // Children follow directly after their parent, before its next sibling: 1-1-3 comes ahead of
    // 1-2. The number after the slash is the entry's type.
    EXPECT_EQ(tagTypes, (QStringList{"1/1", "1-1/1", "1-1-1/1", "1-1-2/1", "1-1-3/1", "1-2/1", "1-2-1/1",
                                     "1-2-2/1", "1-2-3/1", "1-3/2", "1-4/3", "1-5/4", "1-6/4"}));
    // Index 11 is the twelfth pair in the list above, 1-5/4.
    EXPECT_EQ(entries[11]["module"].toString(), QStringLiteral("cardstore.so"));
}

TEST_F(MenuCliTest, ADemoBuyerWalksTheMenu)
{
    CliRun run = turn(QStringLiteral("在吗"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.json["position"].toString(), QStringLiteral("1"));
    run = turn(QStringLiteral("2"));
    EXPECT_EQ(run.json["position"].toString(), QStringLiteral("1-2"));
    run = turn(QStringLiteral("1"));
    // A leaf answers under its parent's position, 1-2, so the "0" that follows leads to the root
    // and the "3" after it chooses 1-3.
    EXPECT_TRUE(run.json["answer"].toString().startsWith(QStringLiteral("当前位置：尺码指南[上衣]--1-2")));
    run = turn(QStringLiteral("0"));
    run = turn(QStringLiteral("3"));
    EXPECT_EQ(run.json["outcome"].toInt(), 0);
    run = turn(QStringLiteral("衣服什么时候到？"));
    EXPECT_EQ(run.json["outcome"].toInt(), 1);
    EXPECT_EQ(run.json["guestbook"].toObject()["message"].toString(), QStringLiteral("衣服什么时候到？"));
    // The command hands the message back in its output and reports it as not stored.
    EXPECT_FALSE(run.json["guestbook"].toObject()["stored"].toBool());
    run = turn(QStringLiteral("0"));
    run = turn(QStringLiteral("4"));
    EXPECT_TRUE(run.json["answer"].toString().endsWith(QStringLiteral("查询失败，请与人工客服联系！")));
    run = turn(QStringLiteral("5"));
    EXPECT_EQ(run.json["outcome"].toInt(), 4);
    EXPECT_EQ(run.json["recharge"].toObject()["result"].toInt(), 0);
    EXPECT_TRUE(run.json["answer"].toString().contains(QStringLiteral("充值成功！谢谢您的支持！")));
    // The same account asks again in a new process, so the refusal rests on what the previous run
    // left on disk.
    run = turn(QStringLiteral("5"));
    EXPECT_TRUE(
        run.json["answer"].toString().contains(QStringLiteral("旺旺帐号：[tb_buyer01]已成功开通过试用")));
}

TEST_F(MenuCliTest, RechargeWithOrdersFromAFile)
{
    // Any first message fetches the root menu. Without it as the last message, the "6" below would
    // open a new chat instead of choosing entry 1-6.
    turn(QStringLiteral("hi"));
    CliRun run = cli({"menu", "turn", "demo", "--buyer", "6", "--last", m_last, "--account", "tb_buyer01",
                      "--orders", home() + "Menu/orders.sample.json"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The brackets hold the state of the recharge: step 1, the card code CZ50 and the order number
    // taken from the file.
    EXPECT_EQ(run.json["position"].toString(), QStringLiteral("1-6[1-CZ50-3100200300402]"));
}

TEST_F(MenuCliTest, ListTextAndErrors)
{
    CliRun run = cli({"menu", "list-text", "demo", "1-2"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.json["lines"].toArray().first().toString(), QStringLiteral("1-上衣        2-裤子"));

    // These three are held only to a nonzero exit code; the checks further down fix the exact
    // value, 1 for a menu that cannot be loaded and 2 for an unknown subcommand.
    EXPECT_NE(cli({"menu", "list-text", "demo", "9-9"}).exitCode, 0);
    EXPECT_NE(cli({"menu", "show", "../demo"}).exitCode, 0);
    EXPECT_NE(cli({"menu", "show", "nosuchmenu"}).exitCode, 0);
    writeFile(QStringLiteral("Menu/broken.xml"), "<NodeList><Node>");
    run = cli({"menu", "show", home() + "Menu/broken.xml"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("could not be loaded")));
    EXPECT_EQ(cli({"menu", "turn", "demo"}).exitCode, 0); // an empty buyer message is still a turn
    EXPECT_EQ(cli({"menu", "frobnicate"}).exitCode, 2);
}

TEST_F(MenuCliTest, PluginModulesComeFromTheHomesMenuFolderOnly)
{
    const QString marker = home() + QStringLiteral("module-loaded");
    const QString module = QStringLiteral(VERBANDO_TEST_MODULE_DIR "/testmod_marker.so");
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::copy(home() + "Menu/demo.xml", home() + "elsewhere/demo.xml"));
    // The child process inherits this variable, which tells the test module where to leave its
    // marker file.
    qputenv("VERBANDO_TESTMOD_MARKER", marker.toLocal8Bit());
    struct Case
    {
        const char* what;
        QString moduleFolder;
        bool loaded;
    };
    // The order matters, because copied modules stay where they are: with the menu folder first,
    // its copy would still be there when the other case expects no module to load.
    const Case cases[] = {
        {"beside the menu file", QStringLiteral("elsewhere/"), false},
        {"in the home's menu folder", QStringLiteral("Menu/"), true},
    };
    for (const Case& c : cases) {
        // A marker left by an earlier case would otherwise count as a load in this one.
        QFile::remove(marker);
        ASSERT_TRUE(QFile::copy(module, home() + c.moduleFolder + "testmod_marker.so")) << c.what;
        // Both cases open the same menu file outside the menu folder, so only the place of the
        // module differs.
        const CliRun run = cli({"menu", "turn", home() + "elsewhere/demo.xml", "--buyer", "1"});
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.errors.toStdString();
        EXPECT_EQ(QFile::exists(marker), c.loaded) << c.what;
    }
    // The variable belongs to the whole test process and would be passed on to the programs later
    // tests start.
    qunsetenv("VERBANDO_TESTMOD_MARKER");
}

#ifndef Q_OS_WIN
// Named pipes and /dev/zero are POSIX's; Windows has neither in its file system.
TEST_F(MenuCliTest, LastFileMustBeARegularFileOfChatSize)
{
    // Opening a pipe for reading blocks while nobody writes to it, so a program that opened the
    // path before checking its kind would hang here until the wait in cli() runs out.
    const QString pipe = home() + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile big(home() + QStringLiteral("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Growing the file gives it a size of 2 MiB without any content having to be written.
    ASSERT_TRUE(big.resize(2 * 1024 * 1024));
    big.close();
    const struct
    {
        QString path;
        const char* inMessage;
    } cases[] = {
        {pipe, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {big.fileName(), "larger than"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli({"menu", "turn", "demo", "--buyer", "1", "--last-file", c.path});
        EXPECT_EQ(run.exitCode, 1) << c.path.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.inMessage))) << run.errors.toStdString();
    }
}
#endif
