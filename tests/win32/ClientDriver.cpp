/*
 * Drives a chat client from outside through window messages, keeping no state of its own. Windows
 * are recognised by class, caption and the controls they contain, and the handles found are passed
 * on to the functions that type, send, end a conversation or open a chat. Keys and clicks are
 * posted, while text is written and read with sends that time out, so a true result from a posted
 * step means only that the message was queued. Fixed pauses give the client time to act between
 * steps that depend on each other.
 */
#include "ClientDriver.h"

namespace drive {

namespace {

constexpr std::u16string_view kWorkbenchSuffix = u"-卖家工作台";

// Strips ASCII blanks at both ends; a value of blanks alone leaves begin equal to end and gives an
// empty string.
std::u16string trimmed(std::u16string_view value)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t begin = 0;
    size_t end = value.size();
    while (begin < end && blank(value[begin]))
        ++begin;
    while (end > begin && blank(value[end - 1]))
        --end;
    return std::u16string(value.substr(begin, end - begin));
}

// The budget is one counter shared by reference through the whole recursion, and each window
// visited costs one. Once it is used up, every level stops and the search ends with 0, so a tree
// that changes during the walk cannot keep it going forever. A null name matches on class alone.
Handle find(IWindowSystem& ws, Handle parent, std::u16string_view cls, const std::u16string_view* name,
            int& budget)
{
    for (Handle child = ws.firstChild(parent); child != 0 && budget-- > 0; child = ws.nextSibling(child)) {
        // The class is compared first, so a text message goes only to windows whose class already
        // fits.
        if (ws.className(child, kMaxText + 1) == cls && (!name || text(ws, child) == *name))
            return child;
        if (const Handle found = find(ws, child, cls, name, budget))
            return found;
    }
    return 0;
}

// A client's dialog: a top-level "#32770" window of the main window's thread.
Handle dialog(IWindowSystem& ws, std::uint32_t thread, std::u16string_view title)
{
    for (const Handle window : ws.topLevelWindows(u"#32770")) {
        // The thread check keeps apart dialogs with the same title that belong to another running
        // client.
        if (ws.windowThreadId(window) == thread && text(ws, window) == title)
            return window;
    }
    return 0;
}

bool press(IWindowSystem& ws, Handle button)
{
    // Posted rather than sent, because a click handler that opens a modal box would hold a send
    // until the box is closed.
    return button != 0 && ws.postMessage(button, winsys::kBmClick, 0, 0);
}

} // namespace

