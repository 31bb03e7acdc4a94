/*
 * Presents a simulated desktop through window-system calls and lets a caller steer and inspect it.
 * One mutex covers the window table, the client model and the scheduler, which are tied together
 * here by callbacks. A typical call locks it, runs the events due by now with sync(), and then
 * reads or changes the state. Window messages pass through deliver(), which alters the window
 * itself or hands the input to the client model. With a real clock, a thread started by the first
 * subscription runs events on time; a manual clock is moved on by advanceBy() or by a send that
 * times out.
 */
#include "SandboxWorkbench.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <thread>
#include <utility>

namespace {

// What the accessibility bridge gives back for a window that is no browser
// control (an invalid-argument failure).
constexpr int kNotABrowser = -2147024809;

// The length comes from the string, not from a terminator, so a null character inside the text is
// kept.
std::u16string toU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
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

    // Looks the window up afresh on each read, so a document held after its window is gone fails
    // instead of giving old data. url is left untouched on failure.
    bool location(std::u16string& url) const override
    {
        // The weak pointer lets a document outlive the sandbox without keeping it alive. owner is
        // declared before the lock so that it is released after it: if this was the last
        // reference, the mutex is unlocked before the sandbox goes.
        const auto owner = m_owner.lock();
        if (!owner)
            return false;
        std::lock_guard lock(owner->m_mutex);
        owner->sync();
        const Window* window = owner->m_windows.find(m_browser);
        // A document that stopped answering fails its reads as the desktop
        // backend's do when their deadline passes.
        if (!window || !window->documentReachable)
            return false;
        url = toU16(owner->m_client.browserUrl(*window));
        return true;
    }

