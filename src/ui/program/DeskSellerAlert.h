#pragma once

#include "engine/ISellerAlert.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QSystemTrayIcon;

// The seller's alert on the desktop: a balloon from the tray icon, the sound
// when the seller has it on (bSound), and the chat window brought to the
// seller's attention. Where the desktop has no tray, the dialogue history,
// which carries the marked line, comes up instead of the balloon.
class DeskSellerAlert : public ISellerAlert
{
public:
    // Brings the chat window of that seller login to the seller's attention
    // without taking the keyboard from where the seller is typing.
    using Attention = std::function<void(winsys::Handle chatWindow, const QString& seller)>;

    DeskSellerAlert(QSystemTrayIcon* tray, QWidget* history, Attention attention);

    void handOff(const HandOff& alert) override;
    void handOffReleased(const HandOff& alert) override;

    // What plays the sound; the system's beep unless replaced (tests count).
    void setSound(std::function<void()> sound) { m_sound = std::move(sound); }
    // The last balloon's title and text, whether or not a tray showed it.
    QString lastTitle() const { return m_lastTitle; }
    QString lastText() const { return m_lastText; }

    static QString handOffText(const HandOff& alert);

private:
    void balloon(const QString& title, const QString& text, bool warning);

    QPointer<QSystemTrayIcon> m_tray;
    QPointer<QWidget> m_history;
    Attention m_attention;
    std::function<void()> m_sound;
    QString m_lastTitle;
    QString m_lastText;
};
