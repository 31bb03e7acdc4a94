/*
 * Turns a text of word counts into rates per million and answers lookups from them. The loaders
 * all end in loadFromText, which replaces rates and digest together, so a failed load leaves an
 * empty table, not the previous one. Counts are gathered first and scaled once the total is known,
 * so the total line may stand anywhere.
 */
#include "WordCommonness.h"

#include "ShippedDictionary.h"
#include "TDictH.h"

#include "base/Log.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

bool WordCommonness::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loadFromText({});
        return false;
    }
    return loadFromText(QString::fromUtf8(file.readAll()));
}

bool WordCommonness::loadFromText(const QString& text)
{
    m_perMillion.clear();
    double total = 0;
    QHash<QString, double> counts;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'#')) {
            const QStringView rest = line.mid(1).trimmed();
            if (rest.startsWith(u"total"))
                total = rest.mid(5).trimmed().toDouble();
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const double count = line.mid(tab + 1).trimmed().toDouble(&ok);
        if (!ok || count <= 0)
            continue;
        // A repeated word keeps its last count, so the summed total below counts it once.
        counts.insert(line.left(tab).toString(), count);
    }
    if (total <= 0) {
        // A table without its total: its own words are all there is.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            total += it.value();
    }
    if (total > 0) {
        m_perMillion.reserve(counts.size());
        // A count of 650 in a total of 2000000 gives 325.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            m_perMillion.insert(it.key(), float(it.value() * 1e6 / total));
    }
    // Hashes the whole text, so an edited remark changes the digest even when the rates stay the
    // same.
    m_digest = m_perMillion.isEmpty()
                   ? QByteArray()
                   : QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    return !m_perMillion.isEmpty();
}

double WordCommonness::termPerMillion(const QString& term) const
{
    const auto found = m_perMillion.constFind(term);
    if (found != m_perMillion.cend())
        return *found;
    // Characters at 2000 and 500 give an unlisted pair 0.1 * 500 = 50; if either is unlisted, the
    // pair gets 0.
    if (term.size() == 2 && isCommonIdeograph(term.at(0).unicode()) &&
        isCommonIdeograph(term.at(1).unicode()))
        return kPairFactor * std::min(perMillion(term.left(1)), perMillion(term.mid(1)));
    return 0;
}

QString WordCommonness::shippedPath()
{
    return shippedDataPath(QStringLiteral("WordFreq.txt"));
}

bool WordCommonness::loadShipped(WordCommonness& table)
{
    const QString path = shippedPath();
    if (path.isEmpty()) {
        table.loadFromText({});
        logProblem("loading the word counts", QStringLiteral("no shipped WordFreq.txt was found"));
        return false;
    }
    if (!table.loadFromFile(path)) {
        logProblem("loading the word counts", QStringLiteral("%1 cannot be read or holds no word").arg(path));
        return false;
    }
    return true;
}
