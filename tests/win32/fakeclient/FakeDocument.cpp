// The objects are written against the C form of the interfaces (a table of
// function pointers per interface), so each table is filled with "not
// implemented" first and only the methods the program calls are set by name.
#define CINTERFACE
#define COBJMACROS

#include "FakeDocument.h"

#include <exdisp.h>
#include <mshtml.h>
#include <oleacc.h>
#include <servprov.h>

#include <atomic>
#include <set>
#include <vector>

namespace fakeclient {

namespace {

// One catch-all for every method nobody should call. On x64 the caller owns
// the argument area, so one function serves every signature; a 32-bit build
// (callee pops the arguments) would need one per argument size.
static_assert(sizeof(void*) == 8, "the catch-all method relies on the x64 calling convention");
// The arguments are not looked at, so an out parameter keeps whatever the caller put there.
HRESULT STDMETHODCALLTYPE notImplemented()
{
    return E_NOTIMPL;
}

// Treats the table as a plain array of pointers. IServiceProvider's table has four methods in 32
// bytes, so the loop runs four times. The slots of IUnknown are overwritten too, so setUnknown and
// the methods set by name have to come after this call.
template <class Table> void fillNotImplemented(Table& table)
{
    static_assert(sizeof(Table) % sizeof(void*) == 0);
    auto** slots = reinterpret_cast<void**>(&table);
    for (size_t i = 0; i < sizeof(Table) / sizeof(void*); ++i)
        slots[i] = reinterpret_cast<void*>(&notImplemented);
}

// Kept apart from the set in Object::all(), so liveObjects() can read a number without touching
// the set, which has no lock.
std::atomic<long> g_live{0};

bool sameIid(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b) != FALSE;
}

HRESULT bstrOut(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null result is an error only when there was text to copy: a null BSTR already stands for
    // the empty string.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// What the reads answer once the control's window no longer exists: Win32 error 1400 wrapped as
// 0x80070578, which a caller can tell from E_NOTIMPL and E_NOINTERFACE.
const HRESULT kControlGone = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);

// Shared by every object: the control it belongs to, the page source and a
// reference count. An object is one or more "faces" (an interface pointer:
// the table, then the way back to the object).
class Object
{
public:
    Object(HWND control, PageSource& source) : m_control(control), m_source(source)
    {
        ++g_live;
        all().insert(this);
    }
    virtual ~Object()
    {
        --g_live;
        all().erase(this);
    }
    // Every object alive (they live on the client's window thread alone).
    static std::set<Object*>& all()
    {
        static std::set<Object*> objects;
        return objects;
    }
    // The object's identity, for the system's marshalling.
    IUnknown* identity()
    {
        // The pointer returned is borrowed: query() adds a reference and release() takes it back,
        // so it is good only while somebody else holds the object.
        void* unknown = nullptr;
        if (FAILED(query(IID_IUnknown, &unknown)))
            return nullptr;
        release();
        return static_cast<IUnknown*>(unknown);
    }
    HWND control() const { return m_control; }
    ULONG addRef() { return static_cast<ULONG>(++m_refs); }
    ULONG release()
    {
        // The new count is kept in a local because the member can no longer be read after the
        // object has deleted itself.
        const long left = --m_refs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    // The overrides clear *out first, then hand out a face with one added reference or return
    // E_NOINTERFACE. A null out gives E_POINTER.
    virtual HRESULT query(REFIID riid, void** out) = 0;

protected:
    HWND m_control;
    PageSource& m_source;

private:
    // Starts at one: that reference belongs to whoever called new, who passes it on through face()
    // or gives it up with release().
    std::atomic<long> m_refs{1};
};

template <class Table> struct Face
{
    // Has to stay the first member, because a COM caller expects an interface pointer to point at
    // a pointer to the method table. The self pointer behind it is how the table's functions find
    // their object.
    const Table* table;
    Object* self;
};

// Table has to be the type the face was declared with. Callers cast the result down to the class
// that owns that table.
template <class Table> Object* selfOf(void* face)
{
    return static_cast<Face<Table>*>(face)->self;
}

// IUnknown's three methods for a face of the object.
template <class Table, class Interface> void setUnknown(Table& table)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointers the
    // table holds. They reach the object through the face alone, so all faces of one object share
    // one query() and one count.
    table.QueryInterface = [](Interface* face, REFIID riid, void** out) -> HRESULT {
        return selfOf<Table>(face)->query(riid, out);
    };
    table.AddRef = [](Interface* face) -> ULONG { return selfOf<Table>(face)->addRef(); };
    table.Release = [](Interface* face) -> ULONG { return selfOf<Table>(face)->release(); };
}

template <class Face> HRESULT handOut(Face& face, Object* self, void** out)
{
    self->addRef();
    *out = &face;
    return S_OK;
}

// Declared ahead because the classes form a ring: a browser makes a document, a document makes a
// window, and a window makes a browser.
HRESULT newDocument(HWND control, PageSource& source, IHTMLDocument2** out);

class Element final : public Object
{
public:
    Element(HWND control, PageSource& source) : Object(control, source) {}
    IHTMLElement* face() { return reinterpret_cast<IHTMLElement*>(&m_face); }

