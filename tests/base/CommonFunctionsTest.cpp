/*
 * Checks the small helpers of the program: message boxes, character classes, date parsing, MD5,
 * process lookup, zlib inflation, the daily log, the GBK codec and the choice of the home folder.
 * Table tests run rows of inputs through a function and stream the input into the check, so that a
 * failure names its row. Message boxes go to a recorder installed as the handler, the file and log
 * tests work below the home folder of HomeFolderTest, and the log tests set the time through a
 * manual clock. zlibCompress and inflateAll make and unpack the data for inflation in memory.
 */
#include "base/CommonFunctions.h"
#include "base/AnsiCodec.h"
#include "base/AppPaths.h"
#include "base/MessageBoxes.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include <zlib.h>

#include <thread>
#include <vector>

namespace {

// A kind passed to ShowMeg, with the icon and title it must lead to.
struct MegCase
{
    int kind;
    int icon;
    const char16_t* title;
};

TEST(MessageBoxes, ShowMegPicksIconAndTitleByKind)
{
    // Kinds 5 and -1 lie outside 0 to 2 and must come out as errors, exactly like kind 2.
    const MegCase cases[] = {
        {0, kMegInfo, u"系统提示"},  {1, kMegWarning, u"系统提示"}, {2, kMegError, u"系统错误"},
        {5, kMegError, u"系统错误"}, {-1, kMegError, u"系统错误"},
    };
    auto recorder = std::make_shared<RecordingMessageHandler>();
    installMessageHandler(recorder);
    for (const MegCase& c : cases) {
        // Without this the second row would find two entries, and entries[0] would still belong to
        // the first row.
        recorder->clear();
        ShowMeg(c.kind, QStringLiteral("text"));
        const auto entries = recorder->entries();
        ASSERT_EQ(entries.size(), 1u) << c.kind;
        EXPECT_EQ(entries[0].icon, c.icon) << c.kind;
        EXPECT_EQ(entries[0].title, QString::fromUtf16(c.title)) << c.kind;
        EXPECT_FALSE(entries[0].question);
    }
}

TEST(MessageBoxes, AskMegDefaultsToNoAndReturnsQueuedAnswers)
{
    auto recorder = std::make_shared<RecordingMessageHandler>();
    installMessageHandler(recorder);
    // Nothing is queued yet, so the question is answered with No.
    EXPECT_EQ(AskMeg(QStringLiteral("删除吗？")), mrNo);
    // A queued answer serves a single question: the next call gets Yes, the one after it falls
    // back to No.
    recorder->queueAnswer(mrYes);
    EXPECT_EQ(AskMeg(QStringLiteral("删除吗？")), mrYes);
    EXPECT_EQ(AskMeg(QStringLiteral("删除吗？")), mrNo);
    const auto entries = recorder->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].question);
    EXPECT_EQ(entries[0].title, QStringLiteral("提示"));
}

// A text and the results expected from IsAsciiWordStr, IsChineseStr and NoQuoteStr, in that order.
struct CharClassCase
{
    const char16_t* text;
    bool ascii;
    bool chinese;
    bool noQuote;
};

TEST(CommonFunctions, CharacterClasses)
{
    // The empty text passes all three checks, as it has no character that breaks a rule. Mixed
    // text such as 你好a is neither ASCII nor Chinese, because the whole text must belong to the
    // class. U+3400 lies below U+4E00 and so does not count as Chinese. Single and double quotes
    // both make NoQuoteStr false.
    const CharClassCase cases[] = {
        {u"", true, true, true},         {u"abc", true, false, true},
        {u"abc 1", false, false, true}, // the blank is outside 33..126
        {u"~!", true, false, true},      {u"你好", false, true, true},
        {u"你好a", false, false, true},  {u"\u4E00\u9FA5", false, true, true}, // both ends of the range
        {u"\u9FA6", false, false, true},                                       // just past it
        {u"\u3400", false, false, true}, {u"a\"b", true, false, false},
        {u"it's", true, false, false},   {u"\u00E9", false, false, true},
    };
    for (const CharClassCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(IsAsciiWordStr(text), c.ascii) << text.toStdString();
        EXPECT_EQ(IsChineseStr(text), c.chinese) << text.toStdString();
        EXPECT_EQ(NoQuoteStr(text), c.noQuote) << text.toStdString();
    }
    // Double quotes inside the text go as well as those around it, while the single quote stays.
    EXPECT_EQ(DelDoubleQuote(QStringLiteral("\"a\"b'c\"")), QStringLiteral("ab'c"));
}

// A text and its date; an invalid QDateTime here means that the text must be refused.
struct DateCase
{
    const char* text;
    QDateTime expected;
};

