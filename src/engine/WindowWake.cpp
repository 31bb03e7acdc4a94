/*
 * Counts accepted window changes under one mutex and wakes threads that wait for the count to
 * move. A caller reads changes() before it looks at its windows and passes that number to
 * waitForChange() afterwards, so a change in between ends the wait at once. The subscription's
 * callback runs onChange(), which filters, counts and records; takeStructural() and takeWindows()
 * hand over what was recorded and reset it. The mode is process-wide and has its own mutex.
 */
#include "WindowWake.h"

#include "chatclient/TFunCommCls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <utility>

namespace {

std::mutex g_modeMutex;
WindowWake::Mode g_mode;

bool dropAtRandom(int percent)
{
    if (percent <= 0)
        return false;
    thread_local std::minstd_rand random{std::random_device{}()};
    // The remainder is 0 to 99: 30 drops the values 0 to 29, and 100 or more drops every change.
    return static_cast<int>(random() % 100) < percent;
}

} // namespace

void WindowWake::setMode(const Mode& mode)
{
    std::lock_guard lock(g_modeMutex);
    g_mode = mode;
}

WindowWake::Mode WindowWake::mode()
{
    std::lock_guard lock(g_modeMutex);
    return g_mode;
}

WindowWake::~WindowWake()
{
    stopWatching();
}

bool WindowWake::watch(const winsys::ChangeFilter& filter, Accept accept)
{
    stopWatching();
    if (!mode().notifications)
        return false;
    const auto backend = TFunCommCls::windowSystem();
    if (!backend)
        return false;
    {
        std::lock_guard lock(m_mutex);
        // Stored before subscribing, so that the first notification already meets the new filter.
        m_accept = std::move(accept);
    }
    // Called without m_mutex held, because a notification that arrives meanwhile takes it in
    // onChange().
    auto subscription =
        backend->subscribe(filter, [this](const winsys::WindowChange& change) { onChange(change); });
    std::lock_guard lock(m_mutex);
    m_subscription = std::move(subscription);
    return m_subscription != nullptr;
}

void WindowWake::stopWatching()
{
    std::unique_ptr<winsys::ChangeSubscription> ending;
    {
        std::lock_guard lock(m_mutex);
        ending = std::move(m_subscription);
    }
    // Outside the lock: ending waits for a callback that is running, and the
    // callback takes the lock.
    ending.reset();
}

bool WindowWake::notified() const
{
    std::lock_guard lock(m_mutex);
    return m_subscription != nullptr;
}

void WindowWake::setQuietWindow(winsys::Handle window)
{
    std::lock_guard lock(m_mutex);
    m_quiet = window;
}

void WindowWake::onChange(const winsys::WindowChange& change)
{
    if (dropAtRandom(mode().dropPercent))
        return;
    std::lock_guard lock(m_mutex);
    // The filter runs with m_mutex held, so it must not call back into this object. A refused
    // change leaves the count and the sleepers alone.
    if (m_accept && !m_accept(change))
        return;
    ++m_changes;
    // Only a Changed notice for the quiet window is exempt; its creation still counts as
    // structural.
    if (change.window != m_quiet || change.kind != winsys::ChangeKind::Changed)
        m_structural = true;
    if (m_keepWindows && change.topLevel != 0 &&
        std::find(m_windows.begin(), m_windows.end(), change.topLevel) == m_windows.end())
        m_windows.push_back(change.topLevel);
    m_wake.notify_all();
}

std::uint64_t WindowWake::changes() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

bool WindowWake::waitForChange(std::uint64_t seen, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Tested before sleeping as well as after each wake-up, which covers both early changes and
    // spurious wake-ups.
    const auto woken = [&] { return m_changes != seen; };
    if (timeoutMs < 0) {
        m_wake.wait(lock, woken);
        return true;
    }
    return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
}

void WindowWake::poke()
{
    std::lock_guard lock(m_mutex);
    ++m_changes;
    m_wake.notify_all();
}

bool WindowWake::takeStructural()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_structural, false);
}

void WindowWake::keepWindows(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepWindows = keep;
    if (!keep)
        m_windows.clear();
}

std::vector<winsys::Handle> WindowWake::takeWindows()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_windows, {});
}
