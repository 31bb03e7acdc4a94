// The sandbox's change notifications: what it tells, to whom, and when.
#include "SandboxFixture.h"

#include "chatclient/TFunCommCls.h"
#include "chatclient/WindowChangeHub.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using winsys::ChangeFilter;
using winsys::ChangeKind;
using winsys::WindowChange;

namespace {

// Collects the changes told to one subscription. The callback holds a pointer to this object, so
// the object must outlive the subscription; the tests declare it first for that reason.
struct Heard
{
    std::mutex mutex;
    std::vector<WindowChange> changes;

    winsys::ChangeCallback callback()
    {
        // Takes the lock because a change may be told on another thread than the one that calls
        // take().
        return [this](const WindowChange& change) {
            std::lock_guard lock(mutex);
            changes.push_back(change);
        };
    }
    // Hands over what was gathered and leaves the list empty, so each call returns just the
    // changes since the last one.
    std::vector<WindowChange> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(changes, {});
    }
    // True if at least one change matches; others around it do not matter.
    static bool has(const std::vector<WindowChange>& changes, ChangeKind kind, winsys::Handle window)
    {
        return std::any_of(changes.begin(), changes.end(),
                           [&](const WindowChange& c) { return c.kind == kind && c.window == window; });
    }
};

// Two sellers, so that a change for one can be shown not to reach a subscriber of the other:
// "shop:a1" is a sub-account, "other" a main account.
QByteArray twoSellers()
{
    return R"({"sellers": [{"account": "shop", "subAccounts": ["a1"]}, {"account": "other"}]})";
}

} // namespace

using ChangeNotifications = SandboxTest;

TEST_F(ChangeNotifications, TheModelTellsWhatHappensToAChatWindowAndReadsTellNothing)
{
    SandboxWorkbench& sb = start(twoSellers());
    Heard everything;
    // An empty filter sets no condition.
    auto all = sb.subscribe(ChangeFilter{}, everything.callback());
    ASSERT_NE(all, nullptr);

    // A buyer writes: the chat window appears, parts and all, with its title.
    sb.buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("在吗"));
    const auto parts = sb.chatParts(QStringLiteral("shop:a1"));
    ASSERT_NE(parts.frame, 0u);
    // Taken before the second seller gets a window, since the loop below demands that every change
    // belongs to this one.
    auto heard = everything.take();
    EXPECT_TRUE(Heard::has(heard, ChangeKind::Created, parts.frame));
    EXPECT_TRUE(Heard::has(heard, ChangeKind::Created, parts.edit));
    EXPECT_TRUE(Heard::has(heard, ChangeKind::Changed, parts.frame)) << "its title";
    for (const WindowChange& c : heard) {
        EXPECT_EQ(c.topLevel, parts.frame) << "every part belongs to the chat window";
        EXPECT_EQ(c.processId, SandboxWindows::kClientProcessId);
    }

    // Per window: the other seller's chat window is not heard.
    Heard mine;
    // Subscribed after the window was made, so it starts with nothing heard.
    auto perWindow = sb.subscribe(ChangeFilter{.topLevel = parts.frame}, mine.callback());
    sb.buyerSays(QStringLiteral("c1"), QStringLiteral("other"), QStringLiteral("在吗"));
    const auto otherFrame = sb.chatWindowOf(QStringLiteral("other"));
    // Shows that the other window really came up; only then does the silence of the narrower
    // subscription mean something.
    EXPECT_TRUE(Heard::has(everything.take(), ChangeKind::Created, otherFrame));
    EXPECT_TRUE(mine.take().empty());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        ChangeKind kind;
        winsys::Handle window; // 0: none expected
    };
    // The steps build on each other and run in this order on the same window: text is put into the
    // input box before Enter is pressed, and the window is closed last.
    const Step steps[] = {
        {"the buyer writes again",
         [&] { sb.buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("发货吗")); },
         ChangeKind::Changed, parts.transcript},
        {"text set into the input box", [&] { TFunCommCls::SetText(parts.edit, QStringLiteral("今天发")); },
         ChangeKind::Changed, parts.edit},
        {"the seller types", [&] { sb.sellerTypes(QStringLiteral("shop:a1"), QStringLiteral("好的")); },
         ChangeKind::Changed, parts.edit},
        {"reading texts, state and the transcript",
         [&] {
             // Reads of each sort, through the window calls and through the browser document. The
             // handle 0 of this step asks for no change at all.
             TFunCommCls::GetTextStr(parts.edit);
             TFunCommCls::IsWindowEnabled(parts.endButton);
             TFunCommCls::WinIsActive(parts.frame);
             sb.transcriptHtml(QStringLiteral("shop:a1"));
             std::shared_ptr<winsys::IBrowser> browser;
             sb.browserFromWindow(parts.transcript, browser);
             std::u16string html;
             browser->document()->bodyOuterHtml(html);
         },
         ChangeKind::Changed, 0},
        // A posted key is told when the client's thread gets to it.
        {"Enter posted and delivered",
         [&] {
             TFunCommCls::DoEnter(parts.edit);
             // DoEnter() only posts the key; the transcript changes when the pending events are
             // run.
             sb.runPending();
         },
         ChangeKind::Changed, parts.transcript},
        {"brought to the front", [&] { sb.setForeground(parts.frame); }, ChangeKind::Changed, parts.frame},
        {"closed",
         [&] {
             TFunCommCls::WinClose(parts.frame);
             sb.runPending();
         },
         ChangeKind::Destroyed, parts.frame},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Emptied after every step, so a change from an earlier step cannot satisfy a later one.
        const auto changes = mine.take();
        if (step.window == 0)
            EXPECT_TRUE(changes.empty()) << changes.size() << " changes";
        else
            EXPECT_TRUE(Heard::has(changes, step.kind, step.window));
    }

    // Ended subscriptions hear nothing more.
    perWindow.reset();
    all.reset();
    // Throws away what the wide subscription gathered during the steps, which would otherwise fail
    // the check for silence below.
    everything.take();
    // A new buyer after the window was closed would give both subscribers something to hear, were
    // they still subscribed.
    sb.buyerSays(QStringLiteral("b2"), QStringLiteral("shop:a1"), QStringLiteral("在吗"));
    EXPECT_TRUE(everything.take().empty());
    EXPECT_TRUE(mine.take().empty());
}

