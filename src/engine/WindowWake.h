#pragma once

#include "chatclient/IWindowSystem.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a thread that serves windows sleeps on: the window system's change
// notifications for the windows it watches, and a slower safety poll for
// whatever a notification missed. A change that arrives while the thread is
// busy is counted, not signalled, so it is never lost: the next wait returns
// at once.
class WindowWake
{
public:
    // How threads are woken; a switch for tests and the benchmark.
    struct Mode
    {
        bool notifications = true; // subscribe to the window system's notifications
        bool safetyPoll = true;    // also wake when the safety poll is due
        int dropPercent = 0;       // drop that share of notifications at random
    };
    static void setMode(const Mode& mode);
    static Mode mode();

    // Decides, for the watching thread, which notifications count.
    using Accept = std::function<bool(const winsys::WindowChange&)>;

    WindowWake() = default;
    ~WindowWake();
    WindowWake(const WindowWake&) = delete;
    WindowWake& operator=(const WindowWake&) = delete;

    // Subscribes on the installed window system. False when notifications are
    // switched off or the backend cannot give them: the safety poll is then
    // all there is.
    bool watch(const winsys::ChangeFilter& filter, Accept accept = {});
    void stopWatching();
    bool notified() const;

    // Changes to this window alone do not count as structural (see
    // takeStructural): the input box the robot itself types into.
    void setQuietWindow(winsys::Handle window);

    // Changes counted so far; a wait compares against it.
    std::uint64_t changes() const;
    // Waits until the count differs from `seen` or timeoutMs passed (a
    // negative time-out waits for a change only). True when woken by a change.
    bool waitForChange(std::uint64_t seen, int timeoutMs);
    // Counts as a change: the waiting thread looks again now (the program is
    // ending, say).
    void poke();

    // Whether a change other than to the quiet window came since the last
    // call; clears it.
    bool takeStructural();
    // The top-level windows of the changes since the last call, when the
    // watch keeps them (keepWindows); in arrival order, each once.
    void keepWindows(bool keep);
    std::vector<winsys::Handle> takeWindows();

private:
    void onChange(const winsys::WindowChange& change);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_changes = 0;
    bool m_structural = false;
    bool m_keepWindows = false;
    std::vector<winsys::Handle> m_windows;
    winsys::Handle m_quiet = 0;
    Accept m_accept;
    std::unique_ptr<winsys::ChangeSubscription> m_subscription;
};
