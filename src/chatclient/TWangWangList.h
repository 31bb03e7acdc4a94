#pragma once

#include "chatclient/TWangWang.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TChatWin;

// The seller client's main windows found on the desktop.
class TWangWangList
{
public:
    // Outcomes of GetTempChatWin.
    static constexpr int kOpened = 0;
    static constexpr int kNoMainWindow = -1;
    static constexpr int kDialogsFailed = -2;
    static constexpr int kNoChatWindow = -3;

    int Count() const { return static_cast<int>(m_items.size()); }
    TWangWang* Get(int index) const;

    // Empties the list and lists every main window with an account. Returns
    // the count.
    int GetWangWangList();
    // The account of the first listed main window made by that thread.
    QString GetAccOfProcessId(std::uint32_t ThreadId) const;

    // Opens a chat of the seller (name-and-sub) with the buyer and hands out
    // a new chat window object for the window that opened.
    static int GetTempChatWin(std::unique_ptr<TChatWin>& ChatWin, const QString& SelfAcc,
                              const QString& ClsAcc, bool bAutoCloseCheck,
                              const QString& cSendMM = QString());

private:
    std::vector<std::unique_ptr<TWangWang>> m_items;
};
