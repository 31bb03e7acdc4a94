#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

// Where our windows go on a screen. The four long-lived windows have default
// places side by side that leave each other whole: the quick-phrase window
// above the dialogue history in a column along the right edge, the mini
// toolbar below them in the bottom right corner, and the prompt window along
// the bottom to their left; what is left (top left) is for the chat windows
// and the management windows.
//
// A place is what Show.xml keeps: the frame's top-left corner and the
// window's inner size, as move() and resize() take them. The window
// manager's frame around a framed window is reckoned with `frameAllowance`.
class ScreenLayout
{
public:
    // Kept free at the bottom when the screen reports no task bar of its own.
    static constexpr int kTaskBar = 30;
    // Between two windows laid out side by side.
    static constexpr int kGap = 4;
    // Inner height of the prompt window.
    static constexpr int kPromptHeight = 220;

    // The title bar and borders a window manager puts around a framed window.
    static QMargins frameAllowance(bool framed);
    static bool isFramed(const QWidget& window);

    // The usable part of the primary screen (or of the screen given).
    static QRect workArea();
    static QRect workAreaAt(const QPoint& point);
    // A screen's geometry and its available part as the work area.
    static QRect workArea(const QRect& geometry, const QRect& available);

    // Width of the right-hand column (frames included).
    static int columnWidth(const QRect& area);
    // The default place of the window of that name; `own` is the place the
    // window has now (the toolbar sizes itself; other windows keep theirs).
    static QRect defaultPlace(const QString& name, const QRect& area, const QRect& own);
    // The frame's rectangle of a place.
    static QRect outer(const QRect& place, bool framed);
    // The place moved, and shrunk where it must be, so that the whole window
    // frame included lies inside `area`.
    static QRect inside(const QRect& place, const QRect& area, bool framed);
    // The part of the work area the long-lived windows leave free.
    static QRect freeArea(const QRect& area);

    // A management window (knowledge base, customers, settings ...) opens
    // centred in the free area, made smaller when it would not fit.
    static void placeInFreeArea(QWidget& window);
};
