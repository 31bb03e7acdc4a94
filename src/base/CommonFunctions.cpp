/*
 * Shared helpers for finding a running program, testing and parsing text, MD5 digests, zlib
 * inflation and the daily log file. Lookups and the date parser report a miss with an empty or
 * invalid value, while the inflater and the log writer throw, so their callers need a handler. The
 * log writer takes its time from the program's clock, so an installed manual clock also decides
 * the log file's name.
 */
#include "CommonFunctions.h"

#include "AnsiCodec.h"
#include "AppPaths.h"
#include "Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextCodec>

#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

// Compares file names without regard to case and returns the match with the lowest process number,
// or an empty string when there is none.
QString GetProcessExePath(const QString& exeName)
{
    const QString wanted = exeName.toUpper();
    const QDir proc(QStringLiteral("/proc"));
    std::vector<qint64> pids;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Only wholly numeric entries of /proc are processes; names such as "self" fail the
        // conversion and are dropped.
        if (ok)
            pids.push_back(pid);
    }
    // The folder listing is ordered as text, which puts "10" before "9"; sorting the numbers gives
    // a true numeric order.
    std::sort(pids.begin(), pids.end());
    for (qint64 pid : pids) {
        const QString link = QStringLiteral("/proc/%1/exe").arg(pid);
        const QString target = QFileInfo(link).symLinkTarget();
        if (target.isEmpty())
            continue; // not ours to open: go on with the next process
        if (QFileInfo(target).fileName().toUpper() == wanted)
            return target.left(260);
    }
    return {};
}

QString GetProcessExeDir(const QString& exeName)
{
    const QString path = GetProcessExePath(exeName);
    if (path.isEmpty())
        return {};
    return withTrailingSlash(QFileInfo(path).absolutePath());
}

bool IsAsciiWordStr(const QString& text)
{
    // Space (32) and control characters fail the test. Empty text passes, since all_of holds for
    // an empty range; the same goes for IsChineseStr.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 33 && c.unicode() <= 126; });
}

bool IsChineseStr(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; });
}

bool NoQuoteStr(const QString& text)
{
    return !text.contains(u'"') && !text.contains(u'\'');
}

QString DelDoubleQuote(const QString& text)
{
    QString result = text;
    result.remove(u'"');
    return result;
}

namespace {
// Reads 1..maxDigits ASCII digits at pos; -1 when there are none.
int readNumber(const QString& text, qsizetype& pos, int maxDigits)
{
    // The digit limit keeps value far from overflow. Digits beyond it stay at pos for the caller
    // to trip over: with a limit of 4, "20135-" yields 2013 and leaves "5-", which then fails the
    // test for a dash.
    int value = 0;
    int digits = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    return digits == 0 ? -1 : value;
}
} // namespace

// Accepts year-month-day, optionally followed by spaces and hour:minute with optional seconds and
// milliseconds. Leading zeros are not needed: "2013-5-2 9:05" is read as 2 May 2013, 09:05:00.
// Anything else gives an invalid QDateTime, so callers must test isValid().
QDateTime StdStrToDateTime(const QString& input)
{
    const QString text = input.trimmed();
    qsizetype pos = 0;
    const int year = readNumber(text, pos, 4);
    if (year < 0 || pos >= text.size() || text[pos] != u'-')
        return {};
    ++pos;
    const int month = readNumber(text, pos, 2);
    if (month < 0 || pos >= text.size() || text[pos] != u'-')
        return {};
    ++pos;
    const int day = readNumber(text, pos, 2);
    if (day < 0)
        return {};
    // readNumber checks only digits, so the calendar check happens here: "2013-2-30" is refused.
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    // A date alone means midnight at its start.
    if (pos == text.size())
        return QDateTime(date, QTime(0, 0));
    if (text[pos] != u' ')
        return {};
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    const int hour = readNumber(text, pos, 2);
    if (hour < 0 || pos >= text.size() || text[pos] != u':')
        return {};
    ++pos;
    const int minute = readNumber(text, pos, 2);
    if (minute < 0)
        return {};
    int second = 0;
    if (pos < text.size() && text[pos] == u':') {
        ++pos;
        second = readNumber(text, pos, 2);
        if (second < 0)
            return {};
    }
    int msec = 0;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        msec = readNumber(text, pos, 3);
        if (msec < 0)
            return {};
    }
    // The whole text must be used up. This refuses trailing words and a fourth digit after the
    // point.
    if (pos != text.size())
        return {};
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

QString GetStreamMd5(QIODevice& stream)
{
    // A seekable stream is hashed from its start wherever it stood, and is left at the end of what
    // was read. A sequential one is hashed from its current position.
    if (!stream.isSequential())
        stream.seek(0);
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
        const qint64 n = stream.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
        total += n;
    }
    // A stream that yields no bytes gives an empty string rather than the MD5 of empty input, so
    // callers can tell that nothing was read.
    if (total == 0)
        return {};
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

