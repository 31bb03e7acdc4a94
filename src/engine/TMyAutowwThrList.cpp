/*
 * Owns the conversation workers and answers questions about them by scanning one vector under a
 * mutex. A worker enters through Add, stays listed after it finishes, and leaves through the sweep
 * of finished workers or the final wait. Both exits move workers into a local vector first, so the
 * joins in their destructors run with the mutex free.
 */
#include "TMyAutowwThrList.h"

#include "TMyAutowwThr.h"
#include "base/MainThread.h"
#include "chatclient/TChatWin.h"

#include <algorithm>

TMyAutowwThrList::~TMyAutowwThrList()
{
    waitAll();
}

bool TMyAutowwThrList::ExistWwThr(winsys::Handle ChatWinH) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto& worker) { return worker && worker->ChatWinH() == ChatWinH; });
}

bool TMyAutowwThrList::OverWwThr(winsys::Handle ChatWinH) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto& worker) {
        return worker && worker->ChatWinH() == ChatWinH && worker->bOver();
    });
}

void TMyAutowwThrList::Add(std::unique_ptr<TMyAutowwThr> worker)
{
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(worker));
}

void TMyAutowwThrList::FreeSuspendAutowwThrList()
{
    std::vector<std::unique_ptr<TMyAutowwThr>> finished;
    {
        std::lock_guard lock(m_mutex);
        // Null entries fail the test too and leave with the finished ones. With A running, B over
        // and C running, the list keeps A, C and B moves to the local vector.
        auto keep = std::stable_partition(m_items.begin(), m_items.end(),
                                          [](const auto& worker) { return worker && !worker->bOver(); });
        std::move(keep, m_items.end(), std::back_inserter(finished));
        m_items.erase(keep, m_items.end());
    }
    // joined outside the lock; an over worker's thread has nothing left to do
    finished.clear();
}

int TMyAutowwThrList::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items.size());
}

bool TMyAutowwThrList::allOver() const
{
    std::lock_guard lock(m_mutex);
    // An empty list counts as over, so the destructor's waitAll has nothing to wait for when an
    // earlier call emptied it.
    return std::all_of(m_items.begin(), m_items.end(),
                       [](const auto& worker) { return !worker || worker->bOver(); });
}

int TMyAutowwThrList::CountServing(const tAccProfile* profile) const
{
    // Without this check a null profile would match running workers whose window has no profile
    // bound.
    if (!profile)
        return 0;
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [profile](const auto& worker) {
        return worker && !worker->bOver() && worker->ChatWin() && worker->ChatWin()->Profile == profile;
    }));
}

void TMyAutowwThrList::wakeAll()
{
    std::lock_guard lock(m_mutex);
    for (const auto& worker : m_items) {
        if (worker)
            worker->wake();
    }
}

void TMyAutowwThrList::wakeServing(const tAccProfile* profile)
{
    std::lock_guard lock(m_mutex);
    for (const auto& worker : m_items) {
        if (worker && worker->ChatWin() && worker->ChatWin()->Profile == profile)
            worker->wake();
    }
}

void TMyAutowwThrList::waitAll()
{
    // Woken first, so workers need not sleep out their poll before looking again. The mutex is
    // free during the wait, as allOver takes it anew per check.
    wakeAll();
    processEventsUntil([this] { return allOver(); });
    std::vector<std::unique_ptr<TMyAutowwThr>> all;
    {
        std::lock_guard lock(m_mutex);
        all.swap(m_items);
    }
}
