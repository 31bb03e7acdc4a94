#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The "system ANSI code page" of the program is code page 936 (GBK) on every
// platform: log files, dictionary word lists without byte-order mark, menu
// titles and byte-counted limits all use it.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
// Length of the text in GBK bytes.
qsizetype ansiLength(const QString& text);
// The bytes read as code page 936 only when every byte sequence stands for
// a character of it: nullopt for damage, bytes of another encoding and the
// code page's user-defined areas, which fromAnsi turns into replacement and
// private-use characters.
std::optional<QString> fromAnsiStrict(const QByteArray& bytes);
