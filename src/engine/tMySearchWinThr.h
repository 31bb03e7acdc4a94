#pragma once

#include "TMyAutowwThrList.h"

#include "WindowWake.h"
#include "base/JoiningThread.h"

// The watcher: makes sure every open chat window has exactly one conversation
// worker and forgets finished ones. A window that appears (or gets its title)
// is looked at as soon as the window system tells; besides, a full pass lists
// every window now and then for what a notification missed. It never reads
// transcripts or talks to the data store.
class tMySearchWinThr
{
public:
    // Starts the thread at once unless `start` is false (tests then call
    // GetAutowwThrList themselves).
    explicit tMySearchWinThr(bool start = true);
    // Ends the loop (the program must be exiting) and joins the watcher and
    // every worker, running main-thread hand-overs while it waits.
    ~tMySearchWinThr();
    tMySearchWinThr(const tMySearchWinThr&) = delete;
    tMySearchWinThr& operator=(const tMySearchWinThr&) = delete;

    // One full pass of creating workers.
    void GetAutowwThrList();
    // Creates workers for those of the windows that are chat windows nobody serves.
    void serveNewWindows(const std::vector<winsys::Handle>& windows);
    TMyAutowwThrList& workers() { return FMyAutowwThrList; }
    bool over() const { return finished(m_thread); }

    // Pause between full passes, in milliseconds, set by tests; 0 (or less)
    // goes back to the default: once a second without notifications, with
    // them five safety polls of the workers but at least a second.
    static void setPassPauseMs(int ms);
    static int passPauseMs(bool notified);

private:
    void Execute();

    TMyAutowwThrList FMyAutowwThrList;
    WindowWake m_wake;
    JoiningThread::UniquePtr m_thread;
};