    bool bodyOuterHtml(std::u16string& html) const override
    {
        const auto owner = m_owner.lock();
        if (!owner)
            return false;
        std::lock_guard lock(owner->m_mutex);
        owner->sync();
        const Window* window = owner->m_windows.find(m_browser);
        if (!window || !window->documentReachable)
            return false;
        html = toU16(owner->m_client.browserBody(*window));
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

    // Reachability is checked here and again on each read of the document, since it can change
    // between the two.
    std::shared_ptr<winsys::IBrowserDocument> document() const override
    {
        const auto owner = m_owner.lock();
        if (!owner)
            return nullptr;
        std::lock_guard lock(owner->m_mutex);
        const Window* window = owner->m_windows.find(m_browser);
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

// The scheduler's callback uses m_client, which is initialised after the scheduler, so it must not
// be called during construction. The scripts that lead to it are added later, in setUp().
SandboxWorkbench::SandboxWorkbench(const SandboxScenario& scenario, std::shared_ptr<ManualClock> clock)
    : m_scenario(scenario),
      m_scheduler(std::move(clock), [this](int conversation, const QString& text,
                                           qint64 at) { m_client.buyerMessage(conversation, text, at); }),
      m_client(m_windows, m_scheduler)
{
    m_scheduler.setSellerWrites([this](int conversation, const QString& text, bool typed) {
        m_client.sellerWrites(conversation, text, typed);
    });
    m_windows.setNotify([this](const winsys::WindowChange& change) { m_changes.publish(change); });
    // Runs with m_mutex held by whoever schedules, so the lock order is m_mutex first, then
    // m_pumpMutex. Code that holds m_pumpMutex must not go on to take m_mutex, or the two threads
    // could block each other.
    m_scheduler.setOnScheduled([this] {
        std::lock_guard lock(m_pumpMutex);
        ++m_scheduledCount;
        m_pumpWake.notify_one();
    });
}

// The thread uses the members of this object, so it is stopped and joined before they are
// destroyed.
SandboxWorkbench::~SandboxWorkbench()
{
    {
        std::lock_guard lock(m_pumpMutex);
        m_pumpStop = true;
        m_pumpWake.notify_one();
    }
    if (m_pump.joinable())
        m_pump.join();
}

std::unique_ptr<winsys::ChangeSubscription> SandboxWorkbench::subscribe(const winsys::ChangeFilter& filter,
                                                                        winsys::ChangeCallback callback)
{
    auto subscription = m_changes.subscribe(filter, std::move(callback));
    std::lock_guard lock(m_pumpMutex);
    // The thread is started once, with the first subscription that succeeds. With a manual clock
    // there is none, as time then moves by explicit calls and events run inside them.
    if (subscription && !deterministic() && !m_pump.joinable() && !m_pumpStop)
        m_pump = std::thread([this] { runEventsOnTime(); });
    return subscription;
}

// Body of the event thread: run what is due, sleep until the next event or until something new is
// scheduled, and start over. The two mutexes are taken one after the other here, never m_mutex
// inside m_pumpMutex.
void SandboxWorkbench::runEventsOnTime()
{
    // Without a due event it still looks now and then: the clock it follows
    // may be a test's, set from outside.
    constexpr qint64 kLongestSleepMs = 1000;
    while (true) {
        quint64 seen = 0;
        {
            std::lock_guard lock(m_pumpMutex);
            if (m_pumpStop)
                return;
            // The count is read before the queue is looked at. If it was 7 and an event is
            // scheduled between that look and the wait, it is 8 by then, the wait's condition
            // holds at once and the wake-up is not lost.
            seen = m_scheduledCount;
        }
        qint64 sleepMs = kLongestSleepMs;
        {
            std::lock_guard lock(m_mutex);
            sync();
            // An event 40 ms ahead gives a sleep of 40 ms, one 5000 ms ahead a sleep of 1000. One
            // that fell due since sync() gives 1 ms instead of zero or a negative time.
            if (m_scheduler.hasPending())
                sleepMs =
                    std::clamp<qint64>(m_scheduler.nextDue() - m_scheduler.steadyNow(), 1, kLongestSleepMs);
        }
        std::unique_lock lock(m_pumpMutex);
        m_pumpWake.wait_for(lock, std::chrono::milliseconds(sleepMs),
                            [&] { return m_pumpStop || m_scheduledCount != seen; });
    }
}

void SandboxWorkbench::setUp()
{
    std::lock_guard lock(m_mutex);
    // The clock is set first because the scripts' due times are counted from it, and the client is
    // opened before the buyers are added to it. addBuyer() gives the conversation number under
    // which the scheduler keeps the script.
    m_scheduler.start(m_scenario.start);
    m_client.open(m_scenario);
    for (const ScenarioBuyer& buyer : m_scenario.buyers)
        m_scheduler.addScript(m_client.addBuyer(buyer), buyer);
}

// ---------------------------------------------------------------- time

void SandboxWorkbench::sync() const
{
    // The caller must hold m_mutex. The cast lets const readers bring the sandbox up to date
    // before they answer. A call made from inside a running event does nothing, so events do not
    // nest.
    const_cast<SandboxScheduler&>(m_scheduler).runDue();
}

void SandboxWorkbench::runPending()
{
    std::lock_guard lock(m_mutex);
    sync();
}

// With a real clock the sleep is done without the lock, so other threads can use the sandbox
// meanwhile, and a negative ms counts as 0. With a manual clock the lock is held throughout while
// the scheduler stops at each event on the way.
void SandboxWorkbench::advanceBy(qint64 ms)
{
    if (!deterministic()) {
        // Real time: let it pass, then catch up.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(ms, 0)));
        runPending();
        return;
    }
    std::lock_guard lock(m_mutex);
    m_scheduler.advance(ms);
}

void SandboxWorkbench::pause(unsigned ms)
{
    advanceBy(ms);
}

// Goes from event to event until the queue is empty or maxMs is used up, and returns the time that
// passed. Events may schedule further ones, so the queue is looked at again after each step.
qint64 SandboxWorkbench::runToEnd(qint64 maxMs)
{
    const qint64 begin = elapsedMs();
    while (true) {
        qint64 next = 0;
        {
            std::lock_guard lock(m_mutex);
            sync();
            if (!m_scheduler.hasPending())
                break;
            next = m_scheduler.nextDue() - m_scheduler.steadyNow();
        }
        const qint64 used = elapsedMs() - begin;
        // With maxMs 5000, 3000 used and the next event 2500 ahead, 5500 is over the limit: only
        // the remaining 2000 are let pass and that event stays queued. Were it 1000 ahead, the run
        // would go on to 4000.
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
    return m_scheduler.hasPending();
}

qint64 SandboxWorkbench::elapsedMs() const
{
    std::lock_guard lock(m_mutex);
    return m_scheduler.elapsedMs();
}

// ---------------------------------------------------------------- messages

void SandboxWorkbench::deliver(Window& window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                               std::intptr_t* result)
{
    std::intptr_t answer = 0;
    // Copied out because the reference may no longer be valid once the client has handled the
    // message, while the change notice below still needs the handle.
    const Handle handle = window.handle;
    // Whether the window may have changed, which it tells: reads, unknown
    // messages and clicks on a disabled button change nothing.
    bool changes = true;
    switch (message) {
    case winsys::kWmGetText: {
        changes = false;
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        const auto capacity = static_cast<qsizetype>(wParam);
        // wParam is the room in the buffer with the terminator counted in: "Hello" into room for 4
        // gives "Hel", a null and the answer 3. Without a buffer or room nothing is written and
        // the answer is 0.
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
        // A null pointer empties the text. The selection collapses to the end, as the old
        // positions may lie beyond the new text.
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
    // What keys, clicks and closing do is the client's business; the window
    // may be gone afterwards, so nothing here looks at it again.
    case winsys::kWmKeyDown:
        m_client.keyDown(window, wParam, m_controlDown);
        break;
    case winsys::kWmImeChar:
        m_client.imeChar(window, static_cast<char16_t>(wParam));
        break;
    case winsys::kBmClick:
        // Read before the click, since the click may destroy the window and the flag is needed
        // afterwards.
        changes = window.enabled;
        if (window.enabled)
            m_client.click(window);
        break;
    case winsys::kWmClose:
        m_client.close(window);
        break;
    case winsys::kWmSysCommand:
        // Minimising the window in front leaves no window in front; the one below does not move up
        // by itself. Restoring brings the window to the front and to the top of the z-order.
        if (wParam == winsys::kScMinimize) {
            window.iconic = true;
            if (m_windows.foreground() == handle)
                m_windows.setForeground(0);
        } else if (wParam == winsys::kScRestore) {
            window.iconic = false;
            m_windows.setForeground(handle);
            m_windows.raise(handle);
        }
        break;
    default:
        changes = false;
        break;
    }
    if (changes)
        m_windows.changed(handle); // nothing when the message took the window away
    if (result)
        *result = answer;
}

// ---------------------------------------------------------------- the window system

std::vector<winsys::Handle> SandboxWorkbench::topLevelWindows(std::u16string_view className)
{
    std::lock_guard lock(m_mutex);
    sync();
    std::vector<Handle> found;
    // An empty class name matches all top-level windows. The result keeps the z-order, topmost
    // first.
    const QString wanted = QString::fromUtf16(className.data(), static_cast<qsizetype>(className.size()));
    for (const Handle handle : m_windows.zOrder()) {
        if (wanted.isEmpty() || m_windows.find(handle)->className == wanted)
            found.push_back(handle);
    }
    return found;
}

winsys::Handle SandboxWorkbench::firstChild(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w && !w->children.empty() ? w->children.front() : 0;
}

winsys::Handle SandboxWorkbench::nextSibling(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_windows.nextSibling(window);
}

winsys::Handle SandboxWorkbench::parent(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w ? w->parent : 0;
}

std::u16string SandboxWorkbench::className(Handle window, int maxChars)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    if (!w || maxChars <= 0)
        return {};
    // maxChars counts the terminator, as a Windows buffer size does: with 5, "Button" comes back
    // as "Butt".
    return toU16(w->className.left(maxChars - 1));
}

// The message is handled on the caller's thread before the call returns, under the lock. False
// means that the window is dead or hung, and result is then left untouched.
bool SandboxWorkbench::sendMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam, unsigned, unsigned timeoutMs, std::intptr_t* result)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = m_windows.find(window);
    if (!w)
        return false;
    if (w->hung) {
        // The caller waits out its time-out. A send without one would wait
        // for ever on a real desktop; here it just fails.
        ++m_timedOut;
        // A time-out of 500 moves a manual clock on by 500 ms and runs the events due in between.
        // These may destroy the window, so w must not be used after this. With a real clock the
        // call fails at once without sleeping.
        if (deterministic() && timeoutMs > 0)
            m_scheduler.advance(timeoutMs);
        return false;
    }
    deliver(*w, message, wParam, lParam, result);
    return true;
}

// True says only that the message was queued. It is due at the present time, so the next sync()
// runs it, after events scheduled earlier for the same time.
bool SandboxWorkbench::postMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam)
{
    std::lock_guard lock(m_mutex);
    sync();
    if (!m_windows.find(window))
        return false;
    // Texts cannot travel in posted messages; everything else is handled
    // when the client's thread gets to it, i.e. on the next look.
    m_scheduler.schedule(m_scheduler.steadyNow(), [this, window, message, wParam, lParam] {
        // Looked up again when its turn comes, as the window may be gone by then. A window that
        // hangs at that moment loses the message; it is not tried again.
        Window* w = m_windows.find(window);
        if (w && !w->hung)
            deliver(*w, message, wParam, lParam, nullptr);
    });
    return true;
}

void SandboxWorkbench::keyboardEvent(std::uint8_t virtualKey, bool keyUp)
{
    std::lock_guard lock(m_mutex);
    // Messages posted earlier are handled before the key state changes. A key press posted while
    // Ctrl was down is thus still seen with Ctrl down, even if the release is reported right after
    // it.
    sync();
    if (virtualKey == winsys::kVkControl)
        m_controlDown = !keyUp;
}

// The sandbox keeps no cursor position, so moving the cursor has no effect.
void SandboxWorkbench::setCursorPos(int, int) {}

void SandboxWorkbench::mouseLeftButton(bool down)
{
    std::lock_guard lock(m_mutex);
    // Counted on release, so a press and its release make one click. The click reaches no window.
    if (!down)
        ++m_mouseClicks;
}

bool SandboxWorkbench::isWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_windows.find(window) != nullptr;
}

