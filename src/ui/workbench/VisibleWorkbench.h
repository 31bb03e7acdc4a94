#pragma once

#include "chatclient/sandbox/SandboxWorkbench.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <vector>

class WorkbenchChatWindow;
class WorkbenchControl;

// The sandbox workbench made visible: one real window per chat window of the
// model, at the model's place, and the control window. The model stays the
// one truth; this object looks at it a few times a second, on the main
// thread, with calls that hold the model's lock only briefly, and makes and
// drops windows as the model opens and closes chat windows.
class VisibleWorkbench : public QObject
{
    Q_OBJECT

public:
    explicit VisibleWorkbench(std::shared_ptr<SandboxWorkbench> workbench, QObject* parent = nullptr);
    ~VisibleWorkbench() override;

    // Shows the control window and the chat windows, and keeps them up to date.
    void start();
    // One look at the model: windows made, updated, hidden.
    void refresh();

    // The drawn chat window of the login; null while the model has none.
    WorkbenchChatWindow* chatWindow(const QString& seller) const;
    std::vector<WorkbenchChatWindow*> chatWindows() const;
    WorkbenchControl* control() const { return m_control.get(); }

    static constexpr int kLookMs = 100;
    // The work of one look is bounded, so that the main thread, which also
    // serves the workers, never stalls on many busy windows: a look brings
    // this many windows up to date, in turn, and makes at most this many new
    // ones; the others follow on the next looks.
    static constexpr int kWindowsPerLook = 10;
    static constexpr int kNewWindowsPerLook = 2;

Q_SIGNALS:
    // The user closed the control window.
    void closed();

private:
    std::shared_ptr<SandboxWorkbench> m_workbench;
    std::map<QString, QPointer<WorkbenchChatWindow>> m_windows; // by seller login
    std::unique_ptr<WorkbenchControl> m_control;
    QTimer m_look;
    int m_looks = 0;
    size_t m_turn = 0;          // where the next look starts rendering transcripts
    winsys::Handle m_front = 0; // the model's window in front at the last look
    // Chat windows already fitted to the screen: the seller may move them after.
    std::set<winsys::Handle> m_fitted;
};
