#pragma once

#include "chatclient/IWindowSystem.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The simulated desktop's windows: every window record by handle, the
// top-level windows in z-order, and which window is in front and which has
// the focus. It keeps the tree consistent and nothing more; what a window
// does when used is up to the chat-client model and the window-system
// backend, which share this table.
class SandboxWindows
{
public:
    using Handle = winsys::Handle;

    // What a window is to the simulated client; decides how it answers input.
    enum class Role {
        Plain,
        MainFrame,
        ChatFrame,
        Edit,
        SendButton,
        EndButton,
        CloseButton,
        TranscriptBrowser,
        InfoBrowser,
        Dialog,
        DialogButton,
        QQFrame,
    };

    struct Window
    {
        Handle handle = 0;
        Handle parent = 0;
        std::vector<Handle> children;
        QString className;
        QString text;
        std::uint32_t thread = 0;
        Role role = Role::Plain;
        int session = -1; // the seller login it belongs to, -1 when none
        bool visible = true;
        bool enabled = true;
        bool iconic = false;
        bool hung = false;
        bool documentReachable = true;
        bool topMost = false;
        // Where the window is on the simulated desktop, as a drawn workbench
        // shows it and the windows that follow a chat window read it.
        winsys::Rect rect{200, 150, 600, 450};
        QString urlOverride;
        bool hasUrlOverride = false;
        int selStart = 0;
        int selEnd = 0;
        QString dialogKind;
        QString pendingBuyer; // dialogs: the buyer being opened
        bool allSelected = false;
        std::vector<char16_t> ime;
        QStringList sent;
    };

    // Any window of this class counts as an embedded browser control, also
    // the bare ones tests build.
    static inline const QString kBrowserClass = QStringLiteral("Internet Explorer_Server");

    // How handles are written when the sandbox describes itself.
    static QString handleText(Handle handle);

    // Looked up on every call of the window system, so kept inline.
    Window* find(Handle handle)
    {
        const auto it = m_windows.find(handle);
        return it == m_windows.end() ? nullptr : &it->second;
    }
    const Window* find(Handle handle) const
    {
        const auto it = m_windows.find(handle);
        return it == m_windows.end() ? nullptr : &it->second;
    }

    // A new window, last among its parent's children, or topmost when it is
    // a top-level window (parent 0).
    Handle add(Handle parent, const QString& className, const QString& text, std::uint32_t thread, Role role,
               int session = -1);
    // Destroys the window with everything below it.
    void destroy(Handle handle);
    // The desktop hands a freed handle to a later window; with this on the
    // sandbox does the same (the handle freed last is taken first).
    void setReuseHandles(bool reuse) { m_reuseHandles = reuse; }
    // Brings a top-level window to the top of the z-order; others stay put.
    void raise(Handle handle);
    // The window exists and neither it nor any window above it is hidden.
    bool visibleChain(Handle handle) const;
    // The window after this one among its siblings (top-level windows in
    // z-order); 0 after the last and for a dead handle.
    Handle nextSibling(Handle handle) const;

    // --- changes ---
    // The process ids change notifications give: the simulated client is one
    // process, the QQ windows another.
    static constexpr std::uint32_t kClientProcessId = 3100;
    static constexpr std::uint32_t kQqProcessId = 3200;
    // Told of every window created and destroyed and of every change marked
    // with changed(); nothing when unset.
    using Notify = std::function<void(const winsys::WindowChange&)>;
    void setNotify(Notify notify) { m_notify = std::move(notify); }
    // Something about the window (its text, state or content) changed.
    void changed(Handle handle) const;
    // The top-level window the window belongs to (0 for a dead handle).
    Handle topLevelOf(Handle handle) const;

    // Top-level windows, topmost first.
    const std::vector<Handle>& zOrder() const { return m_zOrder; }

    Handle foreground() const { return m_foreground; }
    // The window brought to the front hears of it, as on the desktop; the
    // one that lost it does not.
    void setForeground(Handle handle)
    {
        if (handle == m_foreground)
            return;
        m_foreground = handle;
        changed(handle);
    }
    Handle focus() const { return m_focus; }
    void setFocus(Handle handle) { m_focus = handle; }

private:
    void tell(winsys::ChangeKind kind, const Window& window) const;

    std::unordered_map<Handle, Window> m_windows;
    Notify m_notify;
    std::vector<Handle> m_zOrder;
    Handle m_nextHandle = 0x10010;
    bool m_reuseHandles = false;
    std::vector<Handle> m_freedHandles;
    Handle m_foreground = 0;
    Handle m_focus = 0;
};
