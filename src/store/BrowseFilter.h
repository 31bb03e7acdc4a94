#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// The conditions a seller picks in a search dialog, as lines of SQL that each
// begin with " and ", and the values they compare with. The lines name only
// the caller's own column constants and placeholders; every value the seller
// typed is a bound parameter, never part of the statement text.
class BrowseFilter
{
public:
    enum class Compare { AtLeast, AtMost, Equal }; // ">=", "<=", "="

    // The comparisons a dialog offers, in order, and back from the text.
    static QStringList compareTexts();
    static Compare compareFromText(const QString& text);

    // Why a typed text cannot be searched for: empty once trimmed, or holding
    // a quotation mark. Empty when it can.
    static bool textRefused(const QString& text);

    // A stored time on the day's start or later (AtLeast), up to the day's
    // start (AtMost), or within the day (Equal).
    void addDate(const QString& column, Compare compare, const QDate& day);
    void addNumber(const QString& column, Compare compare, int number);
    // The column holds the trimmed text, compared literally ('%' and '_' are no
    // wildcards). The caller checks textRefused first.
    void addContains(const QString& column, const QString& text);
    void addEquals(const QString& column, int number);

    const QStringList& lines() const { return m_lines; }
    const QList<std::pair<QString, QVariant>>& params() const { return m_params; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The lines joined, to follow a WHERE that already has a condition.
    QString sql() const { return m_lines.join(QString()); }

private:
    QString nextName();

    QStringList m_lines;
    QList<std::pair<QString, QVariant>> m_params;
};
