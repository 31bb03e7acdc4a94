#pragma once

#include "store/IMyDbClsInt.h"

#include <QList>

#include <mutex>

// Questions the robot could not answer, on their way to the teaching list.
// A worker adds its question and then hands one write to the main thread;
// that write takes every question gathered by then. Each commit waits for
// the disk, so when many windows miss at once (a wave of greetings, say) the
// main thread commits once for the lot instead of once a question, and the
// other windows' steps do not queue behind the writes. When a worker's write
// returns, its question is stored: either that write took it or an earlier
// one did.
class MissQueue
{
public:
    // Any thread.
    void add(IMyDbClsInt::MissToRecord miss);
    // Main thread: writes what has gathered (nothing when empty); returns the
    // rows written.
    int write(IMyDbClsInt& store);
    // Forgets what has gathered (there is no store to write it to).
    void clear();
    // Gathered and not written yet.
    int pending() const;

private:
    mutable std::mutex m_mutex;
    QList<IMyDbClsInt::MissToRecord> m_misses;
};