TEST(CommonFunctions, StdStrToDateTime)
{
    // A date alone means midnight, and missing seconds mean zero. One-digit months, days and hours
    // are accepted, and blanks around the text are ignored. Slashes, a T between date and time, a
    // time without a date, 30 February, hour 25 or a trailing character make the whole result
    // invalid; no valid part is kept.
    const DateCase cases[] = {
        {"2013-05-12 10:23:45", QDateTime(QDate(2013, 5, 12), QTime(10, 23, 45))},
        {"2013-5-2 9:03:05", QDateTime(QDate(2013, 5, 2), QTime(9, 3, 5))},
        {"2013-05-12", QDateTime(QDate(2013, 5, 12), QTime(0, 0))},
        {"2013-05-12 10:23", QDateTime(QDate(2013, 5, 12), QTime(10, 23))},
        {" 2013-05-12 10:23:45 ", QDateTime(QDate(2013, 5, 12), QTime(10, 23, 45))},
        {"2013/05/12", QDateTime()},
        {"2013/05/12 10:23:45", QDateTime()},
        {"2013-02-30", QDateTime()},
        {"2013-05-12 25:00:00", QDateTime()},
        {"2013-05-12T10:23:45", QDateTime()},
        {"10:23:45", QDateTime()},
        {"", QDateTime()},
        {"abc", QDateTime()},
        {"2013-05-12 10:23:45x", QDateTime()},
    };
    for (const DateCase& c : cases) {
        const QDateTime got = StdStrToDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
        // The values are compared only where a date is expected; for refused texts validity says
        // it all.
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
}

TEST(CommonFunctions, Md5Digests)
{
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_EQ(GetStreamMd5(empty), QString()) << "an empty stream has no digest";

    QByteArray abc("abc");
    QBuffer buffer(&abc);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(2); // the digest always covers the whole stream
    EXPECT_EQ(GetStreamMd5(buffer), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));

    EXPECT_EQ(GetStrMd5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Without an encoding every non-ASCII unit is the byte '?'.
    EXPECT_EQ(GetStrMd5(QStringLiteral("中a")), GetStrMd5(QStringLiteral("?a")));
    const QByteArray gbk = toAnsi(QStringLiteral("中a"));
    // 中 is D6 D0 in GBK. The literal is split because the letter a is a hex digit and would
    // otherwise be read as part of the escape before it.
    EXPECT_EQ(gbk, QByteArray("\xD6\xD0"
                              "a"));
    // The expected digest is taken over the GBK bytes with Qt's own MD5, then put in upper case,
    // the form that GetStrMd5 returns.
    EXPECT_EQ(GetStrMd5(QStringLiteral("中a"), "GBK"),
              QString::fromLatin1(QCryptographicHash::hash(gbk, QCryptographicHash::Md5).toHex().toUpper()));
    // UTF-8 needs three bytes for 中 and GBK two, so equal digests would mean that the encoding
    // name is ignored.
    EXPECT_NE(GetStrMd5(QStringLiteral("中a"), "UTF-8"), GetStrMd5(QStringLiteral("中a"), "GBK"));
}

TEST(CommonFunctions, VersionAndRandom)
{
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(GetFileVer()).hasMatch());
    // The bound is exclusive: GetRandomInt(3) may give 0, 1 or 2. The draws are random, so the
    // loop checks the range over many of them and expects no particular value.
    for (int i = 0; i < 200; ++i) {
        const int value = GetRandomInt(3);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 3);
    }
    // Below a bound of 1 only 0 is left. A bound of 0 has no value below it and gives 0 too.
    EXPECT_EQ(GetRandomInt(1), 0);
    EXPECT_EQ(GetRandomInt(0), 0);
}

TEST(CommonFunctions, ProcessExePathFindsARunningProgramIgnoringCase)
{
    // The test program itself is the one process sure to be running. Its path is made canonical,
    // with links resolved, to be comparable with the path looked up.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString name = QFileInfo(self).fileName();
    // The search ignores case, but the result must have the spelling of the real path and not that
    // of the argument.
    EXPECT_EQ(GetProcessExePath(name.toUpper()), self);
    EXPECT_EQ(GetProcessExeDir(name), withTrailingSlash(QFileInfo(self).absolutePath()));
    EXPECT_EQ(GetProcessExePath(QStringLiteral("no-such-program.exe")), QString());
    EXPECT_EQ(GetProcessExeDir(QStringLiteral("no-such-program.exe")), QString());
}

