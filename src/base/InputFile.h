#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a file of outside input whole, with a size cap. Only regular files are
// read: a device such as /dev/zero would grow without end and a named pipe
// would block until someone writes to it, so both are refused before opening.
class InputFile
{
public:
    // Far above any transcript, word list or scenario the program meets.
    static constexpr qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

    // The file's bytes, or nullopt with a message naming the file and the reason.
    static std::optional<QByteArray> read(const QString& path, QString* error,
                                          qint64 maxBytes = kDefaultMaxBytes);

    // For readers that stream a file rather than read it whole: true when the
    // file is a regular file within the cap, else false with the message.
    static bool check(const QString& path, QString* error, qint64 maxBytes = kDefaultMaxBytes);
};
