/*
 * Simulates a seller's chat client: logins, conversations with buyers, chat windows and dialogs.
 * The window tree lives in m_windows, while clocks, delayed actions and the message log belong to
 * m_scheduler. open() has to run first, since it creates the sessions that sellers are looked up
 * in. A buyer's message then passes through buyerMessage() and activate() to show(), which builds
 * the chat window when there is none, and input to windows arrives through keyDown(), click() and
 * close(). Sessions and conversations refer to each other by index into their containers, with -1
 * for none.
 */
#include "SandboxClient.h"

#include "base/AnsiCodec.h"
#include "chatclient/sandbox/SandboxScheduler.h"

#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {

const QString kFrameClass = QStringLiteral("StandardFrame");
const QString kWindowClass = QStringLiteral("StandardWindow");
const QString kButtonClass = QStringLiteral("StandardButton");
const QString kDialogClass = QStringLiteral("#32770");
const QString kQqClass = QStringLiteral("TXGuiFoundation");
const QString kSitePrefix = QStringLiteral("cntaobao");
const QString kEndText = QStringLiteral("结束对话");
const QString kCloseText = QStringLiteral("关闭");
const QString kSendDialogTitle = QStringLiteral("指定用户发送");

// The client puts account names into page addresses as ANSI bytes,
// percent-encoded, and then encodes the percent signs once more.
QString doubleEncode(const QString& account)
{
    // Letters, digits, '-', '_' and '.' pass through unchanged; each other byte becomes '%' and
    // two upper-case hex digits. A space turns into %20 here and leaves the function as %2520.
    QString once;
    for (const char byte : toAnsi(account)) {
        // Where char is signed, bytes from 0x80 up would be negative and would not format as two
        // hex digits.
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '_' || b == '.')
            once += QChar(b);
        else
            once += QStringLiteral("%%1").arg(b, 2, 16, QChar(u'0')).toUpper();
    }
    // Unescaped bytes are never '%', so each percent sign replaced here starts an escape written
    // above.
    return once.replace(u'%', QStringLiteral("%25"));
}

} // namespace

SandboxClient::SandboxClient(SandboxWindows& windows, SandboxScheduler& scheduler)
    : m_windows(windows), m_scheduler(scheduler)
{
}

// ---------------------------------------------------------------- set-up

void SandboxClient::open(const SandboxScenario& scenario)
{
    for (const ScenarioSeller& config : scenario.sellers) {
        Session session;
        session.config = config;
        session.thread = m_nextThread++;
        // When two logins share an account name, the first keeps the index entry. The second still
        // gets its own session and windows, but a lookup by name does not reach it.
        if (!m_sessionIndex.contains(session.config.account))
            m_sessionIndex.insert(session.config.account, static_cast<int>(m_sessions.size()));
        m_sessions.push_back(session);
        const int index = static_cast<int>(m_sessions.size()) - 1;
        // A seller who is not logged in keeps a session without a main window, so activate()
        // queues the buyers who write to it.
        if (!config.loggedIn)
            continue;
        const Handle main = m_windows.add(0, kFrameClass, config.account + QStringLiteral("-卖家工作台"),
                                          session.thread, Role::MainFrame, index);
        const Handle panel =
            m_windows.add(main, kWindowClass, QStringLiteral("MainPanel"), session.thread, Role::Plain);
        m_windows.add(panel, QStringLiteral("FixedToolBar"), QString(), session.thread, Role::Plain);
        m_windows.add(panel, QStringLiteral("ContactList"), QString(), session.thread, Role::Plain);
        // The handle goes into the stored element, because the local session was copied into the
        // container before the window existed.
        m_sessions[static_cast<size_t>(index)].mainWindow = main;
    }
    // The first seller of the scenario decides the foreground window; if that one is not logged
    // in, the foreground is left as it is.
    if (!m_sessions.empty() && m_sessions.front().mainWindow)
        m_windows.setForeground(m_sessions.front().mainWindow);

    if (!scenario.qq.isEmpty()) {
        // All windows of this kind share one thread id, whereas each session above has its own.
        m_qqThread = m_nextThread++;
        m_windows.add(0, kQqClass, QStringLiteral("QQ2012"), m_qqThread, Role::Plain);
        for (const ScenarioQq& qq : scenario.qq)
            m_windows.add(0, kQqClass, qq.title, m_qqThread, Role::QQFrame);
    }
}

