#pragma once

#include "chatclient/TChatWin.h"

#include <cstdint>
#include <memory>
#include <vector>

// An owning list of chat windows, and the enumerations that fill it.
class TChatWinList
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // nullptr for an index outside the list.
    TChatWin* Get(int index) const;
    // Replaces the window at the index; ignored outside the list.
    void Put(int index, std::unique_ptr<TChatWin> chatWin);
    void Add(std::unique_ptr<TChatWin> chatWin) { m_items.push_back(std::move(chatWin)); }
    std::unique_ptr<TChatWin> Take(int index);
    void Clear() { m_items.clear(); }

    // The first listed chat window made by that thread; nullptr when none.
    TChatWin* GetChatWinOfThrId(std::uint32_t ThreadId) const;

    // Every top-level workbench window that ISChatWin accepts, as a chat
    // window of type 0; with DoInit initialised and kept only when usable.
    // Appends; returns the number added.
    static int GetChatWinList(TChatWinList& List, int iChatWinType, bool DoInit);
    // Every QQ top-level window that is a chat; returns the number added.
    static int GetChatWinListOfqq(TChatWinList& List);
    // Workbench chat windows, plus QQ ones when QQ is served.
    static int GetChatWinListAll(TChatWinList& List, bool DoInit);
    // The chat type of a top-level window as the enumerations above would
    // list it (QQ only when QQ is served); -1 when it is no chat window.
    static int ChatTypeOf(winsys::Handle Handle);

private:
    static bool IsQqChat(winsys::Handle Handle);

    std::vector<std::unique_ptr<TChatWin>> m_items;
};
