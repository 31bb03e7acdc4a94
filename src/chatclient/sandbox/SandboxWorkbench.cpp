#include "SandboxWorkbench.h"

#include "base/AnsiCodec.h"
#include "base/Clock.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <thread>
#include <utility>

namespace {

const QString kFrameClass = QStringLiteral("StandardFrame");
const QString kWindowClass = QStringLiteral("StandardWindow");
const QString kButtonClass = QStringLiteral("StandardButton");
const QString kBrowserClass = QStringLiteral("Internet Explorer_Server");
const QString kDialogClass = QStringLiteral("#32770");
const QString kQqClass = QStringLiteral("TXGuiFoundation");
const QString kSitePrefix = QStringLiteral("cntaobao");
const QString kEndText = QStringLiteral("结束对话");
const QString kCloseText = QStringLiteral("关闭");

// What the accessibility bridge gives back for a window that is no browser
// control (an invalid-argument failure).
constexpr int kNotABrowser = -2147024809;

std::u16string toU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// The client puts account names into page addresses as ANSI bytes,
// percent-encoded, and then encodes the percent signs once more.
QString doubleEncode(const QString& account)
{
    QString once;
    for (const char byte : toAnsi(account)) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '_' || b == '.')
            once += QChar(b);
        else
            once += QStringLiteral("%%1").arg(b, 2, 16, QChar(u'0')).toUpper();
    }
    return once.replace(u'%', QStringLiteral("%25"));
}

QString handleText(winsys::Handle handle)
{
    return QStringLiteral("0x%1").arg(static_cast<qulonglong>(handle), 0, 16);
}

bool eventLater(const auto& a, const auto& b)
{
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

} // namespace

// ---------------------------------------------------------------- browser objects

class SandboxWorkbench::Document final : public winsys::IBrowserDocument
{
public:
    Document(std::weak_ptr<SandboxWorkbench> owner, Handle browser)
        : m_owner(std::move(owner)), m_browser(browser)
    {
    }

    bool location(std::u16string& url) const override
    {
        const auto owner = m_owner.lock();
        if (!owner)
            return false;
        std::lock_guard lock(owner->m_mutex);
        owner->sync();
        const Window* window = owner->find(m_browser);
        if (!window)
            return false;
        url = toU16(owner->browserUrl(*window));
        return true;
    }

    bool bodyOuterHtml(std::u16string& html) const override
    {
        const auto owner = m_owner.lock();
        if (!owner)
            return false;
        std::lock_guard lock(owner->m_mutex);
        owner->sync();
        const Window* window = owner->find(m_browser);
        if (!window)
            return false;
        if (window->role == Role::TranscriptBrowser)
            html = toU16(owner->transcriptLocked(window->session));
        else
            html = u"<BODY></BODY>";
        return true;
    }

private:
    std::weak_ptr<SandboxWorkbench> m_owner;
    Handle m_browser;
};

class SandboxWorkbench::Browser final : public winsys::IBrowser
{
public:
    Browser(std::weak_ptr<SandboxWorkbench> owner, Handle browser)
        : m_owner(std::move(owner)), m_browser(browser)
    {
    }

    std::shared_ptr<winsys::IBrowserDocument> document() const override
    {
        const auto owner = m_owner.lock();
        if (!owner)
            return nullptr;
        std::lock_guard lock(owner->m_mutex);
        const Window* window = owner->find(m_browser);
        if (!window || !window->documentReachable)
            return nullptr;
        return std::make_shared<Document>(m_owner, m_browser);
    }

private:
    std::weak_ptr<SandboxWorkbench> m_owner;
    Handle m_browser;
};

// ---------------------------------------------------------------- set-up

std::shared_ptr<SandboxWorkbench> SandboxWorkbench::create(const SandboxScenario& scenario,
                                                           std::shared_ptr<ManualClock> clock)
{
    std::shared_ptr<SandboxWorkbench> sandbox(new SandboxWorkbench(scenario, std::move(clock)));
    sandbox->setUp();
    return sandbox;
}

SandboxWorkbench::SandboxWorkbench(const SandboxScenario& scenario, std::shared_ptr<ManualClock> clock)
    : m_clock(std::move(clock)), m_scenario(scenario)
{
}

SandboxWorkbench::~SandboxWorkbench() = default;

