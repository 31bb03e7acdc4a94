#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

// One question and the seller's answer to it, found in a chat log.
struct ChatLogPair
{
    QString question;
    QString answer;
};

// The pairing rules of a chat log exported as plain text: the first line is
// the log owner's (the seller's) account; every further line reads
//   date time sender(hh:nn:ss): message words...
// A buyer's line becomes the pending question when none is pending; the
// owner's next line answers it.
class ChatLogParser
{
public:
    // The first line of the log.
    void setOwner(const QString& firstLine) { m_owner = firstLine.trimmed(); }
    const QString& owner() const { return m_owner; }

    // Reads one further line; true when it completed a pair, given in `pair`.
    bool feedLine(const QString& line, ChatLogPair& pair);

    // The line split at runs of blanks; a token in double quotes may hold
    // blanks (the quotes go).
    static QStringList tokens(const QString& line);

private:
    QString m_owner;
    QString m_question;
    QString m_answer;
};

// Reads a chat log's lines from a file of any size, a block at a time. The
// encoding is found from the start of the file: a byte-order mark (UTF-8,
// UTF-16), text that is valid UTF-8, else the ANSI code page (GBK). A file
// that is no text (NUL bytes, mostly undecodable) is refused with a message.
// Each line is decoded on its own: one that is not valid in the file's
// encoding is read in the other of UTF-8 and GBK; lines that are valid in
// neither, that hold binary bytes or that are overlong are skipped and
// counted, so that only whole, valid text is ever handed on.
class ChatLogFile
{
public:
    ChatLogFile();
    ~ChatLogFile();

    // False with a message for the seller when the file cannot be read as text.
    bool open(const QString& path, QString* error);
    // The next line without its line break; false at the end of the file.
    bool readLine(QString& line);
    qint64 position() const { return m_consumed; }
    qint64 size() const { return m_size; }
    // Lines skipped: longer than the limit, text in neither encoding (or cut
    // inside a character), holding control bytes such as NUL.
    int overlongLines() const { return m_overlong; }
    int undecodableLines() const { return m_undecodable; }
    int binaryLines() const { return m_binary; }

    static constexpr qsizetype kMaxLineBytes = 1 << 20;

private:
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Ansi };
    enum class LineKind { Text, Undecodable, Binary };
    bool fill();
    bool readByteLine(QString& line);
    bool readUtf16Line(QString& line);
    LineKind decodeLine(const QByteArray& bytes, QString& line) const;
    static LineKind checkLine(const QString& line);
    // Share of the bytes of whole lines that would be skipped or hold junk.
    double junkLineShare(const QByteArray& head) const;
    void count(LineKind kind);

    QFile m_file;
    Encoding m_encoding = Encoding::Utf8;
    std::unique_ptr<QStringDecoder> m_decoder; // UTF-16 files
    QByteArray m_bytes;                        // read, not yet returned (UTF-8 / ANSI)
    qsizetype m_bytePos = 0;
    QString m_text; // decoded, not yet returned (UTF-16)
    qsizetype m_textPos = 0;
    qint64 m_consumed = 0;
    qint64 m_size = 0;
    bool m_eof = false;
    bool m_skipping = false; // inside an overlong line
    int m_overlong = 0;
    int m_undecodable = 0;
    int m_binary = 0;
};
