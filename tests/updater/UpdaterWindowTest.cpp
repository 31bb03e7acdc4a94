// The update program's window: automatic start, log, close question, restart.
#include "ServiceTestSupport.h"

#include "base/IniFile.h"
#include "updater/TfrmUpdate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest/QTest>

class UpdaterWindowTest : public ServiceTest
{
protected:
    // A stand-in main program that writes its argument and home folder to a file.
    TfrmUpdate::Options options()
    {
        // The script's output shows two things at once: which argument the updater passed and
        // which home folder it put into the environment.
        writeFile(QStringLiteral("bin/main.sh"),
                  "#!/bin/sh\nprintf '%s %s\\n' \"$1\" \"$VERBANDO_HOME\" > \"" + home().toUtf8() +
                      "restarted.txt\"\n");
        // The execute permission is added to those the file already has; without it the script
        // could not be started.
        QFile::setPermissions(home() + QStringLiteral("bin/main.sh"),
                              QFile::permissions(home() + "bin/main.sh") | QFileDevice::ExeOwner);
        TfrmUpdate::Options o;
        o.run.iniPath = iniPath();
        // Here the program folder is the home folder itself, so installed files are looked for
        // directly in it. The last test separates the two.
        o.run.programFolder = home();
        o.run.endpoint = service().endpoint();
        o.run.selfName = QStringLiteral("update");
        o.restartProgram = QStringLiteral("main.sh");
        o.restartFolder = home() + QStringLiteral("bin/");
        // Short delays for the automatic start and for closing after success keep the tests quick.
        o.autoStartMs = 50;
        o.closeAfterSuccessMs = 50;
        return o;
    }
    QByteArray restarted()
    {
        // Waits at most 100 times 20 ms, two seconds, for the restarted script's file. The shell
        // creates the file before printf writes to it, so a little more time is given before
        // reading. If nothing was restarted, the result has no content and the comparison fails.
        for (int i = 0; i < 100 && !QFile::exists(home() + QStringLiteral("restarted.txt")); ++i)
            QTest::qWait(20);
        QTest::qWait(50);
        return readFileBytes(home() + QStringLiteral("restarted.txt")).trimmed();
    }
};

TEST_F(UpdaterWindowTest, StartsByItselfInstallsClosesAndRestartsTheProgramWithOne)
{
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("2"), "new words");
    TfrmUpdate window(options());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("软件升级"));
    EXPECT_EQ(window.enterButton()->text(), QStringLiteral("更新(&O)"));
    EXPECT_EQ(window.closeButton()->text(), QStringLiteral("关闭(&C)"));
    window.show();
    // Nothing is clicked: the window has to start the update, finish it and close within the
    // limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 20000));
    EXPECT_EQ(window.logLines().last(), QStringLiteral("更新完成,成功更新1个文件！"));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("Dict.dat")), "new words");
    // The restarted program gets "1" as its argument and the same home folder.
    EXPECT_EQ(restarted(), "1 " + home().toUtf8());
    EXPECT_TRUE(window.restarted());
}

TEST_F(UpdaterWindowTest, AFailedRunKeepsTheWindowOpenAndClosingStillRestarts)
{
    service().setMode(LocalService::Mode::Fault);
    TfrmUpdate window(options());
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.logLines().size() >= 2; }, 20000));
    // Longer than the 50 ms after which a successful run closes the window, so a window still
    // visible now is staying open because the run failed.
    QTest::qWait(200);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(messages().texts().contains(QStringLiteral("读取更新信息失败！")));
    EXPECT_TRUE(window.enterButton()->isEnabled());
    window.closeButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(restarted(), "1 " + home().toUtf8());
}

TEST_F(UpdaterWindowTest, ClosingDuringADownloadAsksFirst)
{
    // 48 MiB is large enough for the transfer to report progress while it is still under way.
    QByteArray big(48 * 1024 * 1024, '\0');
    // Random bytes keep the file large even if it is packed for the transfer. The size is divided
    // by 4 because the range is filled in 32-bit words, and the fixed seed gives the same file
    // each time.
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    service().offerFile(QStringLiteral("Big.dat"), QStringLiteral("2"), big);
    TfrmUpdate::Options o = options();
    TfrmUpdate window(o);
    bool asked = false;
    QObject::connect(&window.run(), &UpdateRun::progress, [&](qint64 received, qint64 total) {
        // Acts once, in the middle of the transfer: before the first byte or at the end there
        // would be no download to ask about.
        if (asked || received == 0 || received >= total)
            return;
        // Set before close(), because events handled while the question is open may report
        // progress again and would otherwise close the window a second time from within.
        asked = true;
        // No keeps the window and the download; the progress bar follows the transfer.
        messages().queueAnswer(mrNo);
        window.close();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.run().downloading());
        EXPECT_GT(window.progressBar()->maximum(), 200);
        // The answer is queued before the close that asks for it. Yes lets the window go although
        // the file is incomplete.
        messages().queueAnswer(mrYes);
        window.close();
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !window.isVisible(); }, 30000));
    EXPECT_TRUE(messages().texts().contains(QStringLiteral("正在下载更新是否确定退出系统？")));
    // The window may disappear before the run has wound down, so its end is awaited before looking
    // for leftovers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.run().running(); }, 5000));
    // An interrupted download must not leave a partial file under the real name.
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("Big.dat")));
    EXPECT_EQ(restarted(), "1 " + home().toUtf8());
}

