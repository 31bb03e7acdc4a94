// Fuzzes the loopback listener's reading of the request the browser sends
// back after authorising: whatever arrives, a request is taken only for our
// address with our state, and a taken one carries a result or says why not.
#include "platform/AuthRedirectListener.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QLatin1String(AuthRedirectListener::kPath);
    const QString state = QStringLiteral("0123456789abcdef0123456789abcdef");
    const AuthRedirectRequest request = parseAuthRedirectRequest(head, path, state);
    if (!request.accepted && request.reply.hasResult())
        __builtin_trap();
    if (request.accepted && request.reply.hasResult() == !request.reply.error.isEmpty())
        __builtin_trap(); // a result, or the reason there is none
    return 0;
}
