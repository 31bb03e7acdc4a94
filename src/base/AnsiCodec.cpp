#include "AnsiCodec.h"

#include <QTextCodec>

#include <algorithm>

namespace {
QTextCodec* gbk()
{
    static QTextCodec* codec = [] {
        QTextCodec* c = QTextCodec::codecForName("GBK");
        if (!c)
            c = QTextCodec::codecForName("GB18030");
        Q_ASSERT(c);
        return c;
    }();
    return codec;
}
} // namespace

// The code page is ASCII-compatible: plain ASCII text is the same bytes
// either way, and the codec costs far more than a copy. Account names and
// page addresses are read many times a second and are nearly always ASCII.
QByteArray toAnsi(const QString& text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? text.toLatin1() : gbk()->fromUnicode(text);
}

QString fromAnsi(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(),
                                   [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    return ascii ? QString::fromLatin1(bytes) : gbk()->toUnicode(bytes);
}

qsizetype ansiLength(const QString& text)
{
    return toAnsi(text).size();
}

std::optional<QString> fromAnsiStrict(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        // 0x80 is the euro sign of code page 936; other bytes lead a pair.
        if (b == 0x80) {
            ++i;
            continue;
        }
        if (b == 0xFF || i + 1 >= n)
            return std::nullopt;
        const unsigned char t = p[i + 1];
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)))
            return std::nullopt;
        i += 2;
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QTextCodec::ConverterState state;
    const QString text = gbk()->toUnicode(bytes.constData(), int(bytes.size()), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return std::nullopt;
    // The code page's user-defined areas come out as private-use characters:
    // bytes that stand for no character of any text.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFFFD || (u >= 0xE000 && u <= 0xF8FF))
            return std::nullopt;
    }
    return text;
}
