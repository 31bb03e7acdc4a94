/*
 * Converts between QString and the GB18030 bytes of phrase files, and wraps those bytes in Base64
 * for the XML format. encodeField builds on toFileBytes and decodeField ends in fromFileBytes, so
 * both file formats share one conversion and one check for damage. Decoding gives nullopt at the
 * first fault instead of a partly read text.
 */
#include "PhraseCodec.h"

#include <QTextCodec>

namespace {
constexpr qsizetype kMimeLineLength = 76;

QTextCodec* codec()
{
    // Looked up by name on the first call only. Qt owns the codec, so nothing here deletes it.
    static QTextCodec* const gb18030 = QTextCodec::codecForName("GB18030");
    return gb18030;
}

// Whether the bytes are well-formed GB18030: single bytes below 0x81 (0x80
// is the euro sign of code page 936), pairs with a lead byte 0x81..0xFE, and
// four-byte sequences. The codec itself turns damage into replacement
// characters without always saying so.
bool wellFormed(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b <= 0x80) {
            ++i;
            continue;
        }
        if (b == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = p[i + 1];
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
            continue;
        }
        // A digit as second byte announces a four-byte sequence: 81 30 81 30 passes, while the
        // same bytes cut off after the third are refused.
        if (t < 0x30 || t > 0x39 || i + 3 >= n)
            return false;
        if (p[i + 2] < 0x81 || p[i + 2] > 0xFE || p[i + 3] < 0x30 || p[i + 3] > 0x39)
            return false;
        i += 4;
    }
    return true;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

QByteArray PhraseCodec::toFileBytes(const QString& text)
{
    return codec()->fromUnicode(text);
}

std::optional<QString> PhraseCodec::fromFileBytes(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (!wellFormed(bytes))
        return std::nullopt;
    QTextCodec::ConverterState state;
    const QString text = codec()->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // The shape of the bytes was checked above; this also refuses sequences the codec itself
    // reports as invalid or unfinished.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    return text;
}

QString PhraseCodec::encodeField(const QString& text)
{
    const QByteArray plain = toFileBytes(text).toBase64();
    QString result;
    // Two characters are added per break: 100 bytes give 136 Base64 characters, written as 76, CR
    // LF, then 60, with no break at the end.
    result.reserve(plain.size() + plain.size() / kMimeLineLength * 2);
    for (qsizetype i = 0; i < plain.size(); i += kMimeLineLength) {
        if (i > 0)
            result += QStringLiteral("\r\n");
        result += QString::fromLatin1(plain.mid(i, kMimeLineLength));
    }
    return result;
}

std::optional<QString> PhraseCodec::decodeField(const QString& base64)
{
    QByteArray clean;
    clean.reserve(base64.size());
    for (const QChar c : base64) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == u' ' || u == u'\t')
            continue;
        // Must precede the cast below, which keeps only the low byte and would turn U+0141 into a
        // valid "A".
        if (u >= 0x80)
            return std::nullopt;
        clean.append(char(u));
    }
    if (clean.size() % 4 != 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return fromFileBytes(*decoded);
}
