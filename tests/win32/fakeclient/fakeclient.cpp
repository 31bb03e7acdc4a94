// A small stand-in for the seller's chat client, for the Windows backend's
// tests: it opens the windows the program looks for (a seller workbench with
// its tool bar, chat windows with their input box, buttons and browser
// controls, the send-to-user dialog), answers text messages like real
// windows, writes every key, click and sent text into a log file, and on
// request hangs or closes a window in the middle of an operation.
//
// With --pages its chat windows' transcript views serve a document (see
// FakeDocument.h) showing pages the test hands it.
//
//   fakeclient.exe LOGFILE READYTOKEN [--seller NAME] [--buyers A,B,...] [--refuse] [--pages DIR]

#include "FakeClientProtocol.h"
#include "FakeDocument.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring g_seller = L"测试卖家";
std::vector<std::wstring> g_waiting; // buyers queued behind the first chat
bool g_refuse = false;
FILE* g_log = nullptr;
HINSTANCE g_instance = nullptr;
HWND g_main = nullptr;
UINT g_htmlObjectMessage = 0;
// The countdown started by kVanishAfterMessage: one target at a time, so a later message replaces
// an earlier one. It is counted down in the WM_GETTEXT case of windowProc.
HWND g_vanishWindow = nullptr;
unsigned g_vanishAfter = 0;

// Writes one record: event name, window handle in hexadecimal and detail, separated by tabs, in
// UTF-8. The handle is only printed, so a window that has already been destroyed can be logged
// too.
void logLine(const wchar_t* event, HWND window, const std::wstring& detail)
{
    wchar_t head[64];
    swprintf(head, 64, L"%ls\t%llx\t", event,
             static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    const std::wstring line = head + detail + L"\n";
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or written to the file.
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    fwrite(bytes.data(), 1, bytes.size(), g_log);
    // Flushed for each record, so a test can read what happened while this process hangs, or after
    // it was killed.
    fflush(g_log);
}

std::wstring textOf(HWND window)
{
    // The length is only used to size the buffer, with one more unit for the terminating zero; the
    // count GetWindowTextW returns sets the final size. For this process's own windows the call
    // sends WM_GETTEXT, so it also counts towards a pending vanish.
    const int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), n + 1)));
    return text;
}

std::wstring classOf(HWND window)
{
    // Class names have at most 256 characters, so the buffer holds the longest one with its
    // terminating zero. On failure the zeroed buffer gives an empty string.
    wchar_t name[260] = {};
    GetClassNameW(window, name, 260);
    return name;
}

std::wstring fromUtf8(const std::string& bytes)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

bool readFile(const std::wstring& path, std::wstring& text)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    // An empty file gives true with an empty text; only a file that can't be opened gives false.
    // Pages::load relies on this to find the end of the pages.
    bytes << in.rdbuf();
    text = fromUtf8(bytes.str());
    return true;
}

// The transcript views' documents: which page each view shows and how it
// misbehaves, kept per view window.
class Pages final : public fakeclient::PageSource
{
public:
    // Needs address.txt and at least page-0.html, otherwise it returns false and the program ends
    // with exit code 4.
    bool load(const std::wstring& folder)
    {
        if (!readFile(folder + L"\\address.txt", m_address))
            return false;
        // An editor's final line break would otherwise become part of the address.
        while (!m_address.empty() && (m_address.back() == L'\n' || m_address.back() == L'\r'))
            m_address.pop_back();
        // Numbering starts at 0 and ends at the first missing file: with pages 0, 1 and 3 in the
        // folder, two pages are loaded.
        for (int n = 0;; ++n) {
            std::wstring page;
            if (!readFile(folder + L"\\page-" + std::to_wstring(n) + L".html", page))
                break;
            m_pages.push_back(std::move(page));
        }
        return !m_pages.empty();
    }
    bool loaded() const { return !m_pages.empty(); }