void SandboxWorkbench::setUp()
{
    std::lock_guard lock(m_mutex);
    if (m_clock && m_scenario.start.isValid())
        m_clock->set(m_scenario.start);
    m_startSteady = steadyNow();

    for (const ScenarioSeller& config : m_scenario.sellers) {
        Session session;
        session.config = config;
        session.thread = m_nextThread++;
        m_sessions.push_back(session);
        const int index = static_cast<int>(m_sessions.size()) - 1;
        if (!config.loggedIn)
            continue;
        const Handle main = newWindow(0, kFrameClass, config.account + QStringLiteral("-卖家工作台"),
                                      session.thread, Role::MainFrame, index);
        const Handle panel =
            newWindow(main, kWindowClass, QStringLiteral("MainPanel"), session.thread, Role::Plain);
        newWindow(panel, QStringLiteral("FixedToolBar"), QString(), session.thread, Role::Plain);
        newWindow(panel, QStringLiteral("ContactList"), QString(), session.thread, Role::Plain);
        m_sessions[static_cast<size_t>(index)].mainWindow = main;
    }
    if (!m_sessions.empty() && m_sessions.front().mainWindow)
        m_foreground = m_sessions.front().mainWindow;

    if (!m_scenario.qq.isEmpty()) {
        m_qqThread = m_nextThread++;
        newWindow(0, kQqClass, QStringLiteral("QQ2012"), m_qqThread, Role::Plain);
        for (const ScenarioQq& qq : m_scenario.qq)
            newWindow(0, kQqClass, qq.title, m_qqThread, Role::QQFrame);
    }

    for (int b = 0; b < m_scenario.buyers.size(); ++b) {
        const ScenarioBuyer& buyer = m_scenario.buyers.at(b);
        const int session = sessionOf(buyer.seller);
        const int c = conversationFor(buyer.account, session);
        Conversation& conversation = m_conversations[static_cast<size_t>(c)];
        conversation.scriptBuyer = b;
        const QString seller = m_sessions[static_cast<size_t>(session)].config.account;
        for (const ScenarioHistoryEntry& old : buyer.history) {
            TranscriptEntry entry;
            entry.self = old.fromSeller;
            entry.sendId = kSitePrefix + (old.fromSeller ? seller : buyer.account);
            entry.senderName = old.fromSeller ? seller : buyer.account;
            entry.time = old.time.isValid() ? old.time : wallNow().addDays(-1);
            entry.msgId = QString::number(m_nextMsgId++);
            entry.text = old.text;
            conversation.entries.append(entry);
        }
        conversation.currentStart = static_cast<int>(conversation.entries.size());
        if (!buyer.messages.isEmpty()) {
            const qint64 due = m_startSteady + buyer.startMs + buyer.messages.first().delayMs;
            schedule(due, [this, c, due] {
                Conversation& conv = m_conversations[static_cast<size_t>(c)];
                const ScenarioBuyer& script = m_scenario.buyers.at(conv.scriptBuyer);
                conv.nextMessage = 1;
                buyerMessage(c, script.messages.first().text, due);
                scheduleNextScripted(c, due);
            });
        }
    }
}

// ---------------------------------------------------------------- time

qint64 SandboxWorkbench::steadyNow() const
{
    return m_clock ? m_clock->steadyMs() : clockSteadyMs();
}

QDateTime SandboxWorkbench::wallNow() const
{
    return m_clock ? m_clock->now() : clockNow();
}

QDateTime SandboxWorkbench::wallAt(qint64 steady) const
{
    return wallNow().addMSecs(steady - steadyNow());
}

void SandboxWorkbench::schedule(qint64 due, std::function<void()> run)
{
    m_events.push_back(Event{due, m_nextSeq++, std::move(run)});
    std::push_heap(m_events.begin(), m_events.end(),
                   [](const Event& a, const Event& b) { return eventLater(a, b); });
}

void SandboxWorkbench::sync()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const qint64 now = steadyNow();
    while (!m_events.empty() && m_events.front().due <= now) {
        std::pop_heap(m_events.begin(), m_events.end(),
                      [](const Event& a, const Event& b) { return eventLater(a, b); });
        Event event = std::move(m_events.back());
        m_events.pop_back();
        event.run();
    }
    m_syncing = false;
}

void SandboxWorkbench::advanceLocked(qint64 ms)
{
    if (!m_clock)
        return;
    const qint64 target = steadyNow() + std::max<qint64>(ms, 0);
    sync();
    while (!m_events.empty() && m_events.front().due <= target) {
        const qint64 due = m_events.front().due;
        if (due > steadyNow())
            m_clock->advanceMs(due - steadyNow());
        sync();
    }
    if (target > steadyNow())
        m_clock->advanceMs(target - steadyNow());
    sync();
}

void SandboxWorkbench::runPending()
{
    std::lock_guard lock(m_mutex);
    sync();
}

void SandboxWorkbench::advanceBy(qint64 ms)
{
    if (!m_clock) {
        // Real time: let it pass, then catch up.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(ms, 0)));
        runPending();
        return;
    }
    std::lock_guard lock(m_mutex);
    advanceLocked(ms);
}

void SandboxWorkbench::pause(unsigned ms)
{
    advanceBy(ms);
}

qint64 SandboxWorkbench::runToEnd(qint64 maxMs)
{
    const qint64 begin = elapsedMs();
    while (true) {
        qint64 next = 0;
        {
            std::lock_guard lock(m_mutex);
            sync();
            if (m_events.empty())
                break;
            next = m_events.front().due - steadyNow();
        }
        const qint64 used = elapsedMs() - begin;
        if (used + std::max<qint64>(next, 0) > maxMs) {
            advanceBy(maxMs - used);
            break;
        }
        advanceBy(std::max<qint64>(next, 0));
    }
    return elapsedMs() - begin;
}

bool SandboxWorkbench::hasPendingEvents() const
{
    std::lock_guard lock(m_mutex);
    return !m_events.empty();
}

qint64 SandboxWorkbench::elapsedMs() const
{
    std::lock_guard lock(m_mutex);
    return steadyNow() - m_startSteady;
}

// ---------------------------------------------------------------- windows

SandboxWorkbench::Window* SandboxWorkbench::find(Handle handle)
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : &it->second;
}

const SandboxWorkbench::Window* SandboxWorkbench::find(Handle handle) const
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : &it->second;
}

SandboxWorkbench::Handle SandboxWorkbench::newWindow(Handle parent, const QString& className,
                                                     const QString& text, std::uint32_t thread, Role role,
                                                     int session)
{
    Window window;
    window.handle = m_nextHandle;
    m_nextHandle += 4; // handles are never reused
    window.parent = parent;
    window.className = className;
    window.text = text;
    window.thread = thread;
    window.role = role;
    window.session = session;
    const Handle handle = window.handle;
    m_windows.emplace(handle, std::move(window));
    if (parent == 0)
        m_zOrder.insert(m_zOrder.begin(), handle);
    else if (Window* owner = find(parent))
        owner->children.push_back(handle);
    return handle;
}

