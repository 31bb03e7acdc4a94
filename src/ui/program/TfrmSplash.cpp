/*
 * Paints the start-up picture and fades it in while the program loads. showSplash() must come
 * first, since setStatus() returns at once while the window is hidden. Both force their painting
 * directly, because the event loop may not be running yet; the fade hangs on a 20 ms timer and
 * moves on only when events are processed.
 */
#include "TfrmSplash.h"

#include "ui/common/ProgramIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kWidth, kHeight);
    m_picture = ProgramIcon::splashPicture(size());

    lblVar = new QLabel(this);
    lblVar->setGeometry(kWidth - 170, 8, 160, 20);
    lblVar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVar->setStyleSheet(QStringLiteral("color: #d6e6ff;"));

    m_progress = new QProgressBar(this);
    m_progress->setGeometry(20, kHeight - 62, kWidth - 40, 10);
    m_progress->setRange(0, 0); // moves without a known end
    m_progress->setTextVisible(false);
    m_progress->hide();

    lblMeg = new QLabel(this);
    lblMeg->setGeometry(20, kHeight - 46, kWidth - 40, 26);
    lblMeg->setStyleSheet(QStringLiteral("color: white;"));

    m_fade = new QTimer(this);
    m_fade->setInterval(20);
    connect(m_fade, &QTimer::timeout, this, [this] {
        // Each tick adds 15/255 up to 195/255, so the fade takes about 13 ticks or 260 ms; the cap
        // keeps the last step from overshooting.
        const double next = windowOpacity() + 15.0 / 255.0;
        setWindowOpacity(std::min(next, kFullOpacity));
        if (next >= kFullOpacity)
            m_fade->stop();
    });
}

void TfrmSplash::showSplash(const QString& version)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    lblVar->setText(QStringLiteral("版本 %1").arg(version));
    lblMeg->clear();
    setWindowOpacity(0);
    show();
    // The constructor hid the bar explicitly, so showing the window alone would not bring it up.
    m_progress->show();
    repaint();
    m_fade->start();
    QApplication::processEvents();
}

void TfrmSplash::setStatus(const QString& text)
{
    if (!isVisible())
        return;
    lblMeg->setText(text);
    lblMeg->repaint();
}

QString TfrmSplash::status() const
{
    return lblMeg->text();
}

QString TfrmSplash::version() const
{
    return lblVar->text();
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture);
}