TEST(UpdaterProgram, EndsAtOnceWithoutUsableArguments)
{
    const QString program = QStringLiteral(VERBANDO_BINARY_DIR "/apps/verbando/update");
    // No arguments, a missing INI path, a first argument that is negative or not a number, and a
    // blank path. Each must end the program with code 0 and without a window that waits for the
    // user.
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("1")},
                                    QStringList{QStringLiteral("-1"), QStringLiteral("Parlomat.ini")},
                                    QStringList{QStringLiteral("x"), QStringLiteral("Parlomat.ini")},
                                    QStringList{QStringLiteral("1"), QStringLiteral(" ")}}) {
        QProcess process;
        process.start(program, args);
        ASSERT_TRUE(process.waitForFinished(10000)) << args.join(u' ').toStdString();
        EXPECT_EQ(process.exitCode(), 0);
    }
}

// The update program as the main program starts it in a normal install: the
// seller's home folder (with Parlomat.ini) is not the program's folder. The
// files go beside the updater, the versions into the home folder's INI file,
// and the new program is the one started again.
TEST_F(UpdaterWindowTest, TheProgramStartedWithTheHomeFoldersIniUpdatesItsOwnFolder)
{
    const QString bin = home() + QStringLiteral("bin/");
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERBANDO_BINARY_DIR "/apps/verbando/update"), bin + "update"));
    // Replaces the copied permissions entirely, so both programs can be run and also overwritten
    // by the update.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(bin + QStringLiteral("update"), executable);
    // The old and the new program write different words to a file beside themselves, so its
    // content later tells which of them was started.
    writeFile(QStringLiteral("bin/verbando"), "#!/bin/sh\necho old > \"$(dirname \"$0\")/ran\"\n");
    QFile::setPermissions(bin + QStringLiteral("verbando"), executable);
    const QByteArray newProgram = "#!/bin/sh\necho \"new $1\" > \"$(dirname \"$0\")/ran\"\n";
    service().offerFile(QStringLiteral("verbando"), QStringLiteral("2"), newProgram);
    // The updater is offered a new version of itself too, which it has to treat differently from
    // the other file because it is running from that one.
    service().offerFile(QStringLiteral("update"), QStringLiteral("2"), "new updater");

    QProcess updater;
    // The arguments are, in order, the number that must be valid, the INI file, the program to
    // start again and the service to ask.
    updater.start(bin + QStringLiteral("update"),
                  {QStringLiteral("1"), iniPath(), QStringLiteral("verbando"), service().endpoint()});
    ASSERT_TRUE(updater.waitForStarted(10000));
    // The local service answers on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.state() == QProcess::NotRunning; }, 60000))
        << updater.readAllStandardError().toStdString();
    EXPECT_EQ(updater.exitCode(), 0);

    EXPECT_EQ(readFileBytes(bin + QStringLiteral("verbando")).toStdString(), newProgram.toStdString());
    // The updater's own new version is left beside it under this name, still packed as it was
    // delivered, while the main program above was unpacked and put in place.
    EXPECT_EQ(readFileBytes(bin + QStringLiteral("Update.exe.~")).toStdString(),
              packed("new updater").toStdString());
    // Nothing of the program lands in the home folder; its INI file records the versions.
    for (const char* name : {"verbando", "Update.exe.~", "verbando.~", "update"})
        EXPECT_FALSE(QFile::exists(home() + QString::fromLatin1(name))) << name;
    // The file is read afresh from disk, since the versions were written by another process. Each
    // updated file has its own section, named after the file.
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(QStringLiteral("verbando"), QStringLiteral("Version")), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("update"), QStringLiteral("Version")), QStringLiteral("2"));
    // The program started again is the new one, told to skip its update check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(bin + QStringLiteral("ran")); }, 10000));
    // The shell creates the file before echo fills it, so its existence alone does not mean that
    // the text is there.
    QTest::qWait(100);
    EXPECT_EQ(readFileBytes(bin + QStringLiteral("ran")).trimmed(), "new 1");
}
