#pragma once

// The chat-client steps the program takes, written over the window seam
// alone so that they run in the Qt-free Windows test build: finding the
// client's main windows and chat windows, reading accounts from captions,
// binding a chat window's input box and end button, typing and sending,
// ending a conversation and opening a chat through the send-to-user dialog.
// The program's own classes take the same steps through the same seam calls.

#include "chatclient/IWindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drive {

using winsys::Handle;
using winsys::IWindowSystem;

constexpr unsigned kTimeoutMs = 2000;
constexpr int kMaxText = 255;

// Window text through WM_GETTEXT into a zero-cleared buffer of maxChars + 1
// units; empty when the window is gone or did not answer in time.
std::u16string text(IWindowSystem& ws, Handle window, int maxChars = kMaxText,
                    unsigned timeoutMs = kTimeoutMs);

// Depth-first pre-order over the descendants; with a name, the window text
// must equal it too. 0 when none.
Handle findByClass(IWindowSystem& ws, Handle parent, std::u16string_view cls);
Handle findByClassAndName(IWindowSystem& ws, Handle parent, std::u16string_view cls,
                          std::u16string_view name);

struct ClientWindow
{
    Handle window = 0;
    std::uint32_t thread = 0;
    std::u16string account;
};

// The seller account of a main window: the trimmed title before
// "-卖家工作台", which must not stand first; empty for any other window.
std::u16string accountOf(IWindowSystem& ws, Handle window);
std::vector<ClientWindow> clients(IWindowSystem& ws);

bool isChatWindow(IWindowSystem& ws, Handle window);
std::vector<Handle> chatWindows(IWindowSystem& ws);

struct ChatControls
{
    Handle chat = 0;
    Handle input = 0;
    Handle endButton = 0; // "结束对话", else "关闭"
};
ChatControls bind(IWindowSystem& ws, Handle chat);

// Input text with the caret at its end and a space key so the client notices;
// nothing is written while the end button is disabled. True when the caret
// was placed.
bool setInput(IWindowSystem& ws, const ChatControls& controls, std::u16string_view value);
bool send(IWindowSystem& ws, const ChatControls& controls);
// Restores or activates the window, presses the end button (or asks the
// window to close when there is none).
bool endConversation(IWindowSystem& ws, const ChatControls& controls);

// Result codes of openChatWith.
enum OpenResult : int {
    kOpenRequested = 0,
    kOpenNothing = -1,
    kOpenRefusedBox = -3,
    kOpenDialogStuck = -4,
};
// The send-to-user hot key on the main window, then the dialogs that follow.
int openChatWith(IWindowSystem& ws, const ClientWindow& client, std::u16string_view buyer);

} // namespace drive
