// The Windows backend of the window seam against the fake chat client, run
// under Wine on the build machine: every window operation the program uses,
// the chat-client steps built on them, the browser bridge as far as a machine
// without a browser engine allows, and the bad cases (a hung window, a window
// closed in the middle of an operation, oversized and non-BMP captions).

#include "ClientDriver.h"
#include "FakeClientProcess.h"
#include "Win32Check.h"
#include "fakeclient/FakeClientProtocol.h"

#include "chatclient/win32/Win32Browser.h"
#include "chatclient/win32/Win32WindowSystem.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

using winsys::Handle;
using winsys::Win32WindowSystem;

namespace {

HWND hwnd(Handle handle)
{
    return reinterpret_cast<HWND>(handle);
}

Handle findTop(Win32WindowSystem& ws, std::u16string_view title)
{
    for (const Handle window : ws.topLevelWindows(u"StandardFrame")) {
        if (drive::text(ws, window) == title)
            return window;
    }
    return 0;
}

long long elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

std::u16string u16(const wchar_t* text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

const std::u16string kSeller = u"测试卖家";
const std::u16string kMainTitle = kSeller + u"-卖家工作台";
const std::u16string kChatTitle = u"买家甲 - " + kSeller;

} // namespace

WIN32_TEST(enumerationFollowsTheWindowTree)
{
    fakeclient::Process client;
    CHECK(client.running());
    Win32WindowSystem ws;
    const Handle main = findTop(ws, kMainTitle);
    const Handle chat = findTop(ws, kChatTitle);
    CHECK(main != 0);
    CHECK(chat != 0);

    // Class filter, and the unfiltered list holds the same windows in the same order.
    const auto frames = ws.topLevelWindows(u"StandardFrame");
    CHECK(frames.size() == 5);
    const auto all = ws.topLevelWindows(u"");
    std::vector<Handle> framesInAll;
    for (const Handle window : all) {
        if (std::find(frames.begin(), frames.end(), window) != frames.end())
            framesInAll.push_back(window);
    }
    CHECK(framesInAll == frames);
    CHECK(ws.topLevelWindows(u"NoSuchClass").empty());

    // Z-order, topmost first: raising a window puts it ahead of the others.
    SetWindowPos(hwnd(main), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CHECK(ws.topLevelWindows(u"StandardFrame").front() == main);
    SetWindowPos(hwnd(chat), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CHECK(ws.topLevelWindows(u"StandardFrame").front() == chat);

    // Children, siblings, parents and class names.
    const Handle container = ws.firstChild(chat);
    CHECK(ws.className(container, 256) == u"StandardWindow");
    CHECK(drive::text(ws, container) == u"ChatView_ExpandContainer");
    CHECK(ws.parent(container) == chat);
    CHECK(ws.parent(chat) == 0);
    const Handle side = ws.nextSibling(container);
    CHECK(side != 0 && ws.nextSibling(side) == 0);
    std::vector<std::u16string> classes;
    for (Handle c = ws.firstChild(container); c; c = ws.nextSibling(c))
        classes.push_back(ws.className(c, 256));
    CHECK((classes == std::vector<std::u16string>{u"Internet Explorer_Server", u"RichEditComponent",
                                                  u"StandardButton", u"StandardButton"}));
    CHECK(ws.className(container, 5) == u"Stan"); // cut to maxChars - 1
    CHECK(ws.className(container, 0).empty());
    CHECK(ws.firstChild(ws.firstChild(container)) == 0);
    CHECK(ws.firstChild(0) == 0 && ws.nextSibling(0) == 0 && ws.parent(0) == 0);

    // Depth-first search: the descendant with class and text wins over the
    // window that has the class but another text.
    const Handle other =
        drive::findByClassAndName(ws, findTop(ws, u"买家丙 - " + kSeller), u"StandardButton", u"关闭");
    CHECK(other != 0 && drive::text(ws, ws.parent(other)) == u"其他");
    CHECK(drive::findByClass(ws, ws.firstChild(container), u"StandardButton") == 0);
}

WIN32_TEST(oddCaptionsAndClassNames)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    // The 10,000-unit caption with characters outside the basic plane.
    Handle odd = 0;
    for (const Handle window : ws.topLevelWindows(u"StandardFrame")) {
        if (drive::text(ws, window, 4) == u"ab\xD83D")
            odd = window;
    }
    CHECK(odd != 0);

    // A 255-unit buffer gets the first 254 units and nothing beyond it.
    std::u16string buffer(300, u'#');
    std::intptr_t copied = 0;
    CHECK(ws.sendMessage(odd, winsys::kWmGetText, 255, reinterpret_cast<std::intptr_t>(buffer.data()), 0,
                         2000, &copied));
    CHECK(copied == 254);
    CHECK(buffer[254] == u'\0');
    CHECK(buffer[255] == u'#' && buffer[299] == u'#');

    // The whole caption, surrogate pairs intact.
    const std::u16string whole = drive::text(ws, odd, 20000);
    CHECK(whole.size() == 10000);
    std::u16string expected;
    while (expected.size() < 10000)
        expected += u"ab\U0001F600";
    CHECK(whole == expected);

    // The class name as long as the system allows.
    const auto lengths = client.events(u"classlen");
    CHECK(lengths.size() == 1);
    const size_t classLength =
        lengths.empty() ? 0 : std::stoul(std::string(lengths[0].detail.begin(), lengths[0].detail.end()));
    CHECK_NOTE(classLength >= 255, "the fake client could not register a class name of 255 characters");
    const Handle longClass = ws.firstChild(odd);
    CHECK(ws.className(longClass, static_cast<int>(classLength) + 1) == std::u16string(classLength, u'C'));
    CHECK(ws.className(longClass, 256) == std::u16string(std::min<size_t>(classLength, 255), u'C'));
    CHECK(ws.className(longClass, 1000).size() == classLength);
    // Texts searches read 255 characters: a long class never matches a short name.
    CHECK(drive::findByClass(ws, odd, u"C") == 0);

    // A frame with the chat container but no " - " in its title is no chat window.
    const Handle notChat = findTop(ws, u"没有分隔的标题");
    CHECK(notChat != 0 && !drive::isChatWindow(ws, notChat));
}

WIN32_TEST(textsAndPostedInput)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const Handle chat = findTop(ws, kChatTitle);
    const drive::ChatControls controls = drive::bind(ws, chat);
    CHECK(controls.input != 0 && controls.endButton != 0);

    // WM_SETTEXT reaches the other process and reads back.
    const std::u16string greeting = u"您好，欢迎光临 \U0001F600";
    std::intptr_t answer = 0;
    CHECK(ws.sendMessage(controls.input, winsys::kWmSetText, 0,
                         reinterpret_cast<std::intptr_t>(greeting.c_str()), winsys::kSmtoBlock, 2000,
                         &answer));
    CHECK(answer == 1);
    CHECK(drive::text(ws, controls.input) == greeting);

    // Posted keys, characters, clicks and system commands, in order.
    CHECK(ws.postMessage(controls.input, winsys::kWmKeyDown, winsys::kVkSpace, 0));
    const std::u16string ime = u"好\U0001F600";
    for (const char16_t unit : ime)
        CHECK(ws.postMessage(controls.input, winsys::kWmImeChar, unit, 0));
    CHECK(ws.postMessage(controls.input, winsys::kWmKeyDown, winsys::kVkReturn, 0));
    CHECK(client.waitFor(u"sent"));
    const auto keys = client.events(u"key");
    CHECK(keys.size() == 2 && keys[0].detail == u"32" && keys[1].detail == u"13");
    const auto units = client.events(u"ime");
    CHECK(units.size() == 3 && units[0].detail == u"597d" && units[1].detail == u"d83d" &&
          units[2].detail == u"de00");
    const auto sent = client.events(u"sent");
    CHECK(sent.size() == 1 && sent[0].window == controls.input && sent[0].detail == greeting);
    CHECK(drive::text(ws, controls.input).empty());

    CHECK(ws.postMessage(chat, winsys::kWmSysCommand, winsys::kScMinimize, 0));
    CHECK(client.waitFor(u"syscommand"));
    Sleep(100);
    CHECK(ws.isIconic(chat));
    CHECK(ws.postMessage(chat, winsys::kWmSysCommand, winsys::kScRestore, 0));
    CHECK(client.waitFor(u"syscommand", 2));
    Sleep(100);
    CHECK(!ws.isIconic(chat));

    // A dead or null handle: nothing is sent or posted, nothing is reported done.
    CHECK(!ws.postMessage(0, winsys::kWmKeyDown, winsys::kVkReturn, 0));
    CHECK(!ws.sendMessage(0, winsys::kWmGetText, 0, 0, 0, 2000, nullptr));
}

WIN32_TEST(windowState)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const Handle main = findTop(ws, kMainTitle);
    const Handle chat = findTop(ws, kChatTitle);
    const drive::ChatControls controls = drive::bind(ws, chat);

