#pragma once

// A small test runner for the Windows test programs, which are built without
// the test framework of the Linux build: named test functions, checks that
// report file, line and the failed expression, and an exit code ctest reads.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace win32check {

struct Test
{
    const char* name;
    std::function<void()> body;
};

inline std::vector<Test>& registry()
{
    static std::vector<Test> tests;
    return tests;
}

inline int& failures()
{
    static int count = 0;
    return count;
}

struct Registration
{
    Registration(const char* name, std::function<void()> body)
    {
        registry().push_back({name, std::move(body)});
    }
};

inline bool check(bool ok, const char* expression, const char* file, int line, const std::string& note = {})
{
    if (!ok) {
        ++failures();
        std::fprintf(stderr, "%s:%d: FAILED: %s%s%s\n", file, line, expression, note.empty() ? "" : "  -- ",
                     note.c_str());
    }
    return ok;
}

// Runs the tests whose name contains filter (all without one).
inline int runAll(int argc, char** argv)
{
    const std::string filter = argc > 1 ? argv[1] : "";
    int run = 0;
    for (const Test& test : registry()) {
        if (!filter.empty() && std::string(test.name).find(filter) == std::string::npos)
            continue;
        const int before = failures();
        std::printf("[ RUN  ] %s\n", test.name);
        std::fflush(stdout);
        try {
            test.body();
        } catch (const std::exception& e) {
            check(false, "no exception", test.name, 0, e.what());
        }
        std::printf("[ %s ] %s\n", failures() == before ? " OK " : "FAIL", test.name);
        std::fflush(stdout);
        ++run;
    }
    std::printf("%d test(s), %d failed check(s)\n", run, failures());
    return failures() == 0 && run > 0 ? 0 : 1;
}

} // namespace win32check

#define WIN32_TEST_CONCAT2(a, b) a##b
#define WIN32_TEST_CONCAT(a, b) WIN32_TEST_CONCAT2(a, b)
#define WIN32_TEST(name)                                                                                     \
    static void name();                                                                                      \
    static const win32check::Registration WIN32_TEST_CONCAT(registration_, name)(#name, &name);              \
    static void name()
#define CHECK(expr) win32check::check(static_cast<bool>(expr), #expr, __FILE__, __LINE__)
#define CHECK_NOTE(expr, note) win32check::check(static_cast<bool>(expr), #expr, __FILE__, __LINE__, note)
