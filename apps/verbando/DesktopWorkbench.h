#pragma once

#include <QCoreApplication>

#include <memory>

class RunServices;
class SandboxWorkbench;
class TfrmRecList;
class VisibleWorkbench;

// The sandbox run with a display: the workbench's chat windows drawn as real
// windows, the control window, and the real prompt window following them.
struct DesktopWorkbench
{
    // Windows are drawn when a display is there and --headless is not given.
    static bool wanted(int argc, char** argv);
    // A widget application for a drawn run, else a console one.
    static std::unique_ptr<QCoreApplication> application(bool drawn, int& argc, char** argv);
    // Draws the workbench and installs the prompt window in place of the
    // headless one. Main thread.
    static std::unique_ptr<DesktopWorkbench> open(RunServices& services,
                                                  std::shared_ptr<SandboxWorkbench> workbench);
    ~DesktopWorkbench();

    std::shared_ptr<TfrmRecList> prompt;
    std::unique_ptr<VisibleWorkbench> visible;
    bool closed = false; // the user closed the control window
};
