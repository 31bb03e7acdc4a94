/*
 * Watches the whole application's events to decide the stacking order of its windows. A shown
 * dialog gets the stay-on-top flag and is raised, while activating an ordinary window switches
 * that flag on the windows marked by floatOverChatWindows(): on for a marked chat window, off for
 * another. When the application stops being active, they go on top again. The marks are dynamic
 * properties of the widgets, so no list of windows has to be kept.
 */
#include "DialogsOnTop.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {
const char* const kFloatsOverChatWindows = "verbandoFloatsOverChatWindows";
const char* const kChatWindow = "verbandoChatWindow";

// Changing the flags through QWidget would make the window anew (hidden, in
// the middle of showing it); the window handle takes them as they are.
void setOnTop(QWidget& window, bool onTop)
{
    const Qt::WindowFlags flags = window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    // Returns early when nothing changes, which spares the native window a needless flag update.
    if (flags == window.windowFlags())
        return;
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}
} // namespace

DialogsOnTop::DialogsOnTop(QObject* parent) : QObject(parent) {}

void DialogsOnTop::floatOverChatWindows(QWidget& window)
{
    window.setProperty(kFloatsOverChatWindows, true);
}

void DialogsOnTop::markChatWindow(QWidget& window)
{
    window.setProperty(kChatWindow, true);
}

bool DialogsOnTop::floatingOnTop(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void DialogsOnTop::setFloatingOnTop(bool onTop)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->property(kFloatsOverChatWindows).toBool())
            continue;
        setOnTop(*window, onTop);
        // Raised only while no dialog is open, since the raise could put it above that dialog.
        if (onTop && window->isVisible() && !dialogOpen())
            window->raise();
    }
}

void DialogsOnTop::install()
{
    // The pointer clears itself when the application deletes the filter, so a later application
    // object can get its own.
    static QPointer<DialogsOnTop> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new DialogsOnTop(app);
    app->installEventFilter(installed);
}

bool DialogsOnTop::dialogOpen()
{
    if (QApplication::activeModalWidget())
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible() && qobject_cast<const QDialog*>(w); });
}

void DialogsOnTop::raiseFloating(QWidget& window)
{
    if (!dialogOpen())
        window.raise();
}

bool DialogsOnTop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            setOnTop(*dialog, true);
            // Queued, so the raise runs from the event loop after the show event has been handled.
            QMetaObject::invokeMethod(dialog, &QWidget::raise, Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::WindowActivate) {
        // Which window of ours is in front now decides whether the windows
        // that follow the chat windows float over it.
        auto* window = qobject_cast<QWidget*>(watched);
        // A watched object that is no widget fails the tests below. Dialogs, floating windows and
        // windows already on top are left out, so activating one of them leaves the floating
        // windows as they are.
        const auto kind = window ? window->windowType() : Qt::Widget;
        if (window && window->isWindow() && (kind == Qt::Window || kind == Qt::Tool) &&
            !qobject_cast<QDialog*>(window) && !window->property(kFloatsOverChatWindows).toBool() &&
            !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            setFloatingOnTop(window->property(kChatWindow).toBool());
    } else if (event->type() == QEvent::ApplicationStateChange && watched == QCoreApplication::instance()) {
        // Another program (the chat client) is in front.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
            setFloatingOnTop(true);
    }
    // The base class returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}
