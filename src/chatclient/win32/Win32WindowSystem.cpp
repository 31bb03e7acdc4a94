/*
 * Answers the seam's questions about windows, input and processes with direct user32 and toolhelp
 * calls, turning handles and UTF-16 texts into the system's types and back at the border. A null
 * window handle is answered with 0, false or an empty text before the system is asked. Only change
 * subscriptions use state kept in the object: the first one starts the hook thread under
 * m_hooksMutex, and that thread publishes into m_changes, where the subscriptions live. The other
 * methods work from their arguments alone. Browser controls are handed on to Win32Browser.
 */
#include "Win32WindowSystem.h"

#include "ComHolder.h"
#include "Win32Browser.h"
#include "Win32ChangeHooks.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

namespace winsys {

namespace {

// The casts between wchar_t and char16_t below rest on this; where wchar_t has four bytes the
// build stops here instead of misreading texts.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 texts are passed through unchanged");

HWND toHwnd(Handle handle)
{
    return reinterpret_cast<HWND>(handle);
}

Handle fromHwnd(HWND window)
{
    return reinterpret_cast<Handle>(window);
}

const wchar_t* wide(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

// The longest class name the system keeps is 256 characters.
constexpr int kClassBuffer = 257;

// maxChars counts the closing null, as GetClassNameW does: with 5, the class "Button" comes back
// as "Butt". A window that is gone gives an empty text.
std::u16string classOf(HWND window, int maxChars)
{
    wchar_t buffer[kClassBuffer] = {};
    const int capacity = std::min(maxChars, kClassBuffer);
    const int n = GetClassNameW(window, buffer, capacity);
    if (n <= 0)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

struct TopLevelSearch
{
    // Only a view: the caller's text has to outlive the enumeration, which it does because
    // EnumWindows returns after the last callback.
    std::u16string_view className;
    std::vector<Handle> found;
};

BOOL CALLBACK collectTopLevel(HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<TopLevelSearch*>(context);
    // An empty name takes every window. Otherwise the whole name must match, case included, so it
    // is read with the full buffer and never cut short.
    if (search.className.empty() || classOf(window, kClassBuffer) == search.className)
        search.found.push_back(fromHwnd(window));
    return TRUE;
}

// Keyboard state has to be shared with the target's thread for focus and
// activation to reach a window of another program; the link lasts only for
// the call.
template <class F> HWND withInputOf(HWND window, F&& call)
{
    const DWORD target = GetWindowThreadProcessId(window, nullptr);
    const DWORD self = GetCurrentThreadId();
    // A thread cannot be attached to itself, and target is 0 when the window is gone. The call is
    // made even if attaching fails; attach remembers whether there is a link to undo.
    const bool attach = target != 0 && target != self && AttachThreadInput(self, target, TRUE);
    const HWND previous = call();
    if (attach)
        AttachThreadInput(self, target, FALSE);
    return previous;
}

// Process handles and snapshots are closed when their holder goes.
class HandleHolder
{
public:
    explicit HandleHolder(HANDLE handle) : m_handle(handle) {}
    // A copy would close the same handle a second time.
    HandleHolder(const HandleHolder&) = delete;
    HandleHolder& operator=(const HandleHolder&) = delete;
    ~HandleHolder()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    // Both failure values are tested because the two sources differ: OpenProcess fails with null,
    // CreateToolhelp32Snapshot with INVALID_HANDLE_VALUE.
    bool valid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

std::u16string imagePathOf(DWORD processId)
{
    const HandleHolder process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.valid())
        return {};
    std::vector<wchar_t> buffer(MAX_PATH);
    // The buffer grows only when the system calls it too small: 260, 1040, 4160, then 16640
    // characters. Other errors end the search at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Set anew each round, since the call takes the capacity in it and gives back the path's
        // length without the closing null.
        DWORD size = static_cast<DWORD>(buffer.size());
        if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size))
            return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), size);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        buffer.resize(buffer.size() * 4); // long paths
    }
    return {};
}

} // namespace

Win32WindowSystem::Win32WindowSystem() = default;
// Defined here, where Win32ChangeHooks is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
Win32WindowSystem::~Win32WindowSystem() = default;

// 0 becomes 2000, 500 stays 500, and 10000 is cut to 2000.
unsigned Win32WindowSystem::boundedTimeout(unsigned timeoutMs)
{
    return timeoutMs == 0 ? kLongestWaitMs : std::min(timeoutMs, kLongestWaitMs);
}

std::vector<Handle> Win32WindowSystem::topLevelWindows(std::u16string_view className)
{
    // EnumWindows walks the top-level windows in z-order, topmost first, and
    // reads class names locally: no window of another program is asked.
    TopLevelSearch search{className, {}};
    EnumWindows(&collectTopLevel, reinterpret_cast<LPARAM>(&search));
    // A member of a local is not moved on return by itself; without std::move the list would be
    // copied.
    return std::move(search.found);
}

Handle Win32WindowSystem::firstChild(Handle window)
{
    return window ? fromHwnd(GetWindow(toHwnd(window), GW_CHILD)) : 0;
}

Handle Win32WindowSystem::nextSibling(Handle window)
{
    return window ? fromHwnd(GetWindow(toHwnd(window), GW_HWNDNEXT)) : 0;
}

Handle Win32WindowSystem::parent(Handle window)
{
    if (!window)
        return 0;
    // GetParent would give a popup's owner; the seam asks for the parent in
    // the window tree, and none for a top-level window.
    const HWND up = GetAncestor(toHwnd(window), GA_PARENT);
    // A top-level window's parent in the tree is the desktop window, which is reported as 0 so
    // that a walk upwards ends there.
    return up && up != GetDesktopWindow() ? fromHwnd(up) : 0;
}

