/*
 * Supplies wall-clock and steady time through one replaceable clock, created as a SystemClock on
 * first use. Callers get a shared pointer, so a clock being read stays alive even if another
 * thread installs a new one.
 */
#include "Clock.h"

#include <QElapsedTimer>

namespace {
std::mutex g_clockMutex;
std::shared_ptr<IClock> g_clock;
} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::steadyMs() const
{
    // The timer starts at the first call, so only differences between readings mean anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

qint64 ManualClock::steadyMs() const
{
    std::lock_guard lock(m_mutex);
    return m_steady;
}

void ManualClock::set(const QDateTime& when)
{
    std::lock_guard lock(m_mutex);
    // Steady time never runs back here: setting 10:00 to 10:05 adds 300000 ms, setting it back to
    // 9:00 adds nothing.
    if (m_now.isValid() && when > m_now)
        m_steady += m_now.msecsTo(when);
    m_now = when;
}

void ManualClock::advanceMs(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addMSecs(ms);
    m_steady += ms;
}

void installClock(std::shared_ptr<IClock> clock)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

std::shared_ptr<IClock> currentClock()
{
    std::lock_guard lock(g_clockMutex);
    if (!g_clock)
        g_clock = std::make_shared<SystemClock>();
    return g_clock;
}

QDateTime clockNow()
{
    return currentClock()->now();
}

qint64 clockSteadyMs()
{
    return currentClock()->steadyMs();
}
