// The updater's run end to end in a temporary program folder, against the local service.
#include "ServiceTestSupport.h"

#include "base/IniFile.h"
#include "service/UpdateRun.h"
#include "service/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {
QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The fixed seed gives the same bytes on each run, and random bytes hardly shrink when packed, so
// the download stays about as large as size. The generator fills whole 32-bit words, so with a
// size that is no multiple of 4 the last one to three bytes stay zero.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}
} // namespace

class UpdateRunTest : public ServiceTest
{
protected:
    // Gathers what a run signals, in the order it arrives. If the run never reports its end,
    // finished stays false, and ok then says nothing.
    struct Outcome
    {
        bool finished = false;
        bool ok = false;
        QStringList log;
        QStringList warnings;
        bool closeRequested = false;
    };

    UpdateRun::Options options()
    {
        UpdateRun::Options o;
        o.iniPath = iniPath();
        o.programFolder = home();
        o.endpoint = service().endpoint();
        // Tells the run which offered file is the updater itself; the first test expects
        // update.exe to be set aside rather than installed.
        o.selfName = QStringLiteral("update");
        return o;
    }

    // Drives one run to its end and returns what it signalled. The connections stay on updateRun
    // and refer to locals of this call, so each test hands a given UpdateRun over once.
    Outcome run(UpdateRun& updateRun, const std::function<void(UpdateRun&)>& duringDownload = {})
    {
        Outcome outcome;
        QEventLoop loop;
        // Connected before start, so that signals sent from within start are caught too.
        QObject::connect(&updateRun, &UpdateRun::logLine, [&](const QString& line) { outcome.log << line; });
        QObject::connect(&updateRun, &UpdateRun::warning,
                         [&](const QString& text) { outcome.warnings << text; });
        QObject::connect(&updateRun, &UpdateRun::closeRequested, [&] { outcome.closeRequested = true; });
        QObject::connect(&updateRun, &UpdateRun::finished, &loop, [&](bool ok) {
            outcome.finished = true;
            outcome.ok = ok;
            loop.quit();
        });
        // Progress is reported repeatedly, but the hook is to run a single time, and not before
        // bytes have arrived, so that it falls inside a download.
        bool once = false;
        QObject::connect(&updateRun, &UpdateRun::progress, [&](qint64 received, qint64) {
            if (duringDownload && received > 0 && !once) {
                once = true;
                duringDownload(updateRun);
            }
        });
        // Ends the loop after 60 seconds, so a run that hangs gives a failed check instead of a
        // test that never returns.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        updateRun.start();
        // A run may end within start. The quit has then come before exec and has no effect on it,
        // so entering the loop would wait for the 60-second guard.
        if (!outcome.finished)
            loop.exec();
        return outcome;
    }

    // Loads the file anew on each call, to see what the run has saved. A file without a recorded
    // version gives an empty string.
    QString version(const QString& file) const
    {
        IniFile ini(iniPath());
        ini.load();
        return ini.readString(file, QStringLiteral("Version"));
    }
};

TEST_F(UpdateRunTest, InstallsVerifiedFilesRecordsVersionsAndKeepsTheUpdaterForLater)
{
    writeFile(QStringLiteral("Dict.dat"), "old words");
    service().offerFile(QStringLiteral("Dict.dat"), QStringLiteral("1.0.0.10"), "new words");
    service().offerFile(QStringLiteral("update.exe"), QStringLiteral("3"), "new updater");
    // Offered at the version already recorded, 5, so it must appear neither in the log nor in the
    // count.
    service().offerFile(QStringLiteral("Same.dat"), QStringLiteral("5"), "same");
    // The ini file already holds the service's section, so it is loaded before the versions are
    // added; saving an empty one would lose it.
    IniFile ini(iniPath());
    ASSERT_TRUE(ini.load());
    ini.writeString(QStringLiteral("Dict.dat"), QStringLiteral("Version"), QStringLiteral("1.0.0.9"));
    ini.writeString(QStringLiteral("Same.dat"), QStringLiteral("Version"), QStringLiteral("5"));
    ASSERT_TRUE(ini.save());

    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.ok);
    // The count of 2 includes update.exe, though it is not in place yet.
    EXPECT_EQ(outcome.log,
              (QStringList{QStringLiteral("正在获取更新信息..."), QStringLiteral("获取更新信息成功..."),
                           QStringLiteral("正在下载Dict.dat..."), QStringLiteral("下载Dict.dat成功！"),
                           QStringLiteral("正在下载update.exe..."), QStringLiteral("下载update.exe成功！"),
                           QStringLiteral("更新完成,成功更新2个文件！")}));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("Dict.dat")), "new words");
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("Dict.dat.~")));
    EXPECT_EQ(version(QStringLiteral("Dict.dat")), QStringLiteral("1.0.0.10"));
    // The updater's new copy waits, packed, for the main program's next start.
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("Update.exe.~")), packed("new updater"));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("update.exe")));
    // The version is recorded at once, although the new copy is still waiting.
    EXPECT_EQ(version(QStringLiteral("update.exe")), QStringLiteral("3"));
    EXPECT_TRUE(outcome.warnings.isEmpty());
}

