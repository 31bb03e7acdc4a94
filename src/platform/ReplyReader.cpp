/*
 * Turns the text of XML child elements into typed values. The element readers fetch their text
 * through str, and most pass it to a parser that also takes plain text, so both ways in follow the
 * same rules. Nothing is kept between calls, and text that does not parse ends in a fallback or an
 * invalid value instead of an error.
 */
#include "platform/ReplyReader.h"

#include <limits>

QString ReplyReader::str(const QDomElement& parent, const QString& name)
{
    // A missing child gives a null element, whose text is empty, so callers cannot tell it from an
    // empty one.
    return parent.firstChildElement(name).text();
}

int ReplyReader::parseInteger(const QString& text, int fallback)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Reading 64 bits first makes an overflow visible: 2147483648 parses, fails this check and
    // gives the fallback.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(value);
}

std::uint32_t ReplyReader::parseCardinal(const QString& text, std::uint32_t fallback)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // 4294967297 becomes 1 and -1 becomes 4294967295; the fallback is left for text that is no
    // 64-bit integer.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xffffffffu);
}

QDateTime ReplyReader::parseDateTime(const QString& text)
{
    // "yyyy-MM-dd HH:mm:ss" read by hand: a trade carries several of these, and
    // the general format parser costs more than the rest of the trade.
    const QString t = text.trimmed();
    // The length is tested first because the index reads after it need all 19 characters.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return {};
    const auto number = [&t](int from, int count, bool* ok) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') {
                *ok = false;
                return 0;
            }
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    bool ok = true;
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok));
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

int ReplyReader::integer(const QDomElement& parent, const QString& name, int fallback)
{
    return parseInteger(str(parent, name), fallback);
}

std::uint32_t ReplyReader::cardinal(const QDomElement& parent, const QString& name, std::uint32_t fallback)
{
    return parseCardinal(str(parent, name), fallback);
}

bool ReplyReader::boolean(const QDomElement& parent, const QString& name)
{
    return str(parent, name).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

Currency ReplyReader::currency(const QDomElement& parent, const QString& name)
{
    return Currency::parse(str(parent, name).trimmed()).value_or(Currency());
}

QDateTime ReplyReader::dateTime(const QDomElement& parent, const QString& name)
{
    return parseDateTime(str(parent, name));
}

QDate ReplyReader::date(const QDomElement& parent, const QString& name)
{
    const QString text = str(parent, name).trimmed();
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}
