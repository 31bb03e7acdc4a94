// Fuzzes the HTTP response reader with whatever a server might send, fed in
// pieces whose sizes come from the input too, then closed.
#include "platform/HttpResponseParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    constexpr qint64 kCap = 4096;
    HttpResponseParser parser(kCap);
    for (qsizetype at = 0; at < reply.size(); at += piece) {
        if (!parser.feed(reply.mid(at, piece)))
            break;
    }
    parser.finish();
    if (parser.complete() == parser.failed())
        __builtin_trap(); // after the close it is one or the other
    if (parser.failed() && parser.error().isEmpty())
        __builtin_trap(); // a refusal always says why
    if (parser.body().size() > kCap)
        __builtin_trap();
    return 0;
}