    CHECK(ws.isWindow(chat) && ws.isWindowVisible(chat) && ws.isWindowEnabled(chat) && !ws.isIconic(chat));
    CHECK(ws.windowThreadId(chat) != 0);
    CHECK(ws.windowThreadId(chat) == ws.windowThreadId(main)); // ties chat windows to their main window
    CHECK(ws.windowThreadId(chat) != GetCurrentThreadId());
    CHECK(ws.windowThreadId(0) == 0);

    winsys::Rect rect;
    CHECK(ws.windowRect(chat, rect));
    CHECK(rect.right - rect.left == 420 && rect.bottom - rect.top == 320);

    // Top-most without activation.
    const Handle before = ws.foregroundWindow();
    CHECK(ws.setWindowTopMost(chat));
    for (int i = 0; i < 50 && !(GetWindowLongW(hwnd(chat), GWL_EXSTYLE) & WS_EX_TOPMOST); ++i)
        Sleep(20); // the placement is asynchronous
    CHECK(GetWindowLongW(hwnd(chat), GWL_EXSTYLE) & WS_EX_TOPMOST);
    CHECK(ws.foregroundWindow() == before);

    // The end button's state, as the client switches it.
    PostMessageW(hwnd(chat), fakeclient::kEnableEndMessage, 0, 0);
    Sleep(200);
    CHECK(!ws.isWindowEnabled(controls.endButton));
    CHECK(!drive::setInput(ws, controls, u"不会写入")); // nothing typed while the button is off
    PostMessageW(hwnd(chat), fakeclient::kEnableEndMessage, 1, 0);
    Sleep(200);
    CHECK(ws.isWindowEnabled(controls.endButton));
    CHECK(client.events(u"settext").empty());