bool SandboxWorkbench::isWindowEnabled(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    // Looks at the window's own flag only; a disabled parent does not count, whereas
    // isWindowVisible() does take the windows above into account.
    return w && w->enabled;
}

bool SandboxWorkbench::isWindowVisible(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_windows.visibleChain(window);
}

bool SandboxWorkbench::isIconic(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w && w->iconic;
}

winsys::Handle SandboxWorkbench::foregroundWindow()
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_windows.foreground();
}

std::uint32_t SandboxWorkbench::windowThreadId(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w ? w->thread : 0;
}

// Returns the window that was in front before, also when nothing changes. Child windows, minimised
// windows and dead handles are ignored.
winsys::Handle SandboxWorkbench::setActiveWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Handle previous = m_windows.foreground();
    Window* w = m_windows.find(window);
    if (w && w->parent == 0 && !w->iconic) {
        m_windows.setForeground(window);
        m_windows.raise(window);
    }
    return previous;
}

winsys::Handle SandboxWorkbench::setFocus(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Handle previous = m_windows.focus();
    // A dead handle, 0 included, leaves the focus where it is, so the focus cannot be cleared this
    // way.
    if (m_windows.find(window))
        m_windows.setFocus(window);
    return previous;
}

bool SandboxWorkbench::setWindowTopMost(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = m_windows.find(window);
    if (!w || w->parent != 0)
        return false;
    // The window is also shown if it was hidden. The flag does not hold its place: raise() ignores
    // it, so another window raised later goes above this one.
    w->topMost = true;
    w->visible = true;
    m_windows.raise(window);
    return true;
}

