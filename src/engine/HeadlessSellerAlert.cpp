/*
 * Keeps each alert in a list under the mutex, then prints it as two console lines if there is a
 * printer. Handing over and releasing fill separate lists, and the readers return copies, so a
 * caller can walk one while workers add more.
 */
#include "HeadlessSellerAlert.h"

HeadlessSellerAlert::HeadlessSellerAlert(std::function<void(const QString&)> printer)
    : m_printer(std::move(printer))
{
}

void HeadlessSellerAlert::handOff(const HandOff& alert)
{
    {
        // The lock ends before printing: the mutex is not recursive, and a printer that called
        // handOffs() under it would deadlock.
        std::lock_guard lock(m_mutex);
        m_handOffs.push_back(alert);
    }
    if (!m_printer)
        return;
    // The arg() taking several strings fills them in one pass, so a "%2" inside a buyer's name
    // stays as it is.
    m_printer(QStringLiteral("[转人工] %1 → %2：%3")
                  .arg(alert.buyer, alert.seller,
                       alert.askedForPerson ? QStringLiteral("买家要求人工客服")
                                            : QStringLiteral("连续 %1 次答不上").arg(alert.fallbacksInRow)));
    m_printer(alert.holdSeconds > 0
                  ? QStringLiteral("      该对话改为辅助模式，请卖家接手（%1 秒内无人接手则接待下一位买家）")
                        .arg(alert.holdSeconds)
                  : QStringLiteral("      该对话改为辅助模式，请卖家接手"));
}

void HeadlessSellerAlert::handOffReleased(const HandOff& alert)
{
    {
        std::lock_guard lock(m_mutex);
        m_released.push_back(alert);
    }
    if (!m_printer)
        return;
    m_printer(QStringLiteral("[转人工] %1 → %2：%3 秒无人接手")
                  .arg(alert.buyer, alert.seller, QString::number(alert.holdSeconds)));
    m_printer(QStringLiteral("      已告诉买家稍后回复，问题记入客户留言，接待下一位买家"));
}

std::vector<ISellerAlert::HandOff> HeadlessSellerAlert::handOffs() const
{
    std::lock_guard lock(m_mutex);
    return m_handOffs;
}

std::vector<ISellerAlert::HandOff> HeadlessSellerAlert::released() const
{
    std::lock_guard lock(m_mutex);
    return m_released;
}
