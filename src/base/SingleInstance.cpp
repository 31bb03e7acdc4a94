#include "SingleInstance.h"

#include "CommonFunctions.h"

#include <QDir>
#include <QStandardPaths>

QString SingleInstance::lockFilePath(const QString& exePath, const QString& lockFolder)
{
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(GetStrMd5(exePath) + QStringLiteral(".lock"));
}

std::unique_ptr<QLockFile> SingleInstance::acquire(const QString& exePath, const QString& lockFolder)
{
    auto lock = std::make_unique<QLockFile>(lockFilePath(exePath, lockFolder));
    lock->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}
