/*
 * Converts menu texts between their form in memory and in the file: a field to wrapped Base64 of
 * its code page bytes and back, and a list of lines to one text and back. The two pairs are
 * independent; a multi-line body needs both, joined before it is encoded and split after it is
 * decoded.
 */
#include "MenuCodec.h"

#include "base/AnsiCodec.h"

namespace {
constexpr qsizetype kMimeLineLength = 76;

bool isBase64Char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
           u == '/' || u == '=';
}
} // namespace

QString encodeMenuText(const QString& text)
{
    const QByteArray plain = toAnsi(text).toBase64();
    QString result;
    // Room for the breaks too: 100 Base64 characters give 100 + 100 / 76 * 2 = 102.
    result.reserve(plain.size() + plain.size() / kMimeLineLength * 2);
    for (qsizetype i = 0; i < plain.size(); i += kMimeLineLength) {
        if (i > 0)
            result += QStringLiteral("\r\n");
        result += QString::fromLatin1(plain.mid(i, kMimeLineLength));
    }
    return result;
}

QString decodeMenuText(const QString& base64)
{
    QByteArray clean;
    clean.reserve(base64.size());
    for (QChar c : base64) {
        if (isBase64Char(c))
            clean.append(static_cast<char>(c.unicode()));
    }
    // Padding only counts at the end; a stray '=' in the middle of a damaged
    // field would otherwise cut everything after it.
    QByteArray body = clean;
    // Qt's decoder does not need the padding, so dropping all of it loses no data.
    body.replace('=', QByteArray());
    const QByteArray bytes = QByteArray::fromBase64(body);
    return fromAnsi(bytes);
}

QString joinMenuLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

// Empty lines inside the text are kept: "a\n\nb" gives "a", "" and "b".
QStringList splitMenuLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // The LF of a CR LF pair is skipped here, else it would count as a second, empty line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Only an unfinished last line is left to add; after a final break start equals n.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