bool SandboxWorkbench::windowRect(Handle window, winsys::Rect& rect)
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    if (!w)
        return false;
    rect = w->rect;
    return true;
}

// Only the file name is compared, ignoring case: with a client at C:/Apps/Client.exe, asking for
// "client.exe" gives the full path. Any other name gives an empty string.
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
    // Cleared first, so that a caller who passes in an old browser does not keep it after a
    // failure.
    browser.reset();
    const Window* w = m_windows.find(window);
    if (!w || w->className != SandboxWindows::kBrowserClass)
        return kNotABrowser;
    if (!w->documentReachable)
        return winsys::kBrowserNoDocument;
    // The browser gets a weak pointer to the sandbox, which works only while a shared_ptr owns the
    // sandbox, as create() arranges.
    browser = std::make_shared<Browser>(weak_from_this(), window);
    return winsys::kBrowserOk;
}

// ---------------------------------------------------------------- inspection

QList<SandboxMessage> SandboxWorkbench::messages() const
{
    // Gives the record as it stands, without running due events first. A caller who wants them
    // included calls runPending() before; the same goes for messagesWith(), contactRequests() and
    // dialogLog().
    std::lock_guard lock(m_mutex);
    return m_scheduler.messages();
}

QList<SandboxMessage> SandboxWorkbench::messagesWith(const QString& buyer) const
{
    std::lock_guard lock(m_mutex);
    return m_scheduler.messagesWith(buyer);
}

