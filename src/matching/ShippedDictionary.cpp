#include "ShippedDictionary.h"

#include "base/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString shippedDictionaryPath()
{
    const QString exe = GetExeFolder();
    QStringList candidates{exe + QStringLiteral("data/Dict.dat"), exe + QStringLiteral("../data/Dict.dat"),
                           exe + QStringLiteral("../share/verbando/data/Dict.dat")};
#ifdef VERBANDO_DATA_BUILD_DIR
    candidates.append(QStringLiteral(VERBANDO_DATA_BUILD_DIR "/Dict.dat"));
#endif
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (info.isFile() && info.size() > 0)
            return info.canonicalFilePath();
    }
    return {};
}

bool installShippedDictionary(const QString& home)
{
    const QString target = withTrailingSlash(home) + QStringLiteral("Dict.dat");
    if (QFileInfo::exists(target))
        return true;
    const QString source = shippedDictionaryPath();
    if (source.isEmpty())
        return false;
    // Copy under a temporary name first, so an interrupted copy never leaves a
    // half dictionary that a later start would take for the real one.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target);
    }
    return true;
}
