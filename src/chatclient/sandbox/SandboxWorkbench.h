#pragma once

#include "chatclient/IWindowSystem.h"
#include "chatclient/sandbox/SandboxMarkup.h"
#include "chatclient/sandbox/SandboxScenario.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

// A contact request the client sent on the seller's behalf.
struct SandboxContactRequest
{
    QString seller;
    QString buyer;
    QString verification;
};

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
class SandboxWorkbench final : public winsys::IWindowSystem,
                               public std::enable_shared_from_this<SandboxWorkbench>
{
public:
    using Handle = winsys::Handle;

    // The handles of one chat window's parts; 0 for a part that is missing.
    struct ChatParts
    {
        Handle frame = 0;
        Handle container = 0;
        Handle edit = 0;
        Handle sendButton = 0;
        Handle endButton = 0;   // "结束对话"
        Handle closeButton = 0; // "关闭"
        Handle transcript = 0;  // browser control of the transcript page
        Handle sidePanel = 0;
        Handle info = 0; // browser control of the buyer card
    };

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

    // --- time ---
    bool deterministic() const { return m_clock != nullptr; }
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
    void setDocumentReachable(Handle window, bool reachable);
    void setBrowserUrl(Handle window, const QString& url);
    void setWindowText(Handle window, const QString& text);
    // Makes one of the client's dialogs appear for the seller: "send",
    // "addFriend", "securityCheck", "message2012" or "message".
    Handle showDialog(const QString& seller, const QString& kind);
    // A bare window, for building odd window trees in tests.
    Handle addWindow(Handle parent, const QString& className, const QString& text,
                     std::uint32_t threadId = 0);
    void destroyWindow(Handle window);

private:
    enum class Role {
        Plain,
        MainFrame,
        ChatFrame,
        Edit,
        SendButton,
        EndButton,
        CloseButton,
        TranscriptBrowser,
        InfoBrowser,
        Dialog,
        DialogButton,
        QQFrame,
    };

    struct Window
    {
        Handle handle = 0;
        Handle parent = 0;
        std::vector<Handle> children;
        QString className;
        QString text;
        std::uint32_t thread = 0;
        Role role = Role::Plain;
        int session = -1;
        bool visible = true;
        bool enabled = true;
        bool iconic = false;
        bool hung = false;
        bool documentReachable = true;
        bool topMost = false;
        QString urlOverride;
        bool hasUrlOverride = false;
        int selStart = 0;
        int selEnd = 0;
        QString dialogKind;
        QString pendingBuyer; // dialogs: the buyer being opened
        bool allSelected = false;
        std::vector<char16_t> ime;
        QStringList sent;
    };

    struct Conversation
    {
        QString buyer;
        int session = -1;
        int scriptBuyer = -1; // index into the scenario's buyers, -1 when none
        QList<TranscriptEntry> entries;
        int currentStart = 0; // entries before this one belong to earlier conversations
        bool active = false;
        int nextMessage = 0;
        bool waitingForAnswer = false;
        std::vector<qsizetype> unseen; // buyer messages (indexes into m_messages) not shown yet
    };

    struct Session
    {
        ScenarioSeller config;
        std::uint32_t thread = 0;
        Handle mainWindow = 0;
        ChatParts chat;
        int shown = -1;
        std::deque<int> waiting;
    };

    struct Event
    {
        qint64 due = 0;
        quint64 seq = 0;
        std::function<void()> run;
    };

    class Browser;
    class Document;
    friend class Browser;
    friend class Document;

    SandboxWorkbench(const SandboxScenario& scenario, std::shared_ptr<ManualClock> clock);
    void setUp();

    qint64 steadyNow() const;
    QDateTime wallNow() const;
    QDateTime wallAt(qint64 steady) const;
    void schedule(qint64 due, std::function<void()> run);
    void sync();
    void advanceLocked(qint64 ms);

    Window* find(Handle handle);
    const Window* find(Handle handle) const;
    Handle newWindow(Handle parent, const QString& className, const QString& text, std::uint32_t thread,
                     Role role, int session = -1);
    void destroyTree(Handle handle);
    void raise(Handle handle);
    bool visibleChain(Handle handle) const;
    int sessionOf(const QString& seller) const;

    int conversationFor(const QString& buyer, int session);
    void buyerMessage(int conversation, const QString& text, qint64 at);
    void scheduleNextScripted(int conversation, qint64 from);
    void sellerMessage(int session, const QString& text);
    void activate(int conversation);
    void show(int session, int conversation);
    void markShown(int conversation, bool newWindow);
    void createChatWindow(int session);
    void endConversation(int session);
    void closeChatWindow(int session);
    void deliver(Window& window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::intptr_t* result);
    void clickDialogButton(Window& dialog, QString button);
    Handle openDialog(int session, const QString& kind, const QString& buyer);
    void openChatWith(int session, const QString& buyer);

    QString transcriptLocked(int session) const;
    QString browserUrl(const Window& window) const;
    QString titleFor(int session) const;
    QJsonObject describeWindow(const Window& window) const;

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<ManualClock> m_clock;
    SandboxScenario m_scenario;
    qint64 m_startSteady = 0;
    std::unordered_map<Handle, Window> m_windows; // looked up on every call
    std::vector<Handle> m_zOrder;                 // top-level windows, topmost first
    Handle m_nextHandle = 0x10010;
    std::uint32_t m_nextThread = 4100;
    std::uint32_t m_qqThread = 0;
    Handle m_foreground = 0;
    Handle m_focus = 0;
    bool m_controlDown = false;
    int m_mouseClicks = 0;
    int m_timedOut = 0;
    quint64 m_nextSeq = 0;
    quint64 m_nextMsgId = 5000001;
    std::vector<Event> m_events; // kept as a heap on (due, seq)
    std::vector<Session> m_sessions;
    std::vector<Conversation> m_conversations;
    QList<SandboxMessage> m_messages;
    QList<SandboxContactRequest> m_contactRequests;
    QStringList m_dialogLog;
    bool m_syncing = false;
};