QList<SandboxContactRequest> SandboxWorkbench::contactRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_client.contactRequests();
}

QStringList SandboxWorkbench::dialogLog() const
{
    std::lock_guard lock(m_mutex);
    return m_client.dialogLog();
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
    return m_client.mainWindowOf(seller);
}

winsys::Handle SandboxWorkbench::chatWindowOf(const QString& seller) const
{
    // Takes no lock of its own, since chatParts() does so and runs the due events.
    return chatParts(seller).frame;
}

SandboxWorkbench::ChatParts SandboxWorkbench::chatParts(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.chatParts(seller);
}

QString SandboxWorkbench::shownBuyer(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.shownBuyer(seller);
}

QStringList SandboxWorkbench::waitingBuyers(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.waitingBuyers(seller);
}

QString SandboxWorkbench::transcriptHtml(const QString& seller) const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.transcriptHtml(seller);
}

QString SandboxWorkbench::windowText(Handle window) const
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w ? w->text : QString();
}

winsys::Handle SandboxWorkbench::focusWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_windows.focus();
}

bool SandboxWorkbench::controlDown() const
{
    std::lock_guard lock(m_mutex);
    return m_controlDown;
}

winsys::Handle SandboxWorkbench::dialogOf(const QString& seller, const QString& title) const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.dialogOf(seller, title);
}

QString SandboxWorkbench::qqInput(Handle window) const
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w ? QString::fromUtf16(w->ime.data(), static_cast<qsizetype>(w->ime.size())) : QString();
}

std::vector<char16_t> SandboxWorkbench::imeUnits(Handle window) const
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    // The raw UTF-16 units in the order they came in, so that a character sent as a surrogate pair
    // shows as two entries. qqInput() gives the same units as text.
    return w ? w->ime : std::vector<char16_t>();
}

QStringList SandboxWorkbench::qqSent(Handle window) const
{
    std::lock_guard lock(m_mutex);
    sync();
    const Window* w = m_windows.find(window);
    return w ? w->sent : QStringList();
}