// Packs data into a zlib stream. compressBound gives the worst-case size for the buffer; compress
// then sets size to the length really used, and the buffer is cut to it.
QByteArray zlibCompress(const QByteArray& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             static_cast<uLong>(data.size()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// Runs UnZipStream from one memory buffer to another. The input is copied because QBuffer needs an
// array it may change. An UnZipError passes through to the caller, which the EXPECT_THROW checks
// rely on.
QByteArray inflateAll(const QByteArray& compressed, qint64 limit = -1)
{
    QByteArray source = compressed;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray result;
    QBuffer out(&result);
    out.open(QIODevice::WriteOnly);
    UnZipStream(in, out, limit);
    return result;
}

TEST(CommonFunctions, UnZipStreamInflatesAndRejectsBadData)
{
    // The numbers have 238,890 digits in all, and with 50,000 blanks the text is 288,890 bytes
    // long.
    QByteArray big;
    for (int i = 0; i < 50000; ++i)
        big += QByteArray::number(i) + ' ';
    const QByteArray packed = zlibCompress(big);
    EXPECT_EQ(inflateAll(packed), big) << "more than one 4096-byte block each way";
    // Packed empty data is still a complete stream with header and trailer, so it inflates to
    // nothing. An input of no bytes at all is not a stream and must throw.
    EXPECT_EQ(inflateAll(zlibCompress(QByteArray())), QByteArray());

    EXPECT_THROW(inflateAll(QByteArray("not a zlib stream at all")), UnZipError);
    EXPECT_THROW(inflateAll(QByteArray()), UnZipError);
    EXPECT_THROW(inflateAll(packed.left(packed.size() / 2)), UnZipError) << "truncated";
    // Changing the last byte leaves the compressed data itself intact, so only the comparison of
    // the checksum at the end can notice the damage.
    QByteArray damaged = packed;
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x55); // adler32 trailer
    EXPECT_THROW(inflateAll(damaged), UnZipError);
    // The cap is inclusive: 100,000 bytes fail with a limit of 99,999 and pass with 100,000.
    EXPECT_THROW(inflateAll(zlibCompress(QByteArray(100000, 'x')), 99999), UnZipError) << "over the cap";
    EXPECT_EQ(inflateAll(zlibCompress(QByteArray(100000, 'x')), 100000).size(), 100000);
}

class UnZipFileTest : public HomeFolderTest
{
};

TEST_F(UnZipFileTest, MissingSourceIsFalseAndTargetIsReplaced)
{
    // A missing source is reported by the return value, not by an exception, and must not leave an
    // empty target behind.
    EXPECT_FALSE(UnZipFile(home() + QStringLiteral("missing.z"), home() + QStringLiteral("out.txt")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("out.txt")));

    const QString source = writeFile(QStringLiteral("in.z"), zlibCompress("hello"));
    // The old content is longer than "hello", so writing without truncating would leave its tail
    // in the file.
    const QString target = writeFile(QStringLiteral("out.txt"), "old and longer content");
    EXPECT_TRUE(UnZipFile(source, target));
    EXPECT_EQ(readFileBytes(target), QByteArray("hello"));
}

class WriteLogTest : public HomeFolderTest
{
};

TEST_F(WriteLogTest, EntriesAreTwoCrLfLinesInGbkInTheDailyFile)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(23, 59, 58)));
    WriteLog(QStringLiteral("第一条"));
    WriteLog(QStringLiteral("second"));
    const QByteArray day1 = readFileBytes(home() + QStringLiteral("log/20130512.log"));
    // Splitting at LF leaves the CR on each line, so the checks below also prove the CR LF line
    // ends.
    const QList<QByteArray> lines = day1.split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the empty rest after the last line end
    EXPECT_EQ(lines[0], QByteArray("2013/5/12 23:59:58:\r"));
    EXPECT_EQ(lines[1], toAnsi(QStringLiteral("第一条")) + '\r');
    EXPECT_EQ(lines[3], QByteArray("second\r"));

    // 23:59:58 plus 3 seconds is 0:00:01 on the next day, so the entry must open a new file. The
    // file name pads month and day with zeros; the time stamp does not pad month, day or hour.
    clock.clock().advanceMs(3000); // past midnight
    WriteLog(QStringLiteral("next day"));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("log/20130513.log")),
              QByteArray("2013/5/13 0:00:01:\r\nnext day\r\n"));
    EXPECT_EQ(readFileBytes(home() + QStringLiteral("log/20130512.log")), day1);
}

