#pragma once

// The window system the program drives the chat client through. Everything the
// program does to another program's windows goes through this interface, so a
// desktop backend (user32 + the embedded browser bridge) and the sandbox
// workbench are interchangeable. Deliberately free of Qt types: a backend can be
// built without Qt.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace winsys {

// An opaque window handle; 0 means none.
using Handle = std::uintptr_t;

// Message numbers and parameters with the values the desktop window system
// gives them, so a native backend passes them through unchanged.
enum Message : unsigned {
    kWmSetText = 0x000C,
    kWmGetText = 0x000D,
    kWmClose = 0x0010,
    kWmKeyDown = 0x0100,
    kWmKeyUp = 0x0101,
    kWmSysCommand = 0x0112,
    kWmImeChar = 0x0286,
    kEmSetSel = 0x00B1,
    kBmClick = 0x00F5,
};

enum SysCommand : std::uintptr_t {
    kScMinimize = 0xF020,
    kScRestore = 0xF120,
};

enum VirtualKey : std::uint8_t {
    kVkReturn = 0x0D,
    kVkControl = 0x11,
    kVkSpace = 0x20,
    kVkDelete = 0x2E,
    kVkA = 0x41,
    kVkT = 0x54,
};

// Flags of sendMessage.
enum SendFlag : unsigned {
    kSmtoNormal = 0x0000,
    kSmtoBlock = 0x0001,
};

// Result codes of browserFromWindow.
enum BrowserResult : int {
    kBrowserOk = 0,
    kBrowserNoBridge = -1, // the accessibility bridge is missing
    kBrowserNoServiceProvider = -2,
    kBrowserNoDocument = -3, // no document or no parent window came back
};

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The live document of an embedded browser control. Reads fail (false) once
// the control or its document is gone.
class IBrowserDocument
{
public:
    virtual ~IBrowserDocument() = default;
    virtual bool location(std::u16string& url) const = 0;
    // Outer markup of the body element, as the browser serialises it.
    virtual bool bodyOuterHtml(std::u16string& html) const = 0;
};

// The browser object of an embedded browser control.
class IBrowser
{
public:
    virtual ~IBrowser() = default;
    // The document currently shown; null when none can be reached.
    virtual std::shared_ptr<IBrowserDocument> document() const = 0;
};

// What happened to a window, as change notifications report it.
enum class ChangeKind : unsigned {
    Created = 1,
    Destroyed = 2,
    // Its text, its content (a control's value, a document below it, the
    // order of its children) or whether it is in front changed.
    Changed = 4,
};

struct WindowChange
{
    ChangeKind kind = ChangeKind::Changed;
    Handle window = 0;           // the window the change happened to
    Handle topLevel = 0;         // its top-level window (itself for a top-level one)
    std::uint32_t processId = 0; // 0 when it could not be told
};

// Which changes a subscription wants.
struct ChangeFilter
{
    // A mask of ChangeKind values.
    unsigned kinds = 7;
    // Only changes below (and of) this top-level window; 0 for every window.
    Handle topLevel = 0;
    // Only windows of this process; 0 for every process. A change whose
    // process could not be told (a window already gone) passes.
    std::uint32_t processId = 0;
    // Only changes to top-level windows themselves, not to their children.
    bool topLevelOnly = false;

    bool wants(const WindowChange& change) const
    {
        return (kinds & static_cast<unsigned>(change.kind)) != 0 &&
               (topLevel == 0 || topLevel == change.topLevel) &&
               (processId == 0 || change.processId == 0 || processId == change.processId) &&
               (!topLevelOnly || change.window == change.topLevel);
    }
};

// Called on a thread of the backend for every wanted change. It must return
// quickly and must not call the window system nor subscribe or unsubscribe:
// note the change and wake whoever acts on it. Notifications may come late,
// twice or (rarely, as on any desktop) not at all; they say that something
// may have changed, never what it is now.
using ChangeCallback = std::function<void(const WindowChange&)>;

// A subscription lasts as long as this object; once its destructor has
// returned, the callback is never called again.
class ChangeSubscription
{
public:
    virtual ~ChangeSubscription() = default;
};

class IWindowSystem
{
public:
    virtual ~IWindowSystem() = default;

    // --- enumeration ---
    // Top-level windows of the class in z-order, topmost first (all windows
    // when className is empty).
    virtual std::vector<Handle> topLevelWindows(std::u16string_view className) = 0;
    virtual Handle firstChild(Handle window) = 0;  // 0 when none
    virtual Handle nextSibling(Handle window) = 0; // 0 after the last child
    virtual Handle parent(Handle window) = 0;      // 0 for a top-level window
    // Class name, cut to maxChars - 1 characters; empty for a dead handle.
    virtual std::u16string className(Handle window, int maxChars) = 0;

    // --- messages ---
    // Sends a message and waits for the window's answer, at most timeoutMs
    // (0: no limit). False when the window is gone or did not answer in time;
    // result (when given) receives the window's answer. For kWmGetText lParam
    // points to a char16_t buffer of wParam units; for kWmSetText to a
    // zero-terminated char16_t text.
    virtual bool sendMessage(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                             unsigned flags, unsigned timeoutMs, std::intptr_t* result) = 0;
    // Queues a message for the window's thread and returns at once; false
    // only when it could not be queued (no such window).
    virtual bool postMessage(Handle window, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;

    // --- desktop-wide input ---
    virtual void keyboardEvent(std::uint8_t virtualKey, bool keyUp) = 0;
    virtual void setCursorPos(int x, int y) = 0;
    virtual void mouseLeftButton(bool down) = 0;

    // --- window state ---
    virtual bool isWindow(Handle window) = 0;
    virtual bool isWindowEnabled(Handle window) = 0;
    virtual bool isWindowVisible(Handle window) = 0;
    virtual bool isIconic(Handle window) = 0;
    virtual Handle foregroundWindow() = 0;
    virtual std::uint32_t windowThreadId(Handle window) = 0; // 0 for a dead handle
    virtual Handle setActiveWindow(Handle window) = 0;       // previous active window
    virtual Handle setFocus(Handle window) = 0;              // previous focus
    // Shows the window above all others without activating, moving or sizing it.
    virtual bool setWindowTopMost(Handle window) = 0;
    virtual bool windowRect(Handle window, Rect& rect) = 0;

    // --- processes ---
    // Full path of the first running process whose executable name equals
    // exeName ignoring case; empty when none.
    virtual std::u16string processExePath(std::u16string_view exeName) = 0;

    // --- embedded browser ---
    // The browser object of an embedded browser control (a BrowserResult code).
    virtual int browserFromWindow(Handle window, std::shared_ptr<IBrowser>& browser) = 0;

    // --- time ---
    // The pauses the program makes between steps of driving the client. A
    // native backend sleeps; a simulated one may let its own time run instead.
    virtual void pause(unsigned ms) = 0;

    // --- change notifications ---
    // Tells the callback about the window changes the filter wants, without
    // ever holding up the window system. Null when this backend cannot tell:
    // the caller then has to look for itself.
    virtual std::unique_ptr<ChangeSubscription> subscribe(const ChangeFilter& filter, ChangeCallback callback)
    {
        (void)filter;
        (void)callback;
        return nullptr;
    }
};

} // namespace winsys
