#pragma once

#include "ServiceConfig.h"
#include "SoapRecords.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class TWebUserClsBas;
class tProxyInfo;

// One run of the updater without its window: asks the service for the update
// list, downloads every newer file without blocking the event loop, checks
// its MD5 and its signature, installs it in one step (the installed file stays
// until the new one is complete) and records its version. The window shows the
// log lines and the progress and answers the questions.
class UpdateRun : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int sysType = 1;
        QString iniPath;       // the main program's INI file
        QString programFolder; // where files are installed: the updater's own folder (trailing '/')
        QString endpoint;      // the service address from the command line
        QString selfName;      // the updater's own file name (kept as "Update.exe.~")
    };

    explicit UpdateRun(Options options, QObject* parent = nullptr);
    ~UpdateRun() override;

    // Starts DoUpdate. False when a run is already going (nothing is done).
    bool start();
    // Sets the cancel flag and ends the download that is open.
    void cancel();
    void clearCancel() { m_cancelled = false; }
    bool running() const { return m_running; }
    bool downloading() const { return m_reply != nullptr; }
    int successCount() const { return m_successes; }
    void setProxy(const tProxyInfo& proxy);

    // The download codes of one file.
    enum : int { kInstalled = 0, kFileError = -1, kVerifyFailed = -2 };

    // A name inside the program folder: relative, no separators, no "..".
    static bool isSafeFileName(const QString& name);

Q_SIGNALS:
    void logLine(const QString& line);
    void progress(qint64 received, qint64 total);
    void warning(const QString& text);
    void closeRequested();
    void finished(bool ok);

private:
    void nextEntry();
    void startDownload(const QUrl& url, bool signature);
    void downloadDone();
    void fileDone(int code);
    int verifyAndInstall();
    void endRun();
    QNetworkReply* get(const QUrl& url);

    Options m_options;
    ServiceConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<tFileInfo> m_entries;
    int m_index = 0;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_ok = true;
    int m_successes = 0;
    QPointer<QNetworkReply> m_reply;
    bool m_fetchingSignature = false;
    QByteArray m_signature;
    QString m_replyError;
    std::unique_ptr<QFile> m_temp;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
};