TEST_F(WriteLogTest, ConcurrentWritersNeverInterleave)
{
    ScopedManualClock clock(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The long tail of x makes an entry torn by another thread show up as a line with a
            // wrong start or end.
            for (int i = 0; i < kEntries; ++i)
                WriteLog(QStringLiteral("thread %1 entry %2 ").arg(t).arg(i) + QString(200, u'x'));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QList<QByteArray> lines = readFileBytes(home() + QStringLiteral("log/20200102.log")).split('\n');
    // 8 threads with 200 entries of two lines make 3200 lines, plus the empty rest after the last
    // line end: 3201.
    ASSERT_EQ(lines.size(), kThreads * kEntries * 2 + 1);
    // Each step takes a stamp and its text as a pair; the bound on i + 1 leaves out the empty last
    // element.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], QByteArray("2020/1/2 3:04:05:\r"));
        EXPECT_TRUE(lines[i + 1].startsWith("thread ") &&
                    lines[i + 1].endsWith(QByteArray(QByteArray(200, 'x') + '\r')));
    }
}

TEST_F(WriteLogTest, UnwritableFolderRaises)
{
    // A file where the log folder should be makes the folder impossible to create.
    QDir(home()).rmdir(QStringLiteral("log"));
    writeFile(QStringLiteral("log"), "in the way");
    EXPECT_THROW(WriteLog(QStringLiteral("x")), std::runtime_error);
}

} // namespace

// Qt's GBK codec is the reference: toAnsi, ansiLength and fromAnsi must agree with it even where a
// text or byte has no proper counterpart.
TEST(AnsiCodec, AsciiAndChineseTextMatchTheCodePageExactly)
{
    QTextCodec* codec = QTextCodec::codecForName("GBK");
    ASSERT_NE(codec, nullptr);
    // The text with a nul inside needs its length given, 3 + 1 + 6 + 1 = 11, or it would end at
    // the nul.
    const QString texts[] = {
        QString(),
        QStringLiteral("cntaobaoshop:a1"),
        QString::fromLatin1("nul\0inside\x7f", 11),
        QStringLiteral("中文账号:客服"),
        QStringLiteral("mixed 店铺 name"),
        QString(QChar(0x80)) + QStringLiteral("euro-ish"),
        QStringLiteral("é"), // not in the code page
    };
    for (const QString& text : texts) {
        EXPECT_EQ(toAnsi(text), codec->fromUnicode(text)) << text.toStdString();
        // The length counts bytes, not characters: 中文账号:客服 has 7 characters but takes 6 * 2 + 1 =
        // 13 bytes.
        EXPECT_EQ(ansiLength(text), codec->fromUnicode(text).size()) << text.toStdString();
    }
    const QByteArray byteTexts[] = {
        QByteArray(),
        QByteArray("plain ascii"),
        QByteArray("\xD6\xD0"
                   "a"),
        QByteArray("\x80\x7f"),
        QByteArray("\xD6"), // a lead byte without its trail
    };
    for (const QByteArray& bytes : byteTexts)
        EXPECT_EQ(fromAnsi(bytes), codec->toUnicode(bytes)) << bytes.toHex().toStdString();
}

TEST(AppPaths, HomeFolderBesideAPortableInstall)
{
    QTemporaryDir program;
    QTemporaryDir chosen;
    ASSERT_TRUE(program.isValid() && chosen.isValid());
    const QString programFolder = withTrailingSlash(program.path());
    // A value set in the environment would win over the rule tested first, so it is removed for
    // the test and put back at the end.
    const QByteArray savedHome = qgetenv("VERBANDO_HOME");
    qunsetenv("VERBANDO_HOME");

    // No Parlomat.ini beside the program: the application-data folder.
    EXPECT_NE(resolveHomeFolder({}, programFolder), programFolder);
    // With one: the program's own folder.
    QFile ini(programFolder + QStringLiteral("Parlomat.ini"));
    // Opening for writing creates the file. It stays empty, since its presence alone decides.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    EXPECT_EQ(resolveHomeFolder({}, programFolder), programFolder);
    // --home and $VERBANDO_HOME still come first.
    EXPECT_EQ(resolveHomeFolder(chosen.path(), programFolder), withTrailingSlash(chosen.path()));
    // Parlomat.ini still lies in the program folder here, so this shows that the variable beats
    // it.
    qputenv("VERBANDO_HOME", chosen.path().toUtf8());
    EXPECT_EQ(resolveHomeFolder({}, programFolder), withTrailingSlash(chosen.path()));
    qunsetenv("VERBANDO_HOME");
    // A folder named Parlomat.ini is no INI file.
    QTemporaryDir odd;
    QDir(odd.path()).mkdir(QStringLiteral("Parlomat.ini"));
    EXPECT_NE(resolveHomeFolder({}, withTrailingSlash(odd.path())), withTrailingSlash(odd.path()));
    if (!savedHome.isEmpty())
        qputenv("VERBANDO_HOME", savedHome);
}
