#pragma once

#include "LoopbackListener.h"
#include "service/ServiceConfig.h"
#include "service/SoapRecords.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace httplib {
class Server;
}

// A stand-in for the maker's web service on 127.0.0.1, speaking the same SOAP:
// settings blocks per account (checking the header digest), the update list,
// and the download files with their detached signatures. Told to, it
// misbehaves in the ways the client must survive.
class LocalService
{
public:
    enum class Mode {
        Normal,
        Slow,           // answers after slowMs
        Silent,         // takes the call and never answers
        Fault,          // a SOAP fault for every call
        WrongDigest,    // the settings block's cMac does not match its bytes
        DamagedBlock,   // cMac matches, but the block does not decipher to a zlib stream
        BrokenDownload, // downloads end halfway through
        NotXml,         // a reply that is not XML
    };

    LocalService();
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    bool start(int port = 0);
    void stop();
    int port() const { return m_port; }
    QString endpoint() const; // http://127.0.0.1:PORT/WebUserCSrv.asmx
    QString baseUrl() const;  // http://127.0.0.1:PORT

    // The values both sides agree on; the endpoint fields are set by start().
    ServiceConfig config() const;
    void setSecrets(const QString& nameSpace, const QByteArray& settingsKey, const QString& digestSuffix,
                    const QString& reloadKey);
    // The maker's private signing key (32 bytes); its public key goes into config().
    void setSigningKey(const QByteArray& privateKey);

    // The "name:value" lines served for an account; accounts without lines
    // get the default lines (empty: result 0 with an empty block).
    void setSettings(const QString& account, const QString& lines);
    void setDefaultSettings(const QString& lines);

    // Offers a file: packed with zlib, its MD5 and signature computed, served at
    // /files/<name>. Returns the entry as listed.
    tFileInfo offerFile(const QString& fileName, const QString& version, const QByteArray& content,
                        bool forced = false);
    // Adds an entry as given (for lists with bad names or digests).
    void addEntry(const tFileInfo& entry);
    void clearEntries();
    // Serves raw bytes at /files/<name> (no packing), with a signature unless told otherwise.
    void serveFile(const QString& name, const QByteArray& bytes, bool signature = true);
    // Serves a page (news, help) at the path.
    void servePage(const QString& path, const QString& html);
    // A redirect from the path to the address.
    void serveRedirect(const QString& path, const QString& target);

    void setMode(Mode mode) { m_mode = mode; }
    void setSlowMs(int ms) { m_slowMs = ms; }

    int setDataCalls() const { return m_setDataCalls; }
    int fileInfoCalls() const { return m_fileInfoCalls; }
    int badDigestCalls() const { return m_badDigestCalls; }

private:
    struct Served
    {
        QByteArray bytes;
        QByteArray contentType;
        QByteArray redirect;
    };
    std::string answerSoap(const std::string& body, int* status);

    std::unique_ptr<httplib::Server> m_server;
    LoopbackListener m_listener;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<Mode> m_mode{Mode::Normal};
    std::atomic<int> m_slowMs{5000};
    std::atomic<int> m_setDataCalls{0};
    std::atomic<int> m_fileInfoCalls{0};
    std::atomic<int> m_badDigestCalls{0};

    mutable std::mutex m_mutex;
    QString m_ns = QStringLiteral("http://verbando.test/service/");
    QByteArray m_settingsKey = QByteArray::fromHex("5665726261416E64");
    QString m_digestSuffix = QStringLiteral("local-suffix");
    QString m_reloadKey = QStringLiteral("iReLoadSetTime");
    QByteArray m_privateKey;
    QMap<QString, QString> m_settings;
    QString m_defaultSettings;
    QList<tFileInfo> m_entries;
    QMap<QString, Served> m_files;
};
