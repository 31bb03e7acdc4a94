#pragma once

#include <QByteArray>
#include <QString>

// Everything that must match the maker's web service, read from the
// "[Service]" section of the main INI file. Nothing of it is built in: without
// an endpoint and a namespace there is no service, and no network is touched.
//
//   [Service]
//   Url=http://host:port/WebUserCSrv.asmx        primary endpoint
//   FallbackUrl=http://other/WebUserCSrv.asmx    tried when the primary fails
//   Namespace=http://example.org/                service namespace (SOAP action prefix)
//   SettingsKey=0123456789ABCDEF                 8-byte settings key, 16 hex digits
//   DigestSuffix=...                             secret appended to the header digest
//   ReloadKey=iReLoadSetTime                     name of the refresh-interval key
//   SigningKey=<64 hex digits>                   Ed25519 public key of update files
//   NewsPage=http://...                          the maker's news page
//   HelpPage=http://...                          the maker's help page
//   KeyHelpPage=http://...                       the maker's page on getting shop API keys
class ServiceConfig
{
public:
    QString url;
    QString fallbackUrl;
    QString nameSpace;
    QByteArray settingsKey; // 8 bytes, or empty when the setting is missing or malformed
    QString digestSuffix;
    QString reloadKey;
    QByteArray signingKey; // 32 bytes, or empty
    QString newsPage;
    QString helpPage;
    QString keyHelpPage;

    // An endpoint and a namespace are set: the service may be called.
    bool configured() const { return !url.isEmpty() && !nameSpace.isEmpty(); }

    // Reads the section; a missing file or section gives an unconfigured value.
    static ServiceConfig fromIni(const QString& iniFileName);
    // Writes the section (the demo home and the tests use it).
    bool saveToIni(const QString& iniFileName) const;

    // 16 hex digits to 8 bytes; empty for anything else.
    static QByteArray parseKey8(const QString& hex);
    // 64 hex digits to 32 bytes; empty for anything else.
    static QByteArray parseKey32(const QString& hex);
};
