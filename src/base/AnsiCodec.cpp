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
