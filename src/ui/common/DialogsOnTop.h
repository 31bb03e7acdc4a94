#pragma once

#include <QObject>

class QWidget;

// Our floating windows (the quick-phrase window, the mini toolbar) stay on top
// of the desktop; a dialog or message box must never open behind them. Once
// installed, every dialog is made a stay-on-top window as it is shown and is
// raised, and the floating windows ask `dialogOpen` before they raise
// themselves.
//
// A floating window that serves the chat windows (the quick-phrase window)
// floats over them and over other programs, but not over a window of ours the
// seller is working in: while a management window (the statistics, the
// knowledge base, the settings of an account...) is the active window, it
// gives up staying on top and stays behind that window; it floats again as
// soon as a chat window, a floating window or another program is in front.
// Main thread.
class DialogsOnTop : public QObject
{
public:
    // Installs the one filter on the application (again: nothing).
    static void install();
    // `window` (a stay-on-top tool window) floats over the chat windows only,
    // as above.
    static void floatOverChatWindows(QWidget& window);
    // `window` stands for the chat client's window: a floating window stays
    // above it.
    static void markChatWindow(QWidget& window);
    // Whether a window of ours that floats over the chat windows is on top now.
    static bool floatingOnTop(const QWidget& window);
    // A dialog of ours is shown: floating windows stay where they are in the stacking order.
    static bool dialogOpen();
    // Raises a floating window unless a dialog is open.
    static void raiseFloating(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogsOnTop(QObject* parent);
    static void setFloatingOnTop(bool onTop);
};
