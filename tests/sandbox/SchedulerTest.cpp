// The sandbox's time on its own: the event queue and the scripted buyers,
// driven through the scheduler without a chat client behind it.
#include "base/Clock.h"
#include "chatclient/sandbox/SandboxScheduler.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <tuple>
#include <vector>

namespace {

struct Written
{
    int conversation = 0;
    QString text;
    qint64 atMs = 0; // since the start

    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os)
{
    *os << "{" << w.conversation << ", " << w.text.toStdString() << ", " << w.atMs << "}";
}

SandboxMessage fromBuyer(const QString& buyer, qint64 atMs)
{
    SandboxMessage message;
    message.buyer = buyer;
    message.seller = QStringLiteral("shop");
    message.text = QStringLiteral("在吗");
    message.atMs = atMs;
    return message;
}

} // namespace

TEST(SandboxScheduler, EventsRunAtTheirTimesInTheOrderTheyWereScheduled)
{
    auto clock = std::make_shared<ManualClock>();
    SandboxScheduler scheduler(clock, [](int, const QString&, qint64) {});
    scheduler.start({});
    const qint64 t0 = scheduler.steadyNow();

    std::vector<std::pair<QString, qint64>> ran; // what ran, when (since the start)
    const auto note = [&](const QString& what) { ran.emplace_back(what, scheduler.elapsedMs()); };
    scheduler.schedule(t0 + 100, [&] {
        note(QStringLiteral("b1"));
        // b2 and b3 are due as well, but a catch-up from inside an event
        // must not run them in the middle of this one.
        scheduler.runDue();
        note(QStringLiteral("b1 done"));
        scheduler.schedule(scheduler.steadyNow() + 30, [&] { note(QStringLiteral("c")); });
        scheduler.schedule(scheduler.steadyNow() + 500, [&] { note(QStringLiteral("late")); });
    });
    scheduler.schedule(t0 + 50, [&] { note(QStringLiteral("a")); });
    scheduler.schedule(t0 + 100, [&] { note(QStringLiteral("b2")); });
    scheduler.schedule(t0 + 100, [&] { note(QStringLiteral("b3")); });

    scheduler.advance(200);
    const std::vector<std::pair<QString, qint64>> expected = {
        {QStringLiteral("a"), 50},   {QStringLiteral("b1"), 100}, {QStringLiteral("b1 done"), 100},
        {QStringLiteral("b2"), 100}, {QStringLiteral("b3"), 100}, {QStringLiteral("c"), 130},
    };
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(scheduler.elapsedMs(), 200) << "the clock ends where it was sent, not at the last event";
    ASSERT_TRUE(scheduler.hasPending());
    EXPECT_EQ(scheduler.nextDue(), t0 + 600);
}

TEST(SandboxScheduler, ScriptsKeepTheirOwnTimesWhenTheClockRunsAhead)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<Written> written;
    qint64 t0 = 0;
    SandboxScheduler scheduler(clock, [&](int conversation, const QString& text, qint64 at) {
        written.push_back({conversation, text, at - t0});
    });
    scheduler.start(QDateTime(QDate(2013, 5, 12), QTime(9, 0)));
    t0 = scheduler.steadyNow();
    EXPECT_EQ(clock->now(), QDateTime(QDate(2013, 5, 12), QTime(9, 0)));

    ScenarioBuyer tom;
    tom.startMs = 1000;
    tom.messages = {{QStringLiteral("在吗"), 500, false},
                    {QStringLiteral("有货吗"), 200, false},
                    {QStringLiteral("好的"), 300, true}};
    ScenarioBuyer ann;
    ann.messages = {{QStringLiteral("hi"), 1600, false}};
    scheduler.addScript(3, tom);
    scheduler.addScript(7, ann);

    // Someone else moves the shared clock far ahead; one catch-up then
    // writes everything due since, each message at its scripted time and
    // the next one counted from there, not from now.
    clock->advanceMs(10000);
    scheduler.runDue();
    const std::vector<Written> expected = {
        {3, QStringLiteral("在吗"), 1500},
        {7, QStringLiteral("hi"), 1600},
        {3, QStringLiteral("有货吗"), 1700},
    };
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(scheduler.hasPending()) << "the last message waits for an answer";

    scheduler.sellerAnswered(7); // no script there waits: nothing happens
    EXPECT_FALSE(scheduler.hasPending());
    scheduler.sellerAnswered(3);
    scheduler.advance(299);
    EXPECT_EQ(written.size(), 3u);
    scheduler.advance(1);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written.back(), (Written{3, QStringLiteral("好的"), 10300}));
    scheduler.sellerAnswered(3);
    EXPECT_FALSE(scheduler.hasPending()) << "an answer after the script's end starts nothing";
}

TEST(SandboxScheduler, ShownTimesTellALateWindowFromOneAlreadyOpen)
{
    auto clock = std::make_shared<ManualClock>();
    SandboxScheduler scheduler(clock, [](int, const QString&, qint64) {});
    scheduler.start({});
    clock->advanceMs(3000);

    // Both written at 1000 and caught up with at 3000: one conversation
    // comes up only now, the other was on screen as the message came.
    const qsizetype waited = scheduler.record(fromBuyer(QStringLiteral("tom"), 1000));
    const qsizetype asWritten = scheduler.record(fromBuyer(QStringLiteral("ann"), 1000));
    EXPECT_EQ(scheduler.messages().at(waited).shownAtMs, -1) << "unseen until shown";

    scheduler.shownNow({waited}, true);
    scheduler.shownAsWritten(asWritten);
    const QList<SandboxMessage>& record = scheduler.messages();
    EXPECT_EQ(std::tuple(record.at(waited).shownAtMs, record.at(waited).shownInNewWindow),
              std::tuple(3000, true));
    EXPECT_EQ(std::tuple(record.at(asWritten).shownAtMs, record.at(asWritten).shownInNewWindow),
              std::tuple(1000, false));
    EXPECT_EQ(scheduler.messagesWith(QStringLiteral("tom")).size(), 1);
}

TEST(SandboxScheduler, HeldScriptsWriteWhenResumedWhileOtherEventsKeepRunning)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<Written> written;
    SandboxScheduler* self = nullptr;
    SandboxScheduler scheduler(clock, [&](int conversation, const QString& text, qint64 at) {
        written.push_back({conversation, text, self->sinceStart(at)});
    });
    self = &scheduler;
    scheduler.start({});
    ScenarioBuyer buyer;
    buyer.messages = {ScenarioMessage{QStringLiteral("一"), 100}, ScenarioMessage{QStringLiteral("二"), 100}};
    scheduler.addScript(7, buyer);
    bool posted = false;
    scheduler.schedule(scheduler.steadyNow() + 150, [&] { posted = true; });

    scheduler.setScriptsPaused(true);
    scheduler.advance(1000);
    EXPECT_TRUE(written.empty()) << "held";
    EXPECT_TRUE(posted) << "the client's own events are not held";
    EXPECT_FALSE(scheduler.hasPending());

    scheduler.setScriptsPaused(false);
    scheduler.advance(0);
    scheduler.advance(100);
    // What fell due while held comes at the moment of resuming; the rest keeps
    // its delay from there.
    EXPECT_EQ(written,
              (std::vector<Written>{{7, QStringLiteral("一"), 1000}, {7, QStringLiteral("二"), 1100}}));
}
