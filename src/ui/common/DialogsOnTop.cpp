#include "DialogsOnTop.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>

DialogsOnTop::DialogsOnTop(QObject* parent) : QObject(parent) {}

void DialogsOnTop::install()
{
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
        if (dialog && dialog->isWindow() && !(dialog->windowFlags() & Qt::WindowStaysOnTopHint)) {
            // Changing the flags through QWidget would make the window anew
            // in the middle of showing it; the window handle takes them as is.
            const Qt::WindowFlags flags = dialog->windowFlags() | Qt::WindowStaysOnTopHint;
            dialog->overrideWindowFlags(flags);
            if (QWindow* handle = dialog->windowHandle())
                handle->setFlags(flags);
        }
        if (dialog && dialog->isWindow())
            QMetaObject::invokeMethod(dialog, &QWidget::raise, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
