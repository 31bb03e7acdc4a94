#pragma once

#include <QString>

#include <optional>

// Where the open platform and the marketplace's pages are, and the two
// application key pairs used for shops without keys of their own. Nothing of
// this is built in: a deployment names its hosts and keys in the program's INI
// file, section "OpenPlatform":
//
//   GatewayUrl=https://gateway.example          (the REST path is appended)
//   ContainerUrl=https://container.example/container
//   AuthorizeUrl=https://auth.example           (page "/auth/authorize.htm")
//   UserPageUrl=https://member.example          (page "/user/index.htm")
//   RatePageUrl=https://rate.example            (page "/user-rate-<id>.htm")
//   DefaultAppKey1=...   DefaultAppSecret1=...
//   DefaultAppKey2=...   DefaultAppSecret2=...
//
// An address left empty makes the calls that need it fail; a default pair left
// empty is simply not available.
struct PlatformSettings
{
    QString gatewayUrl;
    QString containerUrl;
    QString authorizeUrl;
    QString userPageUrl;
    QString ratePageUrl;
    QString defaultAppKey[2];
    QString defaultAppSecret[2];

    // The values in force: the ones installed with install(), else those read
    // from the INI file of the global state (read afresh on every call, so an
    // edited file takes effect without a restart).
    static PlatformSettings current();
    // Reads the section from an INI file; missing keys stay empty.
    static PlatformSettings fromIniFile(const QString& fileName);
    // Tests, the command-line tool and the demo set the values directly;
    // nullopt goes back to the INI file.
    static void install(std::optional<PlatformSettings> settings);

    // Full addresses of the pages and endpoints; empty when the host is not set.
    QString restUrl() const;
    QString authorizePageUrl(const QString& appkey) const;
    QString userIndexUrl(const QByteArray& encodedNick) const;
    QString userRateUrl(int userId) const;
};
