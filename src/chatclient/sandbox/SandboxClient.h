#pragma once

#include "chatclient/sandbox/SandboxMarkup.h"
#include "chatclient/sandbox/SandboxScenario.h"
#include "chatclient/sandbox/SandboxWindows.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <vector>

class SandboxScheduler;

// A contact request the client sent on the seller's behalf.
struct SandboxContactRequest
{
    QString seller;
    QString buyer;
    QString verification;
};

// The simulated seller's chat client: one login per seller with its main
// window, the chat window with its controls, the conversations shown and
// waiting, the client's dialogs, and the QQ windows beside it. It decides
// what pressing Enter, the send, end and close buttons and the dialogs'
// buttons do, and what the transcript page and the buyer card show.
//
// Its windows live in the shared window table; time and the record of
// messages belong to the scheduler. Not thread-safe on its own: the
// workbench's one lock covers it.
class SandboxClient
{
public:
    using Handle = winsys::Handle;
    using Role = SandboxWindows::Role;
    using Window = SandboxWindows::Window;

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

    SandboxClient(SandboxWindows& windows, SandboxScheduler& scheduler);
    SandboxClient(const SandboxClient&) = delete;
    SandboxClient& operator=(const SandboxClient&) = delete;

    // --- set-up ---
    // Logs the scenario's sellers in, each with a main window unless logged
    // out, the first one in front, and opens the QQ windows.
    void open(const SandboxScenario& scenario);
    // The conversation a scripted buyer writes into, its transcript holding
    // the buyer's earlier conversations.
    int addBuyer(const ScenarioBuyer& buyer);

    // --- input to the client's windows ---
    // A buyer's message reaches the conversation, written at steady time at.
    void buyerMessage(int conversation, const QString& text, qint64 at);
    // The seller writes into the conversation from a script, as typed and
    // sent in the chat window: a conversation not on screen is brought up
    // first. Nothing when the seller's chat window cannot show it. A typed
    // message waits in the input box for kTypedSendMs before Enter sends
    // what the box then holds.
    void sellerWrites(int conversation, const QString& text, bool typed = false);
    static constexpr qint64 kTypedSendMs = 1500;
    // A buyer outside the scenario's scripts writes now; nothing for an
    // unknown seller or an empty buyer.
    void buyerSays(const QString& buyer, const QString& seller, const QString& text);
    // A key pressed in one of the client's windows; controlDown is the
    // desktop's Control key.
    void keyDown(Window& window, std::uintptr_t key, bool controlDown);
    void imeChar(Window& window, char16_t unit);
    // An enabled button is clicked.
    void click(Window& window);
    // The window is asked to close.
    void close(Window& window);
    // Opens the dialog of that kind for the seller: "send", "addFriend",
    // "securityCheck", "message2012" or "message". 0 for an unknown seller
    // or kind.
    Handle showDialog(const QString& seller, const QString& kind);
    // Destroys a window; the seller's chat or main window takes the login's
    // conversations with it.
    void destroyWindow(Handle window);

    // --- looking at it ---
    // The input box of the seller's chat window; null when there is none.
    Window* inputBox(const QString& seller);
    Handle mainWindowOf(const QString& seller) const;
    ChatParts chatParts(const QString& seller) const;
    QString shownBuyer(const QString& seller) const;
    QStringList waitingBuyers(const QString& seller) const;
    // The transcript body the seller's chat window shows; empty when there
    // is no chat window.
    QString transcriptHtml(const QString& seller) const;
    Handle dialogOf(const QString& seller, const QString& title) const;
    // What an embedded browser control shows: its address and body markup.
    QString browserUrl(const Window& window) const;
    QString browserBody(const Window& window) const;
    const QList<SandboxContactRequest>& contactRequests() const { return m_contactRequests; }
    const QStringList& dialogLog() const { return m_dialogLog; }
    // Every open chat window with its conversations and transcript.
    QJsonArray describeChats() const;
    // The seller logins, in scenario order.
    QStringList sellers() const;
    // One open chat window: its login (by number and name) and parts.
    struct OpenChat
    {
        int session = -1;
        QString seller;
        ChatParts parts;
        quint64 revision = 0;
    };
    // Every open chat window, in scenario order of the logins.
    std::vector<OpenChat> openChats() const;
    // The transcript body the chat window of login number s shows.
    QString transcriptOf(int s) const { return transcript(s); }
    // Every conversation the client knows, as (buyer, seller) pairs.
    QList<QPair<QString, QString>> conversations() const;
    // Goes up whenever what the seller's chat window shows of its
    // conversations changes (a message, another conversation shown, the
    // window opened or closed), so a drawn window rebuilds its transcript
    // only then. 0 for an unknown seller.
    quint64 revision(const QString& seller) const;
    // Where the chat window that opened n-th (from 0) for a login opens.
    static winsys::Rect chatWindowRect(int n);

private:
    struct Conversation
    {
        QString buyer;
        int session = -1;
        QList<TranscriptEntry> entries;
        int currentStart = 0; // entries before this one belong to earlier conversations
        bool active = false;
        std::vector<qsizetype> unseen; // buyer messages (indexes into the record) not shown yet
    };

    struct Session
    {
        ScenarioSeller config;
        std::uint32_t thread = 0;
        Handle mainWindow = 0;
        ChatParts chat;
        int shown = -1;
        std::deque<int> waiting;
        quint64 revision = 1;
        int slot = -1; // where its chat window opens, in the order chat windows first opened
    };

    int sessionOf(const QString& seller) const;
    // What the chat window of login s shows changed.
    void touch(int s);
    int conversationFor(const QString& buyer, int session);
    QString nextMsgId();

    void sellerMessage(int session, const QString& text);
    void activate(int conversation);
    void show(int session, int conversation);
    void markShown(int conversation, bool newWindow);
    void createChatWindow(int session);
    void endConversation(int session);
    void closeChatWindow(int session);

    Handle openDialog(int session, const QString& kind, const QString& buyer);
    // The button's text comes by value: the button goes with the dialog.
    void clickDialogButton(Window& dialog, QString button);
    void openChatWith(int session, const QString& buyer);

    QString transcript(int session) const;
    QString titleFor(int session) const;

    SandboxWindows& m_windows;
    SandboxScheduler& m_scheduler;
    std::uint32_t m_nextThread = 4100;
    std::uint32_t m_qqThread = 0;
    int m_nextSlot = 0;
    quint64 m_nextMsgId = 5000001;
    std::vector<Session> m_sessions;
    QHash<QString, int> m_sessionIndex; // first login of a name
    std::vector<Conversation> m_conversations;
    QHash<QString, int> m_conversationIndex; // by buyer and login
    QList<SandboxContactRequest> m_contactRequests;
    QStringList m_dialogLog;
};
