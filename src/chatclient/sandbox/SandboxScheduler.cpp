/*
 * Runs the sandbox's timed events, plays the scripted conversations and keeps the record of
 * messages. Events wait in a heap ordered by due time, and runDue() runs those whose time has
 * come, while advance() moves a manual clock from one event to the next. Each script keeps at most
 * its next message scheduled and queues the following one after writing, or waits for
 * sellerAnswered(). start() has to come before addScript(), since scripts count their times from
 * the moment it stores.
 */
#include "SandboxScheduler.h"

#include "base/Clock.h"

#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {

// The standard heap functions keep the largest element in front, so ordering by "later" puts the
// earliest event there. The sequence number breaks ties: of two events due at 100, the one
// scheduled first runs first.
bool eventLater(const auto& a, const auto& b)
{
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

} // namespace

// Without a manual clock the times come from the program's own clock and advance() does nothing.
// buyerWrites is called without a test, so it must be set.
SandboxScheduler::SandboxScheduler(std::shared_ptr<ManualClock> clock, BuyerWrites buyerWrites)
    : m_clock(std::move(clock)), m_buyerWrites(std::move(buyerWrites))
{
}

void SandboxScheduler::start(const QDateTime& start)
{
    if (m_clock && start.isValid())
        m_clock->set(start);
    m_startSteady = steadyNow();
}

// ---------------------------------------------------------------- time

qint64 SandboxScheduler::steadyNow() const
{
    return m_clock ? m_clock->steadyMs() : clockSteadyMs();
}

QDateTime SandboxScheduler::wallNow() const
{
    return m_clock ? m_clock->now() : clockNow();
}

// Carries the distance from now over to wall time: with steady time at 5000, a steady value of
// 4200 gives the wall time 800 ms ago.
QDateTime SandboxScheduler::wallAt(qint64 steady) const
{
    return wallNow().addMSecs(steady - steadyNow());
}

// ---------------------------------------------------------------- events

void SandboxScheduler::schedule(qint64 due, std::function<void()> run)
{
    m_events.push_back(Event{due, m_nextSeq++, std::move(run)});
    std::push_heap(m_events.begin(), m_events.end(),
                   [](const Event& a, const Event& b) { return eventLater(a, b); });
    // Told only once the event is in the heap, so the listener can already count on it.
    if (m_onScheduled)
        m_onScheduled();
}

void SandboxScheduler::runDue()
{
    // An event may end up calling this again. The inner call returns at once, and the outer loop
    // picks up whatever has become due.
    if (m_running)
        return;
    m_running = true;
    const qint64 now = steadyNow();
    while (!m_events.empty() && m_events.front().due <= now) {
        std::pop_heap(m_events.begin(), m_events.end(),
                      [](const Event& a, const Event& b) { return eventLater(a, b); });
        // Taken out of the heap before it runs, because running it may schedule more events and so
        // change m_events.
        Event event = std::move(m_events.back());
        m_events.pop_back();
        event.run();
    }
    m_running = false;
}

// Stops the clock at each due time, so an event sees the time it was meant for. From 1000,
// advance(500) with an event due at 1200 that schedules another for 1400 goes to 1200, 1400 and
// then 1500. A negative step counts as 0.
void SandboxScheduler::advance(qint64 ms)
{
    if (!m_clock)
        return;
    const qint64 target = steadyNow() + std::max<qint64>(ms, 0);
    runDue();
    while (!m_events.empty() && m_events.front().due <= target) {
        const qint64 due = m_events.front().due;
        if (due > steadyNow())
            m_clock->advanceMs(due - steadyNow());
        runDue();
    }
    if (target > steadyNow())
        m_clock->advanceMs(target - steadyNow());
    runDue();
}

// ---------------------------------------------------------------- scripted buyers

void SandboxScheduler::addScript(int conversation, const ScenarioBuyer& buyer)
{
    m_scripts[conversation].messages = buyer.messages;
    if (buyer.messages.isEmpty())
        return;
    // The first message does not wait for an answer, even if it says so. With startMs 2000 and a
    // delay of 500 it falls due 2500 ms after the start.
    const qint64 due = m_startSteady + buyer.startMs + buyer.messages.first().delayMs;
    // Written from the script as it stands when the message falls due.
    scheduleScript(due, [this, conversation](qint64 at) {
        Script& script = m_scripts[conversation];
        script.nextMessage = 1;
        write(conversation, 0, at);
        scheduleNext(conversation, at);
    });
}

