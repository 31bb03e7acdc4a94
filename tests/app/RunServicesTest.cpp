/*
 * Checks that a RunServices object sets up the process-wide state the engine works with (MyComm,
 * MyDbCls, the profile lookup, the window system, the headless windows and the observer) and
 * undoes it when destroyed. The in-process tests keep the run in an inner block, compare the
 * globals inside it, and compare them again once the block has ended. Others feed it unusable
 * databases and damaged dictionaries, where a failure has to leave no store behind and a bad
 * dictionary has to be replaced. Two tests start the real program as a child process, one for its
 * exit code, the other for the tally it leaves in the home folder's store.
 */
#include "TestSupport.h"

#include "app/RunServices.h"
#include "chatclient/IProfileLookup.h"
#include "chatclient/TFunCommCls.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/EngineGlobals.h"
#include "engine/IEngineObserver.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"
#include "store/MyDbCls.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class RunServicesTest : public HomeFolderTest
{
protected:
    // Builds a new workbench with the single seller "shop" on each call, so two calls give two
    // distinct backends that can be told apart by pointer.
    std::shared_ptr<SandboxWorkbench> sandbox()
    {
        SandboxScenario scenario;
        QString error;
        EXPECT_TRUE(SandboxScenario::fromJson(R"({"sellers": [{"account": "shop"}]})", scenario, error));
        return SandboxWorkbench::create(scenario);
    }
};

// Overrides nothing and relies on the interface's default handlers; the tests only care which
// observer object is installed.
struct SilentObserver : IEngineObserver
{
};

TEST_F(RunServicesTest, InstallsTheRunAndPutsBackWhatWasThere)
{
    // A plain pointer kept for comparison: it shows later that the very same object is back, not
    // merely an equal one.
    TMyComm* outer = MyComm.get();
    const auto noBackend = TFunCommCls::windowSystem(); // the one that answers nothing
    // Weak, so that the test itself does not keep the workbench alive and expired() tells whether
    // the run let go of it.
    std::weak_ptr<SandboxWorkbench> backend;
    {
        RunServices run(home());
        // The run's own global state, pointing at the run's shared objects.
        ASSERT_NE(MyComm.get(), outer);
        EXPECT_EQ(MyComm.get(), &run.comm());
        EXPECT_EQ(MyComm->MySoftPath.get(), home());
        EXPECT_EQ(MyComm->MyDict, &run.dictionary());
        EXPECT_EQ(MyComm->MyIntfList, &run.plugins());
        EXPECT_EQ(MyComm->ProfileList, &run.profiles());
        EXPECT_NE(profileLookup(), nullptr);

        ASSERT_TRUE(run.openStore());
        EXPECT_EQ(MyDbCls.get(), &run.store());
        EXPECT_TRUE(run.loadDictionary());

        // Declared after run and therefore destroyed before it: at the end of the block the run's
        // side holds the last references, and its destructor has to drop them.
        auto workbench = sandbox();
        backend = workbench;
        run.installWindowSystem(workbench);
        EXPECT_EQ(TFunCommCls::windowSystem(), workbench);
        run.installHeadlessWindows();
        EXPECT_NE(frmRecList, nullptr);
        EXPECT_NE(frmShortWord, nullptr);
        EXPECT_NE(frmShowDList, nullptr);
        run.installObserver(std::make_shared<SilentObserver>());
        EXPECT_NE(engineObserver, nullptr);
    }
    // The run is gone from here on. What existed before it must be back, and what it introduced
    // must be null again.
    EXPECT_EQ(MyComm.get(), outer);
    EXPECT_EQ(MyDbCls, nullptr);
    EXPECT_EQ(profileLookup(), nullptr);
    EXPECT_EQ(TFunCommCls::windowSystem(), noBackend);
    EXPECT_TRUE(backend.expired()); // nothing keeps the backend alive
    EXPECT_EQ(frmRecList, nullptr);
    EXPECT_EQ(frmShortWord, nullptr);
    EXPECT_EQ(frmShowDList, nullptr);
    EXPECT_EQ(engineObserver, nullptr);
    EXPECT_EQ(ActiveChatWin.load(), nullptr);
}

