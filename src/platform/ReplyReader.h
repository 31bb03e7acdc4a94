#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QDomElement>
#include <QString>

#include <cstdint>

// Reads one field of an open-platform reply: the text of the first child
// element of that name. A missing element or a text that does not parse gives
// the default, so a reply with odd content never stops the reading.
class ReplyReader
{
public:
    static QString str(const QDomElement& parent, const QString& name);
    // 32-bit signed; out-of-range values give the default.
    static int integer(const QDomElement& parent, const QString& name, int fallback = 0);
    // Parsed as a 64-bit integer and truncated to its low 32 bits.
    static std::uint32_t cardinal(const QDomElement& parent, const QString& name, std::uint32_t fallback = 0);
    // "true" (any case) is true; everything else is false.
    static bool boolean(const QDomElement& parent, const QString& name);
    // Decimal amount rounded to four decimals; 0 when not a number.
    static Currency currency(const QDomElement& parent, const QString& name);
    // "yyyy-MM-dd HH:mm:ss" in local time; invalid (no date) otherwise.
    static QDateTime dateTime(const QDomElement& parent, const QString& name);
    // "yyyy-MM-dd", with or without a time after it.
    static QDate date(const QDomElement& parent, const QString& name);

    static int parseInteger(const QString& text, int fallback);
    static std::uint32_t parseCardinal(const QString& text, std::uint32_t fallback);
    static QDateTime parseDateTime(const QString& text);
};
