/*
 * Checks a thread owner whose deleter asks the body to stop, serves the steps it hands to the main
 * thread meanwhile, and joins it. An exception leaving the body ends up in the log below the home
 * folder, where logText finds it.
 */
#include "TestSupport.h"

#include "base/JoiningThread.h"
#include "base/MainThread.h"

#include <QDir>

#include <chrono>
#include <stdexcept>

namespace {

class JoiningThreadTest : public HomeFolderTest
{
protected:
    // Puts the text of all files in the log folder together, so that a test need not know the name
    // of the daily file.
    QString logText() const
    {
        QString text;
        for (const QString& name : QDir(home() + QStringLiteral("log")).entryList(QDir::Files))
            text += QString::fromLocal8Bit(readFileBytes(home() + QStringLiteral("log/") + name));
        return text;
    }
};

TEST_F(JoiningThreadTest, TheDeleterAsksToStopRunsHandOversAndJoins)
{
    std::atomic<bool> stop{false};
    std::atomic<int> handedOver{0};
    auto thread = JoiningThread::start(
        "test",
        [&] {
            // Each round waits for the main thread, which runs the hand-over
            // only while the deleter waits: without that, this never ends.
            do {
                runOnMainThread([&] { ++handedOver; });
            } while (!stop);
        },
        [&] { stop = true; });
    // The body cannot have ended, as stop is still false.
    EXPECT_FALSE(thread->finished());
    thread.reset();
    EXPECT_TRUE(stop);
    EXPECT_GE(handedOver.load(), 1);
}

TEST_F(JoiningThreadTest, AFailureLeavingTheBodyIsLoggedWithTheThreadsName)
{
    auto thread =
        JoiningThread::start("worker", [] { throw std::runtime_error("the chat window went away"); });
    processEventsUntil([&] { return thread->finished(); });
    thread.reset();
    EXPECT_TRUE(
        logText().contains(QStringLiteral("[worker] the thread's work failed: the chat window went away")))
        << logText().toStdString();
}

TEST_F(JoiningThreadTest, NoThreadCountsAsFinished)
{
    JoiningThread::UniquePtr none;
    // A null pointer is accepted and counts as finished, so there is nothing to wait for.
    EXPECT_TRUE(finished(none));
}

} // namespace
