// The window work of one conversation-worker cycle on a real window system,
// against the fake chat client: the walk over the chat window's descendants
// with their class names (finding the browser controls), the caption and the
// input box read through WM_GETTEXT, the end button's state, the foreground
// window and the window's rectangle. Prints microseconds per cycle, and what
// a cycle costs while the client's window thread hangs (bounded by the
// time-out of the two text reads), side by side in one run.

#include "ClientDriver.h"
#include "FakeClientProcess.h"
#include "fakeclient/FakeClientProtocol.h"

#include "chatclient/win32/Win32WindowSystem.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using winsys::Handle;

double measureUs(const std::function<void()>& call, int minRuns, std::chrono::milliseconds minTime)
{
    using clock = std::chrono::steady_clock;
    call(); // warm-up
    int runs = 0;
    const auto start = clock::now();
    auto now = start;
    do {
        call();
        ++runs;
        now = clock::now();
    } while (runs < minRuns || now - start < minTime);
    return std::chrono::duration<double, std::micro>(now - start).count() / runs;
}

void collectBrowsers(winsys::IWindowSystem& ws, Handle parent, std::vector<Handle>& found)
{
    for (Handle child = ws.firstChild(parent); child; child = ws.nextSibling(child)) {
        if (ws.className(child, 256) == u"Internet Explorer_Server")
            found.push_back(child);
        else
            collectBrowsers(ws, child, found);
    }
}

struct Cycle
{
    winsys::IWindowSystem& ws;
    drive::ChatControls controls;
    unsigned timeoutMs;
    int browsers = 0;

    void operator()()
    {
        std::vector<Handle> found;
        collectBrowsers(ws, controls.chat, found);
        browsers = static_cast<int>(found.size());
        drive::text(ws, controls.chat, drive::kMaxText, timeoutMs);
        drive::text(ws, controls.input, 1023, timeoutMs);
        ws.isWindow(controls.chat);
        ws.isWindowEnabled(controls.endButton);
        ws.foregroundWindow();
        winsys::Rect rect;
        ws.windowRect(controls.chat, rect);
    }
};

} // namespace

int main()
{
    fakeclient::Process client;
    if (!client.running()) {
        std::fprintf(stderr, "the fake chat client did not start\n");
        return 1;
    }
    winsys::Win32WindowSystem ws;
    const auto chats = drive::chatWindows(ws);
    if (chats.empty()) {
        std::fprintf(stderr, "no chat window found\n");
        return 1;
    }
    Cycle cycle{ws, drive::bind(ws, chats.back()), drive::kTimeoutMs};
    const double enumerate = measureUs([&] { drive::chatWindows(ws); }, 20, std::chrono::milliseconds(300));
    const double normal = measureUs(std::ref(cycle), 50, std::chrono::milliseconds(500));
    std::printf("fake client, Wine: %d browser controls per chat window\n", cycle.browsers);
    std::printf("%-44s %12.1f us\n", "listing the chat windows (watcher pass)", enumerate);
    std::printf("%-44s %12.1f us\n", "one worker cycle of window work", normal);

    // The client's window thread stops answering: each of the cycle's two
    // text reads waits out its time-out, everything else goes on at once.
    PostMessageW(reinterpret_cast<HWND>(cycle.controls.chat), fakeclient::kHangMessage, 30000, 0);
    client.waitFor(u"hang");
    for (const unsigned timeout : {200u, 2000u}) {
        cycle.timeoutMs = timeout;
        const double hung = measureUs(std::ref(cycle), 1, std::chrono::milliseconds(0));
        std::printf("%-36s %5u ms %12.1f us  (%.2f time-outs; hung/normal = %.0f)\n",
                    "one cycle, hung client, time-out", timeout, hung, hung / (timeout * 1000.0),
                    hung / normal);
    }
    return 0;
}
