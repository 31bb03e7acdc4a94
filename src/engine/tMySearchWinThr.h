#pragma once

#include "TMyAutowwThrList.h"

#include "base/JoiningThread.h"

// The watcher: about once a second it lists the open chat windows and makes
// sure each has exactly one conversation worker; it forgets finished ones.
// It never reads transcripts or talks to the data store.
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

    // One pass of creating workers.
    void GetAutowwThrList();
    TMyAutowwThrList& workers() { return FMyAutowwThrList; }
    bool over() const { return finished(m_thread); }

    // Pause between passes, in milliseconds.
    static void setPassPauseMs(int ms);

private:
    void Execute();
    void SleepTime(int ms);

    TMyAutowwThrList FMyAutowwThrList;
    JoiningThread::UniquePtr m_thread;
};
