#include "ShortKeyExpander.h"

#include "store/IMyDbClsInt.h"

#include <map>
#include <vector>

ShortKeyExpander::ShortKeyExpander(IMyDbClsInt* db, PromptRow promptRow)
    : m_db(db), m_promptRow(std::move(promptRow))
{
}

QString ShortKeyExpander::lookUp(const QString& key) const
{
    if (key.size() == 1 && key[0] >= u'0' && key[0] <= u'9' && m_promptRow) {
        const QString row = m_promptRow(key[0].unicode() - u'0');
        if (!row.isEmpty())
            return row;
    }
    // The key goes to the store as a parameter, never into the statement.
    return m_db ? m_db->ShortKeyToStr(key) : QString();
}

QString ShortKeyExpander::RepShortKey(const QString& EditStr) const
{
    // Each completed key is replaced where it was typed. Replacing every
    // "&key " of the growing result instead would also rewrite the text of a
    // phrase put in a moment before.
    struct Replacement
    {
        qsizetype start;
        qsizetype length;
        QString text;
    };
    std::vector<Replacement> replacements;
    std::map<QString, QString> found; // one look-up per key and pass

    bool collecting = false;
    QString key;
    qsizetype keyStart = 0;
    for (qsizetype i = 0; i < EditStr.size(); ++i) {
        const QChar c = EditStr[i];
        if (c == u' ' && collecting) {
            collecting = false;
        } else if (c == u'&') {
            collecting = true;
            key.clear();
            keyStart = i;
        } else if (collecting && key.size() < kMaxKeyLength) {
            key += c;
        } else if (collecting) {
            key.clear();
            collecting = false;
        }
        if (!key.isEmpty() && !collecting) {
            auto it = found.find(key);
            if (it == found.end())
                it = found.emplace(key, lookUp(key)).first;
            if (!it->second.isEmpty())
                replacements.push_back({keyStart, key.size() + 2, it->second});
            key.clear();
        }
    }
    if (replacements.empty())
        return EditStr;
    QString result;
    qsizetype at = 0;
    for (const Replacement& r : replacements) {
        result += QStringView(EditStr).mid(at, r.start - at);
        result += r.text;
        at = r.start + r.length;
    }
    result += QStringView(EditStr).mid(at);
    return result;
}
