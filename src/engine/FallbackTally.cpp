/*
 * Counts each buyer's consecutive fallbacks under one mutex, timed by the steady clock so that
 * setting the wall clock cannot end a row.
 */
#include "FallbackTally.h"

#include "base/Clock.h"

int FallbackTally::add(const QString& seller, const QString& buyer)
{
    const qint64 now = clockSteadyMs();
    std::lock_guard lock(m_mutex);
    Row& row = m_rows[seller + u'\n' + buyer];
    // Measured from the last fallback: 600000 ms later still continues the row, 600001 restarts it
    // at 1.
    if (row.count > 0 && now - row.lastMs > kConversationGapMs)
        row.count = 0;
    ++row.count;
    row.lastMs = now;
    return row.count;
}

void FallbackTally::reset(const QString& seller, const QString& buyer)
{
    std::lock_guard lock(m_mutex);
    m_rows.remove(seller + u'\n' + buyer);
}
