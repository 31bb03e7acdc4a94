#pragma once

#include "chatclient/sandbox/SandboxScenario.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ManualClock;

// One message that reached a conversation, from either side.
struct SandboxMessage
{
    QString buyer;  // buyer account
    QString seller; // seller name-and-sub
    bool fromSeller = false;
    QString text;
    QDateTime time;
    qint64 atMs = 0; // milliseconds since the sandbox started
    QString msgId;
    // When the message could first be seen in a chat window, in milliseconds
    // since the sandbox started: at once when its conversation is the one
    // shown, else when the conversation comes up (a chat window opens for it,
    // or the one before it is ended). -1 while it waits unseen, and for good
    // when the window closed with the conversation still waiting.
    qint64 shownAtMs = -1;
    bool shownInNewWindow = false; // a chat window was opened to show it
};

// The sandbox's time and what happens in it: the clock (manual or real),
// the queue of events due at given times, the scripted buyers who write
// their messages with delays or once answered, and the record of every
// message either side wrote.
//
// It knows conversations only by number and leaves what a message does to
// the chat client to the callback it is given. Not thread-safe on its own:
// the workbench's one lock covers it.
class SandboxScheduler
{
public:
    // A scripted buyer writes text into conversation, due at steady time at.
    using BuyerWrites = std::function<void(int conversation, const QString& text, qint64 at)>;
    // A script's seller message falls due in conversation.
    // typed: into the input box, sent a moment later.
    using SellerWrites = std::function<void(int conversation, const QString& text, bool typed)>;

    // Without a clock the scheduler follows the program's real clock.
    SandboxScheduler(std::shared_ptr<ManualClock> clock, BuyerWrites buyerWrites);
    SandboxScheduler(const SandboxScheduler&) = delete;
    SandboxScheduler& operator=(const SandboxScheduler&) = delete;

    // Starts the sandbox's time: a manual clock is first set to start when
    // that is valid.
    void start(const QDateTime& start);
    // Where a script's seller messages go; without it they are skipped.
    void setSellerWrites(SellerWrites sellerWrites) { m_sellerWrites = std::move(sellerWrites); }

    // --- time ---
    bool deterministic() const { return m_clock != nullptr; }
    qint64 steadyNow() const;
    QDateTime wallNow() const;
    // The wall time of a steady time.
    QDateTime wallAt(qint64 steady) const;
    // A steady time as milliseconds since the start.
    qint64 sinceStart(qint64 steady) const { return steady - m_startSteady; }
    qint64 elapsedMs() const { return sinceStart(steadyNow()); }

    // --- events ---
    // Events due at the same time run in the order they were scheduled.
    void schedule(qint64 due, std::function<void()> run);
    // Told whenever an event is scheduled (under the caller's lock), so that
    // whoever runs events on time can look at the queue again.
    void setOnScheduled(std::function<void()> onScheduled) { m_onScheduled = std::move(onScheduled); }
    // Runs every event due by now, also those that come due while running;
    // a call from inside an event does nothing.
    void runDue();
    // With a manual clock: moves it on by ms, stopping at each event's time
    // to run it. Without one nothing happens.
    void advance(qint64 ms);
    bool hasPending() const { return !m_events.empty(); }
    // The steady time of the next event; only when hasPending().
    qint64 nextDue() const { return m_events.front().due; }

    // --- scripted buyers ---
    // The buyer's script writes into conversation, the first message due at
    // the buyer's start plus its delay. A later script for the same
    // conversation takes the place of the earlier one.
    void addScript(int conversation, const ScenarioBuyer& buyer);
    // The seller wrote into conversation: a script that waited for an
    // answer goes on.
    void sellerAnswered(int conversation);
    // Holds the scripts: a scripted message that falls due while they are
    // held is written when they go on, at that time. Everything else (posted
    // messages, the client's own delays) keeps running.
    void setScriptsPaused(bool paused);
    bool scriptsPaused() const { return m_scriptsPaused; }

    // --- the record of messages ---
    // Keeps the message; returns its index in messages().
    qsizetype record(const SandboxMessage& message);
    // The message came up in a chat window as it was written.
    void shownAsWritten(qsizetype message);
    // The messages come up now (none before it was written), in a window
    // opened for them or not.
    void shownNow(const std::vector<qsizetype>& messages, bool newWindow);
    const QList<SandboxMessage>& messages() const { return m_messages; }
    QList<SandboxMessage> messagesWith(const QString& buyer) const;
    // Every message, for printing.
    QJsonArray describeMessages() const;

private:
    struct Event
    {
        qint64 due = 0;
        quint64 seq = 0;
        std::function<void()> run;
    };

    struct Script
    {
        QList<ScenarioMessage> messages;
        int nextMessage = 0;
        bool waitingForAnswer = false;
    };

    // Schedules the script's next message after from, or leaves the script
    // waiting for an answer.
    void scheduleNext(int conversation, qint64 from);
    // The script's next message, due at due.
    void scheduleMessage(int conversation, qint64 due);
    // The script's message at index is written by its side.
    void write(int conversation, qsizetype index, qint64 at);
    // A script's step due at due; held while the scripts are paused.
    void scheduleScript(qint64 due, std::function<void(qint64 at)> step);

    std::shared_ptr<ManualClock> m_clock;
    std::function<void()> m_onScheduled;
    BuyerWrites m_buyerWrites;
    SellerWrites m_sellerWrites;
    qint64 m_startSteady = 0;
    std::vector<Event> m_events; // kept as a heap on (due, seq)
    quint64 m_nextSeq = 0;
    bool m_running = false;
    std::unordered_map<int, Script> m_scripts; // by conversation
    bool m_scriptsPaused = false;
    std::vector<std::function<void(qint64 at)>> m_held; // steps that fell due while paused
    QList<SandboxMessage> m_messages;
};
