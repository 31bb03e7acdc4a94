#pragma once

// Calls into a browser control's document run on a thread of their own, and
// the caller waits for them only until a deadline. The document lives in the
// chat client's process, so every call on it is a call into that process; if
// the client stops answering, the call does not come back. Cancelling such a
// call from outside is not to be relied on (where the system does not
// implement it, trying ends the process), so the caller never makes the call
// itself: a call that misses its deadline costs the caller only the wait,
// and the thread stuck in it is given up. That thread finishes on its own
// once the client answers or goes away, and the next call starts a fresh one.

#include "ComHolder.h"

#include <exdisp.h>
#include <mshtml.h>

#include <functional>
#include <memory>
#include <mutex>

namespace winsys {

// What a call thread keeps between calls: the interfaces it reached, usable
// only on that thread (its multithreaded apartment).
struct BrowserCallCache
{
    ComPtr<IWebBrowser2> browser;
    ComPtr<IHTMLDocument2> document;
};

class BrowserCallThread
{
public:
    BrowserCallThread() = default;
    BrowserCallThread(const BrowserCallThread&) = delete;
    BrowserCallThread& operator=(const BrowserCallThread&) = delete;
    // Ends an idle thread and waits for it.
    ~BrowserCallThread();

    using Job = std::function<void(BrowserCallCache&)>;

    // Runs job on the call thread and waits at most timeoutMs for it. True when
    // it finished in time. False when it did not (the thread is given up and
    // keeps the job, with everything it captured, until the call returns), when
    // no thread could be started, and when the last thread given up is still
    // stuck at the deadline: until its call returns no other thread is started,
    // so a client that never answers costs one thread, not one per try. A job must therefore own what it
    // touches: capture by value or by shared pointer, never a reference to
    // the caller's locals. Calls from several threads take turns, each within
    // its own deadline.
    bool run(Job job, unsigned timeoutMs);

    // Runs job and hands its result over when it finished in time and said so.
    template <class Result>
    bool call(std::function<bool(BrowserCallCache&, Result&)> job, unsigned timeoutMs, Result& result)
    {
        struct Outcome
        {
            Result value{};
            bool ok = false;
        };
        const auto outcome = std::make_shared<Outcome>();
        if (!run([job = std::move(job),
                  outcome](BrowserCallCache& cache) { outcome->ok = job(cache, outcome->value); },
                 timeoutMs) ||
            !outcome->ok)
            return false;
        result = std::move(outcome->value);
        return true;
    }

    // Call threads given up so far in this process (every BrowserCallThread).
    static long abandonedThreads();

private:
    struct Shared;
    static unsigned long __stdcall threadMain(void* context);
    bool start();

    std::timed_mutex m_callers;
    std::shared_ptr<Shared> m_shared; // null until the first call and after one was given up
    std::shared_ptr<Shared> m_stuck;  // the thread given up last, until its call returns
    void* m_thread = nullptr;         // its handle
};

} // namespace winsys
