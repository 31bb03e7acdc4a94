#include "VisibleWorkbench.h"

#include "WorkbenchChatWindow.h"
#include "WorkbenchControl.h"
#include "ui/common/ScreenLayout.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>

namespace {

// The control window's list changes seldom; it is looked at less often.
constexpr int kControlEveryLooks = 5;

// The part of the screen our long-lived windows leave to the chat windows:
// left of the phrase column and above the prompt window.
QRect chatArea()
{
    const QRect free = ScreenLayout::freeArea(ScreenLayout::workArea());
    const QMargins frame = ScreenLayout::frameAllowance(true);
    const int prompt = ScreenLayout::kPromptHeight + frame.top() + frame.bottom() + ScreenLayout::kGap;
    return free.adjusted(0, 0, 0, -prompt);
}

// The model's chat window moved (and shrunk where it must be) into the chat
// area, frame included; the model's rectangle is the window's inner one.
winsys::Rect fittedChatRect(const winsys::Rect& rect)
{
    const QMargins frame = ScreenLayout::frameAllowance(true);
    const QRect place(rect.left - frame.left(), rect.top - frame.top(), rect.right - rect.left,
                      rect.bottom - rect.top);
    const QRect fitted = ScreenLayout::inside(place, chatArea(), true);
    const int left = fitted.left() + frame.left();
    const int top = fitted.top() + frame.top();
    return winsys::Rect{left, top, left + fitted.width(), top + fitted.height()};
}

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
    // In the bottom right corner of the chat windows' part of the screen,
    // clear of our own windows.
    const QRect area = chatArea();
    const QMargins frame = ScreenLayout::frameAllowance(true);
    m_control->move(area.right() + 1 - m_control->width() - frame.left() - frame.right(),
                    area.bottom() + 1 - m_control->height() - frame.top() - frame.bottom());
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
        SandboxWorkbench::ChatWindowView view = views[i];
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
        // The model lays its windows out for a wide desktop: on this screen
        // they go where our own windows leave room, and the model learns it.
        const winsys::Rect fitted = fittedChatRect(view.rect);
        if (view.parts.frame != 0 && m_fitted.insert(view.parts.frame).second &&
            (fitted.left != view.rect.left || fitted.top != view.rect.top ||
             fitted.right != view.rect.right || fitted.bottom != view.rect.bottom)) {
            m_workbench->setWindowRect(view.parts.frame, fitted);
            view.rect = fitted;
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
