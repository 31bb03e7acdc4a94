/*
 * Cuts a text to a byte budget by adding up encoded widths character by character, and skips that
 * walk when the text is short enough to fit anyway.
 */
#include "AnsiLimitedText.h"

#include "base/AnsiCodec.h"

QString AnsiLimitedText::cut(const QString& text, int maxBytes)
{
    // No UTF-16 unit takes more than two GBK bytes.
    if (text.size() * 2 <= maxBytes)
        return text;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        qsizetype units = 1;
        qsizetype width = 1;
        if (c.unicode() >= 0x80) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                units = 2;
            width = ansiLength(text.mid(i, units));
        }
        // At 255 bytes, 127 two-byte characters take 254; another would make 256.
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        i += units;
    }
    return text.left(i);
}
