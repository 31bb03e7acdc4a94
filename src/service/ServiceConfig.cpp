/*
 * Moves the service settings between the INI section and a ServiceConfig value. fromIni turns the
 * two hex keys into bytes, and saveToIni writes the bytes back as upper-case hex. A key that does
 * not parse becomes an empty array, so a later save writes an empty entry in its place.
 */
#include "ServiceConfig.h"

#include "base/IniFile.h"

namespace {
const QString kSection = QStringLiteral("Service");

QByteArray parseHexKey(const QString& hex, int bytes)
{
    const QString text = hex.trimmed();
    if (text.size() != bytes * 2)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits, so without this check a
    // mistyped key would come out shorter than `bytes` instead of being rejected.
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    return QByteArray::fromHex(text.toLatin1());
}
} // namespace

QByteArray ServiceConfig::parseKey8(const QString& hex)
{
    return parseHexKey(hex, 8);
}

QByteArray ServiceConfig::parseKey32(const QString& hex)
{
    return parseHexKey(hex, 32);
}

ServiceConfig ServiceConfig::fromIni(const QString& iniFileName)
{
    ServiceConfig config;
    IniFile ini(iniFileName);
    // The fields are still empty here, so configured() is false for the returned value.
    if (!ini.exists() || !ini.load())
        return config;
    config.url = ini.readString(kSection, QStringLiteral("Url")).trimmed();
    config.fallbackUrl = ini.readString(kSection, QStringLiteral("FallbackUrl")).trimmed();
    config.nameSpace = ini.readString(kSection, QStringLiteral("Namespace")).trimmed();
    config.settingsKey = parseKey8(ini.readString(kSection, QStringLiteral("SettingsKey")));
    // Not trimmed, unlike the other text entries: blanks at its ends would count as part of the
    // suffix.
    config.digestSuffix = ini.readString(kSection, QStringLiteral("DigestSuffix"));
    config.reloadKey = ini.readString(kSection, QStringLiteral("ReloadKey")).trimmed();
    config.signingKey = parseKey32(ini.readString(kSection, QStringLiteral("SigningKey")));
    config.newsPage = ini.readString(kSection, QStringLiteral("NewsPage")).trimmed();
    config.helpPage = ini.readString(kSection, QStringLiteral("HelpPage")).trimmed();
    config.keyHelpPage = ini.readString(kSection, QStringLiteral("KeyHelpPage")).trimmed();
    return config;
}

bool ServiceConfig::saveToIni(const QString& iniFileName) const
{
    IniFile ini(iniFileName);
    // Nothing is written when loading fails. There is no exists() test as in fromIni, so load()
    // decides about a missing file.
    if (!ini.load())
        return false;
    ini.writeString(kSection, QStringLiteral("Url"), url);
    ini.writeString(kSection, QStringLiteral("FallbackUrl"), fallbackUrl);
    ini.writeString(kSection, QStringLiteral("Namespace"), nameSpace);
    // Two digits per byte, the form parseKey8 accepts: 8 bytes give 16 digits.
    ini.writeString(kSection, QStringLiteral("SettingsKey"),
                    QString::fromLatin1(settingsKey.toHex().toUpper()));
    ini.writeString(kSection, QStringLiteral("DigestSuffix"), digestSuffix);
    ini.writeString(kSection, QStringLiteral("ReloadKey"), reloadKey);
    ini.writeString(kSection, QStringLiteral("SigningKey"),
                    QString::fromLatin1(signingKey.toHex().toUpper()));
    ini.writeString(kSection, QStringLiteral("NewsPage"), newsPage);
    ini.writeString(kSection, QStringLiteral("HelpPage"), helpPage);
    ini.writeString(kSection, QStringLiteral("KeyHelpPage"), keyHelpPage);
    return ini.save();
}
