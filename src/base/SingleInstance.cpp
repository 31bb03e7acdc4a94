/*
 * Turns an executable path into a lock name and tries once, without waiting, to own it: a named
 * mutex on Windows, a lock file elsewhere. Both names are built from the path's digest, and the
 * object that acquire returns gives the lock up when it is destroyed.
 */
#include "SingleInstance.h"

#include "CommonFunctions.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QLockFile>
#endif

namespace {

#ifdef Q_OS_WIN
class MutexLock final : public SingleInstance::Lock
{
public:
    explicit MutexLock(HANDLE mutex) : m_mutex(mutex) {}
    ~MutexLock() override { CloseHandle(m_mutex); }

private:
    HANDLE m_mutex;
};
#else
class FileLock final : public SingleInstance::Lock
{
public:
    explicit FileLock(const QString& path) : m_file(path) {}
    QLockFile& file() { return m_file; }

private:
    QLockFile m_file;
};
#endif

} // namespace

QString SingleInstance::lockFilePath(const QString& exePath, const QString& lockFolder)
{
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(GetStrMd5(exePath) + QStringLiteral(".lock"));
}

QString SingleInstance::mutexName(const QString& exePath, const QString& lockFolder)
{
    QString name = QStringLiteral("Local\\Verbando-") + GetStrMd5(exePath);
    if (!lockFolder.isEmpty())
        name += QLatin1Char('-') + GetStrMd5(QDir::cleanPath(lockFolder));
    return name;
}

std::unique_ptr<SingleInstance::Lock> SingleInstance::acquire(const QString& exePath,
                                                              const QString& lockFolder)
{
#ifdef Q_OS_WIN
    const std::wstring name = mutexName(exePath, lockFolder).toStdWString();
    // Created unowned (FALSE): the existence of the name is the lock, so it lasts as long as the
    // handle stays open.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return nullptr;
    // CreateMutexW also succeeds when the name exists, so the last error decides and must be read
    // before another call changes it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<MutexLock>(mutex);
#else
    auto lock = std::make_unique<FileLock>(lockFilePath(exePath, lockFolder));
    lock->file().setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    if (!lock->file().tryLock(0))
        return nullptr;
    return lock;
#endif
}
