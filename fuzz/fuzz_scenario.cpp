// Fuzzes the sandbox scenario reader with arbitrary JSON bytes.
#include "chatclient/sandbox/SandboxScenario.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    SandboxScenario scenario;
    QString error;
    if (!SandboxScenario::fromJson(json, scenario, error) && error.isEmpty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
