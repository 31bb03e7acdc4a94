#pragma once

#include <QByteArray>

#include <optional>

// Undoes a gzip-encoded HTTP body: one or more gzip members, each with its
// header fields skipped and its CRC-32 and length trailer checked by zlib.
// Anything left after the last member, a damaged trailer, a truncated stream or
// output past maxOutput gives nullopt.
class GzipDecoder
{
public:
    enum class Outcome {
        Ok,
        Damaged,  // not gzip, a bad trailer, cut short or followed by other bytes
        TooLarge, // would unpack to more than maxOutput: a bomb, or just too big
    };

    static std::optional<QByteArray> decode(const QByteArray& data, qint64 maxOutput);
    // The same, saying why it failed; `out` holds the body only on Ok.
    static Outcome decode(const QByteArray& data, qint64 maxOutput, QByteArray* out);
    // The bytes as one gzip member (used by the local test server).
    static QByteArray encode(const QByteArray& data);
};
