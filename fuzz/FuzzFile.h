#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The readers of menus, dictionaries and INI files take a path, as the program
// hands them one: each input is written to a file in a private folder and read
// from there, so the fuzzer runs the same code a user's file meets.
inline QString fuzzFile(const char* name, const uint8_t* data, size_t size)
{
    static QTemporaryDir dir(QStringLiteral("/dev/shm/verbando-fuzz-XXXXXX"));
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(reinterpret_cast<const char*>(data), qsizetype(size));
    return path;
}
