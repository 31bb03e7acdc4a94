/*
 * Builds search conditions as two lists that grow together: SQL lines with placeholders, and the
 * values bound to them. Each add method takes a name from nextName, stores the value under it and
 * writes the line that refers to it. Column names go into the text unchanged, so they must be
 * constants of the caller.
 */
#include "BrowseFilter.h"

#include "DbDialect.h"

#include <QDateTime>

namespace {
QString op(BrowseFilter::Compare compare)
{
    switch (compare) {
    case BrowseFilter::Compare::AtLeast:
        return QStringLiteral(">=");
    case BrowseFilter::Compare::AtMost:
        return QStringLiteral("<=");
    default:
        return QStringLiteral("=");
    }
}

// A pattern that finds `text` anywhere, with the escape sign '!'.
QString containsPattern(const QString& text)
{
    // The escape sign is itself escaped, or a typed '!' would alter the character after it. "5%_!"
    // becomes "%5!%!_!!%".
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}
} // namespace

QStringList BrowseFilter::compareTexts()
{
    return {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("=")};
}

BrowseFilter::Compare BrowseFilter::compareFromText(const QString& text)
{
    if (text == QLatin1String("<="))
        return Compare::AtMost;
    if (text == QLatin1String("="))
        return Compare::Equal;
    // A text that is none of the offered ones also counts as ">=".
    return Compare::AtLeast;
}

bool BrowseFilter::textRefused(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed.contains(u'\'') || trimmed.contains(u'"');
}

QString BrowseFilter::nextName()
{
    // The number is the count of stored values: f0, f1 and so on. A value must be appended before
    // the next name is asked for, or both would get the same name.
    return QStringLiteral("f%1").arg(m_params.size());
}

void BrowseFilter::addDate(const QString& column, Compare compare, const QDate& day)
{
    const QDateTime start = day.startOfDay();
    const QString name = nextName();
    m_params.append({name, DbDialect::dateParam(start)});
    if (compare != Compare::Equal) {
        m_lines << QStringLiteral(" and %1 %2 :%3").arg(column, op(compare), name);
        return;
    }
    // A single day needs two bounds, because the column also holds a time. For day 5 the line asks
    // for times from the start of day 5 up to, but not including, the start of day 6.
    const QString next = nextName();
    m_params.append({next, DbDialect::dateParam(day.addDays(1).startOfDay())});
    m_lines << QStringLiteral(" and %1 >= :%2 and %1 < :%3").arg(column, name, next);
}

void BrowseFilter::addNumber(const QString& column, Compare compare, int number)
{
    const QString name = nextName();
    m_params.append({name, number});
    m_lines << QStringLiteral(" and %1 %2 :%3").arg(column, op(compare), name);
}

void BrowseFilter::addContains(const QString& column, const QString& text)
{
    const QString name = nextName();
    m_params.append({name, containsPattern(text.trimmed())});
    m_lines << QStringLiteral(" and %1 LIKE :%2 ESCAPE '!'").arg(column, name);
}

void BrowseFilter::addEquals(const QString& column, int number)
{
    const QString name = nextName();
    m_params.append({name, number});
    m_lines << QStringLiteral(" and %1 = :%2").arg(column, name);
}