// Describes a window and, by calling itself, everything below it. The caller holds the lock, so
// the handles in children stay valid throughout. The visible, enabled and minimised entries appear
// only when they differ from the usual state, which keeps the output short.
QJsonObject SandboxWorkbench::describeWindow(const Window& window) const
{
    QJsonObject object;
    object.insert(QStringLiteral("handle"), SandboxWindows::handleText(window.handle));
    object.insert(QStringLiteral("class"), window.className);
    object.insert(QStringLiteral("text"), window.text);
    object.insert(QStringLiteral("thread"), static_cast<qint64>(window.thread));
    if (!window.visible)
        object.insert(QStringLiteral("visible"), false);
    if (!window.enabled)
        object.insert(QStringLiteral("enabled"), false);
    if (window.iconic)
        object.insert(QStringLiteral("minimised"), true);
    if (window.className == SandboxWindows::kBrowserClass)
        object.insert(QStringLiteral("url"), m_client.browserUrl(window));
    if (!window.children.empty()) {
        QJsonArray children;
        for (const Handle child : window.children)
            children.append(describeWindow(*m_windows.find(child)));
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

QJsonObject SandboxWorkbench::describe() const
{
    // One lock over the whole description, so that the time, windows, chats and messages all
    // belong to the same moment.
    std::lock_guard lock(m_mutex);
    sync();
    QJsonObject root;
    root.insert(QStringLiteral("time"),
                m_scheduler.wallNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    root.insert(QStringLiteral("elapsedMs"), m_scheduler.elapsedMs());
    root.insert(QStringLiteral("foreground"), SandboxWindows::handleText(m_windows.foreground()));
    QJsonArray windows;
    for (const Handle handle : m_windows.zOrder())
        windows.append(describeWindow(*m_windows.find(handle)));
    root.insert(QStringLiteral("windows"), windows);
    root.insert(QStringLiteral("chats"), m_client.describeChats());
    root.insert(QStringLiteral("messages"), m_scheduler.describeMessages());
    return root;
}

// ---------------------------------------------------------------- acting

void SandboxWorkbench::buyerSays(const QString& buyer, const QString& seller, const QString& text)
{
    std::lock_guard lock(m_mutex);
    // Messages already due are written first, so this one comes after them in the record.
    sync();
    m_client.buyerSays(buyer, seller, text);
}

bool SandboxWorkbench::sellerTypes(const QString& seller, const QString& text)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* edit = m_client.inputBox(seller);
    if (!edit)
        return false;
    // Replaces what was in the box instead of adding to it, and puts the caret at the end.
    edit->text = text;
    edit->selStart = edit->selEnd = static_cast<int>(text.size());
    m_windows.changed(edit->handle);
    return true;
}

bool SandboxWorkbench::sellerSends(const QString& seller, const QString& text)
{
    // Held over typing and sending, so that no other thread can change the box in between.
    // sellerTypes() locks the same mutex again, so it has to be a recursive one.
    std::lock_guard lock(m_mutex);
    if (!sellerTypes(seller, text))
        return false;
    // Enter takes the same way as a key press from outside, with the Ctrl state last reported by
    // keyboardEvent().
    deliver(*m_client.inputBox(seller), winsys::kWmKeyDown, winsys::kVkReturn, 0, nullptr);
    return true;
}

void SandboxWorkbench::setForeground(Handle window)
{
    std::lock_guard lock(m_mutex);
    sync();
    Window* w = m_windows.find(window);
    if (!w)
        return;
    // Unlike setActiveWindow(), this also brings back a minimised window.
    w->iconic = false;
    m_windows.setForeground(window);
    m_windows.raise(window);
}

void SandboxWorkbench::setEnabled(Handle window, bool enabled)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window)) {
        // Set without running due events first, so it also governs those still waiting: a click
        // posted before, but not yet handled, finds the button disabled and does nothing.
        w->enabled = enabled;
        m_windows.changed(window);
    }
}

void SandboxWorkbench::setVisible(Handle window, bool visible)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window)) {
        w->visible = visible;
        m_windows.changed(window);
    }
}

// While a window hangs, sendMessage() to it fails and posted messages that come up are dropped.
// Calls that read the record directly, such as windowText() and windowRect(), still answer.
void SandboxWorkbench::setHung(Handle window, bool hung)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window))
        w->hung = hung;
}

void SandboxWorkbench::setDocumentReachable(Handle window, bool reachable)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window)) {
        // Takes effect on browser and document objects already handed out, as they look at this
        // flag on each call.
        w->documentReachable = reachable;
        m_windows.changed(window);
    }
}

void SandboxWorkbench::setBrowserUrl(Handle window, const QString& url)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window)) {
        w->urlOverride = url;
        // A flag of its own, because an empty url can be set as well and must be told apart from
        // none being set.
        w->hasUrlOverride = true;
        m_windows.changed(window);
    }
}

void SandboxWorkbench::setWindowText(Handle window, const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window)) {
        // Writes the record directly, so unlike a kWmSetText message it also changes the captions
        // of main and chat windows, and it leaves the selection alone.
        w->text = text;
        m_windows.changed(window);
    }
}

