#pragma once

// The bridge from an embedded browser control's window to its document: the
// registered message "WM_HTML_GETOBJECT" asks the control for its document,
// and ObjectFromLresult of the accessibility library turns the answer into an
// IHTMLDocument2. From there the document's window leads to the browser
// object. Every interface is released by its holder; every wait on the chat
// client is bounded (the message by SendMessageTimeoutW, the calls into the
// other process by running them on a call thread the caller does not wait
// for past the deadline, see BrowserCallThread).

#include "chatclient/IWindowSystem.h"

#include "BrowserCallThread.h"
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

// IBrowser over a browser control. Every call into the control's document
// goes through the call thread the browser and its documents share, so the
// calling thread needs no COM apartment and never waits on the chat client
// longer than the bridge's time-out.
class Win32Browser final : public IBrowser
{
public:
    Win32Browser(HWND window, Win32BrowserBridge bridge, std::shared_ptr<BrowserCallThread> calls);
    std::shared_ptr<IBrowserDocument> document() const override;

    // The seam's entry: the browser object of a browser control, reached on a
    // call thread of its own (a BrowserResult code or ObjectFromLresult's
    // failure; kBrowserNoDocument when the control did not answer in time).
    static int open(HWND window, Win32BrowserBridge bridge, std::shared_ptr<IBrowser>& browser);

private:
    HWND m_window;
    Win32BrowserBridge m_bridge;
    std::shared_ptr<BrowserCallThread> m_calls;
};

class Win32BrowserDocument final : public IBrowserDocument
{
public:
    Win32BrowserDocument(HWND window, Win32BrowserBridge bridge, std::shared_ptr<BrowserCallThread> calls);
    bool location(std::u16string& url) const override;
    // False as well when the control's window went away during the read: what
    // came back may be the last of a closing window.
    bool bodyOuterHtml(std::u16string& html) const override;

private:
    HWND m_window;
    Win32BrowserBridge m_bridge;
    std::shared_ptr<BrowserCallThread> m_calls;
};

} // namespace winsys
