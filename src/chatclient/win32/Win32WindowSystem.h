#pragma once

// The window system of a real Windows desktop: user32 for windows, messages
// and input, the toolhelp snapshot for processes, and the accessibility bridge
// for embedded browser controls. Built with the Windows SDK or MinGW-w64
// alone; no Qt.
//
// Every call that waits on another program's window is bounded: synchronous
// messages go through SendMessageTimeoutW with SMTO_ABORTIFHUNG and never wait
// longer than the time-out given (a time-out of 0, "no limit" in the seam, is
// held to kLongestWaitMs here), window placement is asynchronous, and the
// browser bridge waits on the same terms. A hung chat client therefore costs a
// worker at most one time-out per call.

#include "chatclient/IWindowSystem.h"
#include "chatclient/WindowChangeHub.h"

#include <memory>
#include <mutex>

namespace winsys {

class Win32ChangeHooks;

class Win32WindowSystem final : public IWindowSystem
{
public:
    // The longest any single call may wait for another program's window.
    static constexpr unsigned kLongestWaitMs = 2000;

    Win32WindowSystem();
    ~Win32WindowSystem() override;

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
    bool windowRect(Handle window, Rect& rect) override;

    std::u16string processExePath(std::u16string_view exeName) override;

    int browserFromWindow(Handle window, std::shared_ptr<IBrowser>& browser) override;

    void pause(unsigned ms) override;

    // From the system's WinEvents for every process, hooked out of context
    // on a thread of the backend when the first subscription comes. Null
    // when the hooks cannot be installed.
    std::unique_ptr<ChangeSubscription> subscribe(const ChangeFilter& filter,
                                                  ChangeCallback callback) override;

    // The wait actually used for a requested time-out (0 means "no limit").
    static unsigned boundedTimeout(unsigned timeoutMs);

private:
    WindowChangeHub m_changes;
    std::mutex m_hooksMutex;
    std::unique_ptr<Win32ChangeHooks> m_hooks; // last: its thread publishes to m_changes
};

} // namespace winsys
