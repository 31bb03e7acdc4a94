#pragma once

#include <QString>
#include <QStringList>

// The keyword list of an entry: kept sorted, a word that is already there
// (compared without regard to letter case, as the store compares keywords)
// is not added again.
class KeywordList
{
public:
    KeywordList() = default;
    explicit KeywordList(const QStringList& words);

    // Inserts `word` at its sorted place; false when it is already there.
    bool add(const QString& word);
    bool contains(const QString& word) const { return indexOf(word) >= 0; }
    // Position of the word in the sorted list, or -1.
    qsizetype indexOf(const QString& word) const;
    bool removeOne(const QString& word);
    void clear() { m_items.clear(); }

    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(qsizetype i) const { return m_items.at(i); }
    const QStringList& items() const { return m_items; }

    QStringList::const_iterator begin() const { return m_items.cbegin(); }
    QStringList::const_iterator end() const { return m_items.cend(); }

    bool operator==(const KeywordList& other) const { return m_items == other.m_items; }

private:
    // First position whose word is not less than `word`.
    qsizetype lowerBound(const QString& word) const;

    QStringList m_items;
};
