/*
 * Tells the seller at the desktop that a buyer needs a person, and later that nobody took over.
 * Both notices go through balloon(), which records the wording and then picks the tray icon or the
 * history window. Only the first notice also plays the sound and calls the attention callback.
 */
#include "DeskSellerAlert.h"

#include "records/TMyComm.h"

#include <QApplication>
#include <QSystemTrayIcon>

DeskSellerAlert::DeskSellerAlert(QSystemTrayIcon* tray, QWidget* history, Attention attention)
    : m_tray(tray), m_history(history), m_attention(std::move(attention)),
      m_sound([] { QApplication::beep(); })
{
}

QString DeskSellerAlert::handOffText(const HandOff& alert)
{
    // The two-argument arg() fills both places in one pass, so a buyer name containing %2 stays as
    // it is. The question is appended, not formatted, which keeps its percent signs too.
    QString text = alert.askedForPerson ? QStringLiteral("买家 %1 要求人工客服：").arg(alert.buyer)
                                        : QStringLiteral("买家 %1 的问题连续 %2 次答不上：")
                                              .arg(alert.buyer, QString::number(alert.fallbacksInRow));
    text += alert.question;
    text += QStringLiteral("\n请到 %1 的聊天窗口接手").arg(alert.seller);
    if (alert.holdSeconds > 0)
        text += QStringLiteral("（%1 秒内无人接手，机器人将告诉买家稍后回复并接待下一位买家）")
                    .arg(alert.holdSeconds);
    return text;
}

void DeskSellerAlert::handOff(const HandOff& alert)
{
    balloon(QStringLiteral("转人工：%1").arg(alert.buyer), handOffText(alert), true);
    if (MyComm && MyComm->bSound && m_sound)
        m_sound();
    if (m_attention)
        m_attention(alert.chatWindow, alert.seller);
}

void DeskSellerAlert::handOffReleased(const HandOff& alert)
{
    balloon(QStringLiteral("无人接手：%1").arg(alert.buyer),
            QStringLiteral("%1 秒无人接手，已告诉买家稍后回复，问题记入客户留言。").arg(alert.holdSeconds),
            false);
}

void DeskSellerAlert::balloon(const QString& title, const QString& text, bool warning)
{
    m_lastTitle = title;
    m_lastText = text;
    // The QPointer reads null once the icon is destroyed, so a late alert falls through to the
    // history.
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        m_tray->showMessage(title, text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                            15000);
        return;
    }
    // No tray to speak from: the history, with its marked line, in front.
    if (m_history) {
        m_history->show();
        m_history->raise();
    }
}
