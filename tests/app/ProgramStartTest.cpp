// The start every run of the program shares, and the program's console run
// refusing what it cannot run.
#include "TestSupport.h"

#include "app/ProgramStart.h"
#include "app/TGetSysSetThr.h"
#include "app/UpdateCheck.h"
#include "records/TMyComm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <zlib.h>

namespace {

QByteArray packed(const QByteArray& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              static_cast<uLong>(bytes.size()), 6);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

class ProgramStartTest : public HomeFolderTest
{
protected:
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        TGetSysSetThr::setPauses(200, 0);
    }
    void TearDown() override
    {
        setUpdaterProgramPath({});
        TGetSysSetThr::setPauses(10000, 2000);
        HomeFolderTest::TearDown();
    }
    ProgramStart::Options options()
    {
        ProgramStart::Options o;
        o.home = home() + QStringLiteral("home");
        o.instanceLockFolder = home();
        o.waitSliceMs = 20;
        return o;
    }
};

// The updater cannot replace itself and leaves its new copy beside itself; in
// a normal install that is the program's folder, not the home folder.
TEST_F(ProgramStartTest, TheUpdaterLeftBesideTheUpdaterIsPutInItsPlace)
{
    const QString updater = writeFile(QStringLiteral("bin/update"), "old updater");
    writeFile(QStringLiteral("bin/Update.exe.~"), packed("new updater"));
    setUpdaterProgramPath(updater);

    bool windowsMade = false;
    ProgramStart::Hooks hooks;
    hooks.thread.createWindows = [&] { windowsMade = true; };
    ProgramStart start(options(), hooks);
    ASSERT_EQ(start.start(), ProgramStart::kUp);
    EXPECT_TRUE(windowsMade);
    EXPECT_EQ(start.home(), home() + QStringLiteral("home/"));
    EXPECT_FALSE(start.freshHome());

    EXPECT_EQ(readFileBytes(updater), "new updater");
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("bin/Update.exe.~")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("home/Update.exe")));
    start.finish();
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("home/Data.db")));
}

TEST_F(ProgramStartTest, AFreshHomeIsRemovedAtTheEndAndASecondCopyIsRefused)
{
    ProgramStart::Options o = options();
    o.home.clear();
    o.freshHomeWhenNone = true;
    qputenv("VERBANDO_HOME", QByteArray());
    QString fresh;
    {
        ProgramStart start(o, {});
        ASSERT_EQ(start.start(), ProgramStart::kUp);
        fresh = start.home();
        EXPECT_TRUE(start.freshHome());
        EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("Data.db")));

        // The same program once more: refused before it touches anything.
        ProgramStart second(options(), {});
        EXPECT_EQ(second.start(), 1);
        EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("程序已经运行中，不能重复运行！")});
        EXPECT_FALSE(QFile::exists(home() + QStringLiteral("home/Data.db")));
    }
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_F(ProgramStartTest, AskedToEndWhileLoadingItEndsWithoutWaiting)
{
    ProgramStart::Options o = options();
    ProgramStart::Hooks hooks;
    hooks.endRequested = [] { return true; };
    ProgramStart start(o, hooks);
    EXPECT_EQ(start.start(), 0);
    EXPECT_TRUE(MyComm->bIsExit.load());
}

// A file that is not a scenario (another of the program's JSON files) is
// refused with a message and an exit code, not run with nobody in it.
TEST_F(ProgramStartTest, TheProgramRefusesAFileThatIsNotAScenario)
{
    QProcess program;
    program.start(QStringLiteral(VERBANDO_PROGRAM),
                  {QStringLiteral("--home"), home(), QStringLiteral("--sandbox"),
                   QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/phrases.json"),
                   QStringLiteral("--headless"), QStringLiteral("1")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("not a scenario"))) << error.toStdString();
    EXPECT_FALSE(QString::fromUtf8(program.readAllStandardOutput()).contains(QStringLiteral("小结")));
}

// The desktop program as a seller runs it where no chat client can be served:
// the demo shop in a fresh home, the workbench's chat windows drawn. One
// SIGTERM (log-off, kill) ends it after its orderly shutdown, which removes
// the demo home.
TEST_F(ProgramStartTest, TheDesktopProgramEndsOnOneSigtermAndRemovesItsDemoHome)
{
    const QString temp = home() + QStringLiteral("tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), temp);
    environment.remove(QStringLiteral("VERBANDO_HOME"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VERBANDO_PROGRAM), {QStringLiteral("--desktop"), QStringLiteral("1")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Up and serving: the robot has answered a demo buyer (the dialogue log).
    QString demoHome;
    QElapsedTimer waited;
    waited.start();
    bool serving = false;
    while (!serving && waited.elapsed() < 90000 && program.state() == QProcess::Running) {
        QThread::msleep(100);
        const QStringList homes = QDir(temp).entryList({QStringLiteral("verbando-demo-*")}, QDir::Dirs);
        if (homes.size() != 1)
            continue;
        demoHome = temp + u'/' + homes.first();
        serving = !QDir(demoHome + QStringLiteral("/log"))
                       .entryList({QStringLiteral("D*.log")}, QDir::Files)
                       .isEmpty();
    }
    ASSERT_TRUE(serving) << program.readAllStandardError().toStdString();

    program.terminate();
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(demoHome)) << demoHome.toStdString();
}

} // namespace