void SandboxWorkbench::destroyTree(Handle handle)
{
    Window* window = find(handle);
    if (!window)
        return;
    const std::vector<Handle> children = window->children;
    for (const Handle child : children)
        destroyTree(child);
    window = find(handle);
    if (Window* owner = find(window->parent))
        std::erase(owner->children, handle);
    std::erase(m_zOrder, handle);
    if (m_foreground == handle)
        m_foreground = 0;
    if (m_focus == handle)
        m_focus = 0;
    m_windows.erase(handle);
}

void SandboxWorkbench::raise(Handle handle)
{
    if (std::find(m_zOrder.begin(), m_zOrder.end(), handle) == m_zOrder.end())
        return;
    std::erase(m_zOrder, handle);
    m_zOrder.insert(m_zOrder.begin(), handle);
}

bool SandboxWorkbench::visibleChain(Handle handle) const
{
    for (const Window* window = find(handle); window; window = find(window->parent)) {
        if (!window->visible)
            return false;
    }
    return find(handle) != nullptr;
}

int SandboxWorkbench::sessionOf(const QString& seller) const
{
    for (size_t i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].config.account == seller)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- conversations

int SandboxWorkbench::conversationFor(const QString& buyer, int session)
{
    for (size_t i = 0; i < m_conversations.size(); ++i) {
        if (m_conversations[i].buyer == buyer && m_conversations[i].session == session)
            return static_cast<int>(i);
    }
    Conversation conversation;
    conversation.buyer = buyer;
    conversation.session = session;
    m_conversations.push_back(conversation);
    return static_cast<int>(m_conversations.size()) - 1;
}

void SandboxWorkbench::buyerMessage(int c, const QString& text, qint64 at)
{
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    TranscriptEntry entry;
    entry.sendId = kSitePrefix + conversation.buyer;
    entry.senderName = conversation.buyer;
    entry.time = wallAt(at);
    entry.msgId = QString::number(m_nextMsgId++);
    entry.text = text;
    conversation.entries.append(entry);
    const Session& session = m_sessions[static_cast<size_t>(conversation.session)];
    m_messages.append(SandboxMessage{conversation.buyer, session.config.account, false, text, entry.time,
                                     at - m_startSteady, entry.msgId});
    conversation.unseen.push_back(m_messages.size() - 1);
    activate(c);
    // Written to the conversation on screen: the seller sees it as it comes.
    if (m_sessions[static_cast<size_t>(conversation.session)].shown == c) {
        for (const qsizetype i : std::exchange(m_conversations[static_cast<size_t>(c)].unseen, {}))
            m_messages[i].shownAtMs = m_messages[i].atMs;
    }
}

void SandboxWorkbench::scheduleNextScripted(int c, qint64 from)
{
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    if (conversation.scriptBuyer < 0)
        return;
    const ScenarioBuyer& script = m_scenario.buyers.at(conversation.scriptBuyer);
    if (conversation.nextMessage >= script.messages.size())
        return;
    const ScenarioMessage& next = script.messages.at(conversation.nextMessage);
    if (next.afterAnswer) {
        conversation.waitingForAnswer = true;
        return;
    }
    const qint64 due = from + next.delayMs;
    schedule(due, [this, c, due] {
        Conversation& conv = m_conversations[static_cast<size_t>(c)];
        const ScenarioBuyer& buyer = m_scenario.buyers.at(conv.scriptBuyer);
        const QString text = buyer.messages.at(conv.nextMessage).text;
        ++conv.nextMessage;
        buyerMessage(c, text, due);
        scheduleNextScripted(c, due);
    });
}

void SandboxWorkbench::sellerMessage(int s, const QString& text)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    if (session.shown < 0)
        return;
    const int c = session.shown;
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    TranscriptEntry entry;
    entry.self = true;
    entry.sendId = kSitePrefix + session.config.account;
    entry.senderName = session.config.account;
    entry.time = wallNow();
    entry.msgId = QString::number(m_nextMsgId++);
    entry.text = text;
    conversation.entries.append(entry);
    m_messages.append(SandboxMessage{conversation.buyer, session.config.account, true, text, entry.time,
                                     steadyNow() - m_startSteady, entry.msgId, steadyNow() - m_startSteady});
    if (conversation.waitingForAnswer) {
        conversation.waitingForAnswer = false;
        const ScenarioBuyer& script = m_scenario.buyers.at(conversation.scriptBuyer);
        const qint64 due = steadyNow() + script.messages.at(conversation.nextMessage).delayMs;
        schedule(due, [this, c, due] {
            Conversation& conv = m_conversations[static_cast<size_t>(c)];
            const ScenarioBuyer& buyer = m_scenario.buyers.at(conv.scriptBuyer);
            const QString next = buyer.messages.at(conv.nextMessage).text;
            ++conv.nextMessage;
            buyerMessage(c, next, due);
            scheduleNextScripted(c, due);
        });
    }
}

void SandboxWorkbench::activate(int c)
{
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    if (conversation.active)
        return;
    conversation.active = true;
    Session& session = m_sessions[static_cast<size_t>(conversation.session)];
    if (session.shown < 0 && session.mainWindow != 0)
        show(conversation.session, c);
    else
        session.waiting.push_back(c);
}