winsys::Handle SandboxWorkbench::showDialog(const QString& seller, const QString& kind)
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.showDialog(seller, kind);
}

winsys::Handle SandboxWorkbench::addWindow(Handle parentWindow, const QString& className, const QString& text,
                                           std::uint32_t threadId)
{
    std::lock_guard lock(m_mutex);
    // An unknown parent is refused, because the table would store the window without linking it to
    // anything. Parent 0 makes a top-level window.
    if (parentWindow != 0 && !m_windows.find(parentWindow))
        return 0;
    return m_windows.add(parentWindow, className, text, threadId, Role::Plain);
}

void SandboxWorkbench::destroyWindow(Handle window)
{
    std::lock_guard lock(m_mutex);
    m_client.destroyWindow(window);
}

void SandboxWorkbench::setReuseHandles(bool reuse)
{
    std::lock_guard lock(m_mutex);
    m_windows.setReuseHandles(reuse);
}

void SandboxWorkbench::setWindowRect(Handle window, const winsys::Rect& rect)
{
    std::lock_guard lock(m_mutex);
    if (Window* w = m_windows.find(window))
        w->rect = rect;
}

// Works in two passes under one lock. The first fills in the cheap facts for each open chat; the
// second adds the transcript where it is wanted. Results are in the order of openChats(), and that
// order is also what count and startAt refer to.
std::vector<SandboxWorkbench::ChatWindowView>
SandboxWorkbench::chatWindows(const QHash<QString, quint64>& known, int count, size_t startAt) const
{
    std::lock_guard lock(m_mutex);
    sync();
    const std::vector<SandboxClient::OpenChat> open = m_client.openChats();
    std::vector<ChatWindowView> views(open.size());
    for (size_t i = 0; i < open.size(); ++i) {
        const SandboxClient::OpenChat& chat = open[i];
        const Window* frame = m_windows.find(chat.parts.frame);
        ChatWindowView& view = views[i];
        view.seller = chat.seller;
        view.parts = chat.parts;
        view.rect = frame->rect;
        view.caption = frame->text;
        if (const Window* edit = m_windows.find(chat.parts.edit))
            view.input = edit->text;
        const Window* end = m_windows.find(chat.parts.endButton);
        view.endEnabled = end && end->enabled;
        view.revision = chat.revision;
    }
    for (size_t i = 0; i < open.size(); ++i) {
        if (!inRange(i, open.size(), count, startAt))
            continue;
        // known holds the revision the caller last saw for each seller. If it has 5 and the chat
        // is still at 5, the transcript is left out and hasTranscript stays unset; at 6, or with
        // the seller unknown, it is fetched.
        const auto it = known.constFind(open[i].seller);
        if (it != known.constEnd() && it.value() == open[i].revision)
            continue;
        views[i].hasTranscript = true;
        views[i].transcript = m_client.transcriptOf(open[i].session);
    }
    return views;
}

bool SandboxWorkbench::inRange(size_t index, size_t windows, int count, size_t startAt)
{
    // A negative count means all windows, as does one that covers them. With no windows at all
    // this returns as well, which keeps the remainder below from dividing by zero.
    if (count < 0 || static_cast<size_t>(count) >= windows)
        return true;
    // The range wraps round the end. With 5 windows, count 2 and startAt 4, index 4 gives 0 and
    // index 0 gives 1, both in range, while index 1 gives 2 and is out. Adding windows before
    // subtracting keeps the unsigned value from going below zero.
    return (index + windows - startAt % windows) % windows < static_cast<size_t>(count);
}

QStringList SandboxWorkbench::sellers() const
{
    std::lock_guard lock(m_mutex);
    return m_client.sellers();
}

QList<QPair<QString, QString>> SandboxWorkbench::conversations() const
{
    std::lock_guard lock(m_mutex);
    sync();
    return m_client.conversations();
}

void SandboxWorkbench::setScriptsPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    // Script messages due before the pause are written first; only those that fall due afterwards
    // are held.
    sync();
    m_scheduler.setScriptsPaused(paused);
}

bool SandboxWorkbench::scriptsPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_scheduler.scriptsPaused();
}
