#pragma once

#include <QDateTime>

#include <memory>
#include <mutex>

// The program's notion of "now". Time-based rules (time stamps in transcripts,
// conversation delays, daily file names) read the clock through here so tests
// can install a manual clock instead of sleeping.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual QDateTime now() const = 0;   // local wall-clock time
    virtual qint64 steadyMs() const = 0; // monotonic milliseconds
};

class SystemClock : public IClock
{
public:
    QDateTime now() const override;
    qint64 steadyMs() const override;
};

// A clock that moves only when told to.
class ManualClock : public IClock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2013, 5, 12), QTime(10, 0)));
    QDateTime now() const override;
    qint64 steadyMs() const override;
    void set(const QDateTime& when);
    void advanceMs(qint64 ms);

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
    qint64 m_steady = 0;
};

void installClock(std::shared_ptr<IClock> clock); // nullptr restores the system clock
std::shared_ptr<IClock> currentClock();
QDateTime clockNow();
qint64 clockSteadyMs();