void SandboxWorkbench::show(int s, int c)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    session.shown = c;
    std::erase(session.waiting, c);
    const bool newWindow = session.chat.frame == 0;
    if (newWindow)
        createChatWindow(s);
    markShown(c, newWindow);
    if (Window* frame = find(session.chat.frame))
        frame->text = titleFor(s);
    if (Window* edit = find(session.chat.edit)) {
        edit->text.clear();
        edit->selStart = edit->selEnd = 0;
    }
}

void SandboxWorkbench::markShown(int c, bool newWindow)
{
    const qint64 now = steadyNow() - m_startSteady;
    for (const qsizetype i : std::exchange(m_conversations[static_cast<size_t>(c)].unseen, {})) {
        m_messages[i].shownAtMs = std::max(now, m_messages[i].atMs);
        m_messages[i].shownInNewWindow = newWindow;
    }
}

QString SandboxWorkbench::titleFor(int s) const
{
    const Session& session = m_sessions[static_cast<size_t>(s)];
    const QString buyer =
        session.shown >= 0 ? m_conversations[static_cast<size_t>(session.shown)].buyer : QString();
    return buyer + QStringLiteral(" - ") + session.config.account;
}

void SandboxWorkbench::createChatWindow(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    const std::uint32_t thread = session.thread;
    ChatParts parts;
    parts.frame = newWindow(0, kFrameClass, QString(), thread, Role::ChatFrame, s);
    parts.container = newWindow(parts.frame, kWindowClass, QStringLiteral("ChatView_ExpandContainer"), thread,
                                Role::Plain, s);
    const Handle msgView =
        newWindow(parts.container, kWindowClass, QStringLiteral("MsgView"), thread, Role::Plain, s);
    const Handle embedding =
        newWindow(msgView, QStringLiteral("Shell Embedding"), QString(), thread, Role::Plain, s);
    const Handle docView =
        newWindow(embedding, QStringLiteral("Shell DocObject View"), QString(), thread, Role::Plain, s);
    parts.transcript = newWindow(docView, kBrowserClass, QString(), thread, Role::TranscriptBrowser, s);
    parts.edit =
        newWindow(parts.container, QStringLiteral("RichEditComponent"), QString(), thread, Role::Edit, s);
    parts.sendButton =
        newWindow(parts.container, kButtonClass, QStringLiteral("发送"), thread, Role::SendButton, s);
    const QString endButton = session.config.endButton;
    if (endButton == kEndText) {
        parts.endButton = newWindow(parts.container, kButtonClass, kEndText, thread, Role::EndButton, s);
        find(parts.endButton)->enabled = session.config.endButtonEnabled;
    }
    if (endButton == kEndText || endButton == kCloseText) {
        parts.closeButton =
            newWindow(parts.container, kButtonClass, kCloseText, thread, Role::CloseButton, s);
        if (endButton == kCloseText)
            find(parts.closeButton)->enabled = session.config.endButtonEnabled;
    }
    parts.sidePanel =
        newWindow(parts.frame, kWindowClass, QStringLiteral("SidePanel"), thread, Role::Plain, s);
    find(parts.sidePanel)->visible = session.config.infoView;
    const Handle cardHost =
        newWindow(parts.sidePanel, kWindowClass, QStringLiteral("CardHost"), thread, Role::Plain, s);
    const Handle cardEmbedding =
        newWindow(cardHost, QStringLiteral("Shell Embedding"), QString(), thread, Role::Plain, s);
    const Handle cardDocView =
        newWindow(cardEmbedding, QStringLiteral("Shell DocObject View"), QString(), thread, Role::Plain, s);
    parts.info = newWindow(cardDocView, kBrowserClass, QString(), thread, Role::InfoBrowser, s);
    session.chat = parts;
}

void SandboxWorkbench::endConversation(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
    if (session.shown >= 0) {
        Conversation& conversation = m_conversations[static_cast<size_t>(session.shown)];
        conversation.active = false;
        conversation.currentStart = static_cast<int>(conversation.entries.size());
        session.shown = -1;
    }
    if (!session.waiting.empty())
        show(s, session.waiting.front());
    else
        closeChatWindow(s);
}

void SandboxWorkbench::closeChatWindow(int s)
{
    Session& session = m_sessions[static_cast<size_t>(s)];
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
    destroyTree(session.chat.frame);
    session.chat = ChatParts();
}

QString SandboxWorkbench::transcriptLocked(int s) const
{
    if (s < 0)
        return {};
    const Session& session = m_sessions[static_cast<size_t>(s)];
    if (session.shown < 0)
        return SandboxMarkup::body({}, wallNow().date());
    const Conversation& conversation = m_conversations[static_cast<size_t>(session.shown)];
    QList<TranscriptEntry> entries = conversation.entries;
    for (int i = 0; i < conversation.currentStart && i < entries.size(); ++i)
        entries[i].history = true;
    return SandboxMarkup::body(entries, wallNow().date());
}

QString SandboxWorkbench::browserUrl(const Window& window) const
{
    if (window.hasUrlOverride)
        return window.urlOverride;
    if (window.role == Role::TranscriptBrowser)
        return QStringLiteral("alires:///MsgHistory/MsgHistory.htm");
    if (window.role == Role::InfoBrowser && window.session >= 0) {
        const Session& session = m_sessions[static_cast<size_t>(window.session)];
        const QString buyer =
            session.shown >= 0 ? m_conversations[static_cast<size_t>(session.shown)].buyer : QString();
        return QStringLiteral("https://buyercard.taobao.com/card.htm?ver=2&uid=") +
               doubleEncode(kSitePrefix + buyer) + QStringLiteral("&loginid=") +
               doubleEncode(kSitePrefix + session.config.account) + QStringLiteral("&tab=info");
    }
    return QStringLiteral("about:blank");
}