TEST_F(RunServicesTest, InstallingAgainReplacesWhatTheRunInstalled)
{
    const auto noBackend = TFunCommCls::windowSystem();
    std::weak_ptr<SandboxWorkbench> first;
    {
        RunServices run(home());
        auto workbench = sandbox();
        first = workbench;
        // Moved, not copied: a reference left in this local would keep the first backend alive and
        // make the expired() check below fail.
        run.installWindowSystem(std::move(workbench));
        run.installObserver(std::make_shared<SilentObserver>());
        auto second = sandbox();
        run.installWindowSystem(second);
        auto observer = std::make_shared<SilentObserver>();
        run.installObserver(observer);
        // Checked while the run still exists, so the old backend has to be released at the
        // replacement and not only in the destructor.
        EXPECT_TRUE(first.expired()); // nothing holds on to the replaced backend
        EXPECT_EQ(TFunCommCls::windowSystem(), second);
        EXPECT_EQ(engineObserver, observer);
    }
    // What was there before the run, not the first of the run's own.
    EXPECT_EQ(TFunCommCls::windowSystem(), noBackend);
    EXPECT_EQ(engineObserver, nullptr);
}

TEST_F(RunServicesTest, ADatabaseThatCannotBeOpenedInstallsNoStore)
{
    // A folder is no database file; the URLs cannot be used at all.
    for (const QString& url :
         {home(), QStringLiteral("ftp://x/y"), QStringLiteral("postgresql://h/shop?bogus=1")}) {
        SCOPED_TRACE(url.toStdString());
        // A new run for each URL, so no store or error from the previous one can influence the
        // result.
        RunServices run(home());
        QString error;
        EXPECT_FALSE(run.openStore(url, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(MyDbCls, nullptr);
    }
}

// A home dictionary that does not load would leave every learned pair without
// keywords: it is kept aside, the shipped one takes its place, and the log
// says so. A dictionary that loads is left alone.
TEST_F(RunServicesTest, HomeDictionaryThatDoesNotLoadIsReplacedByTheShippedOne)
{
    const QString shipped = shippedDictionaryPath();
    if (shipped.isEmpty())
        GTEST_SKIP() << "no shipped dictionary in this build (python3-jieba missing)";
    const QByteArray shippedBytes = readFileBytes(shipped);
    TMyDict reference;
    // Loaded straight from the shipped file, bypassing RunServices; its length is what the run's
    // dictionary must reach after the replacement.
    ASSERT_TRUE(reference.LoadDictFromFile(shipped));
    const QString target = home() + QStringLiteral("Dict.dat");
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Three kinds of damage: no bytes at all, the first half of a real dictionary (a valid
    // beginning that stops too early), and 450 bytes of plain text.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut short", shippedBytes.left(shippedBytes.size() / 2)},
        {"not a dictionary", QByteArray("Dict.dat\n").repeated(50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the shipped copy that the previous case left in the home folder; without
        // this, the later cases would load a good dictionary.
        writeFile(QStringLiteral("Dict.dat"), c.bytes);
        // Clears the copy set aside by the previous case, so the comparison below can only see
        // this case's bytes.
        QFile::remove(target + QStringLiteral(".damaged"));
        RunServices run(home());
        ::testing::internal::CaptureStderr();
        // True although the home file is bad, because the result speaks of the dictionary that
        // ends up loaded.
        EXPECT_TRUE(run.loadDictionary());
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.dictionary().DictLen(), reference.DictLen());
        EXPECT_EQ(readFileBytes(target), shippedBytes);
        // The damaged file must survive byte for byte under the new name, so its content is not
        // lost to the replacement.
        EXPECT_EQ(readFileBytes(target + QStringLiteral(".damaged")), c.bytes);
        EXPECT_NE(logged.find("Dict.dat"), std::string::npos) << logged;
    }

    // A dictionary that loads (here a copy of the shipped one) stays as it is, silently.
    QFile::remove(target + QStringLiteral(".damaged"));
    // The last case left the shipped bytes in Dict.dat, so this run finds a dictionary that loads
    // and has nothing to replace.
    RunServices run(home());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(run.loadDictionary());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".damaged")));
}

