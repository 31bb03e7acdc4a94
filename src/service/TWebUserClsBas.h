#pragma once

#include "ServiceConfig.h"
#include "SoapRecords.h"
#include "records/tProxyInfo.h"
#include "records/tUserH.h"
#include "records/tUserInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;

// Result of a call that did not reach the service at either endpoint.
inline constexpr int kServiceUnreachable = -3000;

// Client of the maker's web service: one object per task (or per profile for
// its settings), used on the thread that made it and never shared. Calls block
// the caller for at most the time-outs per endpoint; the main thread keeps
// processing its events meanwhile. Without a configured service no call
// touches the network: each returns kServiceUnreachable at once.
class TWebUserClsBas
{
public:
    // Connect, send and receive time-out of one call, in milliseconds.
    static constexpr int kTimeoutMs = 3000;

    TWebUserClsBas();
    // templateHeader: its product type and version are copied; proxy: used when usable.
    TWebUserClsBas(const ServiceConfig& config, const tUserH* templateHeader, const tProxyInfo* proxy);
    virtual ~TWebUserClsBas();
    TWebUserClsBas(const TWebUserClsBas&) = delete;
    TWebUserClsBas& operator=(const TWebUserClsBas&) = delete;

    // Rebinds the client; the switch to the fallback endpoint survives as long
    // as the endpoints stay the same.
    void configure(const ServiceConfig& config, const tUserH* templateHeader, const tProxyInfo* proxy);
    const ServiceConfig& config() const { return m_config; }

    // The endpoint calls go to (the primary until a call falls back).
    void setUrl(const QString& url) { m_url = url; }
    QString url() const { return m_url; }
    // Why the last failed call failed, for the log.
    QString lastError() const { return m_lastError; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The account's settings block into sysDataList (unchanged when the block's
    // digest does not match). 0 on success; kServiceUnreachable when neither
    // endpoint answered; -1 for a block that cannot be deciphered or inflated;
    // any other result as the service gave it.
    int GetSetData(const tUserInfo& userInfo, QStringList& sysDataList);
    // The update list: positive with entries, 0 nothing to update, negative on failure.
    int GetFileInfo(int iSysType, QList<tFileInfo>& files);

    // The update decision over the INI file's "Version" entries; newer entries
    // are appended to *newer when given.
    int FixUpdate(const QString& iniFileName, bool& bIsForceUp, bool& bIsUpdate,
                  QList<tFileInfo>* newer = nullptr);

    // Installs an updater left packed as "Update.exe.~" in the folder: inflated
    // beside the updater (`updaterName` in that folder), put in its place in
    // one step, then the packed copy is removed. Errors leave the files as
    // they are. True when one was installed.
    static bool AutoUpDateFile(const QString& folder,
                               const QString& updaterName = QStringLiteral("Update.exe"));

    // The running program's file name and version for FixUpdate (tests set them).
    static void setRunningProgram(const QString& fileName, const QString& version);

    tUserH header() const { return m_header; }

protected:
    // Sends one operation with the fallback rule; the reply's XML or empty
    // with the result kServiceUnreachable.
    bool post(const QString& operation, const QByteArray& envelope, QByteArray* reply);

private:
    bool postOnce(const QString& operation, const QByteArray& envelope, QByteArray* reply);
    template <class Reply, class Reader>
    int callWithFallback(const QString& op, const QByteArray& envelope, Reply* reply, Reader read);

    ServiceConfig m_config;
    tUserH m_header;
    tProxyInfo m_proxy;
    QString m_url;
    QString m_lastError;
    int m_timeoutMs = kTimeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// Version order of the update decision: dotted whole numbers part by part
// (1.0.0.10 after 1.0.0.9, a missing part counting 0); any other text code
// unit by code unit, so every non-empty version is newer than none.
int compareVersions(const QString& a, const QString& b);
inline bool isNewerVersion(const QString& offered, const QString& installed)
{
    return compareVersions(offered, installed) > 0;
}