    // Activation and focus of another program's window (the call links the
    // input of both threads only for its own length).
    ws.setActiveWindow(chat);
    ws.setFocus(controls.input);
    CHECK(ws.setActiveWindow(0) == 0 && ws.setFocus(0) == 0);
    CHECK(GetWindowThreadProcessId(GetForegroundWindow(), nullptr) != GetCurrentThreadId() ||
          GetForegroundWindow() == nullptr);
}

WIN32_TEST(processPaths)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const std::u16string path = ws.processExePath(u"FAKECLIENT.EXE"); // names compare ignoring case
    CHECK(!path.empty());
    const std::u16string want = u16(client.executable().c_str());
    const auto lower = [](std::u16string s) {
        for (auto& c : s)
            c = (c >= u'A' && c <= u'Z') ? c + 32 : (c == u'/' ? u'\\' : c);
        return s;
    };
    CHECK_NOTE(lower(path) == lower(want), "the full path of the running executable");
    CHECK(ws.processExePath(u"no-such-program.exe").empty());
    CHECK(ws.processExePath(u"").empty());
}

WIN32_TEST(browserBridgeUpToTheDocument)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const Handle chat = findTop(ws, kChatTitle);
    const Handle junk = drive::findByClass(ws, chat, u"Internet Explorer_Server");
    const Handle side = ws.nextSibling(ws.firstChild(chat));
    const Handle none = drive::findByClass(ws, side, u"Internet Explorer_Server");
    CHECK(junk && none && junk != none);

    // The registered message: the same number in both programs.
    const unsigned message = winsys::Win32BrowserBridge::htmlObjectMessage();
    CHECK(message >= 0xC000 && message <= 0xFFFF);
    const auto ready = client.events(u"ready");
    CHECK(!ready.empty() && ready[0].detail == u16(std::to_wstring(message).c_str()));

    const auto code = [&](Handle window, winsys::BrowserBridgeNames names = {}) {
        CHECK(winsys::ComApartment::ensure());
        winsys::ComPtr<IWebBrowser2> browser;
        const int result = winsys::Win32BrowserBridge(names, 500).browserOf(hwnd(window), browser);
        CHECK(!browser || result == winsys::kBrowserOk);
        return result;
    };
    // The library or its function missing.
    CHECK(code(junk, {L"no-such-library.dll", "ObjectFromLresult"}) == winsys::kBrowserNoBridge);
    CHECK(code(junk, {L"oleacc.dll", "NoSuchFunction"}) == winsys::kBrowserNoBridge);
    // No document came back: a control answering 0, a window that is no
    // browser control, a dead handle.
    CHECK(code(none) == winsys::kBrowserNoDocument);
    CHECK(code(chat) == winsys::kBrowserNoDocument);
    CHECK(code(0) == winsys::kBrowserNoDocument);
    // An answer that is no document: the library's own failure comes back unchanged.
    const int failure = code(junk);
    CHECK_NOTE(failure < 0 && failure != winsys::kBrowserNoBridge && failure != winsys::kBrowserNoDocument &&
                   failure != winsys::kBrowserNoServiceProvider,
               "ObjectFromLresult's failure code " + std::to_string(failure));
    CHECK(client.events(u"getobject").size() == 2); // only the controls were asked, each once

    // The seam's entry point gives the same codes and never a browser object here.
    std::shared_ptr<winsys::IBrowser> browser;
    CHECK(ws.browserFromWindow(none, browser) == winsys::kBrowserNoDocument && !browser);
    CHECK(ws.browserFromWindow(junk, browser) == failure && !browser);

    // A hung control costs one time-out.
    PostMessageW(hwnd(chat), fakeclient::kHangMessage, 3000, 0);
    CHECK(client.waitFor(u"hang"));
    const auto start = std::chrono::steady_clock::now();
    CHECK(code(junk) == winsys::kBrowserNoDocument);
    CHECK_NOTE(elapsedMs(start) < 1500, std::to_string(elapsedMs(start)) + " ms for a 500 ms time-out");
}

