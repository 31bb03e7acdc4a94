// Fuzzes the window-place file Show.xml with arbitrary file bytes: every
// remembered window is read (its place must end up on a screen with a
// positive size) and written back, and what was written must read again.
#include "FuzzFile.h"
#include "ui/program/TMyShow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_show";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QWidget window;

    const QString path = fuzzFile("Show.xml", data, size);
    for (const char* form : {"frmShortWord", "frmRecList", "frmMin", "frmShowDList"}) {
        window.setObjectName(QLatin1String(form));
        TMyShow show(path);
        show.GetData(window);
        if (show.W <= 0 || show.H <= 0)
            std::abort();
        show.SetData(window);
        TMyShow again(path);
        again.GetData(window);
        if (again.W != show.W || again.H != show.H || again.T != show.T || again.L != show.L)
            std::abort();
    }
    return 0;
}
