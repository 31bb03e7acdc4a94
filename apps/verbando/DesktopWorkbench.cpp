/*
 * Sets up the sandbox run that has a screen. The caller asks first whether to draw, then has the
 * matching application object built, and later opens the windows from the main thread. Closing the
 * control window just sets a flag, which the caller's event loop polls to end the run.
 */
#include "DesktopWorkbench.h"

#include "app/RunServices.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/HeadlessWindows.h"
#include "ui/conversation/TfrmRecList.h"
#include "ui/workbench/VisibleWorkbench.h"

#include <QApplication>
#include <QString>

#include <cstring>

bool DesktopWorkbench::wanted(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            return false;
    }
    // An offscreen platform is no display: a console run under it stays a
    // console run.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

std::unique_ptr<QCoreApplication> DesktopWorkbench::application(bool drawn, int& argc, char** argv)
{
    if (drawn)
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

std::unique_ptr<DesktopWorkbench> DesktopWorkbench::open(RunServices& services,
                                                         std::shared_ptr<SandboxWorkbench> workbench)
{
    // The object stays at this heap address when the unique_ptr is handed back, so the raw pointer
    // captured below remains valid.
    auto desktop = std::make_unique<DesktopWorkbench>();
    desktop->prompt = std::make_shared<TfrmRecList>();
    services.installWindows(desktop->prompt, std::make_shared<HeadlessShortWordWindow>(),
                            std::make_shared<HeadlessDialogueHistory>());
    desktop->visible = std::make_unique<VisibleWorkbench>(std::move(workbench));
    QObject::connect(desktop->visible.get(), &VisibleWorkbench::closed,
                     [raw = desktop.get()] { raw->closed = true; });
    // Started after the signal is connected, so an early close still sets the flag.
    desktop->visible->start();
    return desktop;
}

// Defined here because the header only forward-declares VisibleWorkbench, and unique_ptr needs the
// complete type to delete it.
DesktopWorkbench::~DesktopWorkbench() = default;