    void show(HWND view, size_t page)
    {
        // A number past the end shows the last page: with three pages, 7 becomes 2. There has to
        // be a page, as size() - 1 would wrap around otherwise; windowProc checks loaded() first.
        m_views[view].page = std::min(page, m_pages.size() - 1);
        logLine(L"page", view, std::to_wstring(m_views[view].page));
    }
    void setMode(HWND view, WPARAM mode, LPARAM argument)
    {
        // Replacing is a single action and not a lasting state: the old objects are cut off, then
        // the view goes back to normal, so the log shows mode 0 for it.
        if (mode == fakeclient::kDocumentReplaced) {
            fakeclient::disconnectDocuments(view);
            mode = fakeclient::kDocumentNormal;
        }
        m_views[view].mode = mode;
        m_views[view].argument = argument;
        logLine(L"docmode", view, std::to_wstring(mode));
    }

    bool address(HWND view, std::wstring& url) override
    {
        if (!IsWindow(view))
            return false;
        View& state = m_views[view];
        // The hold comes before the address is chosen and resets the mode, so the read that was
        // held still returns the normal address.
        hold(view, state);
        url = state.mode == fakeclient::kDocumentOtherAddress ? L"about:blank" : m_address;
        logLine(L"url", view, url);
        return true;
    }

    void bodyTaken(HWND view) override
    {
        // The reference stays valid while show() looks up the same entry, since a std::map does
        // not move its elements.
        View& state = m_views[view];
        logLine(L"bodytaken", view, std::to_wstring(state.page));
        if (state.mode == fakeclient::kDocumentChangesWhileRead && state.page + 1 < m_pages.size())
            show(view, state.page + 1);
    }

    bool offersBrowser(HWND view) override { return m_views[view].mode != fakeclient::kDocumentNoBrowser; }

    bool bodyMarkup(HWND view, std::wstring& markup) override
    {
        if (!IsWindow(view))
            return false;
        View& state = m_views[view];
        switch (state.mode) {
        // Reached only if the address was not read since the mode was set, because the first read
        // of either kind uses up the hold.
        case fakeclient::kDocumentHoldsRead:
            hold(view, state);
            markup = m_pages[state.page];
            break;
        case fakeclient::kDocumentEmptyBody:
            markup.clear();
            break;
        case fakeclient::kDocumentHugeBody:
            markup = huge(m_pages[state.page], static_cast<size_t>(state.argument));
            break;
        case fakeclient::kDocumentNotMarkup:
            markup.assign(fakeclient::kNotMarkup, fakeclient::kNotMarkupLength);
            break;
        case fakeclient::kDocumentClosesWhileRead: {
            // The markup is copied before the window goes, so this read still succeeds. Destroying
            // the top-level window takes the view with it, and the next read fails at the IsWindow
            // check above.
            markup = m_pages[state.page];
            const HWND top = GetAncestor(view, GA_ROOT);
            logLine(L"closing", top, L"during body read");
            DestroyWindow(top);
            break;
        }
        default:
            markup = m_pages[state.page];
            break;
        }
        logLine(L"body", view, std::to_wstring(markup.size()));
        return true;
    }

private:
    struct View
    {
        size_t page = 0;
        WPARAM mode = fakeclient::kDocumentNormal;
        LPARAM argument = 0;
    };

    static void hold(HWND view, View& state)
    {
        if (state.mode != fakeclient::kDocumentHoldsRead)
            return;
        logLine(L"hold", view, std::to_wstring(state.argument));
        // Reset before the wait, so the reads that follow are answered at once. Sleep handles no
        // messages, so all windows of this thread stop answering, not just this view.
        state.mode = fakeclient::kDocumentNormal; // once
        Sleep(static_cast<DWORD>(state.argument));
    }