int SandboxClient::addBuyer(const ScenarioBuyer& buyer)
{
    // The buyer's seller must be among those given to open(): the index is used below without a
    // check for -1.
    const int session = sessionOf(buyer.seller);
    const int c = conversationFor(buyer.account, session);
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    const QString seller = m_sessions[static_cast<size_t>(session)].config.account;
    for (const ScenarioHistoryEntry& old : buyer.history) {
        TranscriptEntry entry;
        entry.self = old.fromSeller;
        entry.sendId = kSitePrefix + (old.fromSeller ? seller : buyer.account);
        entry.senderName = old.fromSeller ? seller : buyer.account;
        // History without a valid time is dated one day before the current wall time.
        entry.time = old.time.isValid() ? old.time : m_scheduler.wallNow().addDays(-1);
        entry.msgId = nextMsgId();
        entry.text = old.text;
        conversation.entries.append(entry);
    }
    // Entries before this index count as history in transcript(). With three old entries it
    // becomes 3, so the first new message, at index 3, belongs to the current conversation.
    conversation.currentStart = static_cast<int>(conversation.entries.size());
    return c;
}

int SandboxClient::sessionOf(const QString& seller) const
{
    // The first login of that name, as a search in scenario order finds it.
    return m_sessionIndex.value(seller, -1);
}

int SandboxClient::conversationFor(const QString& buyer, int session)
{
    // The newline keeps name and number apart: buyer "a1" in session 2 and buyer "a" in session 12
    // would otherwise both give "a12".
    const QString key = buyer + u'\n' + QString::number(session);
    if (const auto it = m_conversationIndex.constFind(key); it != m_conversationIndex.constEnd())
        return it.value();
    Conversation conversation;
    conversation.buyer = buyer;
    conversation.session = session;
    // Adding an element may move the stored ones, so callers get an index and take their reference
    // to the conversation after this call.
    m_conversations.push_back(conversation);
    const int index = static_cast<int>(m_conversations.size()) - 1;
    m_conversationIndex.insert(key, index);
    return index;
}

void SandboxClient::touch(int s)
{
    // Call this after or around each change to what the transcript shows. The revision lets a
    // caller of revision() or openChats() notice the change without comparing texts, and the
    // notice goes to the transcript window, or to the frame while there is no transcript.
    Session& session = m_sessions[static_cast<size_t>(s)];
    ++session.revision;
    m_windows.changed(session.chat.transcript != 0 ? session.chat.transcript : session.chat.frame);
}

QString SandboxClient::nextMsgId()
{
    return QString::number(m_nextMsgId++);
}

// ---------------------------------------------------------------- conversations

void SandboxClient::buyerMessage(int c, const QString& text, qint64 at)
{
    // The time `at` is on the scheduler's steady clock. The transcript entry gets it as wall time,
    // and the recorded message also gets it as time since the start.
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    TranscriptEntry entry;
    entry.sendId = kSitePrefix + conversation.buyer;
    entry.senderName = conversation.buyer;
    entry.time = m_scheduler.wallAt(at);
    entry.msgId = nextMsgId();
    entry.text = text;
    conversation.entries.append(entry);
    const Session& session = m_sessions[static_cast<size_t>(conversation.session)];
    // record() returns the message's index in the log, which waits in `unseen` until the
    // conversation comes on screen.
    conversation.unseen.push_back(
        m_scheduler.record(SandboxMessage{conversation.buyer, session.config.account, false, text, entry.time,
                                          m_scheduler.sinceStart(at), entry.msgId}));
    touch(conversation.session);
    // For a conversation that was not active this may call show(), which already reports and
    // empties `unseen`; the loop below then finds nothing. For one already on screen it returns at
    // once, and the loop reports the new message.
    activate(c);
    // Written to the conversation on screen: the seller sees it as it comes.
    if (m_sessions[static_cast<size_t>(conversation.session)].shown == c) {
        for (const qsizetype i : std::exchange(m_conversations[static_cast<size_t>(c)].unseen, {}))
            m_scheduler.shownAsWritten(i);
    }
}

void SandboxClient::buyerSays(const QString& buyer, const QString& seller, const QString& text)
{
    const int s = sessionOf(seller);
    // An unknown seller or an empty buyer name is ignored without creating a conversation.
    if (s < 0 || buyer.isEmpty())
        return;
    buyerMessage(conversationFor(buyer, s), text, m_scheduler.steadyNow());
}

