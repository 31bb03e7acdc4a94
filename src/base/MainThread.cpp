#include "MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct PendingStep
{
    std::function<void()> step;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;

    void finish(bool didRun)
    {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            ran = didRun;
        }
        cv.notify_all();
    }
};

const QEvent::Type kStepEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class StepEvent : public QEvent
{
public:
    explicit StepEvent(std::shared_ptr<PendingStep> pending)
        : QEvent(kStepEvent), m_pending(std::move(pending))
    {
    }
    ~StepEvent() override
    {
        // An event destroyed without being delivered (its receiver or the
        // application went away) must not leave its caller waiting.
        if (m_pending)
            m_pending->finish(false);
    }
    std::shared_ptr<PendingStep> take() { return std::move(m_pending); }

private:
    std::shared_ptr<PendingStep> m_pending;
};

class Dispatcher : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kStepEvent)
            return QObject::event(e);
        std::shared_ptr<PendingStep> pending = static_cast<StepEvent*>(e)->take();
        if (!pending)
            return true;
        try {
            pending->step();
        } catch (...) {
            pending->error = std::current_exception();
        }
        pending->finish(true);
        return true;
    }
};

std::mutex g_mutex;
std::unique_ptr<Dispatcher> g_dispatcher;
bool g_shutdown = false;
std::set<std::shared_ptr<PendingStep>> g_waiting;

Dispatcher* dispatcher()
{
    // Called with g_mutex held. The dispatcher is made on demand and moved to
    // the application's thread, so whichever thread asks first is fine.
    if (!g_dispatcher) {
        g_dispatcher = std::make_unique<Dispatcher>();
        g_dispatcher->moveToThread(QCoreApplication::instance()->thread());
    }
    return g_dispatcher.get();
}

} // namespace

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool runOnMainThread(const std::function<void()>& step)
{
    if (isMainThread()) {
        step();
        return true;
    }
    auto pending = std::make_shared<PendingStep>();
    pending->step = step;
    {
        std::lock_guard lock(g_mutex);
        if (g_shutdown || !QCoreApplication::instance())
            return false;
        g_waiting.insert(pending);
        QCoreApplication::postEvent(dispatcher(), new StepEvent(pending));
    }
    {
        std::unique_lock lock(pending->mutex);
        pending->cv.wait(lock, [&] { return pending->done; });
    }
    {
        std::lock_guard lock(g_mutex);
        g_waiting.erase(pending);
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    return pending->ran;
}

bool postToMainThread(std::function<void()> step)
{
    if (isMainThread()) {
        step();
        return true;
    }
    auto pending = std::make_shared<PendingStep>();
    pending->step = std::move(step);
    std::lock_guard lock(g_mutex);
    if (g_shutdown || !QCoreApplication::instance())
        return false;
    QCoreApplication::postEvent(dispatcher(), new StepEvent(std::move(pending)));
    return true;
}

void shutdownMainThreadHandOver()
{
    std::set<std::shared_ptr<PendingStep>> waiting;
    {
        std::lock_guard lock(g_mutex);
        g_shutdown = true;
        waiting = g_waiting;
    }
    if (QCoreApplication::instance() && g_dispatcher)
        QCoreApplication::removePostedEvents(g_dispatcher.get(), kStepEvent);
    for (const auto& pending : waiting)
        pending->finish(false);
}

void resetMainThreadHandOver()
{
    std::lock_guard lock(g_mutex);
    g_shutdown = false;
}

void processEventsUntil(const std::function<bool()>& done, int sliceMs)
{
    if (!QCoreApplication::instance() || !isMainThread()) {
        while (!done())
            QThread::msleep(static_cast<unsigned long>(sliceMs));
        return;
    }
    // An event loop, not processing and sleeping in turns: a hand-over posted
    // by a worker wakes the main thread at once, instead of waiting out the
    // rest of a sleep. The condition is looked at every slice.
    while (!done()) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        tick.start(sliceMs);
        if (loop.exec() != 0) {
            // No nested loop may run now (the application is quitting):
            // fall back to processing and sleeping in turns.
            QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
            if (!done())
                QThread::msleep(static_cast<unsigned long>(sliceMs));
        }
    }
}
