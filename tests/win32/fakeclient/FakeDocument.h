#pragma once

// The document the fake client's browser controls serve through the
// registered "WM_HTML_GETOBJECT" message: a small COM object model with only
// what the program reads (the document's address and body markup, reached
// either directly or through the document's window, its service provider and
// the browser object). Every other method of those interfaces answers
// E_NOTIMPL. The objects live on the client's window thread and are called
// from the program through the system's marshalling.

#include <windows.h>

#include <string>

namespace fakeclient {

// What a served document shows, asked afresh on every call so the client can
// change, hold or take away the page between and during calls.
class PageSource
{
public:
    virtual ~PageSource() = default;
    // The document's address; false when the control is gone.
    virtual bool address(HWND control, std::wstring& url) = 0;
    // The outer markup of the body element; false when the control is gone.
    virtual bool bodyMarkup(HWND control, std::wstring& markup) = 0;
    // The body element was asked for (before its markup is read).
    virtual void bodyTaken(HWND control) = 0;
    // Whether the document's window offers the service provider that leads
    // to the browser object.
    virtual bool offersBrowser(HWND control) = 0;
};

// The answer to "WM_HTML_GETOBJECT" for a control: LresultFromObject of a new
// document over the source (which must outlive every document it serves).
LRESULT serveDocument(HWND control, WPARAM wParam, PageSource& source);

// Cuts every document object of the control off from the programs holding
// them (as when the client replaces the page's document): their calls fail
// with RPC_E_DISCONNECTED from then on.
void disconnectDocuments(HWND control);

// Documents, elements, windows and browser objects alive in the client (the
// program's references keep them); for the log.
long liveObjects();

} // namespace fakeclient