void SandboxClient::sellerWrites(int c, const QString& text, bool typed)
{
    const int s = m_conversations[static_cast<size_t>(c)].session;
    // Without a chat window there is nothing to write in, so the text is dropped and no window is
    // opened for it.
    if (s < 0 || m_sessions[static_cast<size_t>(s)].chat.frame == 0)
        return;
    // Sending goes to the conversation on screen, so the wanted one has to be shown first. This
    // also clears the input box, which is why the text is put in afterwards.
    if (m_sessions[static_cast<size_t>(s)].shown != c)
        show(s, c);
    Window* edit = m_windows.find(m_sessions[static_cast<size_t>(s)].chat.edit);
    // Text that is not typed, or that finds no input box, is sent at once and leaves the box
    // alone.
    if (!typed || !edit) {
        sellerMessage(s, text);
        return;
    }
    // A seller types into the chat window in front: clicking into its input
    // box brings it there, as in the real client.
    m_windows.setForeground(m_sessions[static_cast<size_t>(s)].chat.frame);
    edit->text = text;
    // The caret ends up behind the text with nothing selected.
    edit->selStart = edit->selEnd = static_cast<int>(text.size());
    m_windows.changed(edit->handle);
    // The task keeps the session index and looks the box up again when it runs. It sends what the
    // box holds then, so text cleared by a switch to another conversation in the meantime is not
    // sent to the wrong buyer. The task also uses this object, which must still exist at that
    // time.
    m_scheduler.schedule(m_scheduler.steadyNow() + kTypedSendMs, [this, s] {
        // The window may have gone meanwhile; then nothing is sent.
        if (Window* box = m_windows.find(m_sessions[static_cast<size_t>(s)].chat.edit))
            keyDown(*box, winsys::kVkReturn, false);
    });
}

void SandboxClient::sellerMessage(int s, const QString& text)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    // The message goes to the conversation on screen; with none there it is dropped and nothing is
    // recorded.
    if (session.shown < 0)
        return;
    const int c = session.shown;
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    TranscriptEntry entry;
    entry.self = true;
    entry.sendId = kSitePrefix + session.config.account;
    entry.senderName = session.config.account;
    entry.time = m_scheduler.wallNow();
    entry.msgId = nextMsgId();
    entry.text = text;
    conversation.entries.append(entry);
    const qint64 now = m_scheduler.elapsedMs();
    m_scheduler.record(SandboxMessage{conversation.buyer, session.config.account, true, text, entry.time, now,
                                      entry.msgId, now});
    touch(s);
    m_scheduler.sellerAnswered(c);
}

void SandboxClient::activate(int c)
{
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    // An active conversation is either on screen or already waiting, so returning here keeps it
    // from being queued twice.
    if (conversation.active)
        return;
    conversation.active = true;
    Session& session = m_sessions[static_cast<size_t>(conversation.session)];
    // A conversation comes on screen at once when the login has a main window and shows nothing;
    // otherwise it joins the end of the queue. If A, B and C write in that order, A is shown, B
    // and C wait, and ending A brings up B.
    if (session.shown < 0 && session.mainWindow != 0)
        show(conversation.session, c);
    else
        session.waiting.push_back(c);
}

void SandboxClient::show(int s, int c)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    session.shown = c;
    // The conversation may come from the queue or not; erasing by value covers both. The index was
    // passed by value, so a caller may hand in the front element that is removed here.
    std::erase(session.waiting, c);
    touch(s);
    // Remembered before createChatWindow() fills in the frame, because markShown() reports whether
    // the messages appeared with a new window. Later conversations reuse the window and change its
    // title and content.
    const bool newWindow = session.chat.frame == 0;
    if (newWindow)
        createChatWindow(s);
    markShown(c, newWindow);
    if (Window* frame = m_windows.find(session.chat.frame)) {
        frame->text = titleFor(s);
        m_windows.changed(frame->handle);
    }
    // A draft for the previous buyer must not be sent to the next one.
    if (Window* edit = m_windows.find(session.chat.edit)) {
        edit->text.clear();
        edit->selStart = edit->selEnd = 0;
    }
}

void SandboxClient::markShown(int c, bool newWindow)
{
    // The list is emptied as it is handed over, so a message is reported as shown once, however
    // often its conversation comes back on screen.
    m_scheduler.shownNow(std::exchange(m_conversations[static_cast<size_t>(c)].unseen, {}), newWindow);
}

QString SandboxClient::titleFor(int s) const
{
    const Session& session = m_sessions[static_cast<size_t>(s)];
    // With no conversation on screen the name is empty and the title starts with the separator.
    const QString buyer =
        session.shown >= 0 ? m_conversations[static_cast<size_t>(session.shown)].buyer : QString();
    return buyer + QStringLiteral(" - ") + session.config.account;
}

