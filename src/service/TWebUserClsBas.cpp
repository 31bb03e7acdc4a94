/*
 * Calls the web service over HTTP and waits for the answer. GetSetData and GetFileInfo build an
 * envelope, callWithFallback sends it through postOnce to m_url and, after a negative result, to
 * the fallback address, and the matching read function fills the reply. FixUpdate compares the
 * offered versions with the installed ones; AutoUpDateFile unpacks a new updater already on disk.
 * The service calls share m_url, m_header and m_lastError, so the addresses must be configured
 * before the first one.
 */
#include "TWebUserClsBas.h"

#include "SettingsBlock.h"
#include "SoapXml.h"

#include "base/Clock.h"
#include "base/CommonFunctions.h"
#include "base/IniFile.h"
#include "base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <mutex>

namespace {
// Guards the name and version below, which are shared by the whole process.
std::mutex g_runningMutex;
QString g_runningName;
QString g_runningVersion;

bool isDottedNumbers(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+)*$"));
    return dotted.match(text).hasMatch();
}
} // namespace

// Returns -1, 0 or 1. Two dotted numbers compare part by part: 1.10 is above 1.9 because 10 has
// more digits than 9, and 1.2 equals 1.2.0 because missing parts count as 0. If either text is
// anything else, such as 1.10b, both are compared as plain text.
int compareVersions(const QString& a, const QString& b)
{
    if (isDottedNumbers(a) && isDottedNumbers(b)) {
        const QStringList pa = a.split(u'.');
        const QStringList pb = b.split(u'.');
        for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
            // Compared as digit strings without leading zeros: no part is too long.
            auto part = [](const QStringList& parts, qsizetype index) {
                QString p = index < parts.size() ? parts[index] : QStringLiteral("0");
                while (p.size() > 1 && p.startsWith(u'0'))
                    p.remove(0, 1);
                return p;
            };
            const QString x = part(pa, i);
            const QString y = part(pb, i);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            const int c = QString::compare(x, y);
            if (c != 0)
                return c < 0 ? -1 : 1;
        }
        return 0;
    }
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TWebUserClsBas::TWebUserClsBas() = default;

TWebUserClsBas::TWebUserClsBas(const ServiceConfig& config, const tUserH* templateHeader,
                               const tProxyInfo* proxy)
{
    configure(config, templateHeader, proxy);
}

TWebUserClsBas::~TWebUserClsBas() = default;

void TWebUserClsBas::configure(const ServiceConfig& config, const tUserH* templateHeader,
                               const tProxyInfo* proxy)
{
    // Must be worked out before m_config is overwritten. With unchanged addresses m_url stays, so
    // a client that moved to the fallback does not go back on a new configure.
    const bool sameEndpoints = config.url == m_config.url && config.fallbackUrl == m_config.fallbackUrl;
    m_config = config;
    if (!sameEndpoints || m_url.isEmpty())
        m_url = config.url;
    m_header.dDate = clockNow();
    if (templateHeader) {
        m_header.iSysType = templateHeader->iSysType;
        m_header.cVer = templateHeader->cVer;
    }
    m_proxy = proxy ? *proxy : tProxyInfo();
}

void TWebUserClsBas::setRunningProgram(const QString& fileName, const QString& version)
{
    std::lock_guard lock(g_runningMutex);
    g_runningName = fileName;
    g_runningVersion = version;
}

