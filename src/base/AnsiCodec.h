#pragma once

#include <QByteArray>
#include <QString>

// The "system ANSI code page" of the program is code page 936 (GBK) on every
// platform: log files, dictionary word lists without byte-order mark, menu
// titles and byte-counted limits all use it.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
// Length of the text in GBK bytes.
qsizetype ansiLength(const QString& text);
