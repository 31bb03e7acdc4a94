#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running copy per executable path: the lock is named by the MD5 digest of
// the executable's full path (ASCII, '?' for other characters), so copies
// installed in other folders still run side by side.
class SingleInstance
{
public:
    // Name of the lock file for an executable path, in `lockFolder` (the
    // user's runtime folder, else the temporary folder, when empty).
    static QString lockFilePath(const QString& exePath, const QString& lockFolder = {});

    // Takes the lock; nullptr when another live process holds it. A lock left
    // behind by a process that died is taken over.
    static std::unique_ptr<QLockFile> acquire(const QString& exePath, const QString& lockFolder = {});
};