WIN32_TEST(hungWindowCostsOneTimeout)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const Handle chat = findTop(ws, kChatTitle);
    const drive::ChatControls controls = drive::bind(ws, chat);

    PostMessageW(hwnd(chat), fakeclient::kHangMessage, 4000, 0);
    CHECK(client.waitFor(u"hang"));

    // A read with a short time-out: false, the buffer as it was.
    char16_t buffer[16] = {};
    auto start = std::chrono::steady_clock::now();
    CHECK(!ws.sendMessage(chat, winsys::kWmGetText, 16, reinterpret_cast<std::intptr_t>(buffer), 0, 300,
                          nullptr));
    CHECK_NOTE(elapsedMs(start) < 1000, std::to_string(elapsedMs(start)) + " ms for a 300 ms time-out");
    CHECK(buffer[0] == 0);

    // "No limit" is held to the backend's longest wait.
    start = std::chrono::steady_clock::now();
    CHECK(!ws.sendMessage(controls.input, winsys::kWmSetText, 0, reinterpret_cast<std::intptr_t>(u"x"), 0, 0,
                          nullptr));
    const long long unbounded = elapsedMs(start);
    CHECK_NOTE(unbounded < Win32WindowSystem::kLongestWaitMs + 1000, std::to_string(unbounded) + " ms");

    // Posting, state and placement never wait on the hung thread.
    start = std::chrono::steady_clock::now();
    CHECK(ws.postMessage(controls.input, winsys::kWmKeyDown, winsys::kVkReturn, 0));
    CHECK(ws.isWindow(chat) && ws.windowThreadId(chat) != 0);
    winsys::Rect rect;
    CHECK(ws.windowRect(chat, rect));
    CHECK(ws.setWindowTopMost(chat));
    CHECK(!ws.topLevelWindows(u"StandardFrame").empty());
    CHECK(ws.className(chat, 256) == u"StandardFrame");
    CHECK_NOTE(elapsedMs(start) < 500, std::to_string(elapsedMs(start)) + " ms for calls that must not wait");
}

