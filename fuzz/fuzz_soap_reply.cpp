// Fuzzes the reader of the maker's service replies: both operations, and the
// request reader the local service uses.
#include "service/SoapXml.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    FileInfoReply files;
    if (readGetFileInfoReply(xml, &files, &error)) {
        if (files.files.size() > SoapLimits::kMaxFileEntries)
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    SetDataReply settings;
    error.clear();
    if (!readGetSetDataReply(xml, &settings, &error) && error.isEmpty())
        __builtin_trap();
    SoapNode header;
    SoapNode body;
    parseSoapEnvelope(xml, &header, &body, &error);
    return 0;
}