// Two files fail at different checks and a third passes, to show that a failed verification leaves
// the installed file and its version alone and lets the list go on.
TEST_F(UpdateRunTest, FilesThatFailVerificationAreNeverInstalled)
{
    writeFile(QStringLiteral("A.dat"), "installed A");
    writeFile(QStringLiteral("B.dat"), "installed B");
    // A: the MD5 does not match the download. B: the MD5 matches, the signature is of other bytes.
    tFileInfo a = service().offerFile(QStringLiteral("A.dat"), QStringLiteral("2"), "tampered A");
    // offerFile is used to serve the bytes and get a filled entry. The entry is then taken off the
    // list, so that the altered copy is the one offered.
    service().clearEntries();
    a.cFileMac = md5Of(packed("what the maker made"));
    service().addEntry(a);
    const QByteArray packedB = packed("tampered B");
    service().serveFile(QStringLiteral("B.dat"), packedB, false);
    service().serveFile(QStringLiteral("B.dat.sig-source"), packed("genuine B"));
    tFileInfo b = a;
    b.cFileName = QStringLiteral("B.dat");
    b.cLoadUrl = service().baseUrl() + QStringLiteral("/files/B.dat");
    // Upper case on purpose, as md5Of gives lower case: the comparison has to ignore case for B to
    // get past the MD5 and reach the signature check.
    b.cFileMac = md5Of(packedB).toUpper();
    service().addEntry(b);
    service().servePage(QStringLiteral("/files/B.dat.sig"),
                        QString::fromLatin1(UpdateSignature::formatSignatureFile(
                            UpdateSignature::sign(testSigningKey(), packed("genuine B")))));
    // C is fine and still installed after the failures.
    service().offerFile(QStringLiteral("C.dat"), QStringLiteral("2"), "new C");

    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    // One failed file is enough for a false result, even though C.dat was installed.
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("更新A.dat失败，文件验证出错！")));
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("更新B.dat失败，文件验证出错！")));
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("下载C.dat成功！")));
    EXPECT_EQ(outcome.log.last(), QStringLiteral("更新完成,成功更新1个文件！"));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("A.dat")), "installed A");
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("B.dat")), "installed B");
    // No version is recorded for a refused file, so it does not pass for updated.
    EXPECT_EQ(version(QStringLiteral("A.dat")), QString());
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("A.dat.~"))); // kept, as the failed check leaves it
}

TEST_F(UpdateRunTest, WithoutASigningKeyNothingIsInstalled)
{
    ServiceConfig config = service().config();
    config.signingKey.clear();
    // Just the key is taken away. The endpoint stays, so the file is still offered and fetched,
    // and the run stops it at verification.
    configure(config);
    service().offerFile(QStringLiteral("A.dat"), QStringLiteral("2"), "new A");
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("更新A.dat失败，文件验证出错！")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("A.dat")));
}

TEST_F(UpdateRunTest, NamesOutsideTheProgramFolderAreRefused)
{
    // Covers the parent folder, a subfolder, a backslash, an absolute path and a bare folder name.
    // The backslash must be refused also where the system treats it as an ordinary character.
    const QStringList names{QStringLiteral("../escape.dat"), QStringLiteral("sub/x.dat"),
                            QStringLiteral("..\\x.dat"), QStringLiteral("/tmp/abs.dat"),
                            QStringLiteral("..")};
    // Each bad entry is a copy of this good one with another name, so the name is the sole ground
    // for refusing it.
    const tFileInfo good = service().offerFile(QStringLiteral("good.dat"), QStringLiteral("2"), "good");
    service().clearEntries();
    for (const QString& name : names) {
        tFileInfo entry = good;
        entry.cFileName = name;
        service().addEntry(entry);
    }
    // Added last, so that its installation shows that the refusals did not end the list.
    service().addEntry(good);
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    EXPECT_FALSE(outcome.ok);
    for (const QString& name : names)
        EXPECT_TRUE(outcome.log.contains(QStringLiteral("拒绝更新%1：文件名不在程序目录内！").arg(name)))
            << name.toStdString();
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("good.dat")), "good");
    QDir parent(home() + QStringLiteral(".."));
    EXPECT_FALSE(parent.exists(QStringLiteral("escape.dat")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/abs.dat")));
}

TEST_F(UpdateRunTest, ABrokenOffDownloadStopsTheListAndLeavesTheInstalledFile)
{
    writeFile(QStringLiteral("A.dat"), "installed A");
    // Noise hardly packs, which keeps the transfer long enough to be broken off part-way.
    service().offerFile(QStringLiteral("A.dat"), QStringLiteral("2"), noise(200000));
    service().offerFile(QStringLiteral("B.dat"), QStringLiteral("2"), "new B");
    service().setMode(LocalService::Mode::BrokenDownload);
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("下载A.dat失败！(-1)")))
        << outcome.log.join(u'|').toStdString();
    // A failed download ends the list, unlike a failed verification, after which the next file is
    // still tried.
    EXPECT_FALSE(outcome.log.contains(QStringLiteral("正在下载B.dat...")));
    EXPECT_EQ(outcome.log.last(), QStringLiteral("更新完成,成功更新0个文件！"));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("A.dat")), "installed A");
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("B.dat")));
}

