/*
 * Runs a body on its own thread and ends it in a fixed order: stop request, wait for the finished
 * flag, then join.
 */
#include "JoiningThread.h"

#include "Log.h"
#include "MainThread.h"

#include <string>

JoiningThread::UniquePtr JoiningThread::start(const char* name, std::function<void()> body,
                                              std::function<void()> stop)
{
    UniquePtr thread(new JoiningThread);
    thread->m_stop = std::move(stop);
    JoiningThread* self = thread.get();
    thread->m_thread = std::thread([self, name = std::string(name), body = std::move(body)] {
        setThreadLogName(name.c_str());
        try {
            // An exception leaving a std::thread function would end the whole program.
            body();
        } catch (...) {
            logCaught("the thread's work");
        }
        self->m_finished = true;
    });
    return thread;
}

JoiningThread::~JoiningThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void JoiningThread::Deleter::operator()(JoiningThread* thread) const
{
    if (!thread)
        return;
    if (thread->m_stop)
        thread->m_stop();
    // A plain join here could deadlock with a body waiting for the main thread.
    processEventsUntil([thread] { return thread->finished(); });
    delete thread;
}
