#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Hand-made dictionary files for the tests: the words stay in the order given
// (no reordering), so the first-in-file-order rule can be shown.

enum class WordListEncoding { Utf8Bom, Utf16LeBom, Utf16BeBom, Ansi };

// The first-character index for `lines` as a well-formed file has it: the
// first line of each group, and the group's last line in the slot of a
// following character that has no group.
std::vector<qint32> groupIndex(const QStringList& lines);

struct DatLayout
{
    QStringList lines;
    std::optional<std::vector<qint32>> index; // default: groupIndex(lines)
    std::optional<qint32> count;              // header word count; default: lines.size()
    WordListEncoding encoding = WordListEncoding::Utf8Bom;
    QString lineEnd = QStringLiteral("\r\n");
};

// The decompressed content and the zlib file of a dictionary.
QByteArray datContent(const DatLayout& layout);
QByteArray zlibCompress(const QByteArray& plain);
QByteArray makeDat(const DatLayout& layout);

// A zlib stream that inflates to `size` zero bytes, made without holding them.
QByteArray zlibBomb(qint64 size);