WIN32_TEST(windowClosedMidOperation)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const Handle chat = findTop(ws, kChatTitle);
    const drive::ChatControls controls = drive::bind(ws, chat);
    const std::uint32_t thread = ws.windowThreadId(chat);

    // The window goes away after answering one more text read: the search
    // that was under way ends without a hit and nothing crashes.
    PostMessageW(hwnd(chat), fakeclient::kVanishAfterMessage, 1, 0);
    Sleep(100);
    CHECK(drive::findByClassAndName(ws, chat, u"StandardButton", u"结束对话") == 0);
    CHECK(client.waitFor(u"vanish"));

    // Every later call on the old handles answers "gone".
    for (const Handle gone : {chat, controls.input, controls.endButton}) {
        CHECK(!ws.isWindow(gone));
        CHECK(ws.className(gone, 256).empty());
        CHECK(ws.firstChild(gone) == 0 && ws.nextSibling(gone) == 0 && ws.parent(gone) == 0);
        CHECK(ws.windowThreadId(gone) == 0);
        winsys::Rect rect;
        CHECK(!ws.windowRect(gone, rect));
        CHECK(!ws.postMessage(gone, winsys::kWmKeyDown, winsys::kVkReturn, 0));
        CHECK(drive::text(ws, gone).empty());
    }
    // Typing into the closed chat window reaches no window at all.
    CHECK(!drive::setInput(ws, controls, u"不该出现"));
    CHECK(!drive::send(ws, controls));
    Sleep(200);
    CHECK(client.events(u"settext").empty());
    CHECK(client.events(u"key").empty());
    CHECK(thread != 0);
}

WIN32_TEST(clientsChatWindowsAndAccounts)
{
    fakeclient::Process client;
    Win32WindowSystem ws;
    const auto found = drive::clients(ws);
    CHECK(found.size() == 1);
    CHECK(!found.empty() && found[0].account == kSeller && found[0].window == findTop(ws, kMainTitle));

    const auto chats = drive::chatWindows(ws);
    CHECK(chats.size() == 2);
    for (const Handle chat : chats) {
        CHECK(ws.windowThreadId(chat) == found[0].thread);
        const drive::ChatControls controls = drive::bind(ws, chat);
        CHECK(controls.input != 0 && controls.endButton != 0);
        const std::u16string label = drive::text(ws, controls.endButton);
        CHECK(label == (drive::text(ws, chat) == kChatTitle ? u"结束对话" : u"关闭"));
    }
    CHECK(drive::accountOf(ws, findTop(ws, kChatTitle)).empty());
}

