#include "ChatLogParser.h"

#include "base/AnsiCodec.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {
constexpr qsizetype kBlock = 1 << 20;
// The start of the file examined for its encoding.
constexpr qsizetype kSample = 64 * 1024;
// The sender's time mark: "(hh:nn:ss):".
constexpr qsizetype kTimeMark = 11;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c.unicode() < 0x20;
}

// Share of characters that no text holds: replacement characters, control
// characters other than tab, line feed and carriage return, and the private
// use area (where the code page puts bytes it has no character for).
double junkShare(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype junk = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF) ||
            (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            ++junk;
    }
    return double(junk) / double(text.size());
}
} // namespace

namespace {
// Control characters that no line of a chat log holds (tab, vertical tab,
// form feed and carriage return pass).
template <typename Unit> bool isBinaryUnit(Unit u)
{
    return u < 0x20 && u != '\t' && u != '\v' && u != '\f' && u != '\r';
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0xFFFD)))
        return std::nullopt;
    return text;
}

// Valid UTF-8 up to a last character that was cut short: the end of a
// UTF-8 line went missing, it is no line of another encoding.
bool cutUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype lead = bytes.size();
    int continuation = 0;
    while (lead > 0 && continuation < 3 && (p[lead - 1] & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return false;
    const unsigned char b = p[lead - 1];
    const int length = b >= 0xF0 && b <= 0xF4   ? 4
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xC2 && b <= 0xDF ? 2
                                                : 0;
    return length > continuation + 1 && strictUtf8(bytes.left(lead - 1)).has_value();
}

// Whether UTF-8 text of a file in the code page reads like UTF-8: its
// characters outside ASCII take three or four bytes (Chinese, symbols,
// emoji). A line of code page 936 that happens to be valid UTF-8 comes out
// as two-byte letters (Cyrillic, Greek, Arabic) instead.
bool readsAsUtf8(const QString& text)
{
    bool wide = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() < 0x800)
            return false;
        wide = wide || c.unicode() >= 0x800;
    }
    return wide;
}
} // namespace

QStringList ChatLogParser::tokens(const QString& line)
{
    QStringList result;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        QString token;
        if (line[i] == u'"') {
            // Quoted: up to the closing quote; a doubled quote stands for one.
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        token += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += line[i++];
            }
            // Text right after the closing quote belongs to the token.
            while (i < n && !isBlank(line[i]))
                token += line[i++];
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]))
                ++i;
            token = line.mid(start, i - start);
        }
        result << token;
    }
    return result;
}

bool ChatLogParser::feedLine(const QString& line, ChatLogPair& pair)
{
    const QStringList parts = tokens(line);
    if (parts.size() < 4)
        return false;
    const QString& senderMark = parts[2];
    if (senderMark.size() <= kTimeMark)
        return false;
    const QString sender = senderMark.left(senderMark.size() - kTimeMark);
    const QString message = parts.mid(3).join(u' ');
    if (sender.compare(m_owner, Qt::CaseInsensitive) != 0) {
        if (m_question.isEmpty())
            m_question = message;
    } else if (!m_question.isEmpty() && m_answer.isEmpty()) {
        m_answer = message;
    }
    if (m_question.isEmpty() || m_answer.isEmpty())
        return false;
    pair.question = m_question;
    pair.answer = m_answer;
    m_question.clear();
    m_answer.clear();
    return true;
}

ChatLogFile::ChatLogFile() = default;
ChatLogFile::~ChatLogFile() = default;

