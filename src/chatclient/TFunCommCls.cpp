/*
 * Forwards window operations to one process-wide backend, whose pointer is read and replaced under
 * a mutex. The operations run their backend calls inside a wrapper that logs an exception and
 * returns a fixed failure value instead. Searches walk the window tree recursively, and the key
 * and button operations post messages without waiting for the window to act. Text is converted
 * between QString and UTF-16 strings on the way in and out.
 */
#include "TFunCommCls.h"

#include "base/Log.h"

#include "chatclient/AccountText.h"

#include <mutex>

using winsys::Handle;

namespace {

// Stands in while no backend is installed: there are no windows.
class NoWindowSystem final : public winsys::IWindowSystem
{
public:
    std::vector<Handle> topLevelWindows(std::u16string_view) override { return {}; }
    Handle firstChild(Handle) override { return 0; }
    Handle nextSibling(Handle) override { return 0; }
    Handle parent(Handle) override { return 0; }
    std::u16string className(Handle, int) override { return {}; }
    bool sendMessage(Handle, unsigned, std::uintptr_t, std::intptr_t, unsigned, unsigned,
                     std::intptr_t*) override
    {
        return false;
    }
    bool postMessage(Handle, unsigned, std::uintptr_t, std::intptr_t) override { return false; }
    void keyboardEvent(std::uint8_t, bool) override {}
    void setCursorPos(int, int) override {}
    void mouseLeftButton(bool) override {}
    // Makes WinIsClose answer true for every handle while no backend is installed.
    bool isWindow(Handle) override { return false; }
    bool isWindowEnabled(Handle) override { return false; }
    bool isWindowVisible(Handle) override { return false; }
    bool isIconic(Handle) override { return false; }
    Handle foregroundWindow() override { return 0; }
    std::uint32_t windowThreadId(Handle) override { return 0; }
    Handle setActiveWindow(Handle) override { return 0; }
    Handle setFocus(Handle) override { return 0; }
    bool setWindowTopMost(Handle) override { return false; }
    bool windowRect(Handle, winsys::Rect&) override { return false; }
    std::u16string processExePath(std::u16string_view) override { return {}; }
    int browserFromWindow(Handle, std::shared_ptr<winsys::IBrowser>& browser) override
    {
        // Clears the output as well, so a browser left from an earlier call cannot be taken for
        // this window's.
        browser.reset();
        return winsys::kBrowserNoBridge;
    }
    void pause(unsigned) override {}
};

// Covers the pointer only, not the calls made through it: two threads can be inside the same
// backend at once.
std::mutex g_backendMutex;
std::shared_ptr<winsys::IWindowSystem> g_backend;

std::shared_ptr<winsys::IWindowSystem> backend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend)
        g_backend = std::make_shared<NoWindowSystem>();
    return g_backend;
}

std::u16string toU16(const QString& text)
{
    // The length is passed explicitly, so a zero unit inside the text does not cut it short.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString fromU16(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Backends report failure by their results; anything they throw all the same
// must not reach the worker that asked.
template <class F, class R> R guarded(F&& call, R onError)
{
    try {
        // R is deduced from onError alone, which is why callers write HWND(0) or std::uint32_t(0):
        // a plain 0 would turn the result into an int.
        return call();
    } catch (...) {
        logCaught("a window operation on the chat client");
        return onError;
    }
}

// True says that the backend took the message, not that the window has acted on it.
bool post(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam = 0)
{
    return guarded([&] { return backend()->postMessage(window, message, wParam, lParam); }, false);
}

// Depth-first pre-order: a child, then its descendants, then the next sibling.
Handle findDescendant(winsys::IWindowSystem& ws, Handle parent, const std::u16string& cls,
                      const std::u16string* name)
{
    // The start window itself is not tested. With children A and B, and A1 inside A, the order is
    // A, A1, B.
    for (Handle child = ws.firstChild(parent); child != 0; child = ws.nextSibling(child)) {
        if (ws.className(child, TFunCommCls::kMaxTextLen + 1) == cls) {
            if (!name)
                return child;
            // Zeroed for each candidate, so a window that does not answer is compared as having an
            // empty name.
            char16_t buffer[TFunCommCls::kMaxTextLen + 1] = {};
            ws.sendMessage(child, winsys::kWmGetText, TFunCommCls::kMaxTextLen,
                           reinterpret_cast<std::intptr_t>(buffer), winsys::kSmtoNormal,
                           TFunCommCls::kSendTimeoutMs, nullptr);
            // Index 255 is the last of the 256 units; a zero there ends the string whatever the
            // window wrote. WM_GETTEXT counts the terminator in its limit, so at most 254
            // characters of a title are compared, and a longer wanted name finds nothing.
            buffer[TFunCommCls::kMaxTextLen] = 0;
            if (std::u16string(buffer) == *name)
                return child;
        }
        // Also reached when the class matched but the name did not: the descendants of such a
        // window are still searched.
        if (const Handle found = findDescendant(ws, child, cls, name))
            return found;
    }
    return 0;
}

} // namespace

