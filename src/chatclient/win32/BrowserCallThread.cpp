#include "BrowserCallThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>

namespace winsys {

namespace {

std::atomic<long> g_abandoned{0};

} // namespace

// Between the caller and the call thread. Both own it: a thread that was given
// up still finds its job and its state here when its call comes back.
struct BrowserCallThread::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    Job job;
    bool hasJob = false;
    bool done = false;
    bool stop = false;
    bool abandoned = false;
};

BrowserCallThread::~BrowserCallThread()
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    // Idle (every call either finished or was given up with its thread), so it
    // ends as soon as it sees the stop.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
}

bool BrowserCallThread::start()
{
    auto shared = std::make_shared<Shared>();
    // The thread holds its own reference, handed over through the start argument.
    auto* reference = new std::shared_ptr<Shared>(shared);
    const HANDLE thread = CreateThread(nullptr, 0, &BrowserCallThread::threadMain, reference, 0, nullptr);
    if (!thread) {
        delete reference;
        return false;
    }
    m_shared = std::move(shared);
    m_thread = thread;
    return true;
}

unsigned long __stdcall BrowserCallThread::threadMain(void* context)
{
    const std::unique_ptr<std::shared_ptr<Shared>> reference(static_cast<std::shared_ptr<Shared>*>(context));
    Shared& shared = **reference;
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        BrowserCallCache cache;
        std::unique_lock lock(shared.mutex);
        while (true) {
            shared.wake.wait(lock, [&] { return shared.hasJob || shared.stop; });
            if (shared.stop && !shared.hasJob)
                break;
            Job job = std::move(shared.job);
            lock.unlock();
            if (SUCCEEDED(entered)) {
                try {
                    job(cache);
                } catch (...) {
                    // A job reports through what it captured; one that threw
                    // simply did not succeed.
                }
            }
            job = nullptr; // what the job captured goes before the caller hears of it
            lock.lock();
            shared.hasJob = false;
            shared.done = true;
            shared.wake.notify_all();
            if (shared.abandoned)
                break; // the caller went on without this thread
        }
        lock.unlock();
        // The interfaces go while the apartment is still there.
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    return 0;
}

bool BrowserCallThread::run(Job job, unsigned timeoutMs)
{
    // One deadline for the whole call, the waits for another thread's call and
    // for a stuck one included.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock callers(m_callers, deadline);
    if (!callers.owns_lock())
        return false; // another thread's call still holds the thread
    if (m_stuck) {
        std::unique_lock stuck(m_stuck->mutex);
        if (!m_stuck->wake.wait_until(stuck, deadline, [&] { return m_stuck->done; }))
            return false;
        stuck.unlock();
        m_stuck.reset();
    }
    if (!m_shared && !start())
        return false;
    std::unique_lock lock(m_shared->mutex);
    m_shared->job = std::move(job);
    m_shared->hasJob = true;
    m_shared->done = false;
    m_shared->wake.notify_all();
    if (m_shared->wake.wait_until(lock, deadline, [&] { return m_shared->done; })) {
        m_shared->done = false;
        return true;
    }
    // Given up: the thread ends by itself once its call returns.
    m_shared->abandoned = true;
    lock.unlock();
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_stuck = std::move(m_shared);
    ++g_abandoned;
    return false;
}

long BrowserCallThread::abandonedThreads()
{
    return g_abandoned.load();
}

} // namespace winsys