bool ChatLogFile::open(const QString& path, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    m_file.setFileName(path);
    if (!m_file.exists())
        return fail(QStringLiteral("文件不存在！"));
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取文件：%1").arg(m_file.errorString()));
    m_size = m_file.size();
    const QByteArray sample = m_file.peek(kSample);
    qsizetype bom = 0;
    if (sample.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        bom = 3;
    } else if (sample.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        bom = 2;
    } else if (sample.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        bom = 2;
    } else {
        if (sample.contains('\0'))
            return fail(QStringLiteral("这不是文本格式的聊天记录文件。"));
        // Valid UTF-8 up to the sample's last line break (a character may be
        // cut at the sample's end, or the file cut inside one).
        const qsizetype end = sample.size() < kSample ? sample.size() : sample.lastIndexOf('\n') + 1;
        const QByteArray head = sample.left(end > 0 ? end : sample.size());
        QStringDecoder probe(QStringDecoder::Utf8);
        probe.decode(head);
        m_encoding = probe.hasError() && !cutUtf8(head) ? Encoding::Ansi : Encoding::Utf8;
        // Judged as the lines will be read: each in whichever encoding fits it.
        if (junkLineShare(head) > 0.05)
            return fail(m_encoding == Encoding::Ansi
                            ? QStringLiteral("聊天记录文件的编码无法识别（应为 GBK 或 UTF-8 文本）。")
                            : QStringLiteral("这不是文本格式的聊天记录文件。"));
    }
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
        m_decoder = std::make_unique<QStringDecoder>(
            m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QStringDecoder probe(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE
                                                             : QStringDecoder::Utf16BE);
        if (junkShare(probe.decode(sample.mid(bom, (sample.size() - bom) & ~qsizetype(1)))) > 0.05)
            return fail(QStringLiteral("这不是文本格式的聊天记录文件。"));
    }
    m_file.read(bom);
    m_consumed = bom;
    return true;
}

ChatLogFile::LineKind ChatLogFile::decodeLine(const QByteArray& bytes, QString& line) const
{
    for (const char b : bytes) {
        if (isBinaryUnit(static_cast<unsigned char>(b)))
            return LineKind::Binary;
    }
    // A chat client writes its own code page or UTF-8, and logs pasted
    // together hold both: a line that is not valid in the file's encoding
    // is read in the other one, and a line valid in neither is skipped,
    // never stored with replacement characters.
    std::optional<QString> utf8 = strictUtf8(bytes);
    if (m_encoding == Encoding::Utf8) {
        if (utf8) {
            line = *utf8;
            return LineKind::Text;
        }
        if (cutUtf8(bytes))
            return LineKind::Undecodable;
        if (std::optional<QString> ansi = fromAnsiStrict(bytes)) {
            line = *ansi;
            return LineKind::Text;
        }
        return LineKind::Undecodable;
    }
    if (utf8 && readsAsUtf8(*utf8)) {
        line = *utf8;
        return LineKind::Text;
    }
    if (std::optional<QString> ansi = fromAnsiStrict(bytes)) {
        line = *ansi;
        return LineKind::Text;
    }
    if (utf8) {
        line = *utf8;
        return LineKind::Text;
    }
    return LineKind::Undecodable;
}

double ChatLogFile::junkLineShare(const QByteArray& head) const
{
    if (head.isEmpty())
        return 0;
    qsizetype junk = 0;
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        // A last line without its break may be a file cut short: it says
        // nothing about the rest.
        if (end < 0 && start > 0)
            break;
        if (end < 0)
            end = head.size();
        QByteArray raw = head.mid(start, end - start);
        if (raw.endsWith('\r'))
            raw.chop(1);
        QString text;
        const LineKind kind = decodeLine(raw, text);
        junk += kind == LineKind::Text ? qsizetype(junkShare(text) * double(raw.size())) : raw.size();
        start = end + 1;
    }
    return double(junk) / double(head.size());
}

ChatLogFile::LineKind ChatLogFile::checkLine(const QString& line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t u = line[i].unicode();
        if (isBinaryUnit(u))
            return LineKind::Binary;
        if (u == 0xFFFD)
            return LineKind::Undecodable;
        // A surrogate stands only in a pair; one alone (a file cut inside a
        // character) is no text and no store can keep it.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= line.size() || !line[i + 1].isLowSurrogate())
                return LineKind::Undecodable;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return LineKind::Undecodable;
        }
    }
    return LineKind::Text;
}

