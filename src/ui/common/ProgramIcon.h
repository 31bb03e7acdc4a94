#pragma once

#include <QIcon>
#include <QPixmap>

// The program's artwork, drawn rather than shipped as files: the icon of the
// tray and the windows, and the splash picture.
class ProgramIcon
{
public:
    static QIcon icon();
    static QPixmap splashPicture(const QSize& size);
};
