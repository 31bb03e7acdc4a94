/*
 * Converts amounts between text, floating point and the raw count of ten-thousandths. parse()
 * builds the count from integer digits alone, and toString() shortens what toFixedString() prints.
 */
#include "Currency.h"

#include <cmath>

Currency Currency::fromDouble(double value)
{
    return fromRaw(static_cast<std::int64_t>(std::llround(value * 10000.0)));
}

std::optional<Currency> Currency::parse(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype pos = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++pos;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    // isDigit() also accepts digits of other scripts; the test below 128 keeps the subtraction of
    // '0' valid.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        if (whole > 922337203685476LL / 10)
            return std::nullopt;
        whole = whole * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++wholeDigits;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
            const int digit = text[pos].unicode() - u'0';
            if (fracDigits < 4)
                frac = frac * 10 + digit;
            else if (fracDigits == 4)
                roundUp = digit >= 5;
            ++fracDigits;
            ++pos;
        }
    }
    // Leftover characters, a lone sign or a lone point are refused, while "5." and ".5" pass.
    if (pos != text.size() || (wholeDigits == 0 && fracDigits == 0))
        return std::nullopt;
    // "3.5" leaves 5 after one digit, which three rounds turn into 5000.
    for (int i = fracDigits; i < 4; ++i)
        frac *= 10;
    // The carry may reach the whole part: "0.99995" gives 9999 + 1, so raw 10000.
    std::int64_t raw = whole * 10000 + frac + (roundUp ? 1 : 0);
    return fromRaw(negative ? -raw : raw);
}

QString Currency::toString() const
{
    QString text = toFixedString();
    // The text holds a point, so stripping stops there: "100.0000" becomes "100." and then "100".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString Currency::toFixedString() const
{
    // The sign is printed apart because a whole part of 0 would lose it, as in "-0.5000".
    const std::int64_t absRaw = m_raw < 0 ? -m_raw : m_raw;
    return QStringLiteral("%1%2.%3")
        .arg(m_raw < 0 ? QStringLiteral("-") : QString())
        .arg(absRaw / 10000)
        .arg(absRaw % 10000, 4, 10, QLatin1Char('0'));
}
