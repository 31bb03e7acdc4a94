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
// Posted to a chat window: its transcript view shows page wParam of the
// pages the client was started with (--pages DIR: DIR/address.txt and
// DIR/page-N.html, UTF-8).
constexpr UINT kShowPageMessage = WM_APP + 4;
// Posted to a chat window: how its transcript document misbehaves from now
// on (wParam a DocumentMode, lParam its argument).
constexpr UINT kDocumentModeMessage = WM_APP + 5;

// Posted to any of its windows: logged as "ping" with wParam, once every
// message posted to that thread before it has been handled; just before it,
// "objects" with the number of COM objects of its documents still alive.
constexpr UINT kPingMessage = WM_APP + 6;

enum DocumentMode : WPARAM {
    kDocumentNormal = 0,
    // The next read (address or body) holds the client's thread for lParam
    // milliseconds.
    kDocumentHoldsRead = 1,
    kDocumentEmptyBody = 2,
    // The page's messages repeated to lParam UTF-16 units, newest last.
    kDocumentHugeBody = 3,
    kDocumentNotMarkup = 4,
    // Between taking the body element and reading its markup, the view moves
    // on to the next page.
    kDocumentChangesWhileRead = 5,
    // The chat window is destroyed while its body markup is being read.
    kDocumentClosesWhileRead = 6,
    // The view shows another page than the transcript.
    kDocumentOtherAddress = 7,
    // The document's window offers no service provider (no browser object).
    kDocumentNoBrowser = 8,
    // The client replaces the view's document: every document object handed
    // out so far is disconnected; a new one is served from then on.
    kDocumentReplaced = 9,
};

// What an embedded browser control answers the registered document message
// with: its window text says it.
constexpr const wchar_t* kBrowserAnswersNothing = L"answer:none";
constexpr const wchar_t* kBrowserAnswersJunk = L"answer:junk";
constexpr const wchar_t* kBrowserServesDocument = L"answer:document";

// The body markup of kDocumentNotMarkup: control characters, a zero and
// stray markup characters.
constexpr wchar_t kNotMarkup[] = L"\x0001\x0002 这不是网页 \xFFFD <<<>>> &&& \x0000 end";
constexpr size_t kNotMarkupLength = sizeof(kNotMarkup) / sizeof(wchar_t) - 1;

// Named event the client sets once all its windows exist; the name ends in
// the process id given on the command line.
constexpr const wchar_t* kReadyEventPrefix = L"Local\\fakeclient-ready-";

} // namespace fakeclient
