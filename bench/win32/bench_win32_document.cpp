// The document work of a conversation-worker cycle on a real window system,
// against the fake chat client serving a 1 MB transcript across processes:
// the first read of a chat window's transcript (reaching the browser object
// and the document, then the body), a read of the document already reached,
// the address alone, and one answer written into the input box and sent.
// Beside each, the sandbox's figure for the same step (measured by the Linux
// build just before, handed over in a file) and the ratio.
//
//   bench_win32_document.exe PAGES SANDBOX_FIGURES

#include "ClientDriver.h"
#include "FakeClientProcess.h"
#include "fakeclient/FakeClientProtocol.h"

#include "chatclient/win32/Win32WindowSystem.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using winsys::Handle;

double microseconds(const std::function<void()>& step, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / runs;
}

std::map<std::string, double> readFigures(const std::wstring& path)
{
    std::map<std::string, double> figures;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return figures;
    char name[64];
    double value = 0;
    while (std::fscanf(file, "%63s %lf", name, &value) == 2)
        figures[name] = value;
    std::fclose(file);
    return figures;
}

size_t calls(const fakeclient::Process& client)
{
    size_t count = 0;
    for (const auto& line : client.log()) {
        if (line.event == u"url" || line.event == u"bodytaken" || line.event == u"body")
            ++count;
    }
    return count;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_win32_document PAGES SANDBOX_FIGURES\n");
        return 2;
    }
    auto sandbox = readFigures(argv[2]);
    fakeclient::Process client(std::wstring(L"--pages \"") + argv[1] + L"\"");
    if (!client.running()) {
        std::fprintf(stderr, "the fake chat client did not start\n");
        return 1;
    }
    winsys::Win32WindowSystem ws;
    Handle chat = 0;
    for (const Handle window : drive::chatWindows(ws)) {
        if (drive::text(ws, window).rfind(u"买家甲", 0) == 0)
            chat = window;
    }
    const Handle view = drive::findByClass(
        ws, drive::findByClassAndName(ws, chat, u"StandardWindow", u"ChatView_ExpandContainer"),
        u"Internet Explorer_Server");

    std::u16string body;
    bool ok = true;
    const double firstRead = microseconds(
        [&] {
            std::shared_ptr<winsys::IBrowser> browser;
            const auto document = ws.browserFromWindow(view, browser) == winsys::kBrowserOk && browser
                                      ? browser->document()
                                      : nullptr;
            ok = document && document->bodyOuterHtml(body) && ok;
        },
        3);
    std::shared_ptr<winsys::IBrowser> browser;
    ws.browserFromWindow(view, browser);
    const auto document = browser ? browser->document() : nullptr;
    if (!ok || !document) {
        std::fprintf(stderr, "the transcript document could not be read\n");
        return 1;
    }
    const size_t units = body.size();
    const size_t callsBefore = calls(client);
    const double read =
        microseconds([&] { ok = document->bodyOuterHtml(body) && body.size() == units && ok; }, 10);
    const size_t callsPerRead = (calls(client) - callsBefore) / 10;
    std::u16string url;
    const double address = microseconds([&] { ok = document->location(url) && ok; }, 10);

    const drive::ChatControls controls = drive::bind(ws, chat);
    const auto clients = drive::clients(ws);
    size_t pings = 0;
    const double answer = microseconds(
        [&] {
            drive::setInput(ws, controls, u"有的，今天发货");
            drive::send(ws, controls);
            // Sent once the client has handled everything posted before this.
            PostMessageW(reinterpret_cast<HWND>(clients.front().window), fakeclient::kPingMessage, ++pings,
                         0);
            client.waitFor(u"ping", pings, 5000);
        },
        10);
    ok = ok && client.events(u"sent").size() == 10;
    if (!ok) {
        std::fprintf(stderr, "a step failed while measured\n");
        return 1;
    }

    std::printf("transcript %zu UTF-16 units (%.0f bytes as UTF-8), %zu calls into the client per read\n",
                units, sandbox["page_bytes"], callsPerRead);
    std::printf("%-44s %14s %14s %10s\n", "step", "Wine, us", "sandbox, us", "ratio");
    const auto row = [&](const char* step, double wine, const char* key) {
        const double theirs = sandbox.count(key) ? sandbox[key] : 0;
        if (theirs > 0)
            std::printf("%-44s %14.1f %14.1f %10.0f\n", step, wine, theirs, wine / theirs);
        else
            std::printf("%-44s %14.1f %14s %10s\n", step, wine, "-", "-");
    };
    row("first read (browser, document, body)", firstRead, "first_read_us");
    row("read of the document reached", read, "read_us");
    row("address of the document reached", address, "");
    row("one answer written and sent", answer, "answer_us");
    return 0;
}
