/*
 * Asks the update service whether newer files are offered and, if so, starts a separate updater
 * process and has the caller end the program. At start-up AutoUpDateFile runs before FixUpdate, so
 * a hand-over launches the updater that was just put in place. Both find it through
 * updaterProgramPath, so a path set for tests steers the installation as well as the launch.
 */
#include "UpdateCheck.h"

#include "base/AppPaths.h"
#include "base/Log.h"
#include "base/MessageBoxes.h"
#include "records/TMyComm.h"
#include "service/TWebUserClsBas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {
QString g_updaterPath;
} // namespace

void setUpdaterProgramPath(const QString& path)
{
    g_updaterPath = path;
}

QString updaterProgramPath()
{
    if (!g_updaterPath.isEmpty())
        return g_updaterPath;
#ifdef Q_OS_WIN
    return GetExeFolder() + QStringLiteral("update.exe");
#else
    return GetExeFolder() + QStringLiteral("update");
#endif
}

QStringList updaterArguments(const QString& iniFileName, const QString& programName, const QString& endpoint)
{
    return {QStringLiteral("1"), iniFileName, programName, endpoint};
}

int FixUpdate()
{
    const QString iniFileName = MyComm->IniFileName.get();
    const ServiceConfig config = ServiceConfig::fromIni(iniFileName);
    if (!config.configured())
        return -1;
    // The client receives the addresses of these two local copies. They are declared before it and
    // so outlive it.
    const tUserH header = MyComm->UserH.get();
    const tProxyInfo proxy = MyComm->ProxyInfo.get();
    TWebUserClsBas client(config, &header, &proxy);
    bool force = false;
    bool update = false;
    const int result = client.FixUpdate(iniFileName, force, update);
    if (result < 0) {
        logProblem("checking for updates", client.lastError());
        return -1;
    }
    if (!update)
        return 0;
    // A forced update skips the question, because AskMeg is evaluated only when force is false.
    if (!force && AskMeg(QStringLiteral("存在更新文件是否立即更新？")) != mrYes)
        return -1;
    const QString updater = updaterProgramPath();
    if (!QFileInfo::exists(updater))
        return -1;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Started detached, the updater keeps running when this program ends on the result 1.
    if (!QProcess::startDetached(updater, updaterArguments(iniFileName, program, config.url),
                                 QFileInfo(updater).absolutePath())) {
        logProblem("starting the updater", updater);
        return -1;
    }
    return 1;
}

void AutoUpDateFile()
{
    // The updater leaves its new copy beside itself, in the program's folder,
    // which need not be the home folder.
    const QFileInfo updater(updaterProgramPath());
    TWebUserClsBas::AutoUpDateFile(updater.absolutePath(), updater.fileName());
}
