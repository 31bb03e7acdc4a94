#pragma once

#include <QString>

#include <memory>

// One running copy per executable path: the lock is named by the MD5 digest of
// the executable's full path (ASCII, '?' for other characters), so copies
// installed in other folders still run side by side. On Windows the lock is a
// named mutex of the user's session, which the system releases with its owner
// however that ends; elsewhere a lock file holding the owner's pid.
class SingleInstance
{
public:
    // Held for as long as the running copy lives.
    class Lock
    {
    public:
        virtual ~Lock() = default;
    };

    // Name of the lock file for an executable path, in `lockFolder` (the
    // user's runtime folder, else the temporary folder, when empty).
    static QString lockFilePath(const QString& exePath, const QString& lockFolder = {});
    // Name of the Windows mutex for the same pair; a lock folder given keeps
    // tests apart from a running copy.
    static QString mutexName(const QString& exePath, const QString& lockFolder = {});

    // Takes the lock; nullptr when another live process holds it. A lock left
    // behind by a process that died is taken over.
    static std::unique_ptr<Lock> acquire(const QString& exePath, const QString& lockFolder = {});
};
