#include "VisibleWorkbench.h"

#include "WorkbenchChatWindow.h"
#include "WorkbenchControl.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>

namespace {

// The control window's list changes seldom; it is looked at less often.
constexpr int kControlEveryLooks = 5;

} // namespace

VisibleWorkbench::VisibleWorkbench(std::shared_ptr<SandboxWorkbench> workbench, QObject* parent)
    : QObject(parent), m_workbench(std::move(workbench)),
      m_control(std::make_unique<WorkbenchControl>(m_workbench))
{
    connect(m_control.get(), &WorkbenchControl::closed, this, &VisibleWorkbench::closed);
    m_look.setInterval(kLookMs);
    connect(&m_look, &QTimer::timeout, this, &VisibleWorkbench::refresh);
}

VisibleWorkbench::~VisibleWorkbench()
{
    for (auto& [seller, window] : m_windows)
        delete window.data();
}

void VisibleWorkbench::start()
{
    // In the bottom right corner, below the chat windows and the windows
    // that follow them.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    m_control->move(area.right() - m_control->width() - 20, area.bottom() - m_control->height() - 10);
    m_control->show();
    refresh();
    m_look.start();
}

void VisibleWorkbench::refresh()
{
    QHash<QString, quint64> known;
    for (const auto& [seller, window] : m_windows) {
        if (window && window->isVisible())
            known.insert(seller, window->revision());
    }
    QSet<QString> open;
    const std::vector<SandboxWorkbench::ChatWindowView> views =
        m_workbench->chatWindows(known, kWindowsPerLook, m_turn);
    const size_t turn = m_turn;
    m_turn = views.empty() ? 0 : (m_turn + kWindowsPerLook) % views.size();
    int made = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const SandboxWorkbench::ChatWindowView& view = views[i];
        open.insert(view.seller);
        if (!SandboxWorkbench::inRange(i, views.size(), kWindowsPerLook, turn))
            continue; // its turn comes on a later look
        QPointer<WorkbenchChatWindow>& window = m_windows[view.seller];
        if (!window) {
            if (made == kNewWindowsPerLook)
                continue; // made on a later look
            ++made;
            window = new WorkbenchChatWindow(m_workbench, view.seller);
        }
        // A login's chat window that the model closed and opened again is
        // drawn by the same window: making windows is the dear part.
        window->showView(view);
        if (!window->isVisible())
            window->show();
    }
    for (auto& [seller, window] : m_windows) {
        if (window && !open.contains(seller) && window->isVisible())
            window->hide();
    }
    // The robot brings a chat window to the front (before ending its
    // conversation, say): the drawn one comes up too.
    const winsys::Handle front = m_workbench->foregroundWindow();
    if (front != m_front) {
        m_front = front;
        for (auto& [seller, window] : m_windows) {
            if (window && window->isVisible() && window->frame() == front)
                window->raise();
        }
    }
    if (++m_looks % kControlEveryLooks == 0 || !m_look.isActive())
        m_control->refresh();
}

WorkbenchChatWindow* VisibleWorkbench::chatWindow(const QString& seller) const
{
    const auto it = m_windows.find(seller);
    return it == m_windows.end() || !it->second || !it->second->isVisible() ? nullptr : it->second.data();
}

std::vector<WorkbenchChatWindow*> VisibleWorkbench::chatWindows() const
{
    std::vector<WorkbenchChatWindow*> windows;
    for (const auto& [seller, window] : m_windows) {
        if (window && window->isVisible())
            windows.push_back(window.data());
    }
    return windows;
}
