/*
 * Collects misses under a mutex and hands them to the store in one batch, with the lock released
 * before the store is called.
 */
#include "MissQueue.h"

#include <utility>

void MissQueue::add(IMyDbClsInt::MissToRecord miss)
{
    std::lock_guard lock(m_mutex);
    m_misses.append(std::move(miss));
}

int MissQueue::write(IMyDbClsInt& store)
{
    QList<IMyDbClsInt::MissToRecord> taken;
    {
        std::lock_guard lock(m_mutex);
        // Empties m_misses in the same step, so no miss is written twice.
        taken.swap(m_misses);
    }
    return taken.isEmpty() ? 0 : store.RecordMisses(taken);
}

int MissQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_misses.size());
}

void MissQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_misses.clear();
}