void SandboxClient::createChatWindow(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    const std::uint32_t thread = session.thread;
    const QString& browserClass = SandboxWindows::kBrowserClass;
    ChatParts parts;
    parts.frame = m_windows.add(0, kFrameClass, QString(), thread, Role::ChatFrame, s);
    // The slot is assigned with the first chat window and then kept, so a window that is closed
    // and opened again returns to the same place.
    if (session.slot < 0)
        session.slot = m_nextSlot++;
    m_windows.find(parts.frame)->rect = chatWindowRect(session.slot);
    parts.container = m_windows.add(parts.frame, kWindowClass, QStringLiteral("ChatView_ExpandContainer"),
                                    thread, Role::Plain, s);
    // The transcript browser hangs four levels below the container: message view, embedding,
    // document view, browser. The buyer card further down repeats the last three levels under its
    // own host.
    const Handle msgView =
        m_windows.add(parts.container, kWindowClass, QStringLiteral("MsgView"), thread, Role::Plain, s);
    const Handle embedding =
        m_windows.add(msgView, QStringLiteral("Shell Embedding"), QString(), thread, Role::Plain, s);
    const Handle docView =
        m_windows.add(embedding, QStringLiteral("Shell DocObject View"), QString(), thread, Role::Plain, s);
    parts.transcript = m_windows.add(docView, browserClass, QString(), thread, Role::TranscriptBrowser, s);
    parts.edit =
        m_windows.add(parts.container, QStringLiteral("RichEditComponent"), QString(), thread, Role::Edit, s);
    parts.sendButton =
        m_windows.add(parts.container, kButtonClass, QStringLiteral("发送"), thread, Role::SendButton, s);
    // With kEndText both buttons exist and the enabled setting applies to the end button. With
    // kCloseText there is just the close button, and the setting applies to that. Other values
    // create neither.
    const QString endButton = session.config.endButton;
    if (endButton == kEndText) {
        parts.endButton = m_windows.add(parts.container, kButtonClass, kEndText, thread, Role::EndButton, s);
        m_windows.find(parts.endButton)->enabled = session.config.endButtonEnabled;
    }
    if (endButton == kEndText || endButton == kCloseText) {
        parts.closeButton =
            m_windows.add(parts.container, kButtonClass, kCloseText, thread, Role::CloseButton, s);
        if (endButton == kCloseText)
            m_windows.find(parts.closeButton)->enabled = session.config.endButtonEnabled;
    }
    parts.sidePanel =
        m_windows.add(parts.frame, kWindowClass, QStringLiteral("SidePanel"), thread, Role::Plain, s);
    // Hiding the panel does not leave out its children: the card browser is created either way.
    m_windows.find(parts.sidePanel)->visible = session.config.infoView;
    const Handle cardHost =
        m_windows.add(parts.sidePanel, kWindowClass, QStringLiteral("CardHost"), thread, Role::Plain, s);
    const Handle cardEmbedding =
        m_windows.add(cardHost, QStringLiteral("Shell Embedding"), QString(), thread, Role::Plain, s);
    const Handle cardDocView = m_windows.add(cardEmbedding, QStringLiteral("Shell DocObject View"), QString(),
                                             thread, Role::Plain, s);
    parts.info = m_windows.add(cardDocView, browserClass, QString(), thread, Role::InfoBrowser, s);
    // The handles are stored once the whole window is built. From here on the frame is not 0,
    // which the other methods read as an open chat window.
    session.chat = parts;
}

void SandboxClient::endConversation(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    touch(s);
    if (session.shown >= 0) {
        Conversation& conversation = m_conversations[static_cast<size_t>(session.shown)];
        conversation.active = false;
        // What was said so far becomes history. After five entries the value is 5, so when the
        // buyer writes again those five are marked as old and the sixth is current.
        conversation.currentStart = static_cast<int>(conversation.entries.size());
        session.shown = -1;
    }
    // The next buyer in line takes over the same window; with nobody waiting the window closes.
    if (!session.waiting.empty())
        show(s, session.waiting.front());
    else
        closeChatWindow(s);
}

void SandboxClient::closeChatWindow(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    // Called while the chat handles are still set, so that the notice can name the transcript
    // window that is about to go.
    touch(s);
    // Closing ends the waiting conversations along with the one on screen. They become inactive,
    // so a later message from one of these buyers goes through activate() as a first one would.
    // The copy is needed because the queue is cleared below.
    std::vector<int> ended(session.waiting.begin(), session.waiting.end());
    if (session.shown >= 0)
        ended.push_back(session.shown);
    for (const int c : ended) {
        Conversation& conversation = m_conversations[static_cast<size_t>(c)];
        conversation.active = false;
        conversation.currentStart = static_cast<int>(conversation.entries.size());
        conversation.unseen.clear(); // gone with the window: never shown as new
    }
    session.waiting.clear();
    session.shown = -1;
    m_windows.destroy(session.chat.frame);
    // The frame handle must be reset after the window is destroyed: show() builds a new window
    // only when it finds 0 here.
    session.chat = ChatParts();
}