// ---------------------------------------------------------------- dialogs

SandboxWorkbench::Handle SandboxWorkbench::openDialog(int s, const QString& kind, const QString& buyer)
{
    const std::uint32_t thread = m_sessions[static_cast<size_t>(s)].thread;
    QString title;
    QStringList buttons;
    bool withEdit = false;
    bool withSearch = false;
    if (kind == QLatin1String("send")) {
        title = QStringLiteral("指定用户发送");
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
        return 0;
    }
    const Handle dialog = newWindow(0, kDialogClass, title, thread, Role::Dialog, s);
    Window& window = *find(dialog);
    window.dialogKind = kind;
    window.pendingBuyer = buyer;
    if (withSearch)
        newWindow(dialog, QStringLiteral("SearchInput"), QString(), thread, Role::Plain, s);
    if (withEdit)
        newWindow(dialog, QStringLiteral("EditComponent"), QString(), thread, Role::Plain, s);
    for (const QString& text : buttons)
        newWindow(dialog, kButtonClass, text, thread, Role::DialogButton, s);
    m_foreground = dialog;
    m_dialogLog.append(QStringLiteral("open ") + title);
    return dialog;
}

void SandboxWorkbench::openChatWith(int s, const QString& buyer)
{
    if (m_sessions[static_cast<size_t>(s)].mainWindow == 0 || buyer.isEmpty())
        return;
    const int c = conversationFor(buyer, s);
    Session& session = m_sessions[static_cast<size_t>(s)];
    Conversation& conversation = m_conversations[static_cast<size_t>(c)];
    // The chat the seller asked for comes to the front; the one shown so far
    // waits first in line.
    if (session.shown >= 0 && session.shown != c)
        session.waiting.push_front(session.shown);
    conversation.active = true;
    show(s, c);
    m_dialogLog.append(QStringLiteral("chat ") + buyer);
}

void SandboxWorkbench::clickDialogButton(Window& dialog, QString button)
{
    const int s = dialog.session;
    const QString kind = dialog.dialogKind;
    const Handle handle = dialog.handle;
    m_dialogLog.append(QStringLiteral("click ") + dialog.text + QStringLiteral(" / ") + button);
    QString editText;
    for (const Handle child : dialog.children) {
        if (const Window* w = find(child); w && w->className == QLatin1String("EditComponent"))
            editText = w->text;
    }
    const QString buyer = dialog.pendingBuyer;
    if (kind == QLatin1String("send")) {
        if (button == QStringLiteral("取 消")) {
            destroyTree(handle);
            return;
        }
        const QString wanted = editText.trimmed();
        const QString outcome = m_sessions[static_cast<size_t>(s)].config.openChat;
        if (wanted.isEmpty() || outcome == QLatin1String("stuck"))
            return;
        destroyTree(handle);
        if (outcome == QLatin1String("chat")) {
            const qint64 delay = m_sessions[static_cast<size_t>(s)].config.openDelayMs;
            schedule(steadyNow() + delay, [this, s, wanted] { openChatWith(s, wanted); });
        } else {
            openDialog(s, outcome, wanted);
        }
        return;
    }
    destroyTree(handle);
    if (kind == QLatin1String("addFriend") && button == QStringLiteral("确  定")) {
        m_contactRequests.append(
            SandboxContactRequest{m_sessions[static_cast<size_t>(s)].config.account, buyer, editText});
    } else if (kind == QLatin1String("securityCheck") && button == QStringLiteral("确定")) {
        const qint64 delay = m_sessions[static_cast<size_t>(s)].config.openDelayMs;
        schedule(steadyNow() + delay, [this, s, buyer] { openChatWith(s, buyer); });
    }
}

// ---------------------------------------------------------------- messages

