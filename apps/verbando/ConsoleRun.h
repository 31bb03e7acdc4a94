#pragma once

#include <QString>

// The robot against the sandbox workbench loaded with a scenario, until the
// scenario is over (nothing scripted left and no message for a while), the
// time limit, or, when the workbench is drawn, until its control window is
// closed. Without a display it prints the dialogue as it happens and a
// summary at the end. Needs the application object (a widget one when drawn).
class ConsoleRun
{
public:
    struct Options
    {
        QString home;
        QString dbUrl;
        QString scenario;
        const QString* firstArgument = nullptr; // the update-check rule
        bool drawn = false;
        int maxSeconds = 120;
        bool maxSecondsGiven = false;
    };

    explicit ConsoleRun(Options options) : m_options(std::move(options)) {}

    // The exit code.
    int run();

private:
    Options m_options;
};
