/*
 * Paints the program's icon and splash picture with QPainter at run time. iconPixmap() draws one
 * square icon with its measures taken as shares of the side, so the same code serves several
 * sizes. icon() collects five of them for Qt to choose from, and splashPicture() places a 72 pixel
 * one beside two lines of text.
 */
#include "ProgramIcon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
QPixmap iconPixmap(int side)
{
    QPixmap pixmap(side, side);
    // A new pixmap has undefined content, so the corners outside the rounded square must be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, side, side);
    fill.setColorAt(0, QColor(0x2b, 0x8c, 0xe6));
    fill.setColorAt(1, QColor(0x12, 0x4a, 0x9c));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    // The half pixel inset keeps the smoothed edge within the pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side * 0.22, side * 0.22);
    // A speech bubble with the program's initial.
    painter.setBrush(Qt::white);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(side * 0.16, side * 0.18, side * 0.68, side * 0.5), side * 0.14,
                          side * 0.14);
    QPolygonF tail;
    tail << QPointF(side * 0.32, side * 0.64) << QPointF(side * 0.26, side * 0.84)
         << QPointF(side * 0.48, side * 0.66);
    // The tail overlaps the bubble. simplified() merges both into one outline, as the default
    // odd-even fill would leave the overlap unpainted.
    bubble.addPolygon(tail);
    painter.drawPath(bubble.simplified());
    QFont font;
    font.setBold(true);
    // At side 16 this gives 6 pixels (6.72 cut off), at side 64 it gives 26.
    font.setPixelSize(qMax(6, static_cast<int>(side * 0.42)));
    painter.setFont(font);
    painter.setPen(QColor(0x1b, 0x63, 0xc4));
    painter.drawText(QRectF(side * 0.16, side * 0.18, side * 0.68, side * 0.5), Qt::AlignCenter,
                     QStringLiteral("V"));
    return pixmap;
}
} // namespace

QIcon ProgramIcon::icon()
{
    QIcon icon;
    for (int side : {16, 22, 32, 48, 64})
        icon.addPixmap(iconPixmap(side));
    return icon;
}

QPixmap ProgramIcon::splashPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1d, 0x5f, 0xbf));
    sky.setColorAt(1, QColor(0x0b, 0x2a, 0x5e));
    // The gradient covers the whole pixmap, so nothing has to be cleared before it.
    painter.fillRect(pixmap.rect(), sky);
    QRadialGradient glow(size.width() * 0.8, size.height() * 0.1, size.width() * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(pixmap.rect(), glow);
    painter.drawPixmap(28, 40, iconPixmap(72));
    QFont title;
    title.setBold(true);
    title.setPixelSize(38);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(116, 40, size.width() - 130, 46), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Verbando"));
    QFont subtitle;
    subtitle.setPixelSize(17);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xd6, 0xe6, 0xff));
    painter.drawText(QRect(118, 86, size.width() - 130, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("智能客服助手"));
    return pixmap;
}
