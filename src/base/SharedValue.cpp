/*
 * Keeps lists sorted and free of duplicates by building a complete new list for each change and
 * swapping it in whole.
 */
#include "SharedValue.h"

#include <algorithm>

namespace {
QStringList sortedUnique(QStringList items)
{
    // Stable, so of spellings that differ only in case the earliest survives: b, A, a becomes A,
    // b.
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList result;
    for (const QString& item : items) {
        if (result.isEmpty() || result.last().compare(item, Qt::CaseInsensitive) != 0)
            result << item;
    }
    return result;
}
} // namespace

void SortedStringList::set(const QStringList& items)
{
    m_items.set(sortedUnique(items));
}

void SortedStringList::add(const QString& item)
{
    QStringList items = m_items.get();
    items << item;
    m_items.set(sortedUnique(items));
}
