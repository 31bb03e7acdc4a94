#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// The console report of Google Benchmark that also keeps each benchmark's
// time, so that a program can print the ratios it is about after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    enum class Clock {
        Cpu,  // the machine may be shared: count this process's processor time
        Real, // a call's time is mostly spent waiting for a reply
    };
    explicit RatioReporter(Clock clock) : m_clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_ns[run.benchmark_name()] =
                m_clock == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "ratio a / b = x" when both ran (names as reported, e.g. "sign/real_time").
    void printRatio(const std::string& a, const std::string& b, const char* format = "%10.2f") const
    {
        const auto ia = m_ns.find(a);
        const auto ib = m_ns.find(b);
        if (ia == m_ns.end() || ib == m_ns.end() || ib->second <= 0)
            return;
        std::printf("ratio %-18s / %-18s = ", a.c_str(), b.c_str());
        std::printf(format, ia->second / ib->second);
        std::printf("\n");
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_ns;
};
