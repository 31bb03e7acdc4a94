// update: the updater. Started by the main program when the maker's service
// offers newer files:
//
//   update <product type> <INI file> [<program to restart> [<service endpoint>]]
//
// The INI file is taken beside the updater unless its path is absolute (the
// main program passes the one in its home folder, which need not be the
// program's folder); the files are installed beside the updater, where the
// main program and the updater live, a new updater is left there as
// "Update.exe.~", and the program to restart is looked for there as well. With fewer than two arguments, a
// product type that is not a non-negative whole number or an empty INI name it ends at once.
#include "base/AppPaths.h"
#include "base/MessageBoxes.h"
#include "ui/common/WidgetMessageHandler.h"
#include "updater/TfrmUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        if (std::strcmp(argv[1], "--version") == 0)
            std::printf("update %s\n", VERBANDO_VERSION);
        else
            std::printf("usage: update PRODUCT-TYPE INI-FILE [PROGRAM-TO-RESTART [SERVICE-ENDPOINT]]\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("升级程序"));
    QApplication::setApplicationDisplayName(QStringLiteral("升级程序"));
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 0;
    bool ok = false;
    const int sysType = args[0].toInt(&ok);
    if (!ok || sysType < 0 || args[1].trimmed().isEmpty())
        return 0;

    const QString exeFolder = withTrailingSlash(QCoreApplication::applicationDirPath());
    const QString ini = QDir::isAbsolutePath(args[1]) ? args[1] : exeFolder + args[1];
    TfrmUpdate::Options options;
    options.run.sysType = sysType;
    options.run.iniPath = ini;
    options.run.programFolder = exeFolder;
    options.run.endpoint =
        args.size() > 3 ? args[3].trimmed() : QStringLiteral("http://127.0.0.1:2410/WebUserCSrv.asmx");
    options.run.selfName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    options.restartProgram = args.size() > 2 ? args[2] : QString();
    options.restartFolder = exeFolder;
    setSoftPath(QFileInfo(ini).absolutePath()); // the log goes to the home folder's log/
    installMessageHandler(std::make_shared<WidgetMessageHandler>());

    TfrmUpdate window(options);
    window.show();
    return QApplication::exec();
}
