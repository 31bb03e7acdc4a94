// The Windows backend's way into a chat window's transcript document, against
// the fake chat client serving its own document across processes: the seam's
// browser, document, address and body markup; documents that misbehave
// (empty, huge, not markup, changing or closing during a read, another page);
// and a document call that never comes back within its deadline.

#include "ClientDriver.h"
#include "FakeClientProcess.h"
#include "Win32Check.h"
#include "fakeclient/FakeClientProtocol.h"

#include "chatclient/win32/BrowserCallThread.h"
#include "chatclient/win32/Win32Browser.h"
#include "chatclient/win32/Win32WindowSystem.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

using winsys::Handle;
using winsys::Win32WindowSystem;

namespace {

HWND hwnd(Handle handle)
{
    return reinterpret_cast<HWND>(handle);
}

long long elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

const std::wstring kPages = fakeclient::besideThisProgram(L"data\\pages");

std::u16string page(int n)
{
    std::u16string text;
    fakeclient::readUtf8File(kPages + L"\\page-" + std::to_wstring(n) + L".html", text);
    return text;
}

std::u16string address()
{
    std::u16string text;
    fakeclient::readUtf8File(kPages + L"\\address.txt", text);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.pop_back();
    return text;
}

// The fake client with pages, its chat window and that window's views.
struct Client
{
    fakeclient::Process process{L"--pages \"" + kPages + L"\""};
    Win32WindowSystem ws;
    Handle chat = 0;
    Handle transcript = 0;
    Handle side = 0;

    Client()
    {
        for (const Handle window : drive::chatWindows(ws)) {
            if (drive::text(ws, window).rfind(u"买家甲", 0) == 0)
                chat = window;
        }
        const Handle container =
            drive::findByClassAndName(ws, chat, u"StandardWindow", u"ChatView_ExpandContainer");
        transcript = drive::findByClass(ws, container, u"Internet Explorer_Server");
        side = drive::findByClass(ws, ws.nextSibling(container), u"Internet Explorer_Server");
    }

    std::shared_ptr<winsys::IBrowserDocument> document()
    {
        std::shared_ptr<winsys::IBrowser> browser;
        if (ws.browserFromWindow(transcript, browser) != winsys::kBrowserOk || !browser)
            return nullptr;
        return browser->document();
    }

    void post(UINT message, WPARAM wParam, LPARAM lParam = 0)
    {
        PostMessageW(hwnd(chat), message, wParam, lParam);
    }
};

const LPARAM kHugeUnits = 25 * 1024 * 1024; // 50 MB of UTF-16

// A huge page as the client makes it: page 0's messages over and over, with
// page 0 whole at the end, so its newest message is still the newest.
bool isHugePage(const std::u16string& body)
{
    const std::u16string last = page(0);
    return body.size() >= static_cast<size_t>(kHugeUnits) &&
           body.compare(body.size() - last.size() + last.find(u"<DIV"), std::u16string::npos,
                        last.substr(last.find(u"<DIV"))) == 0;
}

} // namespace

WIN32_TEST(transcriptDocumentIsReadThroughTheSeam)
{
    Client client;
    CHECK(client.process.running());
    CHECK(client.transcript != 0 && client.side != 0);

    const auto document = client.document();
    CHECK(document != nullptr);
    if (!document)
        return;
    std::u16string url;
    std::u16string body;
    CHECK(document->location(url) && url == address());
    CHECK(document->bodyOuterHtml(body) && body == page(0));

    // The view moves on: the same document object reads the new page; no
    // second trip through the window message is needed.
    client.post(fakeclient::kShowPageMessage, 1);
    CHECK(client.process.waitFor(u"page"));
    CHECK(document->bodyOuterHtml(body) && body == page(1));
    CHECK(client.process.events(u"getobject").size() == 1);

    // Another thread reads the same document (a worker, after the main thread found it).
    std::u16string fromThread;
    bool readOnThread = false;
    std::thread([&] { readOnThread = document->bodyOuterHtml(fromThread); }).join();
    CHECK(readOnThread && fromThread == page(1));

    // The view beside the transcript answers no document.
    std::shared_ptr<winsys::IBrowser> none;
    CHECK(client.ws.browserFromWindow(client.side, none) == winsys::kBrowserNoDocument && !none);

    // The client replaces the view's document: the read that meets the old
    // one fails, and the next reaches the new one.
    const size_t handOvers = client.process.events(u"getobject").size();
    client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentReplaced);
    CHECK(client.process.waitFor(u"docmode", 1));
    CHECK(!document->bodyOuterHtml(body));
    CHECK(document->bodyOuterHtml(body) && body == page(1));
    CHECK(document->location(url) && url == address());
    CHECK(client.process.events(u"getobject").size() == handOvers + 1);

    // A document whose window offers no service provider gives no browser object.
    client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentNoBrowser);
    CHECK(client.process.waitFor(u"docmode", 2));
    CHECK(client.ws.browserFromWindow(client.transcript, none) == winsys::kBrowserNoServiceProvider && !none);
    client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentNormal);
    CHECK(client.process.waitFor(u"docmode", 3));
    CHECK(client.ws.browserFromWindow(client.transcript, none) == winsys::kBrowserOk && none);

    // The chat window closed: reads fail instead of giving the last page.
    client.post(WM_CLOSE, 0);
    CHECK(client.process.waitFor(u"close"));
    Sleep(200);
    CHECK(!document->bodyOuterHtml(body) && body.empty());
    CHECK(!document->location(url) && url.empty());
}