void ChatLogFile::count(LineKind kind)
{
    if (kind == LineKind::Binary)
        ++m_binary;
    else if (kind == LineKind::Undecodable)
        ++m_undecodable;
}

bool ChatLogFile::fill()
{
    if (m_eof)
        return false;
    const QByteArray block = m_file.read(kBlock);
    if (block.isEmpty()) {
        m_eof = true;
        if (m_decoder)
            m_text += m_decoder->decode(QByteArray());
        return true;
    }
    if (m_decoder)
        m_text += m_decoder->decode(block);
    else
        m_bytes += block;
    return true;
}

bool ChatLogFile::readLine(QString& line)
{
    return m_decoder ? readUtf16Line(line) : readByteLine(line);
}

bool ChatLogFile::readByteLine(QString& line)
{
    // Lines are cut at the line break byte, which never occurs inside a
    // character in UTF-8 or code page 936, and each is decoded on its own.
    for (;;) {
        const qsizetype br = m_bytes.indexOf('\n', m_bytePos);
        if (br >= 0 || (m_eof && m_bytePos < m_bytes.size())) {
            const qsizetype end = br >= 0 ? br : m_bytes.size();
            const bool wasSkipping = std::exchange(m_skipping, false);
            QByteArray raw = m_bytes.mid(m_bytePos, end - m_bytePos);
            m_bytePos = end + 1;
            if (m_bytePos > kBlock) {
                m_bytes.remove(0, std::min(m_bytePos, m_bytes.size()));
                m_bytePos = 0;
            }
            m_consumed = std::min(m_size, m_file.pos() - (m_bytes.size() - m_bytePos));
            if (wasSkipping)
                continue;
            // Its line break came in the same block as its overlong start.
            if (raw.size() > kMaxLineBytes) {
                ++m_overlong;
                continue;
            }
            if (raw.endsWith('\r'))
                raw.chop(1);
            const LineKind kind = decodeLine(raw, line);
            if (kind != LineKind::Text) {
                count(kind);
                continue;
            }
            return true;
        }
        if (m_eof) {
            m_consumed = m_size;
            return false;
        }
        // No line break yet: a line longer than the limit is dropped.
        if (m_bytes.size() - m_bytePos > kMaxLineBytes) {
            if (!m_skipping)
                ++m_overlong;
            m_skipping = true;
            m_bytes.clear();
            m_bytePos = 0;
        }
        fill();
    }
}

bool ChatLogFile::readUtf16Line(QString& line)
{
    for (;;) {
        const qsizetype br = m_text.indexOf(u'\n', m_textPos);
        if (br >= 0 || (m_eof && m_textPos < m_text.size())) {
            const qsizetype end = br >= 0 ? br : m_text.size();
            const bool wasSkipping = std::exchange(m_skipping, false);
            line = m_text.mid(m_textPos, end - m_textPos);
            m_consumed = m_file.pos();
            m_textPos = end + 1;
            if (m_textPos > kBlock) {
                m_text.remove(0, std::min(m_textPos, m_text.size()));
                m_textPos = 0;
            }
            if (wasSkipping)
                continue;
            if (line.size() * 2 > kMaxLineBytes) {
                ++m_overlong;
                continue;
            }
            if (line.endsWith(u'\r'))
                line.chop(1);
            const LineKind kind = checkLine(line);
            if (kind != LineKind::Text) {
                count(kind);
                continue;
            }
            return true;
        }
        if (m_eof) {
            m_consumed = m_size;
            return false;
        }
        if ((m_text.size() - m_textPos) * 2 > kMaxLineBytes) {
            if (!m_skipping)
                ++m_overlong;
            m_skipping = true;
            m_text.clear();
            m_textPos = 0;
        }
        fill();
    }
}
