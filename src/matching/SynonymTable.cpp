/*
 * Reads groups of equivalent words and filler words from text and applies them to questions.
 * Loading normalises the words and fills the lookup tables; canonical() then replaces group words
 * and dropFillers() removes fillers, both in one left-to-right pass that tries the longest word
 * first. Both expect normalised text, since the stored words are normalised and the lookups are
 * exact. QuestionTerms calls canonical() first, so dropFillers() sees the groups' first words
 * there.
 */
#include "SynonymTable.h"

#include "ShippedDictionary.h"
#include "TextNormaliser.h"

#include "base/AppPaths.h"
#include "base/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// A seller's table is a few hundred lines; anything far beyond is no table.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
} // namespace

bool SynonymTable::loadFromFile(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        loadFromText({});
        return false;
    }
    loadFromText(QString::fromUtf8(file.readAll()));
    return true;
}

void SynonymTable::loadFromText(const QString& text)
{
    m_variants.clear();
    m_longestFrom.clear();
    m_fillers.clear();
    m_longestFiller = 0;
    m_lines.clear();
    for (const QString& raw : text.split(u'\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const bool filler = line.startsWith(u'!');
        if (filler)
            line.remove(0, 1);
        // The words as questions are compared, so a traditional or full-width
        // entry works too; a word that normalises to several is kept whole.
        QStringList words;
        for (const QString& w : line.split(u' ', Qt::SkipEmptyParts)) {
            const QString word = TextNormaliser::normalise(w).remove(u' ');
            if (!word.isEmpty())
                words << word;
        }
        if (words.isEmpty())
            continue;
        // Built from the normalised words, so comments, blank lines and extra spacing leave the
        // digest alone; the "!" keeps a filler line distinct from a group of the same words.
        m_lines << (filler ? QStringLiteral("!") : QString()) + words.join(u' ');
        if (filler) {
            for (const QString& w : words) {
                m_fillers.insert(w);
                m_longestFiller = std::max(m_longestFiller, int(w.size()));
            }
            continue;
        }
        const QString& head = words.first();
        // The first word maps to itself, so it is matched whole too and a later group cannot claim
        // it. The line 快递 物流 快件 maps all three to 快递 and records a longest length of 2 under 快 and
        // under 物.
        for (const QString& w : words) {
            // A word listed in two groups belongs to the first.
            if (m_variants.contains(w))
                continue;
            m_variants.insert(w, head);
            int& longest = m_longestFrom[w.at(0)];
            longest = std::max(longest, int(w.size()));
        }
    }
}

// With 物流 read as 快递, 发物流 becomes 发快递: 发 starts no listed word and is copied, then 物流 matches at
// length 2. Replacements go straight to the output and are not looked up again.
QString SynonymTable::canonical(const QString& text) const
{
    if (m_variants.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const auto longest = m_longestFrom.constFind(text.at(i));
        bool replaced = false;
        if (longest != m_longestFrom.cend()) {
            for (qsizetype len = std::min<qsizetype>(*longest, n - i); len >= 1; --len) {
                const auto it = m_variants.constFind(text.mid(i, len));
                if (it != m_variants.cend()) {
                    out += *it;
                    i += len;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

bool SynonymTable::isFiller(const QString& word) const
{
    // Fillers are stored without applying the groups, so the word is tried both as given and as
    // its group's first word.
    return !word.isEmpty() && (m_fillers.contains(word) || m_fillers.contains(canonical(word)));
}

QString SynonymTable::dropFillers(const QString& text, bool particlesOnly) const
{
    if (m_fillers.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        bool dropped = false;
        // The cap at n - i keeps i + len within the text for the look at the following character.
        for (qsizetype len = std::min<qsizetype>(m_longestFiller, n - i); len >= 1; --len) {
            if (!m_fillers.contains(text.mid(i, len)))
                continue;
            // An empty output also counts as a clause start: with 请问 and 亲 as fillers, 请问亲有货 loses
            // 请问 first, and 亲 then goes although 问 stands before it.
            const bool clauseStart = i == 0 || text.at(i - 1) == u' ' || out.isEmpty() || out.endsWith(u' ');
            const bool clauseEnd = i + len == n || text.at(i + len) == u' ';
            if ((len >= 2 && !particlesOnly) || (len == 1 && (clauseStart || clauseEnd))) {
                i += len;
                dropped = true;
                break;
            }
        }
        if (!dropped)
            out += text.at(i++);
    }
    // Collapses the blanks around dropped words, so a text of fillers alone comes out empty, which
    // QuestionTerms::matchedForm() tests for.
    return out.simplified();
}

QByteArray SynonymTable::digest() const
{
    // The order of lines and words counts, as it decides which group owns a word and which word
    // leads it.
    return QCryptographicHash::hash(m_lines.join(u'\n').toUtf8(), QCryptographicHash::Md5).toHex().left(16);
}

QString SynonymTable::shippedPath()
{
    return shippedDataPath(QStringLiteral("Synonyms.txt"));
}

bool SynonymTable::loadHome(SynonymTable& table, const QString& home)
{
    const QString target = withTrailingSlash(home) + QStringLiteral("Synonyms.txt");
    if (!QFileInfo::exists(target)) {
        const QString source = shippedPath();
        if (source.isEmpty() || !QFile::copy(source, target)) {
            // Matching works without it, only less well.
            table.loadFromText({});
            logProblem("loading the synonym table",
                       QStringLiteral("there is no %1 and no shipped table to copy there").arg(target));
            return false;
        }
        // QFile::copy() carries permissions over, so a read-only shipped file would give the
        // seller a copy that cannot be edited.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    if (!table.loadFromFile(target)) {
        logProblem("loading the synonym table", QStringLiteral("%1 cannot be read").arg(target));
        return false;
    }
    return true;
}