void TFunCommCls::setWindowSystem(std::shared_ptr<winsys::IWindowSystem> backendObject)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backendObject);
}

// Calls made directly on the returned object run outside the guarded wrapper, so an exception from
// them reaches the caller.
std::shared_ptr<winsys::IWindowSystem> TFunCommCls::windowSystem()
{
    return backend();
}

TFunCommCls::HWND TFunCommCls::FindByClass(HWND MyH, const QString& hClass)
{
    // One backend is held for the whole walk, so a replacement halfway cannot mix the handles of
    // two backends.
    const auto ws = backend();
    return guarded([&] { return findDescendant(*ws, MyH, toU16(hClass), nullptr); }, HWND(0));
}

TFunCommCls::HWND TFunCommCls::FindByClassAndName(HWND MyH, const QString& hClass, const QString& cName)
{
    const auto ws = backend();
    const std::u16string name = toU16(cName);
    return guarded([&] { return findDescendant(*ws, MyH, toU16(hClass), &name); }, HWND(0));
}

int TFunCommCls::GetText(HWND Handle, char16_t* PText, int MaxL)
{
    if (!PText || MaxL <= 0)
        return 0;
    // The result does not tell an answer from a time-out. A caller that needs to know must clear
    // the buffer first and look at it afterwards, as GetTextStr does.
    return guarded(
        [&] {
            // A window that does not answer in time leaves the buffer alone;
            // the call itself was made, so the requested length is reported.
            backend()->sendMessage(Handle, winsys::kWmGetText, static_cast<std::uintptr_t>(MaxL),
                                   reinterpret_cast<std::intptr_t>(PText), winsys::kSmtoNormal,
                                   kSendTimeoutMs, nullptr);
            return MaxL;
        },
        0);
}

