/*
 * Keeps a sorted word list without duplicates by sending insertion, lookup and removal through one
 * case-insensitive binary search.
 */
#include "KeywordList.h"

#include <algorithm>

KeywordList::KeywordList(const QStringList& words)
{
    for (const QString& word : words)
        add(word);
}

// Returns the list size when every word is smaller, so callers check the bound before reading the
// item.
qsizetype KeywordList::lowerBound(const QString& word) const
{
    const auto it =
        std::lower_bound(m_items.cbegin(), m_items.cend(), word, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    return it - m_items.cbegin();
}

qsizetype KeywordList::indexOf(const QString& word) const
{
    const qsizetype i = lowerBound(word);
    if (i < m_items.size() && QString::compare(m_items.at(i), word, Qt::CaseInsensitive) == 0)
        return i;
    return -1;
}

bool KeywordList::add(const QString& word)
{
    const qsizetype i = lowerBound(word);
    // The spelling stored first stays: adding "apple" to a list with "Apple" changes nothing.
    if (i < m_items.size() && QString::compare(m_items.at(i), word, Qt::CaseInsensitive) == 0)
        return false;
    m_items.insert(i, word);
    return true;
}

bool KeywordList::removeOne(const QString& word)
{
    const qsizetype i = indexOf(word);
    if (i < 0)
        return false;
    m_items.removeAt(i);
    return true;
}