// ---------------------------------------------------------------- dialogs

SandboxClient::Handle SandboxClient::openDialog(int s, const QString& kind, const QString& buyer)
{
    // The kind selects the title, fields and buttons. The spaces inside the captions matter, since
    // clickDialogButton() compares the whole text: the cancel button of "send" has one space, the
    // confirm button of "addFriend" has two.
    const std::uint32_t thread = m_sessions[static_cast<size_t>(s)].thread;
    QString title;
    QStringList buttons;
    bool withEdit = false;
    bool withSearch = false;
    if (kind == QLatin1String("send")) {
        title = kSendDialogTitle;
        buttons = {QStringLiteral("发 送"), QStringLiteral("取 消")};
        withEdit = true;
    } else if (kind == QLatin1String("addFriend")) {
        title = QStringLiteral("添加好友");
        buttons = {QStringLiteral("确  定"), QStringLiteral("取  消")};
        withEdit = withSearch = true;
    } else if (kind == QLatin1String("securityCheck")) {
        title = QStringLiteral("阿里旺旺 - 安全验证");
        buttons = {QStringLiteral("确定"), QStringLiteral("取消")};
    } else if (kind == QLatin1String("message2012")) {
        title = QStringLiteral("阿里旺旺2012");
        buttons = {QStringLiteral("确定"), QStringLiteral("取消")};
    } else if (kind == QLatin1String("message")) {
        title = QStringLiteral("阿里旺旺");
        buttons = {QStringLiteral("确定")};
    } else {
        // An unknown kind opens nothing and leaves no trace in the dialog log.
        return 0;
    }
    const Handle dialog = m_windows.add(0, kDialogClass, title, thread, Role::Dialog, s);
    Window& window = *m_windows.find(dialog);
    // Kept for clickDialogButton(), which uses the kind to decide what a button does and the buyer
    // to know whom a follow-up dialog is about.
    window.dialogKind = kind;
    window.pendingBuyer = buyer;
    if (withSearch)
        m_windows.add(dialog, QStringLiteral("SearchInput"), QString(), thread, Role::Plain, s);
    if (withEdit)
        m_windows.add(dialog, QStringLiteral("EditComponent"), QString(), thread, Role::Plain, s);
    for (const QString& text : buttons)
        m_windows.add(dialog, kButtonClass, text, thread, Role::DialogButton, s);
    m_windows.setForeground(dialog);
    m_dialogLog.append(QStringLiteral("open ") + title);
    return dialog;
}

void SandboxClient::openChatWith(int s, const QString& buyer)
{
    // This can run some time after the click that asked for it, when the seller may have logged
    // out. An empty name comes from a dialog opened without a buyer.
    if (m_sessions[static_cast<size_t>(s)].mainWindow == 0 || buyer.isEmpty())
        return;
    const int c = conversationFor(buyer, s);
    Session& session = m_sessions[static_cast<size_t>(s)];
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    // The chat the seller asked for comes to the front; the one shown so far
    // waits first in line.
    if (session.shown >= 0 && session.shown != c)
        session.waiting.push_front(session.shown);
    // Marked active here because activate() is bypassed; otherwise the buyer's next message would
    // put the conversation on screen into the queue as well.
    conversation.active = true;
    show(s, c);
    m_dialogLog.append(QStringLiteral("chat ") + buyer);
}

