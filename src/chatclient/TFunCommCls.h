#pragma once

#include "chatclient/IWindowSystem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The one class through which the program touches other programs' windows.
// Every operation forwards to the active window-system backend; none raises:
// failures come back as false or 0. Stateless apart from the backend pointer,
// so it may be used from any thread.
class TFunCommCls
{
public:
    using HWND = winsys::Handle;

    // Time-out of every synchronous message sent to another program's window.
    static constexpr unsigned kSendTimeoutMs = 2000;
    // Longest window text and class name read during searches and title reads.
    static constexpr int kMaxTextLen = 255;
    // Pause between the steps of the select-all-and-delete key sequence.
    static constexpr unsigned kKeyStepPauseMs = 100;

    TFunCommCls() = delete;

    // The backend every operation goes to. Without one, every operation
    // answers as if no window existed.
    static void setWindowSystem(std::shared_ptr<winsys::IWindowSystem> backend);
    static std::shared_ptr<winsys::IWindowSystem> windowSystem();

    // --- searches (depth-first pre-order over the descendants of MyH) ---
    static HWND FindByClass(HWND MyH, const QString& hClass);
    static HWND FindByClassAndName(HWND MyH, const QString& hClass, const QString& cName);

    // --- texts ---
    // WM_GETTEXT into the caller's buffer with the 2000 ms time-out. Returns
    // MaxL when the call could be made (a window that did not answer leaves
    // the buffer as it was), 0 when it failed outright.
    static int GetText(HWND Handle, char16_t* PText, int MaxL);
    // Convenience over GetText: the text (up to MaxL - 1 units) from a
    // zero-cleared buffer; empty when the window did not answer.
    static QString GetTextStr(HWND Handle, int MaxL = kMaxTextLen);
    static bool SetText(HWND Handle, const QString& Text);
    // One posted WM_IME_CHAR per UTF-16 code unit (surrogate halves apart).
    static bool SetTextIME(HWND Handle, const QString& Text);
    // Focus, Ctrl+A, Delete with pauses: empties a self-drawn input box.
    static bool ClsTextIME(HWND Handle);

    // --- keys and buttons (posted, never blocking) ---
    static bool DoEnter(HWND Handle);
    static bool DoNullKey(HWND Handle);
    static bool DoChack(HWND Handle);
    static bool WinClose(HWND Handle);
    static bool WinMiniMize(HWND Handle);
    static bool WinRestore(HWND Handle);

    // --- window state ---
    static bool WinIsMin(HWND Handle);
    static bool WinIsClose(HWND Handle);
    static bool WinIsActive(HWND Handle);
    static std::uint32_t GetThreadProcessId(HWND Handle);
    static bool SetWindowTop(HWND Handle);
    // The window's place on the screen; false for a window that is gone.
    static bool GetWindowRect(HWND Handle, winsys::Rect& Rect);

    // --- what the chat-window code needs beyond the operations above ---
    static std::vector<HWND> GetTopWindows(const QString& hClass);
    static HWND GetChildWindow(HWND Handle);
    static HWND GetNextWindow(HWND Handle);
    static HWND GetParentWindow(HWND Handle);
    static QString GetClassNameStr(HWND Handle);
    static bool IsWindowEnabled(HWND Handle);
    static bool IsWindowVisible(HWND Handle);
    static HWND GetForegroundWindow();
    static bool SetActiveWindow(HWND Handle);
    static bool SetFocus(HWND Handle);
    // Sends with SMTO_BLOCK and the 2000 ms time-out; true when the window answered.
    static bool SendTimeout(HWND Handle, unsigned Msg, std::uintptr_t wParam, std::intptr_t lParam,
                            std::intptr_t* result = nullptr);
    static bool SetTextTimeout(HWND Handle, const QString& Text);
    static void KeyEvent(std::uint8_t VirtualKey, bool KeyUp);
    // Left click at the centre of the window (cursor moved there first).
    static bool ClickCentre(HWND Handle);
    static QString GetProcessExePath(const QString& exeName);
    // The pauses between steps of driving the client; the backend decides
    // what time means (the sandbox runs its own clock).
    static void Pause(unsigned ms);

    // --- embedded browser ---
    // 0 and the browser object on success; a negative code otherwise.
    static int GetIEFromHWND(HWND WHandle, std::shared_ptr<winsys::IBrowser>& IE);

    // --- texts of account names and addresses ---
    static int GetAccType(const QString& AccTypeStr);
    static QString GetKeyStr(const QString& StrSource, const QString& StrBegin, const QString& StrEnd);
};
