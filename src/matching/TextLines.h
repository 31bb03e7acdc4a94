#pragma once

#include <QString>
#include <QStringList>

// Texts held as line lists (answers, category names, word lists) follow one
// rule: lines end with CR LF, a lone CR or a lone LF; a final line without an
// end is still a line, an end at the very end of the text opens none.
QStringList splitTextLines(const QString& text);
// Every line followed by CR LF.
QString joinTextLines(const QStringList& lines);
