#include "ChatLogParser.h"

#include "base/AnsiCodec.h"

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
        // cut at the sample's end).
        const qsizetype end = sample.size() < kSample ? sample.size() : sample.lastIndexOf('\n') + 1;
        QStringDecoder probe(QStringDecoder::Utf8);
        const QString text = probe.decode(sample.left(end > 0 ? end : sample.size()));
        m_encoding = probe.hasError() ? Encoding::Ansi : Encoding::Utf8;
        if (m_encoding == Encoding::Ansi &&
            junkShare(fromAnsi(sample.left(end > 0 ? end : sample.size()))) > 0.05)
            return fail(QStringLiteral("聊天记录文件的编码无法识别（应为 GBK 或 UTF-8 文本）。"));
        if (m_encoding == Encoding::Utf8 && junkShare(text) > 0.05)
            return fail(QStringLiteral("这不是文本格式的聊天记录文件。"));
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

QString ChatLogFile::decode(const QByteArray& bytes)
{
    if (m_encoding == Encoding::Ansi)
        return fromAnsi(bytes);
    return QString::fromUtf8(bytes);
}

bool ChatLogFile::fill()
{
    if (m_eof)
        return false;
    const QByteArray block = m_file.read(kBlock);
    if (block.isEmpty()) {
        m_eof = true;
        if (m_decoder) {
            m_text += m_decoder->decode(QByteArray());
        } else if (!m_bytes.isEmpty()) {
            m_text += decode(m_bytes); // a last line without a line break
            m_bytes.clear();
        }
        return true;
    }
    if (m_decoder) {
        m_text += m_decoder->decode(block);
        return true;
    }
    // Whole lines are decoded at once: a line break byte never occurs inside
    // a character in UTF-8 or GBK.
    m_bytes += block;
    const qsizetype cut = m_bytes.lastIndexOf('\n');
    if (cut >= 0) {
        m_text += decode(m_bytes.left(cut + 1));
        m_bytes.remove(0, cut + 1);
    }
    return true;
}

bool ChatLogFile::readLine(QString& line)
{
    for (;;) {
        const qsizetype br = m_text.indexOf(u'\n', m_textPos);
        if (br >= 0 || (m_eof && m_textPos < m_text.size())) {
            const qsizetype end = br >= 0 ? br : m_text.size();
            const bool wasSkipping = m_skipping;
            m_skipping = false;
            if (wasSkipping) {
                m_textPos = end + 1;
                continue;
            }
            line = m_text.mid(m_textPos, end - m_textPos);
            if (line.endsWith(u'\r'))
                line.chop(1);
            m_consumed = m_file.pos() - m_bytes.size();
            m_textPos = end + 1;
            if (m_textPos > kBlock) {
                m_text.remove(0, m_textPos);
                m_textPos = 0;
            }
            return true;
        }
        if (m_eof) {
            m_consumed = m_size;
            return false;
        }
        // No line break yet: a line longer than the limit is dropped.
        if ((m_text.size() - m_textPos) * 2 + m_bytes.size() > kMaxLineBytes) {
            if (!m_skipping)
                ++m_overlong;
            m_skipping = true;
            m_text.clear();
            m_textPos = 0;
            if (!m_decoder)
                m_bytes.clear();
        }
        fill();
    }
}