TEST_F(UpdateRunTest, ARedirectToAnotherSchemeIsNotFollowed)
{
    const tFileInfo entry = service().offerFile(QStringLiteral("A.dat"), QStringLiteral("2"), "new A");
    service().clearEntries();
    tFileInfo moved = entry;
    moved.cLoadUrl = service().baseUrl() + QStringLiteral("/moved/A.dat");
    // If this were followed, the program would take a file of its own machine for the download.
    service().serveRedirect(QStringLiteral("/moved/A.dat"), QStringLiteral("file:///etc/passwd"));
    service().addEntry(moved);
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    // Reported as a failed download and not as a failed verification, so the redirect was refused
    // before any content was checked.
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("下载A.dat失败！(-1)")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("A.dat")));
}

TEST_F(UpdateRunTest, CancelDuringADownloadStopsAfterIt)
{
    // Large enough that progress is reported while bytes are still under way, so that the cancel
    // comes in the middle of the transfer.
    service().offerFile(QStringLiteral("Big.dat"), QStringLiteral("2"), noise(8 * 1024 * 1024));
    service().offerFile(QStringLiteral("B.dat"), QStringLiteral("2"), "new B");
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun, [](UpdateRun& r) { r.cancel(); });
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("Big.dat")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("B.dat")));
    // A cancelled run still closes with its summary line and reports its end.
    EXPECT_EQ(outcome.log.last(), QStringLiteral("更新完成,成功更新0个文件！"));
}

#ifndef Q_OS_WIN
// A cap on the size of written files is POSIX's (RLIMIT_FSIZE).
TEST_F(UpdateRunTest, AFullDiskDuringUnpackingLeavesTheInstalledFileIntact)
{
    writeFile(QStringLiteral("A.dat"), "installed A");
    // 4 MB of zeros pack into a few kilobytes: the download fits, the unpacking does not.
    service().offerFile(QStringLiteral("A.dat"), QStringLiteral("2"), QByteArray(4 * 1024 * 1024, '\0'));
    UpdateRun updateRun(options());
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the updater can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 256 KB lies between the few kilobytes of the download and the 4 MB of the unpacked file.
    // Lowering just the soft limit allows it to be raised again afterwards without special rights.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome outcome = run(updateRun);
    // The limit holds for the whole process, so it is lifted before the checks and whatever else
    // runs after them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // A failure to unpack is logged in the same words as a failure to download.
    EXPECT_TRUE(outcome.log.contains(QStringLiteral("下载A.dat失败！(-1)")));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("A.dat")), "installed A");
    EXPECT_EQ(version(QStringLiteral("A.dat")), QString());
}
#endif

TEST_F(UpdateRunTest, AServiceThatFailsOrOffersNothing)
{
    service().setMode(LocalService::Mode::Fault);
    {
        // The scope ends the first run's object before the service changes its mode for the
        // second.
        UpdateRun updateRun(options());
        const Outcome outcome = run(updateRun);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.warnings, QStringList{QStringLiteral("读取更新信息失败！")});
        EXPECT_EQ(outcome.log.last(), QStringLiteral("更新完成,成功更新0个文件！"));
    }
    service().setMode(LocalService::Mode::Normal);
    UpdateRun updateRun(options());
    const Outcome outcome = run(updateRun);
    // An empty offer is an answer, not a failed call: it has a warning of its own and asks for the
    // program to close.
    EXPECT_EQ(outcome.warnings, QStringList{QStringLiteral("不存在可用的更新文件！")});
    EXPECT_TRUE(outcome.closeRequested);
}