    // The page's message elements repeated until the markup is `units` long,
    // the page's own messages last, so the newest message stays the newest.
    static std::wstring huge(const std::wstring& page, size_t units)
    {
        const size_t first = page.find(L"<DIV");
        const size_t end = page.rfind(L"</BODY>");
        // Without a message element ahead of the closing body tag there is nothing to repeat, and
        // the page is returned as it is. The check also keeps the repeated part from being empty,
        // which would make the loop below endless.
        if (first == std::wstring::npos || end == std::wstring::npos || end <= first)
            return page;
        const std::wstring messages = page.substr(first, end - first);
        std::wstring markup = page.substr(0, first);
        markup.reserve(units + page.size());
        // Room is left for the real page. With 100 units before the first message, 300 of
        // messages, a page of 500 and units at 2000, the text grows from 100 to 1600 in five
        // rounds, and the last 400 units of the page bring it to 2000. Other sizes can end
        // somewhat below or above units.
        while (markup.size() + page.size() < units)
            markup += messages;
        markup += page.substr(first);
        return markup;
    }

    std::wstring m_address;
    std::vector<std::wstring> m_pages;
    std::map<HWND, View> m_views;
};

Pages g_pages;

// The transcript view of a chat window: the first browser control of its
// chat container.
HWND transcriptView(HWND chat)
{
    const HWND container = FindWindowExW(chat, nullptr, L"StandardWindow", L"ChatView_ExpandContainer");
    return container ? FindWindowExW(container, nullptr, L"Internet Explorer_Server", nullptr) : nullptr;
}

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, int x = 0, int y = 0, int w = 80, int h = 24,
           DWORD extraStyle = 0)
{
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | extraStyle, x, y, w, h, parent, nullptr,
                           g_instance, nullptr);
}

HWND frame(const std::wstring& title, int x, int y)
{
    return CreateWindowExW(0, L"StandardFrame", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 420,
                           320, nullptr, nullptr, g_instance, nullptr);
}

std::wstring chatTitle(const std::wstring& buyer)
{
    // buyerOf() takes the name back out by cutting at the first " - ", so the separator has to be
    // the same in both.
    return buyer + L" - " + g_seller;
}

// A chat window of the workbench: the container with the transcript view,
// the input box and the buttons, and an information view beside it.
HWND openChat(const std::wstring& buyer, bool withEndButton)
{
    const HWND chat = frame(chatTitle(buyer), 60, 60);
    const HWND container = child(chat, L"StandardWindow", L"ChatView_ExpandContainer", 0, 0, 400, 280);
    // The text of a browser control is its behaviour: windowProc reads it to decide how to answer
    // the document message.
    child(container, L"Internet Explorer_Server",
          g_pages.loaded() ? fakeclient::kBrowserServesDocument : fakeclient::kBrowserAnswersJunk, 0, 0, 400,
          150);
    child(container, L"RichEditComponent", L"", 0, 160, 400, 60);
    child(container, L"StandardButton", L"发送", 0, 230);
    if (withEndButton) {
        child(container, L"StandardButton", L"结束对话", 100, 230);
    } else {
        // A button of the same class with another text holds the close button.
        const HWND other = child(container, L"StandardButton", L"其他", 100, 230, 160, 40);
        // A child of the other button and not of the container, so a search through the
        // container's direct children does not find it.
        child(other, L"StandardButton", L"关闭", 0, 0);
    }
    const HWND side = child(chat, L"StandardWindow", L"", 0, 280, 400, 20);
    child(side, L"Internet Explorer_Server", fakeclient::kBrowserAnswersNothing, 0, 0, 400, 20);
    logLine(L"chat", chat, buyer);
    return chat;
}

HWND openDialog(const wchar_t* title)
{
    // The dialog has the system's own dialog class, so messages to the dialog itself don't reach
    // windowProc. Its child controls have classes registered here and do.
    const HWND dialog = CreateWindowExW(0, L"#32770", title, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                        100, 100, 300, 160, nullptr, nullptr, g_instance, nullptr);
    logLine(L"dialog", dialog, title);
    return dialog;
}

