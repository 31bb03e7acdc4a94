/*
 * Computes window rectangles from a screen's work area. Callers get that area from workArea() or
 * workAreaAt(), then ask for a default place, the free part, or a place fitted inside it. The
 * arithmetic is done on frames, and placeOf() and outer() convert between a frame and the inner
 * size. QRect's right() and bottom() are the last pixel inside, hence the + 1 where an edge is
 * needed.
 */
#include "ScreenLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
const QRect kNoScreen(0, 0, 1024, 768);
// The quick-phrase window takes this share of the right-hand column, the
// dialogue history the rest.
constexpr int kPhraseShare = 60;
} // namespace

QMargins ScreenLayout::frameAllowance(bool framed)
{
    return framed ? QMargins(4, 30, 4, 4) : QMargins();
}

bool ScreenLayout::isFramed(const QWidget& window)
{
    return !(window.windowFlags() & Qt::FramelessWindowHint);
}

QRect ScreenLayout::workArea(const QRect& geometry, const QRect& available)
{
    // A screen that reports no task bar of its own (no panel, a bare X
    // server) still gets the strip at the bottom where one usually sits.
    if (available.isValid() && available != geometry)
        return available;
    // A 1920 by 1080 screen without a task bar gives an area 1050 high.
    return geometry.adjusted(0, 0, 0, -kTaskBar);
}

QRect ScreenLayout::workArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? workArea(screen->geometry(), screen->availableGeometry())
                  : workArea(kNoScreen, kNoScreen);
}

QRect ScreenLayout::workAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? workArea(screen->geometry(), screen->availableGeometry()) : workArea();
}

int ScreenLayout::columnWidth(const QRect& area)
{
    // A width of 1920 gives 480, cut to 420; 1280 gives 320, raised to 360.
    return std::clamp(area.width() / 4, 360, 420);
}

QRect ScreenLayout::outer(const QRect& place, bool framed)
{
    const QMargins m = frameAllowance(framed);
    return QRect(place.topLeft(),
                 QSize(place.width() + m.left() + m.right(), place.height() + m.top() + m.bottom()));
}

namespace {
// The place whose frame is `frame`.
QRect placeOf(const QRect& frame, bool framed)
{
    // At least 1 by 1 comes out, since a frame smaller than its own borders would give a negative
    // size.
    const QMargins m = ScreenLayout::frameAllowance(framed);
    return QRect(frame.topLeft(), QSize(std::max(1, frame.width() - m.left() - m.right()),
                                        std::max(1, frame.height() - m.top() - m.bottom())));
}
} // namespace

QRect ScreenLayout::defaultPlace(const QString& name, const QRect& area, const QRect& own)
{
    // The toolbar has no frame and sizes itself; the others are framed.
    const QSize toolbar = name == QLatin1String("frmMin") ? own.size() : QSize(160, 32);
    const int column = columnWidth(area);
    const int columnLeft = area.right() + 1 - column;
    // On an area of 1920 by 1050 with the 160 by 32 toolbar, columnHeight is 1014 and phraseHeight
    // 608. The history then starts at 612 and is 402 high, which leaves the gap of 4 above the
    // toolbar at 1018.
    const int columnHeight = area.height() - toolbar.height() - kGap;
    const int phraseHeight = columnHeight * kPhraseShare / 100;
    if (name == QLatin1String("frmShortWord"))
        return placeOf(QRect(columnLeft, area.top(), column, phraseHeight), true);
    if (name == QLatin1String("frmShowDList"))
        return placeOf(
            QRect(columnLeft, area.top() + phraseHeight + kGap, column, columnHeight - phraseHeight - kGap),
            true);
    if (name == QLatin1String("frmMin"))
        return QRect(QPoint(area.right() + 1 - toolbar.width(), area.bottom() + 1 - toolbar.height()),
                     toolbar);
    if (name == QLatin1String("frmRecList")) {
        const QMargins m = frameAllowance(true);
        const int height = kPromptHeight + m.top() + m.bottom();
        return placeOf(QRect(area.left(), area.bottom() + 1 - height, area.width() - column - kGap, height),
                       true);
    }
    // A window of another name keeps the place it has.
    return own;
}

QRect ScreenLayout::inside(const QRect& place, const QRect& area, bool framed)
{
    QRect frame = outer(place, framed);
    // Shrinking comes before moving: with the frame no larger than the area, the upper bound of
    // each clamp cannot fall below the lower one.
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    return placeOf(frame, framed);
}

QRect ScreenLayout::freeArea(const QRect& area)
{
    return area.adjusted(0, 0, -(columnWidth(area) + kGap), 0);
}

void ScreenLayout::placeInFreeArea(QWidget& window)
{
    const QRect area = freeArea(workArea());
    const bool framed = isFramed(window);
    QRect place(QPoint(), window.size());
    // Centring works on the frame; inside() then shrinks and shifts it where the free area is too
    // small.
    QRect frame = outer(place, framed);
    frame.moveCenter(area.center());
    place = inside(placeOf(frame, framed), area, framed);
    window.resize(place.size());
    window.move(place.topLeft());
}