void SandboxWorkbench::deliver(Window& window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               std::intptr_t* result)
{
    std::intptr_t answer = 0;
    const Handle handle = window.handle;
    switch (message) {
    case winsys::kWmGetText: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        const auto capacity = static_cast<qsizetype>(wParam);
        if (buffer && capacity > 0) {
            const qsizetype n = std::min(window.text.size(), capacity - 1);
            std::copy_n(reinterpret_cast<const char16_t*>(window.text.utf16()), n, buffer);
            buffer[n] = 0;
            answer = n;
        }
        break;
    }
    case winsys::kWmSetText: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        if (window.role == Role::ChatFrame || window.role == Role::MainFrame)
            break; // the client keeps its own captions
        window.text = text ? QString::fromUtf16(text) : QString();
        window.selStart = window.selEnd = static_cast<int>(window.text.size());
        answer = 1;
        break;
    }
    case winsys::kEmSetSel:
        window.selStart = static_cast<int>(wParam);
        window.selEnd = static_cast<int>(lParam);
        answer = 1;
        break;
    case winsys::kWmKeyDown:
        if (window.role == Role::Edit && wParam == winsys::kVkReturn) {
            const QString text = window.text;
            if (!text.trimmed().isEmpty()) {
                window.text.clear();
                window.selStart = window.selEnd = 0;
                sellerMessage(window.session, text);
            }
        } else if (window.role == Role::MainFrame && wParam == winsys::kVkT && m_controlDown) {
            const QString title = QStringLiteral("指定用户发送");
            const bool open = std::any_of(m_zOrder.begin(), m_zOrder.end(), [&](Handle h) {
                const Window* w = find(h);
                return w->role == Role::Dialog && w->session == window.session && w->text == title;
            });
            if (!open)
                openDialog(window.session, QStringLiteral("send"), QString());
        } else if (window.role == Role::QQFrame) {
            if (wParam == winsys::kVkA && m_controlDown) {
                window.allSelected = true;
            } else if (wParam == winsys::kVkDelete && window.allSelected) {
                window.ime.clear();
                window.allSelected = false;
            } else if (wParam == winsys::kVkReturn && !window.ime.empty()) {
                window.sent.append(
                    QString::fromUtf16(window.ime.data(), static_cast<qsizetype>(window.ime.size())));
                window.ime.clear();
            }
        }
        break;
    case winsys::kWmImeChar:
        if (window.role == Role::QQFrame) {
            if (window.allSelected) {
                window.ime.clear();
                window.allSelected = false;
            }
            window.ime.push_back(static_cast<char16_t>(wParam));
        }
        break;
    case winsys::kBmClick:
        if (!window.enabled)
            break;
        switch (window.role) {
        case Role::SendButton: {
            Window* edit = find(m_sessions[static_cast<size_t>(window.session)].chat.edit);
            if (edit && !edit->text.trimmed().isEmpty()) {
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
            if (Window* dialog = find(window.parent))
                clickDialogButton(*dialog, window.text);
            break;
        default:
            break;
        }
        break;
    case winsys::kWmClose:
        if (window.role == Role::ChatFrame)
            closeChatWindow(window.session);
        else if (window.role == Role::Dialog)
            destroyTree(handle);
        break;
    case winsys::kWmSysCommand:
        if (wParam == winsys::kScMinimize) {
            window.iconic = true;
            if (m_foreground == handle)
                m_foreground = 0;
        } else if (wParam == winsys::kScRestore) {
            window.iconic = false;
            m_foreground = handle;
            raise(handle);
        }
        break;
    default:
        break;
    }
    if (result)
        *result = answer;
}

// ---------------------------------------------------------------- the window system

std::vector<winsys::Handle> SandboxWorkbench::topLevelWindows(std::u16string_view className)
{
    std::lock_guard lock(m_mutex);
    sync();
    std::vector<Handle> found;
    const QString wanted = QString::fromUtf16(className.data(), static_cast<qsizetype>(className.size()));
    for (const Handle handle : m_zOrder) {
        if (wanted.isEmpty() || find(handle)->className == wanted)
            found.push_back(handle);
    }
    return found;
}

winsys::Handle SandboxWorkbench::firstChild(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    return w && !w->children.empty() ? w->children.front() : 0;
}

winsys::Handle SandboxWorkbench::nextSibling(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    if (!w)
        return 0;
    if (w->parent == 0) {
        const auto it = std::find(m_zOrder.begin(), m_zOrder.end(), window);
        return it != m_zOrder.end() && std::next(it) != m_zOrder.end() ? *std::next(it) : 0;
    }
    const Window* owner = find(w->parent);
    const auto it = std::find(owner->children.begin(), owner->children.end(), window);
    return std::next(it) != owner->children.end() ? *std::next(it) : 0;
}

winsys::Handle SandboxWorkbench::parent(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    return w ? w->parent : 0;
}

std::u16string SandboxWorkbench::className(Handle window, int maxChars)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    if (!w || maxChars <= 0)
        return {};
    return toU16(w->className.left(maxChars - 1));
}

bool SandboxWorkbench::sendMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam, unsigned, unsigned timeoutMs, std::intptr_t* result)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = find(window);
    if (!w)
        return false;
    if (w->hung) {
        // The caller waits out its time-out. A send without one would wait
        // for ever on a real desktop; here it just fails.
        ++m_timedOut;
        if (m_clock && timeoutMs > 0)
            advanceLocked(timeoutMs);
        return false;
    }
    deliver(*w, message, wParam, lParam, result);
    return true;
}

bool SandboxWorkbench::postMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    std::lock_guard lock(m_mutex);
    sync();
    if (!find(window))
        return false;
    // Texts cannot travel in posted messages; everything else is handled
    // when the client's thread gets to it, i.e. on the next look.
    schedule(steadyNow(), [this, window, message, wParam, lParam] {
        Window* w = find(window);
        if (w && !w->hung)
            deliver(*w, message, wParam, lParam, nullptr);
    });
    return true;
}

void SandboxWorkbench::keyboardEvent(std::uint8_t virtualKey, bool keyUp)
{
    std::lock_guard lock(m_mutex);
    sync();
    if (virtualKey == winsys::kVkControl)
        m_controlDown = !keyUp;
}

void SandboxWorkbench::setCursorPos(int, int) {}

void SandboxWorkbench::mouseLeftButton(bool down)
{
    std::lock_guard lock(m_mutex);
    if (!down)
        ++m_mouseClicks;
}

bool SandboxWorkbench::isWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    return find(window) != nullptr;
}

bool SandboxWorkbench::isWindowEnabled(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    return w && w->enabled;
}

bool SandboxWorkbench::isWindowVisible(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    return visibleChain(window);
}

bool SandboxWorkbench::isIconic(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    return w && w->iconic;
}

winsys::Handle SandboxWorkbench::foregroundWindow()
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_foreground;
}

std::uint32_t SandboxWorkbench::windowThreadId(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = find(window);
    return w ? w->thread : 0;
}