void openSendToUser()
{
    const HWND dialog = openDialog(L"指定用户发送");
    child(dialog, L"EditComponent", L"", 10, 10, 200, 24);
    child(dialog, L"StandardButton", L"发 送", 10, 50);
    child(dialog, L"StandardButton", L"取 消", 100, 50);
}

HWND topLevelOf(HWND window)
{
    return GetAncestor(window, GA_ROOT);
}

HWND findChildText(HWND parent, const wchar_t* cls)
{
    return FindWindowExW(parent, nullptr, cls, nullptr);
}

std::wstring buyerOf(HWND chat)
{
    const std::wstring title = textOf(chat);
    const size_t cut = title.find(L" - ");
    return cut == std::wstring::npos ? title : title.substr(0, cut);
}

// The button's text alone decides what happens. The send button of a chat and that of the dialog
// differ only by the space between the two characters, so the texts have to match exactly.
void click(HWND button)
{
    const std::wstring text = textOf(button);
    logLine(L"click", button, text);
    const HWND top = topLevelOf(button);
    if (text == L"结束对话") {
        // Logged before the title changes, because the buyer's name is read from it. With buyers A
        // and B, the first click turns A's window into B's and the second one closes it.
        logLine(L"end", top, buyerOf(top));
        if (!g_waiting.empty()) {
            // The window shows the next waiting conversation.
            SetWindowTextW(top, chatTitle(g_waiting.front()).c_str());
            logLine(L"next", top, g_waiting.front());
            g_waiting.erase(g_waiting.begin());
        } else {
            const ULONGLONG start = GetTickCount64();
            const BOOL destroyed = DestroyWindow(top);
            // The detail is the number of milliseconds DestroyWindow took.
            logLine(L"closed", top, destroyed ? std::to_wstring(GetTickCount64() - start) : L"failed");
        }
    } else if (text == L"关闭" || text == L"取 消" || text == L"确定") {
        DestroyWindow(top);
    } else if (text == L"发 送") {
        // Read while the dialog and its input box still exist, as both are gone at the end of this
        // branch.
        const std::wstring buyer = textOf(findChildText(top, L"EditComponent"));
        // Wine takes its time taking a top-level window off the screen; the
        // dialog stops being one the program looks for at once, as on Windows.
        SetWindowTextW(top, L"");
        if (g_refuse) {
            const HWND box = openDialog(L"阿里旺旺");
            child(box, L"StandardButton", L"确定", 10, 50);
        } else {
            logLine(L"open-chat", top, buyer);
            openChat(buyer, true);
        }
        ShowWindow(top, SW_HIDE);
        DestroyWindow(top);
    } else if (text == L"发送") {
        const HWND input = findChildText(GetParent(button), L"RichEditComponent");
        // The text is logged before the box is cleared. Clearing it sends WM_SETTEXT, so an empty
        // "settext" record follows each "sent".
        logLine(L"sent", input, textOf(input));
        SetWindowTextW(input, L"");
    }
}

