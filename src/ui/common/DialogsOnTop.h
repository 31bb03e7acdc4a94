#pragma once

#include <QObject>

class QWidget;

// Our floating windows (the quick-phrase window, the mini toolbar) stay on top
// of the desktop; a dialog or message box must never open behind them. Once
// installed, every dialog is made a stay-on-top window as it is shown and is
// raised, and the floating windows ask `dialogOpen` before they raise
// themselves. Main thread.
class DialogsOnTop : public QObject
{
public:
    // Installs the one filter on the application (again: nothing).
    static void install();
    // A dialog of ours is shown: floating windows stay where they are in the stacking order.
    static bool dialogOpen();
    // Raises a floating window unless a dialog is open.
    static void raiseFloating(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogsOnTop(QObject* parent);
};
