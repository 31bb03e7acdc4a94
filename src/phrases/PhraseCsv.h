#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class tNodeData;

// One phrase line of a phrase text file.
struct PhraseCsvRow
{
    QString shortKey;
    QString text; // line breaks as CR LF
    QString question;
    int line = 0; // where the row starts, from 1
};

// The comma-separated phrase file: the header line, then one line per phrase
// with short key, phrase text and matching question, each in double quotes
// (a quote inside written twice), lines ending CR LF, text in code page 936
// (PhraseCodec). A line break inside a phrase is written as a single CR, so
// a phrase stays on one line.
class PhraseCsv
{
public:
    static const QString kHeader; // "快捷短语编码,快捷短语,匹配问题"
    // Longer than any phrase a seller keeps; a longer row is not a phrase file.
    static constexpr qsizetype kMaxRowLength = 1024 * 1024;

    static QByteArray headerLine();
    static QByteArray formatRow(const tNodeData& phrase);

    // Reads a whole file. Rows with fewer than two fields are skipped and
    // counted. False, with a message naming the line, for a file without the
    // header, in another code page, with a quote that never closes or with an
    // overlong row: such a file is refused as a whole. Files saved as UTF-8
    // (with or without byte-order mark) are read too; their header says so.
    static bool parse(const QByteArray& bytes, QList<PhraseCsvRow>& rows, int& skipped, QString& error);
};