// Serves all the classes registered below and tells them apart by class name. Cases that return a
// value keep the message from the default procedure; those that break fall through to it.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::wstring cls = classOf(window);
    const bool editBox = cls == L"RichEditComponent" || cls == L"EditComponent";
    // The number is only known at run time, so it can't be a case label. The test against zero
    // keeps WM_NULL, which is 0, from matching when registration gave no number.
    if (message == g_htmlObjectMessage && g_htmlObjectMessage != 0 && cls == L"Internet Explorer_Server") {
        const std::wstring kind = textOf(window);
        if (kind == fakeclient::kBrowserServesDocument) {
            const LRESULT answer = fakeclient::serveDocument(window, wParam, g_pages);
            logLine(L"getobject", window, answer ? L"document" : L"failed");
            return answer;
        }
        // A browser control without a browser engine behind it: it answers
        // nothing, or a value no document stands behind.
        const bool junk = kind == fakeclient::kBrowserAnswersJunk;
        logLine(L"getobject", window, junk ? L"junk" : L"none");
        return junk ? 0x5A5A : 0;
    }
    switch (message) {
    case fakeclient::kHangMessage:
        // Logged before the wait, so a test can see that the hang has begun.
        logLine(L"hang", window, std::to_wstring(wParam));
        Sleep(static_cast<DWORD>(wParam));
        return 0;
    case fakeclient::kVanishAfterMessage:
        g_vanishWindow = topLevelOf(window);
        g_vanishAfter = static_cast<unsigned>(wParam);
        return 0;
    case fakeclient::kEnableEndMessage: {
        const HWND container = FindWindowExW(window, nullptr, L"StandardWindow", L"ChatView_ExpandContainer");
        EnableWindow(FindWindowExW(container, nullptr, L"StandardButton", L"结束对话"), wParam != 0);
        return 0;
    }
    case fakeclient::kPingMessage:
        logLine(L"objects", window, std::to_wstring(fakeclient::liveObjects()));
        logLine(L"ping", window, std::to_wstring(wParam));
        return 0;
    case fakeclient::kShowPageMessage:
        if (g_pages.loaded())
            g_pages.show(transcriptView(window), wParam);
        return 0;
    case fakeclient::kDocumentModeMessage:
        if (g_pages.loaded())
            g_pages.setMode(transcriptView(window), wParam, lParam);
        return 0;
    case WM_GETTEXT: {
        // The answer is fetched before the countdown, so the message that triggers the vanishing
        // is still answered, even when its own window is destroyed.
        const LRESULT answer = DefWindowProcW(window, message, wParam, lParam);
        // Any window using this procedure counts, not only the one due to vanish. With a count of
        // 3, the third text request destroys it; a count of 0 does nothing.
        if (g_vanishWindow && g_vanishAfter > 0 && --g_vanishAfter == 0) {
            const BOOL destroyed = DestroyWindow(g_vanishWindow);
            logLine(L"vanish", g_vanishWindow, destroyed ? L"destroyed" : std::to_wstring(GetLastError()));
            g_vanishWindow = nullptr;
        }
        return answer;
    }
    case WM_SETTEXT:
        // Limited to input boxes, so that title changes stay out of the log. The default procedure
        // then stores the text, which textOf() reads back later.
        if (editBox)
            logLine(L"settext", window, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return DefWindowProcW(window, message, wParam, lParam);
    case EM_SETSEL:
        // Converted to signed numbers, so selecting everything shows as "0 -1". No selection is
        // kept.
        logLine(L"setsel", window,
                std::to_wstring(static_cast<long long>(wParam)) + L" " +
                    std::to_wstring(static_cast<long long>(lParam)));
        return 0;
    case WM_KEYDOWN: {
        // The high bit of the key state means the key is down and makes the value negative. Ctrl
        // is only added to the record; the branches below don't depend on it.
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        logLine(L"key", window, std::to_wstring(wParam) + (ctrl ? L" ctrl" : L""));
        if (cls == L"RichEditComponent" && wParam == VK_RETURN) {
            logLine(L"sent", window, textOf(window));
            SetWindowTextW(window, L"");
        } else if (window == g_main && wParam == 'T') {
            openSendToUser();
        }
        return 0;
    }
    // Logged as a UTF-16 unit in hexadecimal, for example 4f60, and not added to the box.
    // Returning here keeps the default procedure from turning it into WM_CHAR.
    case WM_IME_CHAR: {
        wchar_t unit[16];
        swprintf(unit, 16, L"%04x", static_cast<unsigned>(wParam));
        logLine(L"ime", window, unit);
        return 0;
    }
    case BM_CLICK:
        // These are not system buttons, so the click has to be carried out here. A disabled button
        // ignores it without a log record, which is what kEnableEndMessage sets up.
        if (cls == L"StandardButton" && IsWindowEnabled(window))
            click(window);
        return 0;
    case WM_CLOSE:
        logLine(L"close", window, textOf(window));
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing: 0xF022 counts as SC_MINIMIZE and is logged as 61472. The default procedure
        // then does the work.
        if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_RESTORE)
            logLine(L"syscommand", window, std::to_wstring(wParam & 0xFFF0));
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerClass(const std::wstring& name)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &windowProc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name.c_str();
    return RegisterClassExW(&wc) != 0;
}

