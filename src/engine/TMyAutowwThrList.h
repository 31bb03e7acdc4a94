#pragma once

#include "chatclient/IWindowSystem.h"

#include <memory>
#include <mutex>
#include <vector>

class TMyAutowwThr;
class tAccProfile;

// The running conversation workers, one per chat window handle. The list owns
// them: a finished worker stays listed (and alive) until a pass removes it, so
// no entry ever outlives its worker. Every access takes the list's lock.
class TMyAutowwThrList
{
public:
    TMyAutowwThrList() = default;
    ~TMyAutowwThrList();
    TMyAutowwThrList(const TMyAutowwThrList&) = delete;
    TMyAutowwThrList& operator=(const TMyAutowwThrList&) = delete;

    bool ExistWwThr(winsys::Handle ChatWinH) const;
    // A listed worker of that handle has finished.
    bool OverWwThr(winsys::Handle ChatWinH) const;
    void Add(std::unique_ptr<TMyAutowwThr> worker);
    // Removes (and joins) the workers that are over; keeps the others in order.
    void FreeSuspendAutowwThrList();
    int Count() const;
    bool allOver() const;
    // The running workers whose chat window is bound to the profile.
    int CountServing(const tAccProfile* profile) const;
    // Every worker looks at its window now (the program is ending).
    void wakeAll();
    // The workers serving the profile look at their windows now (its run
    // mode changed).
    void wakeServing(const tAccProfile* profile);
    // Waits until every worker is over, running main-thread hand-overs
    // meanwhile when called on the main thread, then removes them all.
    void waitAll();

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TMyAutowwThr>> m_items;
};