WIN32_TEST(everyInterfaceReachedIsReleased)
{
    // In the program other threads keep the multithreaded apartment alive, so
    // a call thread leaving it does not tidy up references it forgot; this
    // thread keeps it alive here.
    CHECK(winsys::ComApartment::ensure());
    Client client;
    size_t pings = 0;
    const auto objectsAlive = [&] {
        client.post(fakeclient::kPingMessage, ++pings);
        client.process.waitFor(u"ping", pings);
        const auto counts = client.process.events(u"objects");
        return counts.empty()
                   ? -1
                   : std::stoi(std::string(counts.back().detail.begin(), counts.back().detail.end()));
    };
    CHECK(objectsAlive() == 0);
    {
        const auto document = client.document();
        std::u16string text;
        CHECK(document && document->bodyOuterHtml(text) && document->location(text));
        CHECK(objectsAlive() > 0);
    }
    // The document went, and with it its call thread and what that reached.
    // Wine keeps the document of each hand-over through the window message
    // alive in the serving process after the receiver released it (one per
    // "getobject"); anything beyond that is ours.
    Sleep(500); // releases reach the client a moment later
    const int alive = objectsAlive();
    const size_t handOvers = client.process.events(u"getobject").size();
    CHECK_NOTE(alive >= 0 && static_cast<size_t>(alive) <= handOvers,
               std::to_string(alive) + " objects alive after " + std::to_string(handOvers) + " hand-over(s)");
}