// The program itself: a message and an exit code, not an abort.
TEST_F(RunServicesTest, ProgramWithAnUnusableDatabaseUrlSaysSoAndExits)
{
    for (const char* url : {"ftp://x/y", "postgresql://h/shop?bogus=1"}) {
        SCOPED_TRACE(url);
        QProcess program;
        // The scenario is the demo one that the tally test runs successfully, which leaves the
        // database URL as the reason for refusing.
        program.start(QStringLiteral(VERBANDO_PROGRAM),
                      {QStringLiteral("--home"), home(), QStringLiteral("--db"), QString::fromLatin1(url),
                       QStringLiteral("--sandbox"),
                       QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/scenario.json"),
                       QStringLiteral("--headless")});
        ASSERT_TRUE(program.waitForFinished(60000));
        // An abort would end the process by a signal and be reported as CrashExit; the exit code
        // means something only after a normal exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(error.contains(QStringLiteral("database URL"))) << error.toStdString();
    }
}

// The demo shop's run counts what its robot did, so the statistics window
// has something to show on first open.
TEST_F(RunServicesTest, TheDemoShopsRunFillsTheDailyTally)
{
    // A lock folder of its own: another test may run the program meanwhile.
    const QString runtime = home() + QStringLiteral("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The XDG convention wants a runtime folder that only its owner can access, while mkpath
    // leaves the permissions to the umask.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("TMPDIR"), runtime);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VERBANDO_PROGRAM),
                  {QStringLiteral("--home"), home(), QStringLiteral("--sandbox"),
                   QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/scenario.json"),
                   QStringLiteral("--headless"), QStringLiteral("--max-seconds"), QStringLiteral("90")});
    // Waits 150 seconds for a run limited to 90, which leaves a minute for starting up and
    // shutting down.
    ASSERT_TRUE(program.waitForFinished(150000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // Opened only after the program has ended: this run reads from the same home what the other
    // process wrote there.
    RunServices run(home());
    ASSERT_TRUE(run.openStore());
    const TallyReport report = TallyReport::read(run.store(), {}, {}, {});
    const DailyTallyRow& total = report.total();
    // Lower bounds instead of exact numbers: the test asks that each kind of activity was counted,
    // not how often it occurred.
    EXPECT_GT(total.questions, 0);
    EXPECT_GT(TallyReport::answered(total), 0);
    EXPECT_GT(total.menu, 0) << "the agent walking buyers through the reply menu";
    EXPECT_GT(total.assistShown, 0) << "the agent in assist mode";
    EXPECT_GT(TallyReport::replies(total), 0);
    EXPECT_GE(report.accounts().size(), 3) << report.accounts().join(u' ').toStdString();
    // Modes 1, 2 and 3 must each appear in the report; one missing mode fails the check.
    EXPECT_TRUE(report.modes().count(1) && report.modes().count(2) && report.modes().count(3));
}

TEST_F(RunServicesTest, RunsFollowEachOtherInOneProcess)
{
    // Both rounds share one home, so the second opens the store in which the first saved 3 and has
    // to read back its own 4. A global still tied to the first run would show up here.
    for (int i = 0; i < 2; ++i) {
        RunServices run(home());
        ASSERT_TRUE(run.openStore());
        run.store().SetValue(QStringLiteral("QCount"), QString::number(3 + i));
        run.store().GetSysSet(*MyComm, false);
        EXPECT_EQ(MyComm->QCount, 3 + i);
    }
}

} // namespace