    HRESULT query(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (sameIid(riid, IID_IUnknown) || sameIid(riid, IID_IDispatch) || sameIid(riid, IID_IHTMLElement))
            return handOut(m_face, this, out);
        return E_NOINTERFACE;
    }

private:
    static const IHTMLElementVtbl* table()
    {
        // Built once, on first use, and shared by all elements, so it must hold nothing that
        // belongs to a single object. The order inside matters: the catch-all fills the slots,
        // then the named methods replace theirs.
        static const IHTMLElementVtbl built = [] {
            IHTMLElementVtbl t;
            fillNotImplemented(t);
            setUnknown<IHTMLElementVtbl, IHTMLElement>(t);
            t.get_outerHTML = [](IHTMLElement* face, BSTR* out) -> HRESULT {
                auto* self = static_cast<Element*>(selfOf<IHTMLElementVtbl>(face));
                std::wstring markup;
                // The markup is fetched at this call and not when the element was made, so a page
                // change after get_body shows in the result. The source may destroy the window
                // during the call; only the local string is used afterwards.
                if (!self->m_source.bodyMarkup(self->m_control, markup))
                    return kControlGone;
                return bstrOut(markup, out);
            };
            return t;
        }();
        return &built;
    }
    Face<IHTMLElementVtbl> m_face{table(), this};
};

class Browser final : public Object
{
public:
    Browser(HWND control, PageSource& source) : Object(control, source) {}
    IWebBrowser2* face() { return reinterpret_cast<IWebBrowser2*>(&m_face); }

    HRESULT query(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (sameIid(riid, IID_IUnknown) || sameIid(riid, IID_IDispatch) || sameIid(riid, IID_IWebBrowser) ||
            sameIid(riid, IID_IWebBrowserApp) || sameIid(riid, IID_IWebBrowser2))
            return handOut(m_face, this, out);
        return E_NOINTERFACE;
    }

private:
    static const IWebBrowser2Vtbl* table()
    {
        static const IWebBrowser2Vtbl built = [] {
            IWebBrowser2Vtbl t;
            fillNotImplemented(t);
            setUnknown<IWebBrowser2Vtbl, IWebBrowser2>(t);
            t.get_Document = [](IWebBrowser2* face, IDispatch** out) -> HRESULT {
                if (!out)
                    return E_POINTER;
                *out = nullptr;
                auto* self = static_cast<Browser*>(selfOf<IWebBrowser2Vtbl>(face));
                IHTMLDocument2* document = nullptr;
                // A live window is not checked here: a document made for a destroyed control fails
                // with kControlGone at its first read. The new document's initial reference goes
                // to the caller.
                const HRESULT hr = newDocument(self->m_control, self->m_source, &document);
                *out = reinterpret_cast<IDispatch*>(document); // a document face is its IDispatch too
                return hr;
            };
            return t;
        }();
        return &built;
    }
    Face<IWebBrowser2Vtbl> m_face{table(), this};
};

// The document's window: the frames collection and window interfaces on one
// face, the service provider that leads to the browser object on another.
class Window final : public Object
{
public:
    Window(HWND control, PageSource& source) : Object(control, source) {}
    IHTMLWindow2* face() { return reinterpret_cast<IHTMLWindow2*>(&m_window); }