WIN32_TEST(typingSendingAndEndingConversations)
{
    fakeclient::Process client(L"--buyers 买家甲,买家乙");
    Win32WindowSystem ws;
    const Handle chat = findTop(ws, kChatTitle);
    const drive::ChatControls controls = drive::bind(ws, chat);

    const std::u16string reply = u"亲，今天发货 \U0001F600";
    CHECK(drive::setInput(ws, controls, reply));
    CHECK(drive::send(ws, controls));
    CHECK(client.waitFor(u"sent"));
    const auto log = client.log();
    std::vector<std::u16string> steps;
    for (const auto& line : log) {
        if (line.window == controls.input)
            steps.push_back(line.event + u" " + line.detail);
    }
    // The text, the caret after its last UTF-16 unit, the space key, Enter;
    // the client then empties its box.
    CHECK((steps == std::vector<std::u16string>{u"settext " + reply, u"setsel 9 9", u"key 32", u"key 13",
                                                u"sent " + reply, u"settext "}));

    // Ending the conversation: the window shows the next buyer, then closes.
    CHECK(drive::endConversation(ws, controls));
    CHECK(client.waitFor(u"next"));
    CHECK(drive::text(ws, chat) == u"买家乙 - " + kSeller);
    ShowWindow(hwnd(chat), SW_MINIMIZE);
    Sleep(100);
    CHECK(drive::endConversation(ws, controls));
    CHECK(client.waitFor(u"end", 2));
    CHECK(client.waitFor(u"closed", 1, 5000));

    CHECK(!ws.isWindow(chat));
    const auto ends = client.events(u"end");
    CHECK(ends.size() == 2 && ends[0].detail == u"买家甲" && ends[1].detail == u"买家乙");
    CHECK(!client.events(u"syscommand").empty()); // restored before the press

    // A window without end button is asked to close.
    const Handle other = findTop(ws, u"买家丙 - " + kSeller);
    drive::ChatControls noButton = drive::bind(ws, other);
    noButton.endButton = 0;
    CHECK(drive::endConversation(ws, noButton));
    CHECK(client.waitFor(u"close"));
}

WIN32_TEST(openingAChatThroughTheDialogs)
{
    {
        fakeclient::Process client;
        Win32WindowSystem ws;
        const auto found = drive::clients(ws);
        CHECK(found.size() == 1);
        if (found.empty())
            return;
        CHECK(drive::openChatWith(ws, found[0], u"新买家") == drive::kOpenRequested);
        CHECK(client.waitFor(u"open-chat"));
        const auto opened = client.events(u"open-chat");
        CHECK(!opened.empty() && opened[0].detail == u"新买家");
        const Handle chat = findTop(ws, u"新买家 - " + kSeller);
        CHECK(chat != 0 && drive::isChatWindow(ws, chat));
        CHECK(ws.windowThreadId(chat) == found[0].thread);
        CHECK(ws.topLevelWindows(u"#32770").empty() ||
              drive::text(ws, ws.topLevelWindows(u"#32770").front()) != u"指定用户发送");
    }
    {
        fakeclient::Process client(L"--refuse");
        Win32WindowSystem ws;
        const auto found = drive::clients(ws);
        const int refused = found.empty() ? 99 : drive::openChatWith(ws, found[0], u"新买家");
        CHECK_NOTE(refused == drive::kOpenRefusedBox, std::to_string(refused));
        CHECK(client.events(u"open-chat").empty());
        Sleep(200);
        for (const Handle box : ws.topLevelWindows(u"#32770"))
            CHECK(ws.windowThreadId(box) != found[0].thread); // the message box was confirmed
    }
    {
        // The main window gone: nothing to do, no dialog touched.
        fakeclient::Process client;
        Win32WindowSystem ws;
        drive::ClientWindow gone{findTop(ws, kMainTitle), 0, kSeller};
        gone.thread = ws.windowThreadId(gone.window);
        PostMessageW(hwnd(gone.window), WM_CLOSE, 0, 0);
        CHECK(client.waitFor(u"close"));
        Sleep(100);
        CHECK(drive::openChatWith(ws, gone, u"新买家") == drive::kOpenNothing);
        CHECK(client.events(u"dialog").empty());
    }
}

