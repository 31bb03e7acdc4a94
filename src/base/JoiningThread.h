#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A thread that never outlives its owner. The owner holds it through
// JoiningThread::UniquePtr; the deleter asks the body to stop, keeps the main
// thread's hand-overs running while it waits (the body may be blocked in one,
// see runOnMainThread) and joins:
//
//   m_thread = JoiningThread::start("watcher", [this] { Execute(); });
//
// An exception leaving the body is logged with the thread's name; the thread
// then counts as finished like any other.
class JoiningThread
{
public:
    struct Deleter
    {
        void operator()(JoiningThread* thread) const;
    };
    using UniquePtr = std::unique_ptr<JoiningThread, Deleter>;

    // Starts `body` at once on a thread named `name` (for the log). `stop`, when
    // given, is called by the deleter before it waits; bodies that end on the
    // program's exit flag need none.
    static UniquePtr start(const char* name, std::function<void()> body, std::function<void()> stop = {});

    // The body has returned (or thrown).
    bool finished() const { return m_finished.load(); }

    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

private:
    JoiningThread() = default;
    ~JoiningThread();

    std::function<void()> m_stop;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// True when there is no thread or its body has returned.
inline bool finished(const JoiningThread::UniquePtr& thread)
{
    return !thread || thread->finished();
}
