/*
 * Launches the fake chat client as a child process and follows it through the log file it writes.
 * The constructor builds a token from the process id and tick count; it names both the log file
 * and the ready event, and the child gets it on its command line. Nothing read from the log is
 * kept: events() and waitFor() go through log(), which reads the whole file again, so counts are
 * totals since the client started. The destructor ends the client before it deletes the log.
 */
#include "FakeClientProcess.h"

#include "fakeclient/FakeClientProtocol.h"

#include <cstdio>

namespace fakeclient {

namespace {

std::u16string fromUtf8(const std::string& bytes)
{
    // The first call measures and the second converts. The length is passed explicitly, so no
    // terminator is counted; empty input gives 0 and an empty text.
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string text(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
}

} // namespace

std::wstring besideThisProgram(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Keeps the last separator, so the name can be appended directly.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + name;
}

bool readUtf8File(const std::wstring& path, std::u16string& text)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    std::string all;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;)
        all.append(chunk, n);
    fclose(file);
    text = fromUtf8(all);
    return true;
}

Process::Process(const std::wstring& arguments) : m_executable(besideThisProgram(L"fakeclient.exe"))
{
    const std::wstring token =
        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    m_logPath = besideThisProgram((L"fakeclient-" + token + L".log").c_str());
    DeleteFileW(m_logPath.c_str());
    // Created before the child starts, and manual-reset, so a signal given before the wait begins
    // is not lost.
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (kReadyEventPrefix + token).c_str());
    std::wstring commandLine =
        L"\"" + m_executable + L"\" \"" + m_logPath + L"\" " + token + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (CreateProcessW(m_executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &m_info)) {
        // Waiting on the process as well ends the wait early when the client dies during startup;
        // only the ready event, at index 0, counts as running.
        const HANDLE waits[2] = {ready, m_info.hProcess};
        m_ready = WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
    }
    if (ready)
        CloseHandle(ready);
}

Process::~Process()
{
    if (m_info.hProcess) {
        // Termination completes asynchronously; the wait lets the client's hold on the log file
        // end before the file is deleted.
        TerminateProcess(m_info.hProcess, 0);
        WaitForSingleObject(m_info.hProcess, 5000);
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
    }
    DeleteFileW(m_logPath.c_str());
}

std::vector<LogLine> Process::log() const
{
    std::vector<LogLine> lines;
    FILE* file = _wfopen(m_logPath.c_str(), L"rb");
    if (!file)
        return lines;
    std::string all;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;)
        all.append(chunk, n);
    fclose(file);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        if (end == std::string::npos)
            break; // a line still being written
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        LogLine entry;
        entry.event = fromUtf8(line.substr(0, tab1));
        // The middle field is hexadecimal: "sent", tab, "1A", tab, "hello" gives window 26 and
        // detail "hello".
        entry.window =
            static_cast<std::uintptr_t>(std::stoull(line.substr(tab1 + 1, tab2 - tab1 - 1), nullptr, 16));
        entry.detail = fromUtf8(line.substr(tab2 + 1));
        lines.push_back(std::move(entry));
    }
    return lines;
}

std::vector<LogLine> Process::events(std::u16string_view event) const
{
    std::vector<LogLine> found;
    for (LogLine& line : log()) {
        if (line.event == event)
            found.push_back(std::move(line));
    }
    return found;
}

bool Process::waitFor(std::u16string_view event, size_t count, unsigned timeoutMs) const
{
    // The count is a total, not a number of new lines: to await a second "docmode", pass 2. A
    // count of 0 succeeds at once.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (events(event).size() < count) {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    return true;
}

} // namespace fakeclient