QString TFunCommCls::GetTextStr(HWND Handle, int MaxL)
{
    if (MaxL <= 0)
        return {};
    // One unit more than MaxL, so that the terminator written at index MaxL below stays inside:
    // the default 255 allocates 256.
    std::vector<char16_t> buffer(static_cast<size_t>(MaxL) + 1, u'\0');
    // Catches only a call that failed outright. After a time-out GetText still returns MaxL, and
    // the zeroed buffer then yields the empty text.
    if (GetText(Handle, buffer.data(), MaxL) == 0)
        return {};
    buffer[static_cast<size_t>(MaxL)] = 0;
    // A text longer than the buffer is cut in UTF-16 units, so a character
    // outside the basic plane may lose its second half: drop the first too.
    QString text = QString::fromUtf16(buffer.data());
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

bool TFunCommCls::SetText(HWND Handle, const QString& Text)
{
    // The message carries a raw pointer into this copy, so the copy has to live until the send
    // returns.
    const std::u16string text = toU16(Text);
    return guarded(
        [&] {
            // A plain send without time-out: its answer is not looked at.
            backend()->sendMessage(Handle, winsys::kWmSetText, 0,
                                   reinterpret_cast<std::intptr_t>(text.c_str()), winsys::kSmtoNormal, 0,
                                   nullptr);
            // Means only that the backend call did not throw; SetTextTimeout is the variant that
            // reports whether the window answered.
            return true;
        },
        false);
}

// Stops at the first unit the backend refuses; the units posted before it are not taken back.
// Empty text posts nothing and returns true.
bool TFunCommCls::SetTextIME(HWND Handle, const QString& Text)
{
    // Code units, not characters: a character outside the basic plane goes
    // as its two surrogate halves, the way the input method would send it.
    for (const QChar unit : Text) {
        if (!post(Handle, winsys::kWmImeChar, unit.unicode()))
            return false;
    }
    return true;
}

// The Ctrl key goes through the keyboard state, while A and Delete are posted to the window's
// queue. The pauses give the window time to handle A while Ctrl is still down, and to see Ctrl
// released before Delete arrives. The results of the single steps are not checked, so true does
// not prove that the box is empty.
bool TFunCommCls::ClsTextIME(HWND Handle)
{
    return guarded(
        [&] {
            const auto ws = backend();
            ws->setFocus(Handle);
            ws->pause(kKeyStepPauseMs);
            ws->keyboardEvent(winsys::kVkControl, false);
            ws->pause(kKeyStepPauseMs);
            ws->postMessage(Handle, winsys::kWmKeyDown, winsys::kVkA, 0);
            ws->pause(kKeyStepPauseMs);
            ws->keyboardEvent(winsys::kVkControl, true);
            ws->pause(kKeyStepPauseMs);
            ws->postMessage(Handle, winsys::kWmKeyDown, winsys::kVkDelete, 0);
            return true;
        },
        false);
}

bool TFunCommCls::DoEnter(HWND Handle)
{
    return post(Handle, winsys::kWmKeyDown, winsys::kVkReturn);
}

bool TFunCommCls::DoNullKey(HWND Handle)
{
    return post(Handle, winsys::kWmKeyDown, winsys::kVkSpace);
}

// BM_CLICK is posted, not sent: a click that opens a modal dialog would otherwise hold the caller
// until that dialog closed.
bool TFunCommCls::DoChack(HWND Handle)
{
    return post(Handle, winsys::kBmClick, 0);
}

// Only asks the window to close; WinIsClose tells whether it has gone.
bool TFunCommCls::WinClose(HWND Handle)
{
    return post(Handle, winsys::kWmClose, 0);
}

bool TFunCommCls::WinMiniMize(HWND Handle)
{
    return post(Handle, winsys::kWmSysCommand, winsys::kScMinimize);
}

bool TFunCommCls::WinRestore(HWND Handle)
{
    return post(Handle, winsys::kWmSysCommand, winsys::kScRestore);
}

bool TFunCommCls::WinIsMin(HWND Handle)
{
    return guarded([&] { return backend()->isIconic(Handle); }, false);
}

// If the backend throws, the answer is false, so a window whose state cannot be read counts as
// still open.
bool TFunCommCls::WinIsClose(HWND Handle)
{
    return guarded([&] { return !backend()->isWindow(Handle); }, false);
}

bool TFunCommCls::WinIsActive(HWND Handle)
{
    // Zero is ruled out first, because a backend may report 0 when there is no foreground window,
    // and the two would compare equal.
    return guarded([&] { return Handle != 0 && backend()->foregroundWindow() == Handle; }, false);
}

// Yields what the backend gives as the window's thread id, whatever the method name says.
// TWangWang compares these values to tell which dialogs belong to its client window.
std::uint32_t TFunCommCls::GetThreadProcessId(HWND Handle)
{
    return guarded([&] { return backend()->windowThreadId(Handle); }, std::uint32_t(0));
}

bool TFunCommCls::SetWindowTop(HWND Handle)
{
    return guarded([&] { return backend()->setWindowTopMost(Handle); }, false);
}

std::vector<TFunCommCls::HWND> TFunCommCls::GetTopWindows(const QString& hClass)
{
    return guarded([&] { return backend()->topLevelWindows(toU16(hClass)); }, std::vector<HWND>());
}

TFunCommCls::HWND TFunCommCls::GetChildWindow(HWND Handle)
{
    return guarded([&] { return backend()->firstChild(Handle); }, HWND(0));
}

TFunCommCls::HWND TFunCommCls::GetNextWindow(HWND Handle)
{
    return guarded([&] { return backend()->nextSibling(Handle); }, HWND(0));
}

TFunCommCls::HWND TFunCommCls::GetParentWindow(HWND Handle)
{
    return guarded([&] { return backend()->parent(Handle); }, HWND(0));
}

QString TFunCommCls::GetClassNameStr(HWND Handle)
{
    return guarded([&] { return fromU16(backend()->className(Handle, kMaxTextLen + 1)); }, QString());
}

bool TFunCommCls::IsWindowEnabled(HWND Handle)
{
    return guarded([&] { return backend()->isWindowEnabled(Handle); }, false);
}

bool TFunCommCls::IsWindowVisible(HWND Handle)
{
    return guarded([&] { return backend()->isWindowVisible(Handle); }, false);
}

TFunCommCls::HWND TFunCommCls::GetForegroundWindow()
{
    return guarded([&] { return backend()->foregroundWindow(); }, HWND(0));
}

// True means that the call was made; the handle the backend returns is dropped, so activation is
// not confirmed. SetFocus below works the same way.
bool TFunCommCls::SetActiveWindow(HWND Handle)
{
    return guarded(
        [&] {
            backend()->setActiveWindow(Handle);
            return true;
        },
        false);
}

bool TFunCommCls::SetFocus(HWND Handle)
{
    return guarded(
        [&] {
            backend()->setFocus(Handle);
            return true;
        },
        false);
}

// False covers both a window that did not answer in time and a backend that threw.
bool TFunCommCls::SendTimeout(HWND Handle, unsigned Msg, std::uintptr_t wParam, std::intptr_t lParam,
                              std::intptr_t* result)
{
    return guarded(
        [&] {
            return backend()->sendMessage(Handle, Msg, wParam, lParam, winsys::kSmtoBlock, kSendTimeoutMs,
                                          result);
        },
        false);
}

bool TFunCommCls::SetTextTimeout(HWND Handle, const QString& Text)
{
    const std::u16string text = toU16(Text);
    return SendTimeout(Handle, winsys::kWmSetText, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}

void TFunCommCls::KeyEvent(std::uint8_t VirtualKey, bool KeyUp)
{
    guarded(
        [&] {
            backend()->keyboardEvent(VirtualKey, KeyUp);
            // The value is not used; guarded needs a result type, and a lambda returning void
            // would not fit it.
            return true;
        },
        false);
}

bool TFunCommCls::GetWindowRect(HWND Handle, winsys::Rect& Rect)
{
    return guarded([&] { return backend()->windowRect(Handle, Rect); }, false);
}

// Moves the real mouse cursor and leaves it there. Without a rectangle it returns false before
// touching the mouse.
bool TFunCommCls::ClickCentre(HWND Handle)
{
    return guarded(
        [&] {
            const auto ws = backend();
            winsys::Rect rect;
            if (!ws->windowRect(Handle, rect))
                return false;
            // Screen coordinates: left 100 and right 300 give x = 200.
            ws->setCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            ws->mouseLeftButton(true);
            ws->mouseLeftButton(false);
            return true;
        },
        false);
}

QString TFunCommCls::GetProcessExePath(const QString& exeName)
{
    return guarded([&] { return fromU16(backend()->processExePath(toU16(exeName))); }, QString());
}

void TFunCommCls::Pause(unsigned ms)
{
    guarded(
        [&] {
            backend()->pause(ms);
            return true;
        },
        false);
}

int TFunCommCls::GetIEFromHWND(HWND WHandle, std::shared_ptr<winsys::IBrowser>& IE)
{
    // Reset before the guarded call, so the caller's earlier browser is gone even when the backend
    // throws.
    IE.reset();
    return guarded([&] { return backend()->browserFromWindow(WHandle, IE); }, int(winsys::kBrowserNoBridge));
}

int TFunCommCls::GetAccType(const QString& AccTypeStr)
{
    // The leading :: is needed: without it the name would find this member again and recurse
    // without end.
    return ::GetAccType(AccTypeStr);
}

QString TFunCommCls::GetKeyStr(const QString& StrSource, const QString& StrBegin, const QString& StrEnd)
{
    // Qualified for the same reason as in GetAccType.
    return ::GetKeyStr(StrSource, StrBegin, StrEnd);
}
