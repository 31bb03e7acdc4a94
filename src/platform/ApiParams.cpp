/*
 * Reads, edits and signs parameter lists held as text lines. Each line is split at its first '=',
 * so a value may contain further ones. To sign a request, the lines go through sortedPairs and its
 * result through sign.
 */
#include "platform/ApiParams.h"

#include <QCryptographicHash>

#include <algorithm>

QString ApiParams::name(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// "a=b=c" gives "b=c"; a line without '=' gives an empty value.
QString ApiParams::value(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// The first match wins. An empty result can mean a missing name or an empty value.
QString ApiParams::valueOf(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        if (ApiParams::name(line) == name)
            return value(line);
    }
    return {};
}

// Only the first line of that name is replaced. The name must not contain '=', or the line would
// not be found again.
void ApiParams::setValue(QStringList& lines, const QString& name, const QString& value)
{
    const QString line = name + u'=' + value;
    for (QString& existing : lines) {
        if (ApiParams::name(existing) == name) {
            existing = line;
            return;
        }
    }
    lines.append(line);
}

QList<QPair<QString, QString>> ApiParams::sortedPairs(const QStringList& lines)
{
    QList<QPair<QString, QString>> pairs;
    pairs.reserve(lines.size());
    for (const QString& line : lines)
        pairs.append({name(line), value(line)});
    // Byte order puts upper case before lower case: "Z" comes before "a".
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first.toUtf8() < b.first.toUtf8(); });
    return pairs;
}

// Does not sort, so the order of the pairs decides the result. Secret "s" with a=1 and b=2 hashes
// "sa1b2s".
QString ApiParams::sign(const QList<QPair<QString, QString>>& sortedPairs, const QString& secret)
{
    QString text = secret;
    for (const auto& [name, value] : sortedPairs)
        text += name + value;
    text += secret;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}