// A caption of 10,000 UTF-16 units with characters outside the basic plane,
// and inside it a window whose class name is as long as the system allows.
void openOddWindows()
{
    std::wstring caption;
    // wchar_t has 16 bits here, so each round adds four units: two letters and a surrogate pair.
    // After 2500 rounds the caption has exactly 10,000 units and ends on a whole pair.
    while (caption.size() < 10000)
        caption += L"ab\U0001F600";
    const HWND odd = frame(caption, 30, 30);
    std::wstring longClass(256, L'C');
    // Starts at 256 characters and drops one at a time until registration succeeds; the length
    // reached is logged below.
    while (!longClass.empty() && !registerClass(longClass))
        longClass.pop_back();
    child(odd, longClass.c_str(), L"long class");
    logLine(L"classlen", odd, std::to_wstring(longClass.size()));
    // A frame with the chat container but no " - " in its title.
    const HWND notChat = frame(L"没有分隔的标题", 20, 20);
    child(notChat, L"StandardWindow", L"ChatView_ExpandContainer");
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    g_instance = instance;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The exit codes tell the failures apart: 2 for missing arguments, 3 for the log file, 4 for
    // the pages and 5 for COM.
    if (argc < 3)
        return 2;
    g_log = _wfopen(argv[1], L"ab");
    if (!g_log)
        return 3;
    std::vector<std::wstring> buyers{L"买家甲"};
    for (int i = 3; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--seller" && i + 1 < argc) {
            g_seller = argv[++i];
        } else if (arg == L"--buyers" && i + 1 < argc) {
            buyers.clear();
            std::wstring list = argv[++i];
            // The end of the text counts as a comma: "A,B" gives A at 0 and B at 2, then at
            // becomes 4 and the loop ends. An empty list still gives one empty name, so
            // buyers.front() below has an element.
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(L',', at), list.size());
                buyers.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (arg == L"--refuse") {
            g_refuse = true;
        } else if (arg == L"--pages" && i + 1 < argc) {
            if (!g_pages.load(argv[++i]))
                return 4;
        }
    }
    // The documents are called from the program through COM; their calls
    // arrive through this thread's message loop.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 5;
    // Registered before the first window opens. Every process that registers this name in the
    // session gets the same number, so the program's message matches.
    g_htmlObjectMessage = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    for (const wchar_t* name :
         {L"StandardFrame", L"StandardWindow", L"FixedToolBar", L"RichEditComponent", L"StandardButton",
          L"EditComponent", L"Internet Explorer_Server", L"SearchInput"})
        registerClass(name);

    openOddWindows();
    g_main = frame(g_seller + L"-卖家工作台", 0, 0);
    const HWND bar = child(g_main, L"StandardWindow", L"", 0, 0, 400, 40);
    child(bar, L"FixedToolBar", L"");
    openChat(L"买家丙", false);
    openChat(buyers.front(), true);
    // The first buyer already has a window; the others wait until its conversation is ended.
    g_waiting.assign(buyers.begin() + 1, buyers.end());
    logLine(L"ready", g_main, std::to_wstring(g_htmlObjectMessage));

    const std::wstring readyName = std::wstring(fakeclient::kReadyEventPrefix) + argv[2];
    // Comes after all windows exist and "ready" is logged. The event is opened and not created, so
    // without a waiting test this step is skipped.
    if (const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName.c_str())) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    LocalFree(argv);

    MSG msg;
    // Also delivers the COM calls to the documents. Nothing here posts WM_QUIT, so closing
    // windows, even the main one, does not end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    fclose(g_log);
    CoUninitialize();
    return 0;
}
