/*
 * Polls the active chat window on one timer and moves a tool window beside it, while a second
 * timer measures how long both have gone unused. The last handle and rectangle are remembered, so
 * a poll that finds them unchanged moves nothing. The owner reports showing, hiding and use
 * through shown(), hidden() and used(), and does the hiding itself when idle() arrives.
 */
#include "ChatWindowFollower.h"

#include "ScreenLayout.h"
#include "base/Clock.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TFunCommCls.h"
#include "engine/EngineGlobals.h"
#include "records/TMyComm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int kFollowMs = 250;
constexpr int kIdleTickMs = 1000;
} // namespace

ChatWindowFollower::ChatWindowFollower(QWidget* window, Placement place, std::atomic<bool> TMyComm::*autoHide)
    : QObject(window), m_window(window), m_place(place), m_autoHide(autoHide), m_follow(new QTimer(this)),
      m_idle(new QTimer(this))
{
    m_follow->setInterval(kFollowMs);
    connect(m_follow, &QTimer::timeout, this, [this] {
        if (m_window->isVisible())
            follow();
    });
    m_follow->start();
    m_idle->setInterval(kIdleTickMs);
    connect(m_idle, &QTimer::timeout, this, &ChatWindowFollower::tick);
}

TChatWin* ChatWindowFollower::liveChatWindow(bool conversationOpen)
{
    TChatWin* chat = ActiveChatWin.load();
    if (!chat || !chat->ExistChatWin())
        return nullptr;
    return !conversationOpen || chat->CloseBtnEnabled() ? chat : nullptr;
}

bool ChatWindowFollower::follow()
{
    TChatWin* chat = ActiveChatWin.load();
    if (!chat)
        return false;
    winsys::Rect r;
    if (!TFunCommCls::GetWindowRect(chat->MyChatWinH, r))
        return false; // gone: stay where we are
    // The system rectangle ends just past its last pixel, QRect on it: left 100 and right 500
    // become 100 to 499, still 400 wide.
    const QRect chatRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    if (chat->MyChatWinH == m_followed && chatRect == m_followedRect)
        return true;
    const winsys::Handle before = m_followed;
    // The new handle is stored before the signal goes out, so a slot that asks followed() gets the
    // current window.
    m_followed = chat->MyChatWinH;
    m_followedRect = chatRect;
    const QRect area = ScreenLayout::workAreaAt(chatRect.center());
    m_window->move(m_place(chatRect, m_window->frameGeometry().size(), area).topLeft());
    if (before != m_followed)
        Q_EMIT chatWindowChanged(before, m_followed);
    return true;
}

void ChatWindowFollower::shown()
{
    if (MyComm && ((*MyComm).*m_autoHide).load()) {
        m_usedAt = clockSteadyMs();
        m_idle->start();
    }
}

void ChatWindowFollower::hidden()
{
    m_idle->stop();
}

void ChatWindowFollower::used()
{
    m_usedAt = clockSteadyMs();
}

void ChatWindowFollower::tick()
{
    TChatWin* chat = ActiveChatWin.load();
    const bool chatInFront = chat && TFunCommCls::GetForegroundWindow() == chat->MyChatWinH;
    const qint64 now = clockSteadyMs();
    if (m_window->isActiveWindow() || chatInFront) {
        m_usedAt = now;
    } else if (now - m_usedAt > static_cast<qint64>(MyComm ? MyComm->iMaxHideTime.load() : 0) * 1000) {
        // Stopped first, so idle() comes once until shown() starts the clock again.
        m_idle->stop();
        Q_EMIT idle();
    }
}
