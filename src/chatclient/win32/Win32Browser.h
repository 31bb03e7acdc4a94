#pragma once

// The bridge from an embedded browser control's window to its document: the
// registered message "WM_HTML_GETOBJECT" asks the control for its document,
// and ObjectFromLresult of the accessibility library turns the answer into an
// IHTMLDocument2. From there the document's window leads to the browser
// object. Every interface is released by its holder; every wait on the chat
// client is bounded (the message by SendMessageTimeoutW, the calls into the
// other process by cancelling them at the deadline).

#include "chatclient/IWindowSystem.h"

#include "ComHolder.h"

#include <exdisp.h>
#include <mshtml.h>

#include <memory>
#include <string>

namespace winsys {

// Where the bridge looks for ObjectFromLresult. Tests name a library or a
// function that does not exist to see the bridge report that.
struct BrowserBridgeNames
{
    const wchar_t* library = L"oleacc.dll";
    const char* function = "ObjectFromLresult";
};

class Win32BrowserBridge
{
public:
    explicit Win32BrowserBridge(BrowserBridgeNames names = {}, unsigned timeoutMs = 2000);

    // The number the system gives the registered message "WM_HTML_GETOBJECT".
    static unsigned htmlObjectMessage();

    // The browser object of a browser control: kBrowserOk, a negative
    // BrowserResult code, or the failure ObjectFromLresult returned. The
    // calling thread must be in a COM apartment (ComApartment::ensure).
    int browserOf(HWND window, ComPtr<IWebBrowser2>& browser) const;
    // The document step alone (what browserOf starts with).
    int documentOf(HWND window, ComPtr<IHTMLDocument2>& document) const;

    unsigned timeoutMs() const { return m_timeoutMs; }

private:
    BrowserBridgeNames m_names;
    unsigned m_timeoutMs;
};

// IBrowser over a browser control. The interfaces the bridge hands out belong
// to the apartment of the thread that asked; a document read from another
// thread goes through the bridge again on that thread.
class Win32Browser final : public IBrowser
{
public:
    Win32Browser(HWND window, Win32BrowserBridge bridge);
    std::shared_ptr<IBrowserDocument> document() const override;

private:
    HWND m_window;
    Win32BrowserBridge m_bridge;
};

class Win32BrowserDocument final : public IBrowserDocument
{
public:
    Win32BrowserDocument(HWND window, Win32BrowserBridge bridge, ComPtr<IHTMLDocument2> document);
    bool location(std::u16string& url) const override;
    bool bodyOuterHtml(std::u16string& html) const override;

private:
    // The document usable on the calling thread; null when it is gone.
    ComPtr<IHTMLDocument2> current() const;

    HWND m_window;
    Win32BrowserBridge m_bridge;
    ComPtr<IHTMLDocument2> m_document;
    DWORD m_thread;
};

// Cancels the calling thread's outgoing COM call when it has not come back by
// the deadline, so a hung chat client cannot hold a worker in a document read.
class ComCallDeadline
{
public:
    explicit ComCallDeadline(unsigned timeoutMs);
    ComCallDeadline(const ComCallDeadline&) = delete;
    ComCallDeadline& operator=(const ComCallDeadline&) = delete;
    ~ComCallDeadline();

private:
    PTP_TIMER m_timer = nullptr;
};

} // namespace winsys
