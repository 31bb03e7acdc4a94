#pragma once

// Starts the fake chat client beside the test program, waits until its
// windows exist, reads its log back and ends it with the test.

#include <windows.h>

#include <string>
#include <vector>

namespace fakeclient {

// A file or folder beside the running test program.
std::wstring besideThisProgram(const wchar_t* name);
// A UTF-8 file's text; false when it cannot be read.
bool readUtf8File(const std::wstring& path, std::u16string& text);

struct LogLine
{
    std::u16string event;
    std::uintptr_t window = 0;
    std::u16string detail;
};

class Process
{
public:
    // Extra arguments after the log file and the ready token.
    explicit Process(const std::wstring& arguments = {});
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    bool running() const { return m_ready; }
    DWORD processId() const { return m_info.dwProcessId; }
    const std::wstring& executable() const { return m_executable; }

    // Every line the client logged so far.
    std::vector<LogLine> log() const;
    // Lines of one event, in order.
    std::vector<LogLine> events(std::u16string_view event) const;
    // Waits (up to timeoutMs) until the client logged the event count times.
    bool waitFor(std::u16string_view event, size_t count = 1, unsigned timeoutMs = 3000) const;

private:
    std::wstring m_executable;
    std::wstring m_logPath;
    PROCESS_INFORMATION m_info{};
    bool m_ready = false;
};

} // namespace fakeclient