void SandboxClient::clickDialogButton(Window& dialog, QString button)
{
    // What is needed later is copied first, because destroying the dialog ends the window that
    // `dialog` refers to. The caption is passed by value for the same reason: it belongs to a
    // child button.
    const int s = dialog.session;
    const QString kind = dialog.dialogKind;
    const Handle handle = dialog.handle;
    m_dialogLog.append(QStringLiteral("click ") + dialog.text + QStringLiteral(" / ") + button);
    QString editText;
    // The text comes from the EditComponent child. The search field of "addFriend" has another
    // class and is not read.
    for (const Handle child : dialog.children) {
        if (const Window* w = m_windows.find(child); w && w->className == QLatin1String("EditComponent"))
            editText = w->text;
    }
    const QString buyer = dialog.pendingBuyer;
    if (kind == QLatin1String("send")) {
        if (button == QStringLiteral("取 消")) {
            m_windows.destroy(handle);
            return;
        }
        const QString wanted = editText.trimmed();
        const QString outcome = m_sessions[static_cast<size_t>(s)].config.openChat;
        // Without a name, or with the outcome "stuck", the dialog stays open and nothing else
        // happens.
        if (wanted.isEmpty() || outcome == QLatin1String("stuck"))
            return;
        m_windows.destroy(handle);
        if (outcome == QLatin1String("chat")) {
            const qint64 delay = m_sessions[static_cast<size_t>(s)].config.openDelayMs;
            m_scheduler.schedule(m_scheduler.steadyNow() + delay,
                                 [this, s, wanted] { openChatWith(s, wanted); });
        } else {
            // Any other outcome is taken as the kind of the next dialog. With "securityCheck", the
            // name typed here becomes that dialog's pending buyer, and confirming it opens the
            // chat after the same delay.
            openDialog(s, outcome, wanted);
        }
        return;
    }
    // The remaining kinds close on whichever button is clicked; the confirm button of two of them
    // has a further effect.
    m_windows.destroy(handle);
    if (kind == QLatin1String("addFriend") && button == QStringLiteral("确  定")) {
        m_contactRequests.append(
            SandboxContactRequest{m_sessions[static_cast<size_t>(s)].config.account, buyer, editText});
    } else if (kind == QLatin1String("securityCheck") && button == QStringLiteral("确定")) {
        const qint64 delay = m_sessions[static_cast<size_t>(s)].config.openDelayMs;
        m_scheduler.schedule(m_scheduler.steadyNow() + delay, [this, s, buyer] { openChatWith(s, buyer); });
    }
}

SandboxClient::Handle SandboxClient::showDialog(const QString& seller, const QString& kind)
{
    const int s = sessionOf(seller);
    // No buyer is attached, so confirming a security check opened this way leads to no chat:
    // openChatWith() ignores the empty name.
    return s < 0 ? 0 : openDialog(s, kind, QString());
}

// ---------------------------------------------------------------- input

void SandboxClient::keyDown(Window& window, std::uintptr_t key, bool controlDown)
{
    if (window.role == Role::Edit && key == winsys::kVkReturn) {
        // Copied before the box is cleared. The text is sent untrimmed, while a box holding just
        // white space is left as it is.
        const QString text = window.text;
        if (!text.trimmed().isEmpty()) {
            window.text.clear();
            window.selStart = window.selEnd = 0;
            sellerMessage(window.session, text);
        }
    } else if (window.role == Role::MainFrame && key == winsys::kVkT && controlDown) {
        // A repeated shortcut must not stack up dialogs: it does nothing while this session has a
        // dialog with the send title open. Another seller's dialog does not count.
        const bool open = std::any_of(m_windows.zOrder().begin(), m_windows.zOrder().end(), [&](Handle h) {
            const Window* w = m_windows.find(h);
            return w->role == Role::Dialog && w->session == window.session && w->text == kSendDialogTitle;
        });
        if (!open)
            openDialog(window.session, QStringLiteral("send"), QString());
    } else if (window.role == Role::QQFrame) {
        if (key == winsys::kVkA && controlDown) {
            // Selecting changes no text by itself; the next Delete or typed character then
            // replaces everything.
            window.allSelected = true;
        } else if (key == winsys::kVkDelete && window.allSelected) {
            window.ime.clear();
            window.allSelected = false;
        } else if (key == winsys::kVkReturn && !window.ime.empty()) {
            // The collected UTF-16 units are converted together, so a character that arrived as
            // two surrogate units comes out whole.
            window.sent.append(
                QString::fromUtf16(window.ime.data(), static_cast<qsizetype>(window.ime.size())));
            window.ime.clear();
        }
    }
}

void SandboxClient::imeChar(Window& window, char16_t unit)
{
    if (window.role != Role::QQFrame)
        return;
    // Typing over a full selection replaces it, as in an ordinary input field.
    if (window.allSelected) {
        window.ime.clear();
        window.allSelected = false;
    }
    window.ime.push_back(unit);
}

void SandboxClient::click(Window& window)
{
    switch (window.role) {
    case Role::SendButton: {
        Window* edit = m_windows.find(m_sessions[static_cast<size_t>(window.session)].chat.edit);
        if (edit && !edit->text.trimmed().isEmpty()) {
            // The text is copied first, because clearing the box would empty the string about to
            // be sent.
            const QString text = edit->text;
            edit->text.clear();
            sellerMessage(window.session, text);
        }
        break;
    }
    case Role::EndButton:
        endConversation(window.session);
        break;
    case Role::CloseButton:
        closeChatWindow(window.session);
        break;
    case Role::DialogButton:
        // The dialog is the button's parent and may be destroyed by this call, and the clicked
        // button with it, so `window` must not be used afterwards.
        if (Window* dialog = m_windows.find(window.parent))
            clickDialogButton(*dialog, window.text);
        break;
    default:
        break;
    }
}

