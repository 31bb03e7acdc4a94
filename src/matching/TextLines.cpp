/*
 * Cuts a text into lines in a single pass and joins lines again, so that splitting and rejoining
 * turns each line end into CR LF.
 */
#include "TextLines.h"

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            lines.append(text.mid(start, i - start));
            // Without this step "a\r\nb" would give an empty line between "a" and "b".
            if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString joinTextLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}
