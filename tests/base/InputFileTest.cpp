/*
 * Checks that a file is read only if it is a regular file within a size cap, and that a settings
 * file failing these rules is left untouched. The first test calls InputFile::read directly with a
 * table of paths and caps. The second goes through IniFile, where a failed load must also block a
 * later save. The files lie in temporary folders, and pipes and devices are tried only on POSIX
 * systems.
 */
#include "base/InputFile.h"
#include "base/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h> // named pipes and /dev/zero are POSIX's
#endif

TEST(InputFile, ReadsOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("small.html"));
    const QString sparse = dir.filePath(QStringLiteral("sparse.html"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        QFile big(sparse);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(InputFile::kDefaultMaxBytes + 1)); // sparse: costs no disk
    }
#ifndef Q_OS_WIN
    // A plain open of this pipe for reading would wait for a writer that never comes, so a reader
    // that ignores the file type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
#endif

    // expected is empty where the file must be refused; inError is then the part of the message
    // that gives the reason.
    struct Case
    {
        const char* what;
        QString path;
        qint64 maxBytes;
        std::optional<QByteArray> expected;
        const char* inError;
    };
    // small holds 10 bytes, so a cap of 10 passes and 9 fails. /dev/zero must be refused for its
    // type, as reading it would never reach an end.
    const Case cases[] = {
        {"regular file", small, InputFile::kDefaultMaxBytes, QByteArray("0123456789"), ""},
        {"exactly at the cap", small, 10, QByteArray("0123456789"), ""},
        {"one byte over the cap", small, 9, std::nullopt, "larger than 9 bytes"},
        {"over the default cap", sparse, InputFile::kDefaultMaxBytes, std::nullopt, "larger than"},
        {"missing", dir.filePath(QStringLiteral("missing")), InputFile::kDefaultMaxBytes, std::nullopt,
         "no such file"},
        {"folder", dir.path(), InputFile::kDefaultMaxBytes, std::nullopt, "it is a folder"},
#ifndef Q_OS_WIN
        {"named pipe", pipe, InputFile::kDefaultMaxBytes, std::nullopt, "not a regular file"},
        {"endless device", QStringLiteral("/dev/zero"), InputFile::kDefaultMaxBytes, std::nullopt,
         "not a regular file"},
#endif
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(InputFile::read(c.path, &error, c.maxBytes), c.expected) << c.what;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.inError))) << c.what << ": " << error.toStdString();
        // A refusal must name the path as well as the reason.
        if (!c.expected) {
            EXPECT_TRUE(error.contains(c.path)) << c.what;
        }
    }
}

// A settings file that cannot be read (a pipe would block start-up, a huge
// file would be read whole) is refused; the file is then never written back,
// so what it holds is not replaced by the few values set since.
TEST(InputFile, SettingsFileThatCannotBeReadIsNeitherUsedNorOverwritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
#ifndef Q_OS_WIN
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList unreadable = {pipe, huge};
#else
    const QStringList unreadable = {huge};
#endif
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file starts with a proper setting, which must not be used once the size is over the
        // cap.
        file.write("[Database]\r\nUrl=shared.db\r\n");
        ASSERT_TRUE(file.resize(IniFile::kMaxBytes + 1));
    }
    for (const QString& path : unreadable) {
        IniFile ini(path);
        EXPECT_FALSE(ini.load()) << path.toStdString();
        EXPECT_TRUE(ini.errorString().contains(path)) << ini.errorString().toStdString();
        // This gives save something to write; if it did, the file would be replaced by this one
        // value.
        ini.writeString(QStringLiteral("Database"), QStringLiteral("Url"), QStringLiteral("other.db"));
        EXPECT_FALSE(ini.save()) << path.toStdString();
    }
    EXPECT_EQ(QFileInfo(huge).size(), IniFile::kMaxBytes + 1);
    // A save that writes a new file and renames it would have put a regular file in place of the
    // pipe.
    EXPECT_FALSE(QFileInfo(pipe).isFile());

    // A file that loads is written back as before.
    const QString small = dir.filePath(QStringLiteral("small.ini"));
    IniFile fresh(small);
    // The file does not exist yet. That counts as loaded, unlike a file that is there but cannot
    // be read.
    EXPECT_TRUE(fresh.load());
    fresh.writeString(QStringLiteral("Database"), QStringLiteral("Url"), QStringLiteral("other.db"));
    EXPECT_TRUE(fresh.save());
    // A second object makes sure that the value comes from the disk and not from the memory of
    // fresh.
    IniFile reread(small);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.readString(QStringLiteral("Database"), QStringLiteral("Url")),
              QStringLiteral("other.db"));
}
