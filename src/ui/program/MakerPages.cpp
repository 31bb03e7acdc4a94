/*
 * Looks up page addresses, where a remote one made only of spaces counts as missing and gives way
 * to the service configuration, and holds the replaceable browser opener.
 */
#include "MakerPages.h"

#include "records/TMyComm.h"
#include "service/ServiceConfig.h"

#include <QDesktopServices>

namespace {
ServiceConfig serviceConfig()
{
    return ServiceConfig::fromIni(MyComm ? MyComm->IniFileName.get() : QString());
}
} // namespace

QString MakerPages::help()
{
    const QString remote = MyComm ? MyComm->cHelpUrl.get().trimmed() : QString();
    return remote.isEmpty() ? serviceConfig().helpPage : remote;
}

QString MakerPages::news()
{
    const QString remote = MyComm ? MyComm->cNewUrl.get().trimmed() : QString();
    return remote.isEmpty() ? serviceConfig().newsPage : remote;
}

QString MakerPages::shopKeyHelp()
{
    return serviceConfig().keyHelpPage;
}

std::function<bool(const QUrl&)>& browserOpener()
{
    // One static object is handed out by reference, so assigning through it changes the opener for
    // later callers too.
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
        return QDesktopServices::openUrl(url);
    };
    return opener;
}
