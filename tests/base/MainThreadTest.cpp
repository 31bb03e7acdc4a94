/*
 * Checks how worker threads hand steps to the main thread: the worker waits until its step has run
 * there and gets back the result or the exception. The main thread serves the steps inside
 * processEventsUntil, so a test joins its workers only after that wait or after shutdown has
 * released them; joining earlier would leave both sides waiting. Shutdown outlasts the call, so
 * the test using it resets the hand-over for the tests that follow.
 */
#include "base/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadHandOver, RunsDirectlyOnTheMainThread)
{
    ASSERT_TRUE(isMainThread());
    int calls = 0;
    EXPECT_TRUE(runOnMainThread([&] { ++calls; }));
    EXPECT_EQ(calls, 1) << "no event loop needed: a queued call would wait for itself";
    EXPECT_EQ(runOnMainThreadResult([] { return 42; }), 42);
}

TEST(MainThreadHandOver, WorkersStepsRunOnTheMainThreadOneAtATime)
{
    constexpr int kWorkers = 6;
    constexpr int kSteps = 50;
    QThread* mainThread = QCoreApplication::instance()->thread();
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> wrongThread{0};
    std::atomic<int> finished{0};
    int total = 0; // touched only on the main thread, no lock needed

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < kSteps; ++i) {
                const auto value = runOnMainThreadResult([&] {
                    if (QThread::currentThread() != mainThread)
                        ++wrongThread;
                    // A step raises running when it starts and lowers it at its end, so a value
                    // above 1 means that another step began in between.
                    if (++running > 1)
                        ++overlaps;
                    const int v = ++total;
                    --running;
                    return v;
                });
                // The result is an optional, which would be empty had the step not run.
                EXPECT_TRUE(value.has_value());
            }
            ++finished;
        });
    }
    processEventsUntil([&] { return finished == kWorkers; });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(total, kWorkers * kSteps);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(wrongThread, 0);
}

TEST(MainThreadHandOver, ExceptionsReachTheWorker)
{
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            runOnMainThread([] { throw std::runtime_error("database is locked"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    processEventsUntil([&] { return done.load(); });
    // The join also makes the worker's write to caught visible here, so the string needs no lock.
    worker.join();
    EXPECT_EQ(caught, "database is locked");
}

TEST(MainThreadHandOver, ShutdownReleasesWaitingWorkers)
{
    std::atomic<int> state{0}; // 1: about to wait, 2: returned
    // Both start as true, so a false at the end can only come from the return values.
    bool ran = true;
    bool ranAfter = true;
    std::thread worker([&] {
        state = 1;
        ran = runOnMainThread([] {}); // nobody processes events: it waits until shutdown
        ranAfter = runOnMainThread([] {});
        state = 2;
    });
    while (state == 0)
        QThread::msleep(1);
    // state becomes 1 just before the call, so the pause gives the worker time to enter the wait,
    // or to return from it wrongly.
    QThread::msleep(50);
    EXPECT_EQ(state.load(), 1) << "the worker waits for the main thread";
    shutdownMainThreadHandOver();
    worker.join();
    // The reset must follow the join. Any sooner, the worker's second call could find the
    // hand-over open again and wait with nobody to serve it.
    resetMainThreadHandOver();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ranAfter) << "after shutdown nothing waits any more";
    EXPECT_EQ(state.load(), 2);

    // The hand-over works again for the next program in this process.
    std::atomic<bool> done{false};
    bool ranAgain = false;
    std::thread again([&] {
        ranAgain = runOnMainThread([] {});
        done = true;
    });
    processEventsUntil([&] { return done.load(); });
    again.join();
    EXPECT_TRUE(ranAgain);
}

TEST(MainThreadHandOver, WaitingServesHandOversAlsoWhileTheApplicationQuits)
{
    // Once the application was told to quit no nested event loop may run;
    // shutdown still has to serve the steps of the threads it joins.
    QCoreApplication::exit(0);
    QEventLoop probe;
    ASSERT_EQ(probe.exec(), -1) << "the application is quitting";

    std::atomic<bool> done{false};
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            runOnMainThread([&] { ++ran; });
        done = true;
    });
    processEventsUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(ran, 3);

    // Leave the application able to run event loops for the tests after this one.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    // Running the application's own loop once more clears the state left by exit; the timer queued
    // before it ends the loop at once.
    QCoreApplication::exec();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    // A result of 0 instead of -1 shows that nested loops run again.
    EXPECT_EQ(loop.exec(), 0);
}

} // namespace