    HRESULT query(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IUnknown is answered with m_window whichever face was asked, because COM compares
        // IUnknown pointers to decide whether two interfaces belong to the same object.
        if (sameIid(riid, IID_IUnknown) || sameIid(riid, IID_IDispatch) ||
            sameIid(riid, IID_IHTMLFramesCollection2) || sameIid(riid, IID_IHTMLWindow2))
            return handOut(m_window, this, out);
        // The source is asked at each query, so a mode change affects windows that were handed out
        // earlier as well.
        if (sameIid(riid, IID_IServiceProvider) && m_source.offersBrowser(m_control))
            return handOut(m_provider, this, out);
        return E_NOINTERFACE;
    }

private:
    static const IHTMLWindow2Vtbl* windowTable()
    {
        static const IHTMLWindow2Vtbl built = [] {
            IHTMLWindow2Vtbl t;
            fillNotImplemented(t);
            setUnknown<IHTMLWindow2Vtbl, IHTMLWindow2>(t);
            return t;
        }();
        return &built;
    }
    static const IServiceProviderVtbl* providerTable()
    {
        static const IServiceProviderVtbl built = [] {
            IServiceProviderVtbl t;
            fillNotImplemented(t);
            setUnknown<IServiceProviderVtbl, IServiceProvider>(t);
            t.QueryService = [](IServiceProvider* face, REFGUID service, REFIID riid, void** out) -> HRESULT {
                if (!out)
                    return E_POINTER;
                *out = nullptr;
                if (!sameIid(service, IID_IWebBrowserApp))
                    return E_NOINTERFACE;
                auto* self = static_cast<Window*>(selfOf<IServiceProviderVtbl>(face));
                auto* browser = new Browser(self->m_control, self->m_source);
                // The browser starts with one reference and a successful query adds the caller's,
                // so release() leaves one. If riid is not supported, release() drops the only
                // reference and deletes the browser.
                const HRESULT hr = browser->query(riid, out);
                browser->release();
                return hr;
            };
            return t;
        }();
        return &built;
    }
    Face<IHTMLWindow2Vtbl> m_window{windowTable(), this};
    Face<IServiceProviderVtbl> m_provider{providerTable(), this};
};

class Document final : public Object
{
public:
    Document(HWND control, PageSource& source) : Object(control, source) {}
    IHTMLDocument2* face() { return reinterpret_cast<IHTMLDocument2*>(&m_face); }

    HRESULT query(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (sameIid(riid, IID_IUnknown) || sameIid(riid, IID_IDispatch) || sameIid(riid, IID_IHTMLDocument) ||
            sameIid(riid, IID_IHTMLDocument2))
            return handOut(m_face, this, out);
        return E_NOINTERFACE;
    }

private:
    static const IHTMLDocument2Vtbl* table()
    {
        static const IHTMLDocument2Vtbl built = [] {
            IHTMLDocument2Vtbl t;
            fillNotImplemented(t);
            setUnknown<IHTMLDocument2Vtbl, IHTMLDocument2>(t);
            t.get_URL = [](IHTMLDocument2* face, BSTR* out) -> HRESULT {
                auto* self = static_cast<Document*>(selfOf<IHTMLDocument2Vtbl>(face));
                std::wstring url;
                if (!self->m_source.address(self->m_control, url))
                    return kControlGone;
                return bstrOut(url, out);
            };
            t.get_body = [](IHTMLDocument2* face, IHTMLElement** out) -> HRESULT {
                if (!out)
                    return E_POINTER;
                *out = nullptr;
                auto* self = static_cast<Document*>(selfOf<IHTMLDocument2Vtbl>(face));
                // Checked here because bodyTaken() has no way to report that the control is gone.
                if (!IsWindow(self->m_control))
                    return kControlGone;
                // Called before the element is read, so the source can move the view on: with page
                // 0 of several showing and kDocumentChangesWhileRead set, the view goes to page 1
                // and the element then reads page 1.
                self->m_source.bodyTaken(self->m_control);
                *out = (new Element(self->m_control, self->m_source))->face();
                return S_OK;
            };
            t.get_parentWindow = [](IHTMLDocument2* face, IHTMLWindow2** out) -> HRESULT {
                if (!out)
                    return E_POINTER;
                auto* self = static_cast<Document*>(selfOf<IHTMLDocument2Vtbl>(face));
                *out = (new Window(self->m_control, self->m_source))->face();
                return S_OK;
            };
            return t;
        }();
        return &built;
    }
    Face<IHTMLDocument2Vtbl> m_face{table(), this};
};

HRESULT newDocument(HWND control, PageSource& source, IHTMLDocument2** out)
{
    *out = (new Document(control, source))->face();
    return S_OK;
}

} // namespace

LRESULT serveDocument(HWND control, WPARAM wParam, PageSource& source)
{
    IHTMLDocument2* document = nullptr;
    // The local pointer owns the document's first reference. If marshalling takes none of its own,
    // the release below ends the document.
    newDocument(control, source, &document);
    const LRESULT answer =
        LresultFromObject(IID_IHTMLDocument2, wParam, reinterpret_cast<IUnknown*>(document));
    IHTMLDocument2_Release(document); // the marshalled reference keeps it alive
    return answer;
}

void disconnectDocuments(HWND control)
{
    // These pointers carry no reference of their own. The objects hold no references to one
    // another, so ending one leaves the others in the list valid.
    std::vector<IUnknown*> gone;
    for (Object* object : Object::all()) {
        if (object->control() == control) {
            if (IUnknown* unknown = object->identity())
                gone.push_back(unknown);
        }
    }
    // Disconnecting drops the references the program holds, which may end
    // the objects: the list is taken first.
    for (IUnknown* unknown : gone)
        CoDisconnectObject(unknown, 0);
}

long liveObjects()
{
    return g_live.load();
}

} // namespace fakeclient