// One blocking attempt at m_url. It runs a nested event loop, so timers and other queued work of
// this thread can run before it returns. True only for status 200 or 500, with the body in *reply;
// otherwise m_lastError tells why.
bool TWebUserClsBas::postOnce(const QString& operation, const QByteArray& envelope, QByteArray* reply)
{
    const QUrl url(m_url);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        m_lastError = QStringLiteral("endpoint %1 is not an http address").arg(m_url);
        return false;
    }
    // Created at the first call with the proxy held at that moment, then reused. NoProxy is set
    // explicitly because the manager would otherwise use the application-wide proxy.
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        if (m_proxy.IsUsable())
            m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, m_proxy.Proxy,
                                              static_cast<quint16>(m_proxy.Port), m_proxy.UserName,
                                              m_proxy.Password));
        else
            m_network->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(url);
    const QString action = m_config.nameSpace + operation;
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(action));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_timeoutMs);
    // A client calls seldom: no connection is kept open between its calls.
    request.setRawHeader("Connection", "close");
    QNetworkReply* r = m_network->post(request, envelope);
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(r, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > SoapLimits::kMaxReplyBytes && !tooLarge) {
            // Set before abort, which finishes the reply at once, so the code below reports the
            // size and not a cancelled transfer.
            tooLarge = true;
            r->abort();
        }
    });
    // The transfer time-out restarts with every byte; this bounds a trickle.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, r, &QNetworkReply::abort);
    // With a time-out of 10000 ms the transfer as a whole is aborted after 30000 ms.
    guard.start(m_timeoutMs * 3);
    // A reply that has already finished sends no further signal, and the loop would never quit.
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = tooLarge || !r->isOpen() ? QByteArray() : r->readAll();
    bool ok = false;
    if (tooLarge) {
        m_lastError = QStringLiteral("reply larger than %1 bytes").arg(SoapLimits::kMaxReplyBytes);
    } else if (r->error() != QNetworkReply::NoError && status != 500) {
        // A SOAP fault comes with status 500 and is read as a reply below.
        m_lastError = QStringLiteral("%1: %2").arg(m_url, r->errorString());
        if (m_proxy.IsUsable())
            m_lastError += QStringLiteral(" (through the proxy %1:%2)").arg(m_proxy.Proxy).arg(m_proxy.Port);
    } else if (status != 200 && status != 500) {
        m_lastError = QStringLiteral("%1: HTTP status %2").arg(m_url).arg(status);
    } else {
        *reply = body;
        ok = true;
    }
    r->deleteLater();
    return ok;
}

// Returns the service's own result, or kServiceUnreachable when no usable reply came. The fallback
// is tried once after any negative result, not just after a failed connection, and gets the same
// envelope unchanged.
template <class Reply, class Reader>
int TWebUserClsBas::callWithFallback(const QString& op, const QByteArray& envelope, Reply* reply, Reader read)
{
    auto once = [&](Reply* into) {
        QByteArray xml;
        if (!postOnce(op, envelope, &xml))
            return kServiceUnreachable;
        QString error;
        if (!read(xml, into, &error)) {
            m_lastError = QStringLiteral("%1: %2").arg(m_url, error);
            return kServiceUnreachable;
        }
        return into->result;
    };
    if (!m_config.configured()) {
        m_lastError = QStringLiteral("no service is configured");
        return kServiceUnreachable;
    }
    int result = once(reply);
    if (result < 0 && !m_config.fallbackUrl.isEmpty()) {
        const QString firstError = m_lastError;
        m_url = m_config.fallbackUrl; // stays for the rest of this client's life
        // A separate object, so a failed second attempt leaves the first reply intact.
        Reply second;
        const int again = once(&second);
        // If the first address answered -5 and the fallback answers 0, the call gives 0 and the
        // second reply. If the fallback gives no usable reply, -5 stays.
        if (again != kServiceUnreachable) {
            *reply = second;
            result = again;
        } else {
            m_lastError = firstError + QStringLiteral("; ") + m_lastError;
        }
    }
    return result;
}

bool TWebUserClsBas::post(const QString& operation, const QByteArray& envelope, QByteArray* reply)
{
    return postOnce(operation, envelope, reply);
}

