// The update decision, the start-up hand-over and the installation of a new updater.
#include "ServiceTestSupport.h"

#include "app/UpdateCheck.h"
#include "base/IniFile.h"
#include "records/TMyComm.h"
#include "service/TWebUserClsBas.h"

#include <QFile>
#include <QThread>

// Sets up a service that offers files, an INI file that records installed versions, and a known
// running program. The tests then look at the decision alone, at the start-up call that acts on
// it, and at the replacement of the updater itself.
class UpdateDecisionTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The decision table relies on these values: a file named "verbando" with no recorded
        // Version is compared as 1.0.0.9.
        TWebUserClsBas::setRunningProgram(QStringLiteral("verbando"), QStringLiteral("1.0.0.9"));
    }
    void TearDown() override
    {
        // The program identity and the updater path are static state that outlives the fixture, so
        // both are cleared before the next test.
        TWebUserClsBas::setRunningProgram({}, {});
        setUpdaterProgramPath({});
        ServiceTest::TearDown();
    }
    // Loads the INI file before writing, so that the entries configure() put there survive the
    // save. A failed ASSERT here leaves this helper but not the calling test.
    void recordVersion(const QString& file, const QString& version)
    {
        IniFile ini(iniPath());
        ASSERT_TRUE(ini.load());
        ini.writeString(file, QStringLiteral("Version"), version);
        ASSERT_TRUE(ini.save());
    }
    // A stand-in updater that writes its arguments, one a line, to a file.
    QString fakeUpdater()
    {
        const QString path = home() + QStringLiteral("fake-update.sh");
        writeFile(QStringLiteral("fake-update.sh"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + home().toUtf8() + "updater-args.txt\"\n");
        // The script is started as a program, so its owner needs the execute permission.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        setUpdaterProgramPath(path);
        return path;
    }
    // Waits up to 100 times 20 ms, about two seconds, for the separately started script to create
    // its output file.
    QByteArray waitForArgs()
    {
        for (int i = 0; i < 100 && !QFile::exists(home() + QStringLiteral("updater-args.txt")); ++i)
            QThread::msleep(20);
        // The shell creates the file before printf has filled it, so its existence alone does not
        // mean the arguments are complete.
        QThread::msleep(50);
        return readFileBytes(home() + QStringLiteral("updater-args.txt"));
    }
};

TEST_F(UpdateDecisionTest, DecisionTable)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char* recorded; // nullptr: no "Version"
        const char* offered;
        bool forced;
        bool update;
        bool force;
    };
    const Case cases[] = {
        {"same version", "Dict.dat", "2.0", "2.0", false, false, false},
        {"10 after 9", "Dict.dat", "1.0.0.9", "1.0.0.10", false, true, false},
        {"9 before 10", "Dict.dat", "1.0.0.10", "1.0.0.9", true, false, false},
        {"never installed", "Dict.dat", nullptr, "0.1", false, true, false},
        {"forced and newer", "Dict.dat", "1", "2", true, true, true},
        {"running program without a Version: its own version", "verbando", nullptr, "1.0.0.9", true, false,
         false},
        {"running program, newer offered", "verbando", nullptr, "1.0.0.10", false, true, false},
        {"another name without a Version", "Verbando", nullptr, "1.0.0.9", false, true, false},
    };
    for (const Case& c : cases) {
        // Drops the Version an earlier case recorded, so that a nullptr case really starts without
        // one.
        QFile::remove(iniPath());
        configure(service().config());
        service().clearEntries();
        if (c.recorded)
            recordVersion(QString::fromLatin1(c.file), QString::fromLatin1(c.recorded));
        service().offerFile(QString::fromLatin1(c.file), QString::fromLatin1(c.offered), "x", c.forced);
        TWebUserClsBas client(service().config(), nullptr, nullptr);
        // Both flags start as true, so a false result proves that the call wrote them.
        bool force = true;
        bool update = true;
        QList<tFileInfo> newer;
        // The call returns 1 even when there is nothing to update; the decision itself is in the
        // two flags and the list.
        EXPECT_EQ(client.FixUpdate(iniPath(), force, update, &newer), 1) << c.what;
        EXPECT_EQ(update, c.update) << c.what;
        EXPECT_EQ(force, c.force) << c.what;
        EXPECT_EQ(newer.size(), c.update ? 1 : 0) << c.what;
    }
}

TEST_F(UpdateDecisionTest, StartUpAsksThenHandsOverToTheUpdater)
{
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("2"), "x");
    fakeUpdater();

    // Declined: start-up goes on, nothing started.
    messages().queueAnswer(mrNo);
    EXPECT_EQ(FixUpdate(), -1);
    ASSERT_EQ(messages().texts(), QStringList{QStringLiteral("存在更新文件是否立即更新？")});
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("updater-args.txt")));

    // Confirmed: the updater gets "1", the INI file, the program and the primary endpoint.
    messages().queueAnswer(mrYes);
    EXPECT_EQ(FixUpdate(), 1);
    // The script ends each argument with a newline, so four arguments split into five pieces, the
    // last one empty.
    const QList<QByteArray> args = waitForArgs().split('\n');
    ASSERT_GE(args.size(), 4);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(QString::fromUtf8(args[1]), iniPath());
    EXPECT_FALSE(args[2].isEmpty());
    EXPECT_EQ(QString::fromUtf8(args[3]), service().endpoint());
}

TEST_F(UpdateDecisionTest, ForcedStartsWithoutAskingAndAMissingUpdaterOffersNothing)
{
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("2"), "x", true);
    fakeUpdater();
    EXPECT_EQ(FixUpdate(), 1);
    EXPECT_TRUE(messages().texts().isEmpty());
    EXPECT_FALSE(waitForArgs().isEmpty());

    // The forced offer still stands, so the changed result comes from the missing updater alone.
    setUpdaterProgramPath(home() + QStringLiteral("no-such-updater"));
    EXPECT_EQ(FixUpdate(), -1);
}

TEST_F(UpdateDecisionTest, NoServiceMeansNoCheck)
{
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("2"), "x", true);
    // Even a forced offer is not looked up without the INI file: the call counter of the service
    // stays at 0.
    QFile::remove(iniPath());
    fakeUpdater();
    EXPECT_EQ(FixUpdate(), -1);
    EXPECT_EQ(service().fileInfoCalls(), 0);
}

TEST_F(UpdateDecisionTest, ANewUpdaterIsInstalledInOneStep)
{
    writeFile(QStringLiteral("Update.exe"), "old updater");
    // The new updater arrives packed under the name with ".~" appended; installing it unpacks it
    // over Update.exe and removes the packed copy.
    writeFile(QStringLiteral("Update.exe.~"), packed("new updater"));
    EXPECT_TRUE(TWebUserClsBas::AutoUpDateFile(home()));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("Update.exe")), "new updater");
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("Update.exe.~")));

    // A damaged copy leaves both files as they are.
    writeFile(QStringLiteral("Update.exe.~"), packed("newer updater").left(8));
    EXPECT_FALSE(TWebUserClsBas::AutoUpDateFile(home()));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("Update.exe")), "new updater");
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("Update.exe.~")));
    EXPECT_FALSE(TWebUserClsBas::AutoUpDateFile(home() + QStringLiteral("log")));
}