std::u16string Win32WindowSystem::className(Handle window, int maxChars)
{
    if (!window || maxChars <= 0)
        return {};
    return classOf(toHwnd(window), maxChars);
}

// The return value says whether the window answered in time, and result holds what it answered, so
// an answer of 0 still counts as success. On failure result is left untouched; it may be null when
// the answer does not matter.
bool Win32WindowSystem::sendMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam, unsigned flags, unsigned timeoutMs,
                                    std::intptr_t* result)
{
    if (!window)
        return false;
    UINT how = SMTO_ABORTIFHUNG;
    if (flags & kSmtoBlock)
        how |= SMTO_BLOCK;
    DWORD_PTR answer = 0;
    // The system copies WM_GETTEXT and WM_SETTEXT texts across the process
    // boundary itself, so the caller's buffer is passed as it is.
    const LRESULT ok =
        SendMessageTimeoutW(toHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                            how, boundedTimeout(timeoutMs), &answer);
    if (!ok)
        return false;
    if (result)
        *result = static_cast<std::intptr_t>(answer);
    return true;
}

// True means only that the message was queued, not that the window has handled it.
bool Win32WindowSystem::postMessage(Handle window, unsigned message, std::uintptr_t wParam,
                                    std::intptr_t lParam)
{
    return window &&
           PostMessageW(toHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

// One call is one half of a keystroke: a full press takes a call with keyUp false and then one
// with true. The input goes to whatever has the keyboard focus, not to a chosen window.
void Win32WindowSystem::keyboardEvent(std::uint8_t virtualKey, bool keyUp)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = keyUp ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

void Win32WindowSystem::setCursorPos(int x, int y)
{
    SetCursorPos(x, y);
}

// The button acts where the cursor is at that moment, so setCursorPos has to come first, and a
// click takes a call with true and one with false.
void Win32WindowSystem::mouseLeftButton(bool down)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof(input));
}

bool Win32WindowSystem::isWindow(Handle window)
{
    return window && IsWindow(toHwnd(window));
}

bool Win32WindowSystem::isWindowEnabled(Handle window)
{
    return window && IsWindowEnabled(toHwnd(window));
}

bool Win32WindowSystem::isWindowVisible(Handle window)
{
    return window && IsWindowVisible(toHwnd(window));
}

bool Win32WindowSystem::isIconic(Handle window)
{
    return window && IsIconic(toHwnd(window));
}

Handle Win32WindowSystem::foregroundWindow()
{
    return fromHwnd(GetForegroundWindow());
}

std::uint32_t Win32WindowSystem::windowThreadId(Handle window)
{
    return window ? GetWindowThreadProcessId(toHwnd(window), nullptr) : 0;
}

// Gives the window that was active before, so 0 can mean either that there was none or that the
// call failed.
Handle Win32WindowSystem::setActiveWindow(Handle window)
{
    if (!isWindow(window))
        return 0;
    return fromHwnd(withInputOf(toHwnd(window), [&] { return SetActiveWindow(toHwnd(window)); }));
}

Handle Win32WindowSystem::setFocus(Handle window)
{
    if (!isWindow(window))
        return 0;
    return fromHwnd(withInputOf(toHwnd(window), [&] { return SetFocus(toHwnd(window)); }));
}

bool Win32WindowSystem::setWindowTopMost(Handle window)
{
    if (!window)
        return false;
    // Asynchronous: a hung window cannot hold the caller.
    return SetWindowPos(toHwnd(window), HWND_TOPMOST, 0, 0, 0, 0,
                        SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
}

// Screen coordinates, with right and bottom just outside the window; rect keeps its old value on
// failure.
bool Win32WindowSystem::windowRect(Handle window, Rect& rect)
{
    RECT r;
    if (!window || !GetWindowRect(toHwnd(window), &r))
        return false;
    rect = Rect{r.left, r.top, r.right, r.bottom};
    return true;
}

std::u16string Win32WindowSystem::processExePath(std::u16string_view exeName)
{
    if (exeName.empty())
        return {};
    const HandleHolder snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return {};
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        const int length = static_cast<int>(wcsnlen(entry.szExeFile, MAX_PATH));
        // Lengths are passed because a string_view need not end in a null. TRUE ignores case, so
        // "App.EXE" finds "app.exe".
        if (CompareStringOrdinal(entry.szExeFile, length, wide(exeName.data()),
                                 static_cast<int>(exeName.size()), TRUE) != CSTR_EQUAL)
            continue;
        // A process that went away or may not be opened gives no path; the
        // next one of the same name may.
        std::u16string path = imagePathOf(entry.th32ProcessID);
        if (!path.empty())
            return path;
    }
    return {};
}

int Win32WindowSystem::browserFromWindow(Handle window, std::shared_ptr<IBrowser>& browser)
{
    return Win32Browser::open(toHwnd(window), Win32BrowserBridge(), browser);
}

void Win32WindowSystem::pause(unsigned ms)
{
    Sleep(ms);
}

std::unique_ptr<ChangeSubscription> Win32WindowSystem::subscribe(const ChangeFilter& filter,
                                                                 ChangeCallback callback)
{
    {
        // Keeps two first subscribers from each starting a hook thread. The lock can go before the
        // hub is used, as m_hooks is not replaced once set.
        std::lock_guard lock(m_hooksMutex);
        if (!m_hooks)
            m_hooks = std::make_unique<Win32ChangeHooks>(m_changes);
        // Already settled here: the hook thread's constructor returns only after the thread has
        // tried to install its hooks.
        if (!m_hooks->running())
            return nullptr;
    }
    return m_changes.subscribe(filter, std::move(callback));
}

} // namespace winsys
