/*
 * Unpacks and packs gzip data in memory with zlib. The decode overload with an out parameter does
 * the work: it inflates through a fixed buffer, checks the output cap before each append and
 * starts over for each further member. Its result is written only after the whole input has proved
 * good.
 */
#include "platform/GzipDecoder.h"

#include <zlib.h>

#include <cstring>
#include <utility>

std::optional<QByteArray> GzipDecoder::decode(const QByteArray& data, qint64 maxOutput)
{
    QByteArray out;
    if (decode(data, maxOutput, &out) != Outcome::Ok)
        return std::nullopt;
    return out;
}

GzipDecoder::Outcome GzipDecoder::decode(const QByteArray& data, qint64 maxOutput, QByteArray* result)
{
    // Cleared before data is read, so result must not be the same object as data.
    result->clear();
    if (data.isEmpty())
        return Outcome::Damaged;
    z_stream stream;
    // Null allocator fields make zlib use its own.
    std::memset(&stream, 0, sizeof stream);
    // 16 + window bits: gzip wrapper only, so zlib checks the header magic and the trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return Outcome::Damaged;

    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    bool ok = false;
    bool tooLarge = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        const auto produced = static_cast<qsizetype>(sizeof buffer - stream.avail_out);
        // Checked before appending, so out never exceeds the cap. With a cap of 20000 and full
        // buffers, 16384 bytes fit and the second piece, making 32768, stops the loop. A negative
        // maxOutput means no cap.
        if (maxOutput >= 0 && out.size() + produced > maxOutput) {
            tooLarge = true;
            break;
        }
        out.append(buffer, produced);
        if (rc == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                ok = true;
                break;
            }
            // Another member follows; anything else after a member is damage.
            if (stream.avail_in < 2 || stream.next_in[0] != 0x1f || stream.next_in[1] != 0x8b)
                break;
            // Keeps the input position, so the next member's output is appended to the same body.
            if (inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        if (rc == Z_OK)
            continue;
        // Z_BUF_ERROR with input used up means the stream was cut short.
        break;
    }
    inflateEnd(&stream);
    if (tooLarge)
        return Outcome::TooLarge;
    if (!ok)
        return Outcome::Damaged;
    *result = std::move(out);
    return Outcome::Ok;
}

QByteArray GzipDecoder::encode(const QByteArray& data)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out;
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can write
    // everything.
    out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    // Cuts the buffer to the bytes written; a failed run gives an empty array.
    out.resize(rc == Z_STREAM_END ? static_cast<qsizetype>(stream.total_out) : 0);
    deflateEnd(&stream);
    return out;
}
