/*
 * Keeps the simulated desktop's windows as a tree of records by handle, and tells a listener when
 * one is created, destroyed or marked as changed. A top-level window (parent 0) stands in the
 * z-order list, a child in its parent's list of children, and add() and destroy() keep both in
 * step with the table. Each notice names the top-level window found by climbing the parents.
 * Nothing here takes a lock, so callers must serialise their calls.
 */
#include "SandboxWindows.h"

#include <algorithm>
#include <utility>

QString SandboxWindows::handleText(Handle handle)
{
    return QStringLiteral("0x%1").arg(static_cast<qulonglong>(handle), 0, 16);
}

SandboxWindows::Handle SandboxWindows::add(Handle parent, const QString& className, const QString& text,
                                           std::uint32_t thread, Role role, int session)
{
    Window window;
    // The handle freed last goes out first; otherwise handles run up in steps of 4: 0x10010, then
    // 0x10014.
    if (m_reuseHandles && !m_freedHandles.empty()) {
        window.handle = m_freedHandles.back();
        m_freedHandles.pop_back();
    } else {
        window.handle = m_nextHandle;
        m_nextHandle += 4;
    }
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
    if (m_notify)
        tell(winsys::ChangeKind::Created, *find(handle));
    return handle;
}

void SandboxWindows::destroy(Handle handle)
{
    Window* window = find(handle);
    if (!window)
        return;
    // A copy, because each child's destroy() erases it from this window's own list.
    const std::vector<Handle> children = window->children;
    for (const Handle child : children)
        destroy(child);
    window = find(handle);
    // Told while the record and its parent links still stand, since tell() climbs them to name the
    // top-level window and the process.
    if (m_notify)
        tell(winsys::ChangeKind::Destroyed, *window);
    if (Window* owner = find(window->parent))
        std::erase(owner->children, handle);
    std::erase(m_zOrder, handle);
    if (m_foreground == handle)
        m_foreground = 0;
    if (m_focus == handle)
        m_focus = 0;
    m_windows.erase(handle);
    if (m_reuseHandles)
        m_freedHandles.push_back(handle);
}

void SandboxWindows::raise(Handle handle)
{
    if (std::find(m_zOrder.begin(), m_zOrder.end(), handle) == m_zOrder.end())
        return;
    std::erase(m_zOrder, handle);
    m_zOrder.insert(m_zOrder.begin(), handle);
}

bool SandboxWindows::visibleChain(Handle handle) const
{
    // The climb ends when a parent is not found, as with 0 above a top-level window. A dead handle
    // skips the loop and is caught by the check after it.
    for (const Window* window = find(handle); window; window = find(window->parent)) {
        if (!window->visible)
            return false;
    }
    return find(handle) != nullptr;
}

SandboxWindows::Handle SandboxWindows::nextSibling(Handle handle) const
{
    const Window* w = find(handle);
    if (!w)
        return 0;
    if (w->parent == 0) {
        const auto it = std::find(m_zOrder.begin(), m_zOrder.end(), handle);
        return it != m_zOrder.end() && std::next(it) != m_zOrder.end() ? *std::next(it) : 0;
    }
    const Window* owner = find(w->parent);
    const auto it = std::find(owner->children.begin(), owner->children.end(), handle);
    return std::next(it) != owner->children.end() ? *std::next(it) : 0;
}

SandboxWindows::Handle SandboxWindows::topLevelOf(Handle handle) const
{
    const Window* window = find(handle);
    while (window && window->parent != 0) {
        const Window* above = find(window->parent);
        if (!above)
            break;
        window = above;
    }
    return window ? window->handle : 0;
}

void SandboxWindows::changed(Handle handle) const
{
    if (!m_notify)
        return;
    if (const Window* window = find(handle))
        tell(winsys::ChangeKind::Changed, *window);
}

void SandboxWindows::tell(winsys::ChangeKind kind, const Window& window) const
{
    const Handle top = topLevelOf(window.handle);
    const Window* frame = find(top);
    // The top-level frame decides the process, so a control inside a QQ window reports the QQ
    // process id too.
    const bool qq =
        frame && (frame->role == Role::QQFrame || frame->className == QLatin1String("TXGuiFoundation"));
    m_notify(winsys::WindowChange{kind, window.handle, top, qq ? kQqProcessId : kClientProcessId});
}
