#include "base/InputFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool failWith(const QString& path, const QString& why, QString* error)
{
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(path, why);
    return false;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

} // namespace

bool InputFile::check(const QString& path, QString* error, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failWith(path, QStringLiteral("no such file"), error);
    if (info.isDir())
        return failWith(path, QStringLiteral("it is a folder"), error);
    if (!info.isFile())
        return failWith(path, QStringLiteral("not a regular file"), error);
    if (info.size() > maxBytes)
        return failWith(path, tooLargeText(maxBytes), error);
    return true;
}

std::optional<QByteArray> InputFile::read(const QString& path, QString* error, qint64 maxBytes)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        failWith(path, why, error);
        return std::nullopt;
    };
    if (!check(path, error, maxBytes))
        return std::nullopt;
    const QFileInfo info(path);
    const QString tooLarge = tooLargeText(maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // read(n) reserves n bytes up front, so ask for what the file holds; one
    // byte more shows that it grew since it was looked at, and the rest is
    // then read up to one byte past the cap.
    QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size() && file.error() == QFileDevice::NoError)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > maxBytes)
        return fail(tooLarge);
    return bytes;
}
