/*
 * Decides which platform addresses and keys are in force and builds full page addresses from them.
 * A set given to install() wins over the INI file and is shared by all threads under g_mutex;
 * without one, current() reads the file again. The address builders use only the members of their
 * own object and return an empty string when the host is not set.
 */
#include "PlatformSettings.h"

#include "TMyComm.h"
#include "base/IniFile.h"

#include <QUrl>
#include <QUrlQuery>

#include <mutex>

namespace {
std::mutex g_mutex;
std::optional<PlatformSettings> g_installed;

const QString kSection = QStringLiteral("OpenPlatform");

QString withoutTrailingSlash(QString url)
{
    // Paths are appended with a leading slash, so "host//" must become "host" or the address would
    // hold a double slash.
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
} // namespace

PlatformSettings PlatformSettings::current()
{
    {
        // The lock covers only the copying of the installed set; the file is read after it is
        // released, so slow disk access never holds up install().
        std::lock_guard lock(g_mutex);
        if (g_installed)
            return *g_installed;
    }
    if (!MyComm)
        return {};
    return fromIniFile(MyComm->IniFileName.get());
}

PlatformSettings PlatformSettings::fromIniFile(const QString& fileName)
{
    PlatformSettings settings;
    IniFile ini(fileName);
    if (!ini.load())
        return settings;
    settings.gatewayUrl = ini.readString(kSection, QStringLiteral("GatewayUrl")).trimmed();
    settings.containerUrl = ini.readString(kSection, QStringLiteral("ContainerUrl")).trimmed();
    settings.authorizeUrl = ini.readString(kSection, QStringLiteral("AuthorizeUrl")).trimmed();
    settings.userPageUrl = ini.readString(kSection, QStringLiteral("UserPageUrl")).trimmed();
    settings.ratePageUrl = ini.readString(kSection, QStringLiteral("RatePageUrl")).trimmed();
    // The arrays count from 0, the INI keys from 1.
    for (int i = 0; i < 2; ++i) {
        settings.defaultAppKey[i] =
            ini.readString(kSection, QStringLiteral("DefaultAppKey%1").arg(i + 1)).trimmed();
        settings.defaultAppSecret[i] =
            ini.readString(kSection, QStringLiteral("DefaultAppSecret%1").arg(i + 1)).trimmed();
    }
    return settings;
}

void PlatformSettings::install(std::optional<PlatformSettings> settings)
{
    std::lock_guard lock(g_mutex);
    g_installed = std::move(settings);
}

QString PlatformSettings::restUrl() const
{
    const QString base = withoutTrailingSlash(gatewayUrl);
    return base.isEmpty() ? QString() : base + QStringLiteral("/router/rest");
}

QString PlatformSettings::authorizePageUrl(const QString& appkey) const
{
    const QString base = withoutTrailingSlash(authorizeUrl);
    if (base.isEmpty())
        return {};
    QUrl url(base + QStringLiteral("/auth/authorize.htm"));
    QUrlQuery query;
    // Encoded beforehand so that a key such as "a&b" goes in as "a%26b" and does not split the
    // query.
    query.addQueryItem(QStringLiteral("appkey"),
                       QString::fromLatin1(QUrl::toPercentEncoding(appkey.trimmed())));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString PlatformSettings::userIndexUrl(const QByteArray& encodedNick) const
{
    const QString base = withoutTrailingSlash(userPageUrl);
    if (base.isEmpty())
        return {};
    // The nick is inserted as it comes, so the caller must have percent-encoded it.
    return base + QStringLiteral("/user/index.htm?user_nick=") + QString::fromLatin1(encodedNick);
}

QString PlatformSettings::userRateUrl(int userId) const
{
    const QString base = withoutTrailingSlash(ratePageUrl);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/user-rate-%1.htm").arg(userId);
}