TEST_F(ChangeNotifications, FiltersByKindProcessAndTopLevelWindowsOnly)
{
    SandboxWorkbench& sb = start(twoSellers());
    Heard created, titles, qq, client;
    // kinds is a set of bits, hence the cast. Fields left out of a filter set no condition.
    auto a =
        sb.subscribe(ChangeFilter{.kinds = static_cast<unsigned>(ChangeKind::Created)}, created.callback());
    auto b =
        sb.subscribe(ChangeFilter{.kinds = static_cast<unsigned>(ChangeKind::Changed), .topLevelOnly = true},
                     titles.callback());
    auto c = sb.subscribe(ChangeFilter{.processId = SandboxWindows::kQqProcessId}, qq.callback());
    auto d = sb.subscribe(ChangeFilter{.processId = SandboxWindows::kClientProcessId}, client.callback());

    sb.buyerSays(QStringLiteral("b1"), QStringLiteral("shop:a1"), QStringLiteral("在吗"));
    const auto parts = sb.chatParts(QStringLiteral("shop:a1"));
    for (const WindowChange& change : created.take())
        EXPECT_EQ(change.kind, ChangeKind::Created);
    const auto titleChanges = titles.take();
    // Without this the loop would also pass on an empty list.
    ASSERT_FALSE(titleChanges.empty());
    // A top-level window is its own topLevel, so a change of a part, such as the input box, would
    // fail here.
    for (const WindowChange& change : titleChanges)
        EXPECT_EQ(change.window, change.topLevel);
    // Nothing here happened in that process, while the filter for the client's process hears the
    // new chat window.
    EXPECT_TRUE(qq.take().empty());
    EXPECT_TRUE(Heard::has(client.take(), ChangeKind::Created, parts.frame));
}

// In real time nobody has to look for due events to happen and be told: a
// posted key reaches the client, and a buyer's scripted message its window.
TEST(ChangeNotificationsInRealTime, DueEventsAreToldWithoutAnybodyLooking)
{
    SandboxScenario scenario;
    QString error;
    ASSERT_TRUE(SandboxScenario::fromJson(R"({"sellers": [{"account": "shop"}],
        "buyers": [{"account": "b1", "seller": "shop", "messages": [{"text": "在吗", "delayMs": 300}]}]})",
                                          scenario, error))
        << error.toStdString();
    // Built directly from the scenario, as this test needs the real clock and not one moved by the
    // test.
    auto sb = SandboxWorkbench::create(scenario); // real time
    ASSERT_FALSE(sb->deterministic());
    // Atomic because the callback runs on the thread that runs the events while this one polls.
    std::atomic<int> created{0};
    auto subscription = sb->subscribe(ChangeFilter{.kinds = static_cast<unsigned>(ChangeKind::Created)},
                                      [&](const WindowChange& change) {
                                          // The parts of a chat window are created too; only the
                                          // window itself counts.
                                          if (change.window == change.topLevel)
                                              ++created;
                                      });
    QElapsedTimer timer;
    timer.start();
    // The loop never calls the workbench, so no look from here can set the due message off. It
    // comes after 300 ms; the limit of 5 s turns a lost one into a failure instead of a hang.
    while (created == 0 && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(created.load(), 0) << "the scripted buyer's chat window was told";
    // Ended before the workbench it came from.
    subscription.reset();
    sb.reset(); // ends the thread that runs the events
}

// Ending a subscription waits for a callback of it that is running: once it
// has returned, nothing of it runs again.
TEST(WindowChangeHub, AnEndedSubscriptionIsNeverCalledAgain)
{
    winsys::WindowChangeHub hub;
    std::atomic<bool> ended{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    // The callback stays in for 200 microseconds before it looks at the flag. If reset() did not
    // wait for a running call, that call would wake up after the end and be counted as late.
    auto subscription = hub.subscribe(ChangeFilter{}, [&](const WindowChange&) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (ended)
            ++lateCalls;
    });
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        // Publishes without a pause, so a call is very likely running at the moment the
        // subscription ends.
        while (!stop)
            hub.publish(WindowChange{ChangeKind::Changed, 1, 1, 1});
    });
    // Waits until calls are really coming in, or the subscription might end before the first one.
    while (calls < 10)
        std::this_thread::yield();
    subscription.reset();
    // Set only after reset() has returned, which is the moment from which no call may run.
    ended = true;
    // The publisher goes on for 20 ms more, to give a late call the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    publisher.join();
    EXPECT_EQ(lateCalls.load(), 0);
    // The hub has also dropped the subscription, not just stopped calling it.
    EXPECT_FALSE(hub.hasSubscribers());
}
