/*
 * Loads the proxy fields from the INI file. They are assigned only after the file has loaded, so a
 * failed load keeps the previous values.
 */
#include "tProxyInfo.h"

#include "base/IniFile.h"

bool tProxyInfo::GetProxyInfo(const QString& iniFileName)
{
    IniFile ini(iniFileName);
    if (!ini.exists() || !ini.load())
        return false;
    const QString section = QStringLiteral("Setup");
    Proxy = ini.readString(section, QStringLiteral("Proxy"));
    UserName = ini.readString(section, QStringLiteral("UserName"));
    Password = ini.readString(section, QStringLiteral("Password"));
    // The default 0 makes IsUsable false when no port is given.
    Port = ini.readInteger(section, QStringLiteral("Port"), 0);
    return true;
}