void SandboxClient::close(Window& window)
{
    // A chat window closes through closeChatWindow(), so that its conversations end too. Windows
    // that are neither chats nor dialogs ignore the request.
    if (window.role == Role::ChatFrame)
        closeChatWindow(window.session);
    else if (window.role == Role::Dialog)
        m_windows.destroy(window.handle);
}

void SandboxClient::destroyWindow(Handle window)
{
    // The test for 0 matters because sessions without a chat or main window store 0 and would
    // match.
    for (size_t s = 0; s < m_sessions.size() && window != 0; ++s) {
        if (m_sessions[s].chat.frame == window) {
            // This destroys the frame itself, hence the return instead of falling through to the
            // call at the end.
            closeChatWindow(static_cast<int>(s));
            return;
        }
        if (m_sessions[s].mainWindow == window) {
            // The seller logs out: the chat window goes with the main window,
            // and buyers who write from now on wait without a window.
            closeChatWindow(static_cast<int>(s));
            m_sessions[s].mainWindow = 0;
            // The main window still has to be destroyed below. The chat window is a top-level
            // window of its own rather than a child, which is why it was closed separately.
            break;
        }
    }
    m_windows.destroy(window);
}

// ---------------------------------------------------------------- looking at it

SandboxClient::Window* SandboxClient::inputBox(const QString& seller)
{
    const int s = sessionOf(seller);
    return s < 0 ? nullptr : m_windows.find(m_sessions[static_cast<size_t>(s)].chat.edit);
}

SandboxClient::Handle SandboxClient::mainWindowOf(const QString& seller) const
{
    const int s = sessionOf(seller);
    return s < 0 ? 0 : m_sessions[static_cast<size_t>(s)].mainWindow;
}

SandboxClient::ChatParts SandboxClient::chatParts(const QString& seller) const
{
    const int s = sessionOf(seller);
    return s < 0 ? ChatParts() : m_sessions[static_cast<size_t>(s)].chat;
}

QString SandboxClient::shownBuyer(const QString& seller) const
{
    const int s = sessionOf(seller);
    if (s < 0 || m_sessions[static_cast<size_t>(s)].shown < 0)
        return {};
    return m_conversations[static_cast<size_t>(m_sessions[static_cast<size_t>(s)].shown)].buyer;
}

QStringList SandboxClient::waitingBuyers(const QString& seller) const
{
    QStringList buyers;
    const int s = sessionOf(seller);
    if (s >= 0) {
        // The order is that of the queue: the first name is the one shown when the current
        // conversation ends.
        for (const int c : m_sessions[static_cast<size_t>(s)].waiting)
            buyers.append(m_conversations[static_cast<size_t>(c)].buyer);
    }
    return buyers;
}

QString SandboxClient::transcriptHtml(const QString& seller) const
{
    const int s = sessionOf(seller);
    // An empty string means that the seller is unknown or has no chat window, as distinct from the
    // empty body given for a window without a conversation.
    if (s < 0 || m_sessions[static_cast<size_t>(s)].chat.frame == 0)
        return {};
    return transcript(s);
}

SandboxClient::Handle SandboxClient::dialogOf(const QString& seller, const QString& title) const
{
    const int s = sessionOf(seller);
    // If several dialogs match, the first in z-order is returned, and 0 if none does.
    for (const Handle handle : m_windows.zOrder()) {
        const Window* w = m_windows.find(handle);
        if (w->role == Role::Dialog && w->session == s && w->text == title)
            return handle;
    }
    return 0;
}

QString SandboxClient::transcript(int s) const
{
    if (s < 0)
        return {};
    const Session& session = m_sessions[static_cast<size_t>(s)];
    if (session.shown < 0)
        return SandboxMarkup::body({}, m_scheduler.wallNow().date());
    const Conversation& conversation = m_conversations[static_cast<size_t>(session.shown)];
    // The history marks go on a copy, so the stored entries stay unmarked and the split follows
    // currentStart each time. With five entries and a currentStart of 2, entries 0 and 1 are
    // marked.
    QList<TranscriptEntry> entries = conversation.entries;
    for (int i = 0; i < conversation.currentStart && i < entries.size(); ++i)
        entries[i].history = true;
    return SandboxMarkup::body(entries, m_scheduler.wallNow().date());
}