QString GetStrMd5(const QString& text, const char* encoding)
{
    QByteArray bytes;
    // A null or unknown encoding name leaves codec null and selects the ASCII fallback below,
    // where each UTF-16 unit above 0x7F becomes '?'. Different non-ASCII texts of equal length can
    // therefore share a digest.
    QTextCodec* codec = encoding ? QTextCodec::codecForName(encoding) : nullptr;
    if (codec) {
        bytes = codec->fromUnicode(text);
    } else {
        bytes.reserve(text.size());
        for (QChar c : text)
            bytes.append(c.unicode() > 0x7F ? '?' : static_cast<char>(c.unicode()));
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

int GetRandomInt(int bound)
{
    // The result lies in 0..bound-1, so a bound of 1, zero or less leaves only 0 to return.
    if (bound <= 1)
        return 0;
    return static_cast<int>(QRandomGenerator::global()->bounded(bound));
}

QString GetFileVer()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VERBANDO_VERSION_MAJOR)
        .arg(VERBANDO_VERSION_MINOR)
        .arg(VERBANDO_VERSION_PATCH)
        .arg(VERBANDO_VERSION_TWEAK);
}

void UnZipStream(QIODevice& source, QIODevice& target, qint64 maxOutput)
{
    if (!source.isSequential())
        source.seek(0);
    // Zeroed fields select zlib's default allocator and declare that no input is waiting yet, as
    // inflateInit requires.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw UnZipError("zlib: cannot initialise the inflater");
    // Frees the inflater's memory on every way out, including the throws below. It is set up only
    // after inflateInit has succeeded.
    struct Guard
    {
        z_stream* zs;
        ~Guard() { inflateEnd(zs); }
    } guard{&zs};

    constexpr int kBlock = 4096;
    unsigned char in[kBlock];
    unsigned char out[kBlock];
    qint64 written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 n = source.read(reinterpret_cast<char*>(in), kBlock);
        if (n < 0)
            throw UnZipError("zlib: cannot read the source");
        // The source ran out before zlib saw the end of its stream. An empty source ends here too.
        if (n == 0)
            throw UnZipError("zlib: the stream is truncated");
        zs.next_in = in;
        zs.avail_in = static_cast<uInt>(n);
        // One input block can inflate to many output blocks, so inflate is called again as long as
        // it fills the buffer. If a block yields 10000 bytes, the rounds produce 4096, 4096 and
        // 1808, and the space left in the last one ends the loop.
        do {
            zs.next_out = out;
            zs.avail_out = kBlock;
            rc = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR is deliberately not in this list: it comes up when the previous round
            // filled the buffer exactly and nothing is left to do, and the next input block
            // carries on.
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
                throw UnZipError(std::string("zlib: ") + (zs.msg ? zs.msg : "invalid data"));
            const qint64 produced = kBlock - zs.avail_out;
            written += produced;
            // Checked before the write, so the target never receives more than maxOutput bytes.
            // Output of exactly that size is allowed, and a negative limit means none.
            if (maxOutput >= 0 && written > maxOutput)
                throw UnZipError("zlib: the stream inflates past its limit");
            if (produced > 0 && target.write(reinterpret_cast<const char*>(out), produced) != produced)
                throw UnZipError("zlib: cannot write the target");
        } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    }
}

bool UnZipFile(const QString& sourceFile, const QString& targetFile)
{
    QFile source(sourceFile);
    // Only a missing source returns false; every later failure throws UnZipError.
    if (!source.exists())
        return false;
    if (!source.open(QIODevice::ReadOnly))
        throw UnZipError("cannot open " + sourceFile.toStdString());
    // Opened after the source, because opening truncates: a source that cannot be opened leaves an
    // existing target as it was.
    QFile target(targetFile);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UnZipError("cannot create " + targetFile.toStdString());
    UnZipStream(source, target);
    return true;
}

void WriteLog(const QString& text)
{
    static std::mutex logMutex;
    // The time is read once, so the file name and the stamp inside the entry agree even around
    // midnight.
    const QDateTime now = clockNow();
    const QString folder = GetSoftPath() + QStringLiteral("log/");
    const QString fileName = folder + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const QByteArray entry = toAnsi(now.toString(QStringLiteral("yyyy/M/d H:mm:ss")) +
                                    QStringLiteral(":\r\n") + text + QStringLiteral("\r\n"));

    // Held until the file is closed, so entries from several threads do not mix.
    std::lock_guard lock(logMutex);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the log folder " + folder.toStdString());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("cannot open the log file " + fileName.toStdString());
    // The write may only reach QFile's buffer; flushing here lets a full disk show up as an
    // exception instead of passing unnoticed when the file closes.
    if (file.write(entry) != entry.size() || !file.flush())
        throw std::runtime_error("cannot write the log file " + fileName.toStdString());
}
