#pragma once

// What the fake chat client and the tests that drive it agree on: the
// messages that make it misbehave and the names of its windows.

#include <windows.h>

namespace fakeclient {

// Posted to any of its windows: the client's window thread stops answering
// for wParam milliseconds.
constexpr UINT kHangMessage = WM_APP + 1;
// Posted to a chat window: that window is destroyed once its thread has
// answered wParam more WM_GETTEXT messages (a window closed mid-operation).
constexpr UINT kVanishAfterMessage = WM_APP + 2;
// Posted to a chat window: its end-conversation button is disabled (wParam 0)
// or enabled (wParam 1).
constexpr UINT kEnableEndMessage = WM_APP + 3;

// What an embedded browser control answers the registered document message
// with: its window text says it.
constexpr const wchar_t* kBrowserAnswersNothing = L"answer:none";
constexpr const wchar_t* kBrowserAnswersJunk = L"answer:junk";

// Named event the client sets once all its windows exist; the name ends in
// the process id given on the command line.
constexpr const wchar_t* kReadyEventPrefix = L"Local\\fakeclient-ready-";

} // namespace fakeclient