winsys::Handle SandboxWorkbench::setActiveWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Handle previous = m_foreground;
    Window* w = find(window);
    if (w && w->parent == 0 && !w->iconic) {
        m_foreground = window;
        raise(window);
    }
    return previous;
}

winsys::Handle SandboxWorkbench::setFocus(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Handle previous = m_focus;
    if (find(window))
        m_focus = window;
    return previous;
}

bool SandboxWorkbench::setWindowTopMost(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = find(window);
    if (!w || w->parent != 0)
        return false;
    w->topMost = true;
    w->visible = true;
    raise(window);
    return true;
}

bool SandboxWorkbench::windowRect(Handle window, winsys::Rect& rect)
{
    std::lock_guard lock(m_mutex);
    sync();
    if (!find(window))
        return false;
    rect = winsys::Rect{200, 150, 600, 450};
    return true;
}

std::u16string SandboxWorkbench::processExePath(std::u16string_view exeName)
{
    std::lock_guard lock(m_mutex);
    const QString wanted = QString::fromUtf16(exeName.data(), static_cast<qsizetype>(exeName.size()));
    if (m_scenario.clientExe.isEmpty() ||
        QFileInfo(m_scenario.clientExe).fileName().compare(wanted, Qt::CaseInsensitive) != 0)
        return {};
    return toU16(m_scenario.clientExe);
}

int SandboxWorkbench::browserFromWindow(Handle window, std::shared_ptr<winsys::IBrowser>& browser)
{
    std::lock_guard lock(m_mutex);
    sync();
    browser.reset();
    const Window* w = find(window);
    if (!w || w->className != kBrowserClass)
        return kNotABrowser;
    if (!w->documentReachable)
        return winsys::kBrowserNoDocument;
    browser = std::make_shared<Browser>(weak_from_this(), window);
    return winsys::kBrowserOk;
}

// ---------------------------------------------------------------- inspection

QList<SandboxMessage> SandboxWorkbench::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QList<SandboxMessage> SandboxWorkbench::messagesWith(const QString& buyer) const
{
    std::lock_guard lock(m_mutex);
    QList<SandboxMessage> found;
    for (const SandboxMessage& message : m_messages) {
        if (message.buyer == buyer)
            found.append(message);
    }
    return found;
}

QList<SandboxContactRequest> SandboxWorkbench::contactRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_contactRequests;
}

QStringList SandboxWorkbench::dialogLog() const
{
    std::lock_guard lock(m_mutex);
    return m_dialogLog;
}

int SandboxWorkbench::timedOutSends() const
{
    std::lock_guard lock(m_mutex);
    return m_timedOut;
}

int SandboxWorkbench::mouseClicks() const
{
    std::lock_guard lock(m_mutex);
    return m_mouseClicks;
}

winsys::Handle SandboxWorkbench::mainWindowOf(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    const int s = sessionOf(seller);
    return s < 0 ? 0 : m_sessions[static_cast<size_t>(s)].mainWindow;
}

winsys::Handle SandboxWorkbench::chatWindowOf(const QString& seller) const
{
    return chatParts(seller).frame;
}

SandboxWorkbench::ChatParts SandboxWorkbench::chatParts(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const int s = sessionOf(seller);
    return s < 0 ? ChatParts() : m_sessions[static_cast<size_t>(s)].chat;
}

QString SandboxWorkbench::shownBuyer(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const int s = sessionOf(seller);
    if (s < 0 || m_sessions[static_cast<size_t>(s)].shown < 0)
        return {};
    return m_conversations[static_cast<size_t>(m_sessions[static_cast<size_t>(s)].shown)].buyer;
}

QStringList SandboxWorkbench::waitingBuyers(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    QStringList buyers;
    const int s = sessionOf(seller);
    if (s >= 0) {
        for (const int c : m_sessions[static_cast<size_t>(s)].waiting)
            buyers.append(m_conversations[static_cast<size_t>(c)].buyer);
    }
    return buyers;
}

QString SandboxWorkbench::transcriptHtml(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const int s = sessionOf(seller);
    if (s < 0 || m_sessions[static_cast<size_t>(s)].chat.frame == 0)
        return {};
    return transcriptLocked(s);
}

QString SandboxWorkbench::windowText(Handle window) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const Window* w = find(window);
    return w ? w->text : QString();
}

winsys::Handle SandboxWorkbench::focusWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_focus;
}

bool SandboxWorkbench::controlDown() const
{
    std::lock_guard lock(m_mutex);
    return m_controlDown;
}

winsys::Handle SandboxWorkbench::dialogOf(const QString& seller, const QString& title) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const int s = sessionOf(seller);
    for (const Handle handle : m_zOrder) {
        const Window* w = find(handle);
        if (w->role == Role::Dialog && w->session == s && w->text == title)
            return handle;
    }
    return 0;
}

QString SandboxWorkbench::qqInput(Handle window) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const Window* w = find(window);
    return w ? QString::fromUtf16(w->ime.data(), static_cast<qsizetype>(w->ime.size())) : QString();
}

std::vector<char16_t> SandboxWorkbench::imeUnits(Handle window) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const Window* w = find(window);
    return w ? w->ime : std::vector<char16_t>();
}

QStringList SandboxWorkbench::qqSent(Handle window) const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    const Window* w = find(window);
    return w ? w->sent : QStringList();
}

