// Fuzzes the reader of the chat client's emoticon configuration with
// arbitrary file bytes.
#include "FuzzFile.h"
#include "phrases/EmotionConfig.h"

#include <QFileInfo>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("EmotionConfig.Xml", data, size);
    EmotionConfig::read(QFileInfo(path).absolutePath());
    return 0;
}
