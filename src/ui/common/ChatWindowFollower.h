#pragma once

#include "chatclient/IWindowSystem.h"

#include <QObject>
#include <QRect>

#include <atomic>

class QTimer;
class QWidget;
class TChatWin;
class TMyComm;

// Keeps one of our tool windows (the prompt window, the quick-phrase window)
// beside the chat window the seller works in (ActiveChatWin): it moves with
// that window while shown, says when it starts serving another chat window,
// and, when the seller's settings ask for it, hides after a while in which
// neither it nor the chat window was used. Main thread.
class ChatWindowFollower : public QObject
{
    Q_OBJECT

public:
    // Where the window goes for a chat window at `chat` on a screen whose
    // usable area is `screen`.
    using Placement = QRect (*)(const QRect& chat, const QSize& size, const QRect& screen);

    // `autoHide` is the setting that asks for hiding when idle.
    ChatWindowFollower(QWidget* window, Placement place, std::atomic<bool> TMyComm::*autoHide);

    // Moves the window to where the chat window of ActiveChatWin is now;
    // false when there is none or it has gone.
    bool follow();
    // The chat window followed last (0 before the first).
    winsys::Handle followed() const { return m_followed; }

    // The window was shown: the idle clock starts when hiding is asked for.
    void shown();
    // The window was hidden by the seller or the clock.
    void hidden();
    // The seller used the window: the idle clock starts again.
    void used();

    // ActiveChatWin while its window is there; with `conversationOpen`, only
    // while its conversation is open too (its end button enabled).
    static TChatWin* liveChatWindow(bool conversationOpen = false);

Q_SIGNALS:
    // Neither the window nor the chat window was used for the settings' idle time.
    void idle();
    // The window now serves another chat window than before.
    void chatWindowChanged(winsys::Handle from, winsys::Handle to);

private:
    void tick();

    QWidget* m_window;
    Placement m_place;
    std::atomic<bool> TMyComm::*m_autoHide;
    QTimer* m_follow;
    QTimer* m_idle;
    qint64 m_usedAt = 0;
    winsys::Handle m_followed = 0;
    QRect m_followedRect;
};
