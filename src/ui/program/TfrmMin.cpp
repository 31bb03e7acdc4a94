/*
 * Builds the always-on-top tool strip and handles its buttons, dragging, fading and closing. The
 * buttons go through toggle(), which shows or hides a window held in a guarded pointer and then
 * raises the strip again. The grip label's mouse events arrive through eventFilter(), which moves
 * the strip and lets snapToEdges() adjust the place. Closing depends on the shared flag
 * MyComm->bIsExit: until it is set, closeEvent() refuses and starts the exit action instead.
 */
#include "TfrmMin.h"

#include "ui/common/DialogsOnTop.h"
#include "ui/common/ProgramIcon.h"

#include "records/TMyComm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {
// SP_CustomBase stands for "no icon" here. The button has no parent yet; the layout gives it one
// in the constructor.
QToolButton* toolButton(const QString& text, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    if (icon != QStyle::SP_CustomBase) {
        button->setIcon(QApplication::style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}
} // namespace

TfrmMin::TfrmMin(QMenu* pmMain, std::function<void()> exitAction, std::function<void()> sessionEnding,
                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_exitAction(std::move(exitAction))
{
    setObjectName(QStringLiteral("frmMin"));
    setWindowTitle(QStringLiteral("Verbando 快捷工具"));
    setAttribute(Qt::WA_Hover);

    m_handle = new QLabel(QStringLiteral("⠿"));
    m_handle->setToolTip(QStringLiteral("移动"));
    m_handle->setCursor(Qt::SizeAllCursor);
    m_handle->setContentsMargins(4, 0, 2, 0);
    m_btnSysMenu =
        toolButton(QStringLiteral("菜单"), QStringLiteral("显示系统功能菜单"), QStyle::SP_CustomBase);
    m_btnSysMenu->setIcon(ProgramIcon::icon());
    m_btnSysMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // setMenu() does not take ownership, so pmMain must be deleted by whoever made it.
    m_btnSysMenu->setMenu(pmMain);
    m_btnSysMenu->setPopupMode(QToolButton::InstantPopup);
    m_btnRecList = toolButton(QStringLiteral("提示"), QStringLiteral("显示/隐藏智能提示窗体"),
                              QStyle::SP_FileDialogDetailedView);
    m_btnShortWord = toolButton(QStringLiteral("快捷语"), QStringLiteral("显示/隐藏快捷设置窗体"),
                                QStyle::SP_FileDialogListView);
    m_btnBtnNote =
        toolButton(QStringLiteral("Note"), QStringLiteral("显示/隐藏历史对话窗体"), QStyle::SP_CustomBase);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    layout->addWidget(m_handle);
    for (QToolButton* button : {m_btnSysMenu, m_btnRecList, m_btnShortWord, m_btnBtnNote})
        layout->addWidget(button);
    setLayout(layout);
    // Ties the window to the layout's size hint, so it cannot be resized and follows the size of
    // its buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The lambdas read the member at each click, so a window set or destroyed later needs no new
    // connection.
    connect(m_btnRecList, &QToolButton::clicked, this, [this] { toggle(m_recList); });
    connect(m_btnShortWord, &QToolButton::clicked, this, [this] { toggle(m_shortWord); });
    connect(m_btnBtnNote, &QToolButton::clicked, this, [this] { toggle(m_history); });
    // Starts the three buttons disabled until their windows are handed in.
    setRecListWindow(nullptr);
    setShortWordWindow(nullptr);
    setHistoryWindow(nullptr);

    m_handle->installEventFilter(this);
    setWindowOpacity(kAwayOpacity);

    tmr1 = new QTimer(this);
    tmr1->setInterval(3000);
    connect(tmr1, &QTimer::timeout, this, [this] { keepOnTop(); });
    tmr1->start();

    // The session is ending (log-off, shutdown): every thread is told to end
    // and the session may go on.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [sessionEnding = std::move(sessionEnding)](QSessionManager&) {
                // Set before sessionEnding() runs, so a close request during the shutdown is
                // accepted by closeEvent() without the question.
                if (MyComm)
                    MyComm->bIsExit = true;
                if (sessionEnding)
                    sessionEnding();
            });
}

void TfrmMin::setRecListWindow(QWidget* window)
{
    m_recList = window;
    m_btnRecList->setEnabled(window != nullptr);
}

void TfrmMin::setShortWordWindow(QWidget* window)
{
    m_shortWord = window;
    m_btnShortWord->setEnabled(window != nullptr);
}

void TfrmMin::setHistoryWindow(QWidget* window)
{
    m_history = window;
    m_btnBtnNote->setEnabled(window != nullptr);
}

void TfrmMin::toggle(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->hide();
    } else {
        window->show();
        DialogsOnTop::raiseFloating(*window);
    }
    // Raised last, so the strip is not covered by the window just shown.
    DialogsOnTop::raiseFloating(*this);
}

void TfrmMin::keepOnTop()
{
    // Nothing to do while the strip is hidden or is itself the active window.
    if (isVisible() && !isActiveWindow())
        DialogsOnTop::raiseFloating(*this);
}

void TfrmMin::closeEvent(QCloseEvent* event)
{
    if (MyComm && MyComm->bIsExit) {
        event->accept();
        return;
    }
    // Closing the toolbar ends the program, but only through the question.
    event->ignore();
    // Deferred so that the question opens after this handler has returned; with the strip as
    // context, the call is dropped if the strip is destroyed first.
    if (m_exitAction)
        QTimer::singleShot(0, this, [this] { m_exitAction(); });
}

void TfrmMin::enterEvent(QEnterEvent* event)
{
    setWindowOpacity(1.0);
    QWidget::enterEvent(event);
}

void TfrmMin::leaveEvent(QEvent* event)
{
    // During a drag the pointer can run ahead of the strip, which would otherwise fade in the
    // middle of the move.
    if (!m_dragging)
        setWindowOpacity(kAwayOpacity);
    QWidget::leaveEvent(event);
}

// QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a strip 200 wide
// at x 1710 has its right edge at 1909, 10 from the border; with distance 15 it goes to 1919 - 200
// + 1 = 1720. A gap of exactly 15 does not snap, an overshoot below 15 is pulled back, and left
// and top win over right and bottom.
QPoint TfrmMin::snapToEdges(const QRect& wanted, const QRect& area, int distance)
{
    QPoint place = wanted.topLeft();
    if (std::abs(wanted.left() - area.left()) < distance)
        place.setX(area.left());
    else if (std::abs(wanted.right() - area.right()) < distance)
        place.setX(area.right() - wanted.width() + 1);
    if (std::abs(wanted.top() - area.top()) < distance)
        place.setY(area.top());
    else if (std::abs(wanted.bottom() - area.bottom()) < distance)
        place.setY(area.bottom() - wanted.height() + 1);
    return place;
}

bool TfrmMin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_handle)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Remembers where the strip was gripped, so it does not jump to put its corner under
            // the pointer.
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint globalPos = mouse->globalPosition().toPoint();
            QRect wanted = frameGeometry();
            // Worked out from the pointer, not from the snapped place, so a strip held at an edge
            // comes free once the pointer has moved far enough.
            wanted.moveTopLeft(globalPos - m_dragOffset);
            // The screen under the pointer supplies the edges, so a strip dragged to another
            // monitor snaps there; between screens the strip's own screen is used.
            const QScreen* screen = QGuiApplication::screenAt(globalPos);
            if (!screen)
                screen = this->screen();
            move(screen ? snapToEdges(wanted, screen->availableGeometry(), kSnapDistance) : wanted.topLeft());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
