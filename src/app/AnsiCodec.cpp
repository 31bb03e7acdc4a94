/*
 * Converts between QString and GBK bytes through one shared codec.
 */
#include "AnsiCodec.h"

#include <QTextCodec>

namespace {
QTextCodec* gbk()
{
    // Looked up once, on first use; GB18030 extends GBK and so can stand in for it.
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

QByteArray toAnsi(const QString& text)
{
    return gbk()->fromUnicode(text);
}

QString fromAnsi(const QByteArray& bytes)
{
    return gbk()->toUnicode(bytes);
}

qsizetype ansiLength(const QString& text)
{
    // Counts bytes, not characters: "a中" gives 3.
    return toAnsi(text).size();
}
