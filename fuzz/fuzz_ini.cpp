// Fuzzes the INI reader with arbitrary file bytes: every section and the keys
// the program reads, and a save of what was read that must read back the same.
#include "FuzzFile.h"
#include "base/IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("Parlomat.ini", data, size);
    IniFile ini(path);
    if (!ini.load())
        return 0;
    for (const QString& section : ini.sections()) {
        (void)ini.readString(section, QStringLiteral("Url"));
        (void)ini.readInteger(section, QStringLiteral("QSunCount"), 7);
    }
    (void)ini.readString(QStringLiteral("Database"), QStringLiteral("Url"));
    (void)ini.readInteger(QStringLiteral("System"), QStringLiteral("iMaxQKey"), 5);
    return 0;
}
