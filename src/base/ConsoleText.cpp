/*
 * Splits text into lines for a terminal and sets a label in front of them. labelled() gets its
 * lines from lines() and its indent from columns(), so both rules live in one place.
 */
#include "ConsoleText.h"

namespace ConsoleText {

QStringList lines(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF must be folded before this step, or each pair would become two line ends.
    unified.replace(u'\r', u'\n');
    QStringList result = unified.split(u'\n');
    // Blank-only lines at the end go too, so a text of blanks gives an empty list.
    while (!result.isEmpty() && result.last().trimmed().isEmpty())
        result.removeLast();
    return result;
}

int columns(const QString& text)
{
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The wide ranges a terminal draws in two columns: CJK, Hangul,
        // kana, full-width forms and the CJK punctuation.
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        if (c.isLowSurrogate())
            continue; // counted with its high half
        width += wide || c.isHighSurrogate() ? 2 : 1;
    }
    return width;
}

QString labelled(const QString& label, const QString& text)
{
    const QStringList parts = lines(text);
    if (parts.isEmpty())
        return label;
    // A CJK character and an ASCII colon make three spaces.
    const QString indent(columns(label), u' ');
    QString result = label + parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i)
        result += u'\n' + indent + parts.at(i);
    return result;
}

} // namespace ConsoleText
