// The Windows half of the differential test: runs a conversation script
// through the Windows backend against the fake chat client, which shows the
// transcript pages the sandbox wrote for the same script, and writes the
// trace for the comparison.
//
//   win32_conversation.exe SCRIPT PAGES TRACE

#include "ClientDriver.h"
#include "Conversation.h"
#include "FakeClientProcess.h"
#include "fakeclient/FakeClientProtocol.h"

#include "chatclient/win32/Win32WindowSystem.h"

#include <windows.h>

#include <cstdio>

namespace {

std::wstring wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

class FakeSide final : public conversation::ClientSide
{
public:
    FakeSide(fakeclient::Process& process, winsys::IWindowSystem& ws) : m_process(process), m_ws(ws) {}

    void buyerAsks(const std::u16string&, const std::u16string&) override
    {
        // The sandbox's pages carry what the buyers wrote.
    }

    void troubleNextRead(conversation::Action::Kind trouble) override
    {
        // Held longer than a call may wait; the hold ends with the first
        // call it holds.
        for (const winsys::Handle chat : drive::chatWindows(m_ws))
            PostMessageW(reinterpret_cast<HWND>(chat), fakeclient::kDocumentModeMessage,
                         trouble == conversation::Action::kHang ? fakeclient::kDocumentHoldsRead
                                                                : fakeclient::kDocumentOtherAddress,
                         2500);
        m_trouble = 2;
    }

    void beforeRead(int n) override
    {
        if (m_trouble > 0 && --m_trouble == 0) {
            for (const winsys::Handle chat : drive::chatWindows(m_ws))
                PostMessageW(reinterpret_cast<HWND>(chat), fakeclient::kDocumentModeMessage,
                             fakeclient::kDocumentNormal, 0);
        }
        for (const winsys::Handle chat : drive::chatWindows(m_ws))
            PostMessageW(reinterpret_cast<HWND>(chat), fakeclient::kShowPageMessage, static_cast<WPARAM>(n),
                         0);
        ping();
    }

    std::vector<std::u16string> settle() override
    {
        ping();
        std::vector<std::u16string> events;
        const auto lines = m_process.log();
        for (size_t i = m_seen; i < lines.size(); ++i) {
            const auto& line = lines[i];
            if (line.event == u"sent")
                events.push_back(u"sent " + line.detail);
            else if (line.event == u"next")
                events.push_back(u"shows " + line.detail);
            else if (line.event == u"closed")
                events.push_back(u"closed");
            else if (line.event == u"open-chat")
                events.push_back(u"opened " + line.detail);
        }
        m_seen = lines.size();
        return events;
    }

private:
    // Everything posted so far has been handled once the client answers a
    // ping posted after it (one thread, one queue).
    void ping()
    {
        const auto clients = drive::clients(m_ws);
        if (clients.empty())
            return;
        PostMessageW(reinterpret_cast<HWND>(clients.front().window), fakeclient::kPingMessage, ++m_pings, 0);
        m_process.waitFor(u"ping", m_pings, 5000);
    }

    fakeclient::Process& m_process;
    winsys::IWindowSystem& m_ws;
    size_t m_seen = 0;
    int m_trouble = 0; // reads until the trouble is over, counting the troubled one
    size_t m_pings = 0;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: win32_conversation SCRIPT PAGES TRACE\n");
        return 2;
    }
    std::u16string scriptText;
    if (!fakeclient::readUtf8File(argv[1], scriptText)) {
        std::fprintf(stderr, "cannot read the script\n");
        return 2;
    }
    conversation::Script script;
    std::string error;
    if (!conversation::Script::parse(conversation::toUtf8(scriptText), script, error)) {
        std::fprintf(stderr, "script: %s\n", error.c_str());
        return 2;
    }
    std::wstring buyers;
    for (const std::u16string& buyer : script.buyers)
        buyers += (buyers.empty() ? L"" : L",") + wide(buyer);
    fakeclient::Process process(L"--seller \"" + wide(script.seller) + L"\" --buyers \"" + buyers +
                                L"\" --pages \"" + argv[2] + L"\"");
    if (!process.running()) {
        std::fprintf(stderr, "the fake chat client did not start\n");
        return 1;
    }
    winsys::Win32WindowSystem ws;
    FakeSide side(process, ws);
    conversation::Trace trace;
    conversation::run(ws, side, script, trace);

    FILE* out = _wfopen(argv[3], L"wb");
    if (!out)
        return 1;
    const std::string text = conversation::toText(trace);
    const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && written ? 0 : 1;
}