// Counts from the time the previous message was due, not from when it actually ran, so lateness
// does not add up: due at 2500 but run at 2530, a delay of 1000 still leads to 3500.
void SandboxScheduler::scheduleNext(int conversation, qint64 from)
{
    const auto it = m_scripts.find(conversation);
    if (it == m_scripts.end())
        return;
    Script& script = it->second;
    if (script.nextMessage >= script.messages.size())
        return;
    const ScenarioMessage& next = script.messages.at(script.nextMessage);
    if (next.afterAnswer) {
        script.waitingForAnswer = true;
        return;
    }
    scheduleMessage(conversation, from + next.delayMs);
}

void SandboxScheduler::scheduleMessage(int conversation, qint64 due)
{
    scheduleScript(due, [this, conversation](qint64 at) {
        Script& script = m_scripts[conversation];
        // Moved on before writing, so whatever the write sets off finds the script already past
        // this message.
        const qsizetype index = script.nextMessage++;
        write(conversation, index, at);
        scheduleNext(conversation, at);
    });
}

// Only script steps go through here, so pausing holds them back while other events keep running.
// The step is handed its due time, not the current time.
void SandboxScheduler::scheduleScript(qint64 due, std::function<void(qint64 at)> step)
{
    schedule(due, [this, due, step = std::move(step)] {
        if (m_scriptsPaused)
            m_held.push_back(step);
        else
            step(due);
    });
}

void SandboxScheduler::setScriptsPaused(bool paused)
{
    if (m_scriptsPaused == paused)
        return;
    m_scriptsPaused = paused;
    if (paused)
        return;
    // What fell due meanwhile comes now, in the order it fell due.
    const qint64 now = steadyNow();
    // The list is emptied before the steps are scheduled again. They all share one due time, so
    // their sequence numbers keep the order, and if scripts are paused again before they run, they
    // return to the list in that same order.
    for (auto& step : std::exchange(m_held, {}))
        scheduleScript(now, std::move(step));
}

void SandboxScheduler::write(int conversation, qsizetype index, qint64 at)
{
    // A copy: writing may replace the script (a later one for the same conversation).
    const ScenarioMessage message = m_scripts[conversation].messages.at(index);
    if (!message.fromSeller)
        m_buyerWrites(conversation, message.text, at);
    else if (m_sellerWrites)
        m_sellerWrites(conversation, message.text, message.typed);
}

void SandboxScheduler::sellerAnswered(int conversation)
{
    const auto it = m_scripts.find(conversation);
    if (it == m_scripts.end() || !it->second.waitingForAnswer)
        return;
    Script& script = it->second;
    // Cleared at once, so a second answer before the message falls due does not schedule it twice.
    // The delay counts from the answer.
    script.waitingForAnswer = false;
    scheduleMessage(conversation, steadyNow() + script.messages.at(script.nextMessage).delayMs);
}

// ---------------------------------------------------------------- the record

qsizetype SandboxScheduler::record(const SandboxMessage& message)
{
    m_messages.append(message);
    return m_messages.size() - 1;
}

void SandboxScheduler::shownAsWritten(qsizetype message)
{
    m_messages[message].shownAtMs = m_messages[message].atMs;
}

void SandboxScheduler::shownNow(const std::vector<qsizetype>& messages, bool newWindow)
{
    const qint64 now = elapsedMs();
    for (const qsizetype i : messages) {
        // A message is never marked as shown before it was written: with now at 5000, messages
        // written at 1200 and 5010 get 5000 and 5010.
        m_messages[i].shownAtMs = std::max(now, m_messages[i].atMs);
        m_messages[i].shownInNewWindow = newWindow;
    }
}

// Matches the buyer's name exactly, across all sellers, and returns copies in the order of
// recording.
QList<SandboxMessage> SandboxScheduler::messagesWith(const QString& buyer) const
{
    QList<SandboxMessage> found;
    for (const SandboxMessage& message : m_messages) {
        if (message.buyer == buyer)
            found.append(message);
    }
    return found;
}

QJsonArray SandboxScheduler::describeMessages() const
{
    QJsonArray sent;
    for (const SandboxMessage& message : m_messages) {
        QJsonObject m;
        m.insert(QStringLiteral("atMs"), message.atMs);
        m.insert(QStringLiteral("time"), message.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        m.insert(QStringLiteral("buyer"), message.buyer);
        m.insert(QStringLiteral("seller"), message.seller);
        m.insert(QStringLiteral("from"),
                 message.fromSeller ? QStringLiteral("seller") : QStringLiteral("buyer"));
        m.insert(QStringLiteral("text"), message.text);
        sent.append(m);
    }
    return sent;
}
