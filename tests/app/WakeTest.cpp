// The watcher and its workers woken by the sandbox's change notifications,
// by the safety poll, or by both with notifications lost on the way: every
// buyer is answered, none twice.
#include "EngineFixture.h"

#include "accounts/tAccProfileList.h"
#include "base/MainThread.h"
#include "chatclient/TFunCommCls.h"
#include "engine/TMyAutowwThr.h"
#include "engine/WindowWake.h"
#include "engine/tMySearchWinThr.h"
#include "records/TMyComm.h"

#include <QElapsedTimer>

namespace {

struct WakeCase
{
    const char* name;
    WindowWake::Mode mode;
};

class WakeTest : public EngineTest, public ::testing::WithParamInterface<WakeCase>
{
protected:
    void TearDown() override
    {
        WindowWake::setMode(WindowWake::Mode{});
        TMyAutowwThr::setCyclePauseMs(0);
        tMySearchWinThr::setPassPauseMs(0);
        EngineTest::TearDown();
    }

    // Runs the sandbox's due events from this thread (the one that drives
    // its time) until done or a generous time passed.
    bool runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        processEventsUntil([&] {
            sandbox().runPending();
            return done() || timer.elapsed() > 20000;
        });
        return done();
    }
};

const QString kAnswer = QStringLiteral("[自动回复]今天发(机器人)");

TEST_P(WakeTest, EveryBuyerIsAnsweredOnce)
{
    const WindowWake::Mode mode = GetParam().mode;
    WindowWake::setMode(mode);
    TMyAutowwThr::setCyclePauseMs(20);
    // Notifications alone: no full pass after the first.
    tMySearchWinThr::setPassPauseMs(mode.safetyPoll ? 50 : 0);
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    {
        auto watcher = std::make_unique<tMySearchWinThr>();
        // Three buyers at once: one shown, two waiting for the conversation
        // before them to end.
        const QStringList first = {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")};
        for (const QString& buyer : first)
            sandbox().buyerSays(buyer, QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
        EXPECT_TRUE(runUntil([&] {
            return std::all_of(first.begin(), first.end(),
                               [&](const QString& b) { return !sellerTexts(b).isEmpty(); });
        }));
        // The window closed with nobody left; a later buyer opens a new one.
        EXPECT_TRUE(runUntil([&] { return sandbox().chatWindowOf(QStringLiteral("shop:a1")) == 0; }));
        sandbox().buyerSays(QStringLiteral("b4"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
        EXPECT_TRUE(runUntil([&] { return !sellerTexts(QStringLiteral("b4")).isEmpty(); }));
        // Time for a second answer to show up if one were coming.
        QElapsedTimer settle;
        settle.start();
        runUntil([&] { return settle.elapsed() > 300; });
        MyComm->bIsExit = true;
        watcher.reset();
    }
    for (const QString& buyer :
         {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3"), QStringLiteral("b4")})
        EXPECT_EQ(sellerTexts(buyer), QStringList{kAnswer}) << buyer.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WakeTest,
    ::testing::Values(WakeCase{"SafetyPollAlone", {.notifications = false, .safetyPoll = true}},
                      WakeCase{"NotificationsAlone", {.notifications = true, .safetyPoll = false}},
                      WakeCase{"HalfTheNotificationsDropped",
                               {.notifications = true, .safetyPoll = true, .dropPercent = 50}}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// A buyer who wrote while the account was paused is answered as soon as the
// seller switches it to auto mode, with no safety poll to find the change:
// the workers wait for their window to change, and a run mode is not a
// window's.
TEST_F(WakeTest, ARunModeChangeWakesTheAccountsWorkers)
{
    WindowWake::setMode({.notifications = true, .safetyPoll = false});
    TMyAutowwThr::setCyclePauseMs(20);
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    addProfile(QStringLiteral("shop:a1"), 0);
    startSandbox();
    auto watcher = std::make_unique<tMySearchWinThr>();
    sandbox().buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("什么时候发货"));
    // Paused: the worker reads the window and answers nothing.
    QElapsedTimer paused;
    paused.start();
    runUntil([&] { return paused.elapsed() > 500; });
    ASSERT_EQ(watcher->workers().Count(), 1);
    EXPECT_TRUE(sellerTexts(QStringLiteral("b1")).isEmpty());

    ASSERT_TRUE(run().profiles().ChgRunType(QStringLiteral("shop:a1"), 2));
    EXPECT_TRUE(runUntil([&] { return !sellerTexts(QStringLiteral("b1")).isEmpty(); }));
    EXPECT_EQ(sellerTexts(QStringLiteral("b1")), QStringList{kAnswer});
    MyComm->bIsExit = true;
    watcher.reset();
}

class WindowWakeTest : public EngineTest
{
};

// A change that comes while the thread is busy (after it took its count,
// before it waits) wakes the wait at once; without one the wait runs out.
TEST_F(WindowWakeTest, AChangeWhileBusyIsNotLost)
{
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("在吗"));
    const auto parts = sandbox().chatParts(QStringLiteral("shop:a1"));
    WindowWake wake;
    ASSERT_TRUE(wake.watch(winsys::ChangeFilter{.topLevel = parts.frame}));
    wake.setQuietWindow(parts.edit);
    wake.takeStructural();

    std::uint64_t seen = wake.changes();
    EXPECT_FALSE(wake.waitForChange(seen, 20)) << "nothing changed";
    sandbox().buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("发货吗")); // "busy"
    EXPECT_TRUE(wake.waitForChange(seen, 10000));
    EXPECT_TRUE(wake.takeStructural()) << "the transcript changed";

    // The robot's own typing counts as a change, but not one that calls for
    // reading the window's controls again.
    seen = wake.changes();
    TFunCommCls::SetText(parts.edit, QStringLiteral("今天发"));
    EXPECT_TRUE(wake.waitForChange(seen, 10000));
    EXPECT_FALSE(wake.takeStructural());

    // Switched off: no subscription, the safety poll is all there is.
    WindowWake::setMode(WindowWake::Mode{.notifications = false});
    WindowWake polled;
    EXPECT_FALSE(polled.watch(winsys::ChangeFilter{.topLevel = parts.frame}));
    WindowWake::setMode(WindowWake::Mode{});
}

} // namespace
