#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Request parameters are kept as "name=value" lines, the way each record's
// QParams holds them; these helpers read and edit such a list.
class ApiParams
{
public:
    static QString name(const QString& line);  // text before the first '=' (the whole line without one)
    static QString value(const QString& line); // text after the first '='
    static QString valueOf(const QStringList& lines, const QString& name);
    // Replaces the line of that name, or appends one.
    static void setValue(QStringList& lines, const QString& name, const QString& value);
    // The lines as pairs, ordered by name (byte order of the UTF-8 names; equal
    // names keep their order).
    static QList<QPair<QString, QString>> sortedPairs(const QStringList& lines);
    // secret + name1 value1 name2 value2 ... + secret, MD5 over UTF-8, 32 upper-case hex digits.
    static QString sign(const QList<QPair<QString, QString>>& sortedPairs, const QString& secret);
};