// What the change notifications deliver from the system's own events: the
// client's windows appearing, a text set, a window of the client closing;
// per window and per process filters; nothing after the subscription ends.
WIN32_TEST(changeNotificationsFromTheSystem)
{
    struct Seen
    {
        std::mutex mutex;
        std::vector<winsys::WindowChange> changes;
        void add(const winsys::WindowChange& change)
        {
            std::lock_guard lock(mutex);
            changes.push_back(change);
        }
        size_t count(winsys::ChangeKind kind, Handle window = 0, Handle topLevel = 0)
        {
            std::lock_guard lock(mutex);
            return static_cast<size_t>(std::count_if(changes.begin(), changes.end(), [&](const auto& c) {
                return c.kind == kind && (window == 0 || c.window == window) &&
                       (topLevel == 0 || c.topLevel == topLevel);
            }));
        }
        size_t size()
        {
            std::lock_guard lock(mutex);
            return changes.size();
        }
    };
    const auto waitUntil = [](auto&& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && elapsedMs(start) < 3000)
            Sleep(10);
        return done();
    };

    Win32WindowSystem ws;
    Seen all;
    auto everything = ws.subscribe(winsys::ChangeFilter{}, [&](const auto& c) { all.add(c); });
    CHECK(everything != nullptr);

    fakeclient::Process client;
    CHECK(client.running());
    const Handle chat = findTop(ws, kChatTitle);
    CHECK(chat != 0);
    CHECK_NOTE(waitUntil([&] { return all.count(winsys::ChangeKind::Created, chat, chat) > 0; }),
               "the chat window's creation, " + std::to_string(all.size()) + " changes seen");

    {
        std::lock_guard lock(all.mutex);
        for (const auto& c : all.changes) {
            if (c.window == chat && c.kind == winsys::ChangeKind::Created)
                CHECK(c.processId == client.processId());
        }
    }

    // Per process, and ended: a second client's windows reach a fresh
    // subscription, not one for the first client's process nor one that ended.
    Seen ofFirst;
    auto perFirst =
        ws.subscribe(winsys::ChangeFilter{.processId = static_cast<std::uint32_t>(client.processId())},
                     [&](const auto& c) { ofFirst.add(c); });
    Seen fresh;
    auto freshSubscription = ws.subscribe(winsys::ChangeFilter{}, [&](const auto& c) { fresh.add(c); });
    everything.reset();
    const size_t endedAt = all.size();
    {
        fakeclient::Process second;
        CHECK(second.running());
        CHECK(waitUntil([&] {
            std::lock_guard lock(fresh.mutex);
            return std::any_of(fresh.changes.begin(), fresh.changes.end(), [&](const auto& c) {
                return c.kind == winsys::ChangeKind::Created && c.processId == second.processId();
            });
        }));
        Sleep(200);
        std::lock_guard lock(ofFirst.mutex);
        for (const auto& c : ofFirst.changes)
            CHECK(c.processId == client.processId() || c.processId == 0);
    }
    CHECK(all.size() == endedAt);

    // Texts and closing: the system tells them on a Windows desktop; Wine
    // (8.0) delivers the creation of windows out of context but neither name
    // or value changes nor destruction, which the safety poll then covers.
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    Seen mine;
    auto perWindow =
        ws.subscribe(winsys::ChangeFilter{.topLevel = chat}, [&](const auto& c) { mine.add(c); });
    const drive::ChatControls controls = drive::bind(ws, chat);
    CHECK(controls.input != 0);
    CHECK(drive::setInput(ws, controls, u"亲，今天发货"));
    const bool textTold =
        waitUntil([&] { return mine.count(winsys::ChangeKind::Changed, controls.input, chat) > 0; });
    PostMessageW(hwnd(chat), WM_CLOSE, 0, 0);
    CHECK(client.waitFor(u"close"));
    const bool closeTold = waitUntil([&] { return mine.count(winsys::ChangeKind::Destroyed, chat) > 0; });
    {
        std::lock_guard lock(mine.mutex);
        for (const auto& c : mine.changes)
            CHECK(c.topLevel == chat); // the per-window filter lets nothing else through
    }
    std::fprintf(stderr, "  %s: the input box's text %s, the chat window's closing %s\n",
                 underWine ? "under Wine" : "on Windows", textTold ? "told" : "not told",
                 closeTold ? "told" : "not told");
    if (!underWine) {
        CHECK(textTold);
        CHECK(closeTold);
    }
}

int main(int argc, char** argv)
{
    return win32check::runAll(argc, argv);
}