WIN32_TEST(misbehavingDocumentsAreGivenUpCleanly)
{
    enum Expect { kRead, kGivenUp, kEither };
    struct Case
    {
        const char* name;
        fakeclient::DocumentMode mode;
        LPARAM argument;
        Expect expect;
        std::u16string body; // what a read gives (not compared when empty)
        bool chatSurvives;
    };
    const std::u16string notMarkup(reinterpret_cast<const char16_t*>(fakeclient::kNotMarkup),
                                   fakeclient::kNotMarkupLength);
    const Case cases[] = {
        {"empty body", fakeclient::kDocumentEmptyBody, 0, kRead, u"", true},
        {"not markup", fakeclient::kDocumentNotMarkup, 0, kRead, notMarkup, true},
        // Taken on page 0, read after the view moved to page 1: one whole page, never a mix.
        {"changes while read", fakeclient::kDocumentChangesWhileRead, 0, kRead, page(1), true},
        {"closes while read", fakeclient::kDocumentClosesWhileRead, 0, kGivenUp, u"", false},
        // 50 MB of UTF-16: read whole, or given up at the deadline, depending
        // on how fast the marshalling is.
        {"huge body", fakeclient::kDocumentHugeBody, kHugeUnits, kEither, u"", true},
    };
    for (const Case& c : cases) {
        Client client;
        const auto document = client.document();
        CHECK_NOTE(document != nullptr, c.name);
        if (!document)
            continue;
        client.post(fakeclient::kDocumentModeMessage, c.mode, c.argument);
        CHECK(client.process.waitFor(u"docmode"));
        std::u16string body = u"left over";
        const auto start = std::chrono::steady_clock::now();
        const bool read = document->bodyOuterHtml(body);
        const long long ms = elapsedMs(start);
        std::printf("    %s: %s, %zu units, %lld ms\n", c.name, read ? "read" : "given up", body.size(), ms);
        CHECK_NOTE(c.expect == kEither || read == (c.expect == kRead), c.name);
        CHECK_NOTE(ms < 3500, std::string(c.name) + ": " + std::to_string(ms) + " ms");
        if (!read)
            CHECK_NOTE(body.empty(), c.name);
        else if (!c.body.empty())
            CHECK_NOTE(body == c.body, c.name);
        if (read && c.mode == fakeclient::kDocumentHugeBody)
            CHECK(isHugePage(body));
        if (!c.chatSurvives) {
            // Wine takes its time taking a top-level window away.
            for (int wait = 0; wait < 100 && client.ws.isWindow(client.chat); ++wait)
                Sleep(50);
        }
        CHECK_NOTE(client.ws.isWindow(client.chat) == c.chatSurvives, c.name);
        CHECK_NOTE(client.process.events(u"sent").empty(), c.name);
        if (c.chatSurvives) {
            // A later cycle reads the page as it is again: at once, or (after a
            // read given up at its deadline) once the call still under way has
            // come back, each try bounded by the deadline.
            client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentNormal);
            CHECK(client.process.waitFor(u"docmode", 2));
            std::u16string again;
            const int shown = c.mode == fakeclient::kDocumentChangesWhileRead ? 1 : 0;
            bool readAgain = document->bodyOuterHtml(again);
            for (int cycle = 0; !readAgain && !read && cycle < 15; ++cycle)
                readAgain = document->bodyOuterHtml(again);
            CHECK_NOTE(readAgain && again == page(shown), c.name);
        }
    }

    // Given the time, the 50 MB body comes across whole.
    {
        Client client;
        std::shared_ptr<winsys::IBrowser> browser;
        CHECK(winsys::Win32Browser::open(hwnd(client.transcript), winsys::Win32BrowserBridge({}, 60000),
                                         browser) == winsys::kBrowserOk);
        const auto document = browser ? browser->document() : nullptr;
        CHECK(document != nullptr);
        if (document) {
            client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentHugeBody, kHugeUnits);
            CHECK(client.process.waitFor(u"docmode"));
            std::u16string body;
            const auto start = std::chrono::steady_clock::now();
            CHECK(document->bodyOuterHtml(body) && isHugePage(body));
            std::printf("    huge body with a 60 s deadline: %zu units in %lld ms\n", body.size(),
                        elapsedMs(start));
        }
    }

    // An address that is not the transcript page reads as what it is.
    Client client;
    const auto document = client.document();
    CHECK(document != nullptr);
    if (document) {
        client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentOtherAddress);
        CHECK(client.process.waitFor(u"docmode"));
        std::u16string url;
        CHECK(document->location(url) && url == u"about:blank");
    }
}

WIN32_TEST(hungDocumentCallCostsOneDeadline)
{
    Client client;
    const auto document = client.document();
    CHECK(document != nullptr);
    if (!document)
        return;
    const long abandonedBefore = winsys::BrowserCallThread::abandonedThreads();

    // The client holds the next body read for 8 s; the deadline is 2000 ms.
    client.post(fakeclient::kDocumentModeMessage, fakeclient::kDocumentHoldsRead, 8000);
    CHECK(client.process.waitFor(u"docmode"));
    // A worker's read meets the hold; the main thread asks for the address
    // meanwhile and waits no longer than its own deadline either.
    std::u16string body = u"left over";
    bool read = true;
    long long held = 0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        read = document->bodyOuterHtml(body);
        held = elapsedMs(start);
    });
    CHECK(client.process.waitFor(u"hold"));
    std::u16string where = u"left over";
    auto start = std::chrono::steady_clock::now();
    CHECK(!document->location(where) && where.empty());
    CHECK_NOTE(elapsedMs(start) < 2500, std::to_string(elapsedMs(start)) + " ms for a 2000 ms deadline");
    worker.join();
    CHECK(!read && body.empty());
    CHECK_NOTE(held >= 1800 && held < 3500, std::to_string(held) + " ms for a 2000 ms deadline");
    CHECK(winsys::BrowserCallThread::abandonedThreads() == abandonedBefore + 1);

    // While the client still holds: the next read gives up at its deadline
    // too, waiting for the stuck call rather than giving up another thread to
    // the same client.
    start = std::chrono::steady_clock::now();
    CHECK(!document->bodyOuterHtml(body));
    CHECK_NOTE(elapsedMs(start) < 3500, std::to_string(elapsedMs(start)) + " ms");
    CHECK(winsys::BrowserCallThread::abandonedThreads() == abandonedBefore + 1);

    // Once the client answers again, reads work again, through a fresh way
    // to the document; the program is still here to see it.
    Sleep(5000);
    std::u16string url;
    CHECK(document->bodyOuterHtml(body) && body == page(0));
    CHECK(document->location(url) && url == address());
    CHECK(client.process.events(u"getobject").size() >= 2);
}

int main(int argc, char** argv)
{
    return win32check::runAll(argc, argv);
}
