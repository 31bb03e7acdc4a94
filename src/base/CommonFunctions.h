#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <stdexcept>

// Small stateless helpers shared by the program and the updater.

// Full path of the main module of the first running process (in process-id
// order) whose executable name equals `exeName` ignoring case; empty when none.
QString GetProcessExePath(const QString& exeName);
// Folder (trailing '/') of GetProcessExePath, or empty.
QString GetProcessExeDir(const QString& exeName);

// Every character is printable ASCII without blank (33..126); true for "".
bool IsAsciiWordStr(const QString& text);
// Every character is a common CJK ideograph, U+4E00..U+9FA5; true for "".
bool IsChineseStr(const QString& text);
// The text holds neither a double nor a single quote.
bool NoQuoteStr(const QString& text);
// The text with every double quote removed.
QString DelDoubleQuote(const QString& text);

// Parses "yyyy-mm-dd" with an optional " hh:nn[:ss]"; an invalid QDateTime
// (the program's "no date") when the text does not parse.
QDateTime StdStrToDateTime(const QString& text);

// MD5 of the whole device read from its start, as 32 upper-case hex digits;
// empty for an empty device.
QString GetStreamMd5(QIODevice& stream);
// MD5 of the text's bytes in the named encoding, upper-case hex. Without an
// encoding each UTF-16 unit above U+007F becomes the byte '?'.
QString GetStrMd5(const QString& text, const char* encoding = nullptr);

// A random integer from 0 to bound - 1 (0 when bound <= 1).
int GetRandomInt(int bound);

// The program's version as "major.minor.release.build".
QString GetFileVer();

// Raised by UnZipStream for data that is not a complete zlib stream, or that
// inflates past the given limit.
class UnZipError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Inflates the zlib stream read from the start of `source` into `target`, in
// blocks of up to 4096 bytes. Throws UnZipError on bad or truncated data or
// when more than maxOutput bytes (when >= 0) would be written.
void UnZipStream(QIODevice& source, QIODevice& target, qint64 maxOutput = -1);
// False when the source file does not exist; otherwise creates or overwrites
// the target, inflates into it and returns true. Throws UnZipError on bad data.
bool UnZipFile(const QString& sourceFile, const QString& targetFile);

// Appends one entry (a date-time line, then the text line, CR LF, code page 936)
// to today's file "log/yyyymmdd.log" under the home folder. Calls from several
// threads never interleave. Throws std::runtime_error when the file cannot be written.
void WriteLog(const QString& text);