QJsonObject SandboxWorkbench::describeWindow(const Window& window) const
{
    QJsonObject object;
    object.insert(QStringLiteral("handle"), handleText(window.handle));
    object.insert(QStringLiteral("class"), window.className);
    object.insert(QStringLiteral("text"), window.text);
    object.insert(QStringLiteral("thread"), static_cast<qint64>(window.thread));
    if (!window.visible)
        object.insert(QStringLiteral("visible"), false);
    if (!window.enabled)
        object.insert(QStringLiteral("enabled"), false);
    if (window.iconic)
        object.insert(QStringLiteral("minimised"), true);
    if (window.className == kBrowserClass)
        object.insert(QStringLiteral("url"), browserUrl(window));
    if (!window.children.empty()) {
        QJsonArray children;
        for (const Handle child : window.children)
            children.append(describeWindow(*find(child)));
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

QJsonObject SandboxWorkbench::describe() const
{
    std::lock_guard lock(m_mutex);
    const_cast<SandboxWorkbench*>(this)->sync();
    QJsonObject root;
    root.insert(QStringLiteral("time"), wallNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    root.insert(QStringLiteral("elapsedMs"), steadyNow() - m_startSteady);
    root.insert(QStringLiteral("foreground"), handleText(m_foreground));
    QJsonArray windows;
    for (const Handle handle : m_zOrder)
        windows.append(describeWindow(*find(handle)));
    root.insert(QStringLiteral("windows"), windows);

    QJsonArray chats;
    for (size_t s = 0; s < m_sessions.size(); ++s) {
        const Session& session = m_sessions[s];
        if (session.chat.frame == 0)
            continue;
        QJsonObject chat;
        chat.insert(QStringLiteral("seller"), session.config.account);
        chat.insert(QStringLiteral("window"), handleText(session.chat.frame));
        if (session.shown >= 0)
            chat.insert(QStringLiteral("buyer"), m_conversations[static_cast<size_t>(session.shown)].buyer);
        QJsonArray waiting;
        for (const int c : session.waiting)
            waiting.append(m_conversations[static_cast<size_t>(c)].buyer);
        chat.insert(QStringLiteral("waiting"), waiting);
        chat.insert(QStringLiteral("transcript"), transcriptLocked(static_cast<int>(s)));
        chats.append(chat);
    }
    root.insert(QStringLiteral("chats"), chats);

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
    root.insert(QStringLiteral("messages"), sent);
    return root;
}

// ---------------------------------------------------------------- acting

void SandboxWorkbench::buyerSays(const QString& buyer, const QString& seller, const QString& text)
{
    std::lock_guard lock(m_mutex);
    sync();
    const int s = sessionOf(seller);
    if (s < 0 || buyer.isEmpty())
        return;
    buyerMessage(conversationFor(buyer, s), text, steadyNow());
}

bool SandboxWorkbench::sellerTypes(const QString& seller, const QString& text)
{
    std::lock_guard lock(m_mutex);
    sync();
    const int s = sessionOf(seller);
    Window* edit = s < 0 ? nullptr : find(m_sessions[static_cast<size_t>(s)].chat.edit);
    if (!edit)
        return false;
    edit->text = text;
    edit->selStart = edit->selEnd = static_cast<int>(text.size());
    return true;
}

bool SandboxWorkbench::sellerSends(const QString& seller, const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (!sellerTypes(seller, text))
        return false;
    Window* edit = find(m_sessions[static_cast<size_t>(sessionOf(seller))].chat.edit);
    deliver(*edit, winsys::kWmKeyDown, winsys::kVkReturn, 0, nullptr);
    return true;
}

void SandboxWorkbench::setForeground(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = find(window);
    if (!w)
        return;
    w->iconic = false;
    m_foreground = window;
    raise(window);
}

void SandboxWorkbench::setEnabled(Handle window, bool enabled)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window))
        w->enabled = enabled;
}

void SandboxWorkbench::setVisible(Handle window, bool visible)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window))
        w->visible = visible;
}

void SandboxWorkbench::setHung(Handle window, bool hung)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window))
        w->hung = hung;
}

void SandboxWorkbench::setDocumentReachable(Handle window, bool reachable)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window))
        w->documentReachable = reachable;
}

void SandboxWorkbench::setBrowserUrl(Handle window, const QString& url)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window)) {
        w->urlOverride = url;
        w->hasUrlOverride = true;
    }
}

void SandboxWorkbench::setWindowText(Handle window, const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = find(window))
        w->text = text;
}

winsys::Handle SandboxWorkbench::showDialog(const QString& seller, const QString& kind)
{
    std::lock_guard lock(m_mutex);
    sync();
    const int s = sessionOf(seller);
    return s < 0 ? 0 : openDialog(s, kind, QString());
}

winsys::Handle SandboxWorkbench::addWindow(Handle parentWindow, const QString& className, const QString& text,
                                           std::uint32_t threadId)
{
    std::lock_guard lock(m_mutex);
    if (parentWindow != 0 && !find(parentWindow))
        return 0;
    return newWindow(parentWindow, className, text, threadId, Role::Plain);
}

void SandboxWorkbench::destroyWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    for (size_t s = 0; s < m_sessions.size() && window != 0; ++s) {
        if (m_sessions[s].chat.frame == window) {
            closeChatWindow(static_cast<int>(s));
            return;
        }
        if (m_sessions[s].mainWindow == window) {
            // The seller logs out: the chat window goes with the main window,
            // and buyers who write from now on wait without a window.
            closeChatWindow(static_cast<int>(s));
            m_sessions[s].mainWindow = 0;
            break;
        }
    }
    destroyTree(window);
}
