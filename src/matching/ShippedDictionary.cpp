/*
 * Finds data files shipped with the program and keeps a usable dictionary in the home folder.
 * loadHomeDictionary() drives the rest: it installs the shipped copy when the home has none and
 * loads it; if that fails, it moves the bad file aside, installs again and loads once more.
 * Installing leaves an existing Dict.dat alone, so the second attempt depends on that move having
 * happened first.
 */
#include "ShippedDictionary.h"

#include "TMyDict.h"

#include "base/AppPaths.h"
#include "base/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

QString shippedDataPath(const QString& fileName)
{
    // File names are joined on without a separator, so this has to end in a slash.
    const QString exe = GetExeFolder();
    QStringList candidates{exe + QStringLiteral("data/") + fileName,
                           exe + QStringLiteral("../data/") + fileName,
                           exe + QStringLiteral("../share/verbando/data/") + fileName};
#ifdef VERBANDO_DATA_BUILD_DIR
    candidates.append(QStringLiteral(VERBANDO_DATA_BUILD_DIR "/") + fileName);
#endif
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        // An empty file is passed over, so a later folder can still supply a full one.
        if (info.isFile() && info.size() > 0)
            return info.canonicalFilePath();
    }
    return {};
}

QString shippedDictionaryPath()
{
    return shippedDataPath(QStringLiteral("Dict.dat"));
}

namespace {
bool loads(TMyDict& dict, const QString& path)
{
    // A file that reads without error but yields no words counts as a failure too.
    return dict.LoadDictFromFile(path) && dict.DictLen() > 0;
}
} // namespace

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
    // QFile::copy() refuses to overwrite, so a .part left by an interrupted run would block each
    // later install.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        // QFile::rename() does not overwrite either: if another start put a dictionary there in
        // the meantime, that one serves.
        return QFileInfo::exists(target);
    }
    return true;
}

bool loadHomeDictionary(TMyDict& dict, const QString& home)
{
    const QString target = withTrailingSlash(home) + QStringLiteral("Dict.dat");
    if (!installShippedDictionary(home)) {
        logProblem("loading the dictionary",
                   QStringLiteral("there is no %1 and no shipped dictionary to install").arg(target));
        return false;
    }
    if (loads(dict, target))
        return true;
    // Looked up before anything is moved: without a replacement the home file stays where it is.
    const QString source = shippedDictionaryPath();
    if (source.isEmpty()) {
        logProblem(
            "loading the dictionary",
            QStringLiteral("%1 is empty or damaged and there is no shipped dictionary to put in its place")
                .arg(target));
        return false;
    }
    // The damaged copy is kept for whoever wants to know what went wrong.
    const QString damaged = target + QStringLiteral(".damaged");
    // The rename fails if the name is taken, so only the latest damaged copy is kept.
    QFile::remove(damaged);
    if (!QFile::rename(target, damaged)) {
        logProblem("loading the dictionary",
                   QStringLiteral("%1 is empty or damaged and cannot be moved aside").arg(target));
        return false;
    }
    if (!installShippedDictionary(home) || !loads(dict, target)) {
        logProblem(
            "loading the dictionary",
            QStringLiteral("%1 was empty or damaged (kept as %2) and the shipped dictionary does not load "
                           "either")
                .arg(target, damaged));
        return false;
    }
    logProblem("loading the dictionary",
               QStringLiteral(
                   "%1 was empty or damaged; kept as %2, the shipped dictionary is installed in its place")
                   .arg(target, damaged));
    return true;
}