std::u16string text(IWindowSystem& ws, Handle window, int maxChars, unsigned timeoutMs)
{
    // WM_GETTEXT counts the terminator within the size it is given, so 255 yields at most 254
    // characters. The extra last unit is never offered to the window and stays zero, which
    // guarantees the length scan below an end.
    std::u16string buffer(static_cast<size_t>(maxChars) + 1, u'\0');
    ws.sendMessage(window, winsys::kWmGetText, static_cast<std::uintptr_t>(maxChars),
                   reinterpret_cast<std::intptr_t>(buffer.data()), winsys::kSmtoNormal, timeoutMs, nullptr);
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

Handle findByClass(IWindowSystem& ws, Handle parent, std::u16string_view cls)
{
    int budget = 10000; // the tree may change while it is walked
    return find(ws, parent, cls, nullptr, budget);
}

Handle findByClassAndName(IWindowSystem& ws, Handle parent, std::u16string_view cls, std::u16string_view name)
{
    int budget = 10000;
    return find(ws, parent, cls, &name, budget);
}

std::u16string accountOf(IWindowSystem& ws, Handle window)
{
    const std::u16string title = text(ws, window);
    const size_t at = title.find(kWorkbenchSuffix);
    // The caption tests come first, so the tree is walked only for a title that fits. For "shop1
    // -卖家工作台" the suffix is found at 6, and the six units before it are trimmed to "shop1".
    if (at == std::u16string::npos || at == 0 || !findByClass(ws, window, u"FixedToolBar"))
        return {};
    return trimmed(std::u16string_view(title).substr(0, at));
}

std::vector<ClientWindow> clients(IWindowSystem& ws)
{
    std::vector<ClientWindow> found;
    for (const Handle window : ws.topLevelWindows(u"StandardFrame")) {
        std::u16string account = accountOf(ws, window);
        // The thread is stored beside the handle because openChatWith looks for the client's
        // dialogs by thread.
        if (!account.empty())
            found.push_back({window, ws.windowThreadId(window), std::move(account)});
    }
    return found;
}

bool isChatWindow(IWindowSystem& ws, Handle window)
{
    // Main windows and chat windows share the StandardFrame class, so the container inside and the
    // " - " in the caption tell them apart.
    return findByClassAndName(ws, window, u"StandardWindow", u"ChatView_ExpandContainer") != 0 &&
           text(ws, window).find(u" - ") != std::u16string::npos;
}

std::vector<Handle> chatWindows(IWindowSystem& ws)
{
    std::vector<Handle> found;
    for (const Handle window : ws.topLevelWindows(u"StandardFrame")) {
        if (isChatWindow(ws, window))
            found.push_back(window);
    }
    return found;
}

// The handles are a snapshot of the moment; a control that is not found stays 0, which the
// functions taking ChatControls check for.
ChatControls bind(IWindowSystem& ws, Handle chat)
{
    ChatControls controls;
    controls.chat = chat;
    controls.input = findByClass(ws, chat, u"RichEditComponent");
    controls.endButton = findByClassAndName(ws, chat, u"StandardButton", u"结束对话");
    if (!controls.endButton)
        controls.endButton = findByClassAndName(ws, chat, u"StandardButton", u"关闭");
    return controls;
}

bool setInput(IWindowSystem& ws, const ChatControls& controls, std::u16string_view value)
{
    // A chat without an end button is still written to; only a button that exists and is disabled
    // blocks the input.
    if (!controls.input || (controls.endButton && !ws.isWindowEnabled(controls.endButton)))
        return false;
    // A view need not end in a zero, and WM_SETTEXT reads up to one, hence the copy.
    const std::u16string zeroTerminated(value);
    ws.sendMessage(controls.input, winsys::kWmSetText, 0,
                   reinterpret_cast<std::intptr_t>(zeroTerminated.c_str()), winsys::kSmtoBlock, kTimeoutMs,
                   nullptr);
    // Equal start and end give a caret without a selection: for "abc" both are 3. The result
    // reports this call alone, not the text write before it or the key after it.
    const bool placed =
        ws.sendMessage(controls.input, winsys::kEmSetSel, value.size(),
                       static_cast<std::intptr_t>(value.size()), winsys::kSmtoBlock, kTimeoutMs, nullptr);
    ws.postMessage(controls.input, winsys::kWmKeyDown, winsys::kVkSpace, 0);
    return placed;
}

// Call after setInput: both keys are posted to the same window, so Return queues behind the space.
bool send(IWindowSystem& ws, const ChatControls& controls)
{
    return controls.input != 0 && ws.postMessage(controls.input, winsys::kWmKeyDown, winsys::kVkReturn, 0);
}

bool endConversation(IWindowSystem& ws, const ChatControls& controls)
{
    // Read before the window is restored, since it decides at the end whether to minimise it
    // again.
    const bool minimised = ws.isIconic(controls.chat);
    if (minimised)
        ws.postMessage(controls.chat, winsys::kWmSysCommand, winsys::kScRestore, 0);
    else
        ws.setActiveWindow(controls.chat);
    if (!controls.endButton) {
        ws.postMessage(controls.chat, winsys::kWmClose, 0, 0);
        return true; // a close request gives no answer
    }
    // The first pause lets the posted restore or the activation take effect before the click, the
    // second lets the click be handled before the window is minimised again.
    ws.pause(500);
    const bool pressed = press(ws, controls.endButton);
    ws.pause(200);
    if (minimised)
        ws.postMessage(controls.chat, winsys::kWmSysCommand, winsys::kScMinimize, 0);
    return pressed;
}

// The result is overwritten stage by stage, so the last finding wins: a request that went out (0),
// then met a message box (-3) and left its dialog open (-4), returns -4.
int openChatWith(IWindowSystem& ws, const ClientWindow& client, std::u16string_view buyer)
{
    int result = kOpenNothing;
    if (ws.isWindow(client.window)) {
        ws.setFocus(client.window);
        ws.pause(100);
        // The posted T carries no modifier state, so Ctrl is held down around it and released only
        // after a pause in which the client can handle the key.
        ws.keyboardEvent(winsys::kVkControl, false);
        ws.pause(100);
        ws.postMessage(client.window, winsys::kWmKeyDown, winsys::kVkT, 0);
        ws.pause(100);
        ws.keyboardEvent(winsys::kVkControl, true);
        ws.pause(100);

        if (const Handle sendTo = dialog(ws, client.thread, u"指定用户发送")) {
            const Handle edit = findByClass(ws, sendTo, u"EditComponent");
            const Handle button = findByClassAndName(ws, sendTo, u"StandardButton", u"发 送");
            const std::u16string account(buyer);
            std::intptr_t answered = 0;
            // The order matters: the button is clicked only after the edit box has answered the
            // text message in time.
            if (edit && button &&
                ws.sendMessage(edit, winsys::kWmSetText, 0, reinterpret_cast<std::intptr_t>(account.c_str()),
                               winsys::kSmtoNormal, kTimeoutMs, &answered) &&
                press(ws, button)) {
                result = kOpenRequested;
                ws.pause(500);
            }
        }
    }
    // Looked for even when no request was made, so a box already standing on that thread is
    // confirmed and reported too.
    if (const Handle box = dialog(ws, client.thread, u"阿里旺旺")) {
        press(ws, findByClassAndName(ws, box, u"StandardButton", u"确定"));
        ws.pause(500);
        result = kOpenRefusedBox;
    }
    // A dialog still open at this point is cancelled, as the next call's title search would
    // otherwise find it.
    if (const Handle stuck = dialog(ws, client.thread, u"指定用户发送")) {
        press(ws, findByClassAndName(ws, stuck, u"StandardButton", u"取 消"));
        result = kOpenDialogStuck;
    }
    return result;
}

} // namespace drive