// sysDataList is replaced only when the block decodes. A return of 0 therefore does not prove new
// lines: after a digest mismatch the old ones remain.
int TWebUserClsBas::GetSetData(const tUserInfo& userInfo, QStringList& sysDataList)
{
    m_header.cAccount = userInfo.cAccount;
    m_header.dDate = clockNow();
    // Has to come last: the digest covers the account and the date set just above.
    m_header.cMac = headerDigest(m_header, userInfo.iSysType, userInfo.iUserType, m_config.digestSuffix);
    const QByteArray envelope =
        writeGetSetDataRequest(m_config.nameSpace, m_header, userInfo.iSysType, userInfo.iUserType);
    SetDataReply reply;
    const int result = callWithFallback(QStringLiteral("GetSetData"), envelope, &reply, readGetSetDataReply);
    if (result != 0)
        return result;
    QStringList lines;
    QString error;
    switch (
        SettingsBlock::decode(reply.SysData.Data, reply.SysData.cMac, m_config.settingsKey, &lines, &error)) {
    case SettingsBlock::Status::Ok:
        sysDataList = lines;
        return 0;
    case SettingsBlock::Status::DigestMismatch:
        // Ignored without a word, as agreed with the service.
        return 0;
    case SettingsBlock::Status::Damaged:
        m_lastError = error;
        logProblem("reading remote settings", QStringLiteral("%1: %2").arg(userInfo.cAccount, error));
        return -1;
    }
    return -1;
}

int TWebUserClsBas::GetFileInfo(int iSysType, QList<tFileInfo>& files)
{
    const bool withHeader = m_header.iSysType != 0 || !m_header.cVer.isEmpty();
    const QByteArray envelope =
        writeGetFileInfoRequest(m_config.nameSpace, withHeader ? &m_header : nullptr, iSysType);
    FileInfoReply reply;
    const int result =
        callWithFallback(QStringLiteral("GetFileInfo"), envelope, &reply, readGetFileInfoReply);
    // Even a negative result from the service replaces files; only an unusable reply leaves the
    // list as it was.
    if (result != kServiceUnreachable)
        files = reply.files;
    return result;
}

// Both flags are reset first, so they are false after a failed call. Entries are appended to
// newer, which is not cleared and may be null.
int TWebUserClsBas::FixUpdate(const QString& iniFileName, bool& bIsForceUp, bool& bIsUpdate,
                              QList<tFileInfo>* newer)
{
    bIsForceUp = false;
    bIsUpdate = false;
    QList<tFileInfo> files;
    const int result = GetFileInfo(m_header.iSysType, files);
    if (result < 0)
        return result;
    IniFile ini(iniFileName);
    ini.load();
    QString runningName;
    QString runningVersion;
    {
        std::lock_guard lock(g_runningMutex);
        runningName = g_runningName.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                              : g_runningName;
        runningVersion = g_runningVersion.isEmpty() ? GetFileVer() : g_runningVersion;
    }
    for (const tFileInfo& file : files) {
        QString installed = ini.readString(file.cFileName, QStringLiteral("Version")).trimmed();
        // The running program can tell its own version when the INI file has none; for other files
        // installed stays empty.
        if (installed.isEmpty() && file.cFileName == runningName)
            installed = runningVersion;
        if (!isNewerVersion(file.cVerNumber, installed))
            continue;
        bIsUpdate = true;
        // Reached only for newer files, so a forced entry that is already installed does not force
        // an update.
        if (file.bIsForceUp)
            bIsForceUp = true;
        if (newer)
            newer->append(file);
    }
    return result;
}

// True only once the new updater is in place. The packed file has a fixed name whatever
// updaterName is, and it remains after a failure, so a later call can try again.
bool TWebUserClsBas::AutoUpDateFile(const QString& folder, const QString& updaterName)
{
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString packed = dir + QStringLiteral("Update.exe.~");
    if (!QFile::exists(packed))
        return false;
    QFile source(packed);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Written beside the installed updater and put in its place only when
    // complete: a full disk or a power cut leaves the old one working.
    const QString installed = dir + updaterName;
    QSaveFile target(installed);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    try {
        UnZipStream(source, target);
    } catch (const UnZipError& error) {
        target.cancelWriting();
        logProblem("installing the new updater", QString::fromUtf8(error.what()));
        return false;
    }
    if (!target.commit())
        return false;
    // A file written afresh has no execute permission on Unix-like systems, so it is added here.
    QFile::setPermissions(installed,
                          QFile::permissions(installed) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    // Windows refuses to delete a file that is still open.
    source.close();
    QFile::remove(packed);
    return true;
}
