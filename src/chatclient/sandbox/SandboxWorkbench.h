#pragma once

#include "chatclient/IWindowSystem.h"
#include "chatclient/WindowChangeHub.h"
#include "chatclient/sandbox/SandboxClient.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxScheduler.h"
#include "chatclient/sandbox/SandboxWindows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ManualClock;

// The sandbox workbench: an in-process model of the seller's chat client (and
// of QQ chat windows) behind the window-system interface, so that the code
// that drives the real client runs unchanged against it. Scripted buyers write
// to the sellers; everything either side sends is recorded with its time.
//
// Time: with a manual clock the sandbox is deterministic - its world moves
// only when told (advanceBy, runToEnd, or the program's own pauses). Without
// one it follows the real clock. Either way every call first brings the
// simulated client up to date (due buyer messages, posted messages).
//
// Threads: one lock guards everything; calls from several threads are safe.
// In deterministic mode one thread should drive the time.
//
// The workbench itself is the window-system backend and the place that lock
// lives. Behind it: the window table (SandboxWindows), the chat client's
// behaviour (SandboxClient), and time with the scripted buyers and the record
// of messages (SandboxScheduler). None of them locks on its own.
class SandboxWorkbench final : public winsys::IWindowSystem,
                               public std::enable_shared_from_this<SandboxWorkbench>
{
public:
    using Handle = winsys::Handle;

    // The handles of one chat window's parts; 0 for a part that is missing.
    using ChatParts = SandboxClient::ChatParts;

    static std::shared_ptr<SandboxWorkbench> create(const SandboxScenario& scenario,
                                                    std::shared_ptr<ManualClock> clock = nullptr);
    ~SandboxWorkbench() override;

    // --- the window system ---
    std::vector<Handle> topLevelWindows(std::u16string_view className) override;
    Handle firstChild(Handle window) override;
    Handle nextSibling(Handle window) override;
    Handle parent(Handle window) override;
    std::u16string className(Handle window, int maxChars) override;
    bool sendMessage(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                     unsigned flags, unsigned timeoutMs, std::intptr_t* result) override;
    bool postMessage(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void keyboardEvent(std::uint8_t virtualKey, bool keyUp) override;
    void setCursorPos(int x, int y) override;
    void mouseLeftButton(bool down) override;
    bool isWindow(Handle window) override;
    bool isWindowEnabled(Handle window) override;
    bool isWindowVisible(Handle window) override;
    bool isIconic(Handle window) override;
    Handle foregroundWindow() override;
    std::uint32_t windowThreadId(Handle window) override;
    Handle setActiveWindow(Handle window) override;
    Handle setFocus(Handle window) override;
    bool setWindowTopMost(Handle window) override;
    bool windowRect(Handle window, winsys::Rect& rect) override;
    std::u16string processExePath(std::u16string_view exeName) override;
    int browserFromWindow(Handle window, std::shared_ptr<winsys::IBrowser>& browser) override;
    void pause(unsigned ms) override;
    // Raised from the model as it changes, on the thread that changed it and
    // under the workbench's lock. In real time the first subscription starts
    // a thread that runs due events (buyers' scripts, posted messages) on
    // time, so that their changes are told without anybody looking.
    std::unique_ptr<winsys::ChangeSubscription> subscribe(const winsys::ChangeFilter& filter,
                                                          winsys::ChangeCallback callback) override;

    // --- time ---
    bool deterministic() const { return m_scheduler.deterministic(); }
    // Runs whatever is due now (buyer messages, posted messages).
    void runPending();
    // Lets ms of simulated time pass, running events at their times. In real
    // time mode this sleeps.
    void advanceBy(qint64 ms);
    // Advances until no scripted buyer has anything left to send now or
    // later without an answer, or maxMs passed. Returns the time advanced.
    qint64 runToEnd(qint64 maxMs = 3600 * 1000);
    bool hasPendingEvents() const;
    qint64 elapsedMs() const;

    // --- what happened ---
    QList<SandboxMessage> messages() const;
    QList<SandboxMessage> messagesWith(const QString& buyer) const;
    QList<SandboxContactRequest> contactRequests() const;
    QStringList dialogLog() const;
    int timedOutSends() const;
    int mouseClicks() const;

    // --- looking at the simulated client ---
    Handle mainWindowOf(const QString& seller) const;
    Handle chatWindowOf(const QString& seller) const;
    ChatParts chatParts(const QString& seller) const;
    QString shownBuyer(const QString& seller) const;
    QStringList waitingBuyers(const QString& seller) const;
    // The transcript body markup the seller's chat window shows; empty when
    // there is no chat window.
    QString transcriptHtml(const QString& seller) const;
    QString windowText(Handle window) const;
    Handle focusWindow() const;
    bool controlDown() const;
    // The dialog of that title open for the seller; 0 when none.
    Handle dialogOf(const QString& seller, const QString& title) const;
    // QQ windows: the text typed so far, the code units received, what was sent.
    QString qqInput(Handle window) const;
    std::vector<char16_t> imeUnits(Handle window) const;
    QStringList qqSent(Handle window) const;
    // Every window, transcript and message, for printing.
    QJsonObject describe() const;

    // What one open chat window shows, for drawing it.
    struct ChatWindowView
    {
        QString seller; // name-and-sub of the login
        ChatParts parts;
        winsys::Rect rect;
        QString caption;
        QString input;           // the input box's text
        bool endEnabled = false; // the "结束对话" button can be pressed
        quint64 revision = 0;    // SandboxClient::revision of the login
        bool hasTranscript = false;
        QString transcript; // body markup, when hasTranscript
    };
    // Every open chat window of the sellers' logins, in scenario order. The
    // transcript comes only for windows whose revision differs from the one
    // in known (by seller), what a drawn window last showed, and only within
    // the `count` windows from the one at startAt on, round to the first
    // (all windows when count is negative): a caller with many windows
    // spreads its work over several looks.
    std::vector<ChatWindowView> chatWindows(const QHash<QString, quint64>& known = {}, int count = -1,
                                            size_t startAt = 0) const;
    // Whether the window at index is within that range of count windows.
    static bool inRange(size_t index, size_t windows, int count, size_t startAt);
    QStringList sellers() const;
    // Every conversation, as (buyer, seller) pairs.
    QList<QPair<QString, QString>> conversations() const;
    // The scripted buyers hold still while paused (see SandboxScheduler).
    void setScriptsPaused(bool paused);
    bool scriptsPaused() const;

    // --- acting as the user, the buyers or the client ---
    void buyerSays(const QString& buyer, const QString& seller, const QString& text);
    // The seller at the keyboard: typing into the chat window's input box
    // (replacing what is there), and typing and pressing Enter. False when
    // the seller has no chat window.
    bool sellerTypes(const QString& seller, const QString& text);
    bool sellerSends(const QString& seller, const QString& text);
    void setForeground(Handle window);
    void setEnabled(Handle window, bool enabled);
    void setVisible(Handle window, bool visible);
    // A hung window answers no sent message and ignores posts; in
    // deterministic mode each send to it costs the caller its time-out.
    void setHung(Handle window, bool hung);
    // A browser control whose document cannot be reached: no new document,
    // and documents handed out before fail their reads (a hung client).
    void setDocumentReachable(Handle window, bool reachable);
    void setBrowserUrl(Handle window, const QString& url);
    void setWindowText(Handle window, const QString& text);
    // The user moved or sized a drawn window.
    void setWindowRect(Handle window, const winsys::Rect& rect);
    // Makes one of the client's dialogs appear for the seller: "send",
    // "addFriend", "securityCheck", "message2012" or "message".
    Handle showDialog(const QString& seller, const QString& kind);
    // A bare window, for building odd window trees in tests.
    Handle addWindow(Handle parent, const QString& className, const QString& text,
                     std::uint32_t threadId = 0);
    void destroyWindow(Handle window);
    // Freed handles go to later windows, as on the desktop (off by default).
    void setReuseHandles(bool reuse);

private:
    using Role = SandboxWindows::Role;
    using Window = SandboxWindows::Window;

    class Browser;
    class Document;
    friend class Browser;
    friend class Document;

    SandboxWorkbench(const SandboxScenario& scenario, std::shared_ptr<ManualClock> clock);
    void setUp();

    // Brings the simulated client up to date before a call looks at it. Const
    // because catching up changes nothing a caller could have seen: the
    // world was due to be there already.
    void sync() const;
    // A sent or posted message arrives: what every window does with it here,
    // what only the client's own windows do in the client model.
    void deliver(Window& window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::intptr_t* result);
    QJsonObject describeWindow(const Window& window) const;
    // Runs due events on time in real-time mode, until the workbench goes.
    void runEventsOnTime();

    // Guards everything below; recursive because public calls build on one
    // another (sellerSends on sellerTypes).
    mutable std::recursive_mutex m_mutex;
    winsys::WindowChangeHub m_changes;
    SandboxScenario m_scenario;
    SandboxScheduler m_scheduler;
    SandboxWindows m_windows;
    SandboxClient m_client; // works on m_windows and m_scheduler
    bool m_controlDown = false;
    int m_mouseClicks = 0;
    int m_timedOut = 0;

    // The thread of runEventsOnTime and what wakes it: an event scheduled,
    // or the end. Its own lock, never held while taking m_mutex.
    std::mutex m_pumpMutex;
    std::condition_variable m_pumpWake;
    quint64 m_scheduledCount = 0;
    bool m_pumpStop = false;
    std::thread m_pump;
};
