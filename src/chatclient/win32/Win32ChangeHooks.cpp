#include "Win32ChangeHooks.h"

#include <windows.h>

#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace winsys {

namespace {

// The hub of the thread the hooks were installed on: an out-of-context hook
// calls back on that thread, from its message loop.
thread_local WindowChangeHub* t_hub = nullptr;

Handle fromHwnd(HWND window)
{
    return reinterpret_cast<Handle>(window);
}

void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG idObject, LONG idChild, DWORD, DWORD)
{
    ChangeKind kind{};
    if (!t_hub || !window || !Win32ChangeHooks::translate(event, idObject, idChild, kind))
        return;
    WindowChange change;
    change.kind = kind;
    change.window = fromHwnd(window);
    // A destroyed window has no ancestors left to ask: it stands for itself,
    // which is right for the top-level windows that matter.
    const HWND root = GetAncestor(window, GA_ROOT);
    change.topLevel = fromHwnd(root ? root : window);
    DWORD processId = 0;
    if (GetWindowThreadProcessId(window, &processId) != 0)
        change.processId = processId;
    t_hub->publish(change);
}

} // namespace

bool Win32ChangeHooks::translate(std::uint32_t event, long idObject, long idChild, ChangeKind& kind)
{
    // The caret and the cursor move all the time and say nothing.
    if (idObject == OBJID_CARET || idObject == OBJID_CURSOR)
        return false;
    const bool wholeWindow = idObject == OBJID_WINDOW && idChild == CHILDID_SELF;
    switch (event) {
    case EVENT_OBJECT_CREATE:
        // Elements appearing inside a window (a browser document's) change it.
        kind = wholeWindow ? ChangeKind::Created : ChangeKind::Changed;
        return true;
    case EVENT_OBJECT_DESTROY:
        kind = wholeWindow ? ChangeKind::Destroyed : ChangeKind::Changed;
        return true;
    case EVENT_OBJECT_NAMECHANGE:
    case EVENT_OBJECT_VALUECHANGE:
    case EVENT_OBJECT_REORDER:
    case EVENT_OBJECT_STATECHANGE:
    case EVENT_SYSTEM_FOREGROUND:
        kind = ChangeKind::Changed;
        return true;
    default:
        return false;
    }
}

class Win32ChangeHooks::Thread
{
public:
    explicit Thread(WindowChangeHub& hub) : m_hub(hub)
    {
        m_thread = std::thread([this] { run(); });
        std::unique_lock lock(m_mutex);
        m_started.wait(lock, [this] { return m_ready; });
    }

    ~Thread()
    {
        if (m_threadId != 0)
            PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        if (m_thread.joinable())
            m_thread.join();
    }

    bool running() const { return m_running; }

private:
    void run()
    {
        t_hub = &m_hub;
        // A message queue first, so the quit message cannot come too early.
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        const DWORD flags = WINEVENT_OUTOFCONTEXT;
        const std::pair<DWORD, DWORD> ranges[] = {
            {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
            {EVENT_OBJECT_CREATE, EVENT_OBJECT_DESTROY},
            {EVENT_OBJECT_REORDER, EVENT_OBJECT_REORDER},
            {EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE},
            {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE},
        };
        std::vector<HWINEVENTHOOK> hooks;
        for (const auto& [first, last] : ranges) {
            if (HWINEVENTHOOK hook = SetWinEventHook(first, last, nullptr, &onWinEvent, 0, 0, flags))
                hooks.push_back(hook);
        }
        {
            std::lock_guard lock(m_mutex);
            m_threadId = GetCurrentThreadId();
            m_running = hooks.size() == std::size(ranges);
            m_ready = true;
        }
        m_started.notify_all();
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        for (HWINEVENTHOOK hook : hooks)
            UnhookWinEvent(hook);
        t_hub = nullptr;
    }

    WindowChangeHub& m_hub;
    std::mutex m_mutex;
    std::condition_variable m_started;
    bool m_ready = false;
    bool m_running = false;
    DWORD m_threadId = 0;
    std::thread m_thread;
};

Win32ChangeHooks::Win32ChangeHooks(WindowChangeHub& hub) : m_thread(std::make_unique<Thread>(hub)) {}

Win32ChangeHooks::~Win32ChangeHooks() = default;

bool Win32ChangeHooks::running() const
{
    return m_thread->running();
}

} // namespace winsys
