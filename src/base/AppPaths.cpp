/*
 * Decides which folder holds the program's data and where the running executable lies. A folder
 * given to setSoftPath is kept under a mutex and handed out by GetSoftPath; until then each call
 * works the folder out afresh and stores nothing.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex g_pathMutex;
QString g_softPath;
} // namespace

QString withTrailingSlash(const QString& folder)
{
    // An empty path stays empty; adding the slash would turn it into the file system's root.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString resolveHomeFolder(const QString& explicitHome)
{
    // Without an application object the program folder is passed as empty, which skips the test
    // for a portable install.
    return resolveHomeFolder(explicitHome, QCoreApplication::instance() ? GetExeFolder() : QString());
}

QString resolveHomeFolder(const QString& explicitHome, const QString& programFolder)
{
    QString folder = explicitHome;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VERBANDO_HOME");
    if (folder.isEmpty() && !programFolder.isEmpty() &&
        QFileInfo(QDir(programFolder).filePath(QStringLiteral("Parlomat.ini"))).isFile())
        folder = programFolder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folder = folder.isEmpty() ? QDir::homePath() + QStringLiteral("/.verbando")
                                  : folder + QStringLiteral("/Verbando");
    }
    // cleanPath drops a trailing slash, so the slash is added last. With /srv as the current
    // folder, "a/../home/" becomes "/srv/home/".
    return withTrailingSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

void setSoftPath(const QString& folder)
{
    std::lock_guard lock(g_pathMutex);
    g_softPath = withTrailingSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString GetSoftPath()
{
    {
        std::lock_guard lock(g_pathMutex);
        if (!g_softPath.isEmpty())
            return g_softPath;
    }
    return resolveHomeFolder();
}

QString GetExeFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetExeFolder()
{
    return withTrailingSlash(QFileInfo(GetExeFilePath()).absolutePath());
}

bool ensureHomeFolders(const QString& home)
{
    QDir dir;
    // mkpath also succeeds for a folder that already exists, so this can run at every start.
    return dir.mkpath(home) && dir.mkpath(withTrailingSlash(home) + QStringLiteral("Menu")) &&
           dir.mkpath(withTrailingSlash(home) + QStringLiteral("log"));
}