QString SandboxClient::browserUrl(const Window& window) const
{
    // An address set on the window itself wins over whatever its role would give.
    if (window.hasUrlOverride)
        return window.urlOverride;
    if (window.role == Role::TranscriptBrowser)
        return QStringLiteral("alires:///MsgHistory/MsgHistory.htm");
    if (window.role == Role::InfoBrowser && window.session >= 0) {
        const Session& session = m_sessions[static_cast<size_t>(window.session)];
        // The address follows the conversation on screen, so it changes with each switch; with
        // none shown, uid holds just the prefix.
        const QString buyer =
            session.shown >= 0 ? m_conversations[static_cast<size_t>(session.shown)].buyer : QString();
        return QStringLiteral("https://buyercard.taobao.com/card.htm?ver=2&uid=") +
               doubleEncode(kSitePrefix + buyer) + QStringLiteral("&loginid=") +
               doubleEncode(kSitePrefix + session.config.account) + QStringLiteral("&tab=info");
    }
    return QStringLiteral("about:blank");
}

QString SandboxClient::browserBody(const Window& window) const
{
    if (window.role == Role::TranscriptBrowser)
        return transcript(window.session);
    return QStringLiteral("<BODY></BODY>");
}

QJsonArray SandboxClient::describeChats() const
{
    QJsonArray chats;
    for (size_t s = 0; s < m_sessions.size(); ++s) {
        const Session& session = m_sessions[s];
        // Sessions without a chat window are left out, even when buyers are waiting there.
        if (session.chat.frame == 0)
            continue;
        QJsonObject chat;
        chat.insert(QStringLiteral("seller"), session.config.account);
        chat.insert(QStringLiteral("window"), SandboxWindows::handleText(session.chat.frame));
        // The "buyer" key is absent, not empty, when no conversation is on screen.
        if (session.shown >= 0)
            chat.insert(QStringLiteral("buyer"), m_conversations[static_cast<size_t>(session.shown)].buyer);
        QJsonArray waiting;
        for (const int c : session.waiting)
            waiting.append(m_conversations[static_cast<size_t>(c)].buyer);
        chat.insert(QStringLiteral("waiting"), waiting);
        chat.insert(QStringLiteral("transcript"), transcript(static_cast<int>(s)));
        chats.append(chat);
    }
    return chats;
}

QStringList SandboxClient::sellers() const
{
    QStringList accounts;
    // Sellers who are not logged in are listed too, in scenario order, and a repeated account
    // appears once per session.
    for (const Session& session : m_sessions)
        accounts.append(session.config.account);
    return accounts;
}

QList<QPair<QString, QString>> SandboxClient::conversations() const
{
    QList<QPair<QString, QString>> pairs;
    for (const Conversation& conversation : m_conversations) {
        if (conversation.session >= 0)
            pairs.append(
                {conversation.buyer, m_sessions[static_cast<size_t>(conversation.session)].config.account});
    }
    return pairs;
}

quint64 SandboxClient::revision(const QString& seller) const
{
    const int s = sessionOf(seller);
    return s < 0 ? 0 : m_sessions[static_cast<size_t>(s)].revision;
}

winsys::Rect SandboxClient::chatWindowRect(int n)
{
    // Three side by side on a desktop of 1600 pixels, with room below each
    // for the windows that follow it; further logins cascade over them.
    constexpr int kWidth = 500;
    constexpr int kHeight = 440;
    // For n = 4 this gives column 1 and layer 1, so left is 20 + 520 + 24 = 564 and top is 44. The
    // third column ends at 1560, within the desktop width. Layers start over after ten, so n = 30
    // lands exactly on n = 0.
    const int column = n % 3;
    const int layer = (n / 3) % 10;
    const int left = 20 + column * (kWidth + 20) + layer * 24;
    const int top = 20 + layer * 24;
    return winsys::Rect{left, top, left + kWidth, top + kHeight};
}

std::vector<SandboxClient::OpenChat> SandboxClient::openChats() const
{
    std::vector<OpenChat> open;
    for (size_t s = 0; s < m_sessions.size(); ++s) {
        const Session& session = m_sessions[s];
        // The result holds copies, so it stays usable while windows change; comparing a stored
        // revision with a later one tells whether that chat has changed since.
        if (session.chat.frame != 0)
            open.push_back(
                OpenChat{static_cast<int>(s), session.config.account, session.chat, session.revision});
    }
    return open;
}
