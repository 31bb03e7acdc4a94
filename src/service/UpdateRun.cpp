/*
 * Works through the update list as a chain of callbacks with one download open at a time.
 * nextEntry picks the entry at m_index, startDownload fetches the file and then its signature, and
 * downloadDone runs after each of the two. verifyAndInstall turns the result into a code, which
 * fileDone records before it returns to nextEntry or ends the run through endRun. The temporary
 * file, digest, signature and error text are members because they must outlive these callbacks;
 * they belong to the entry at m_index.
 */
#include "UpdateRun.h"

#include "TWebUserClsBas.h"
#include "UpdateSignature.h"

#include "base/CommonFunctions.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "records/tProxyInfo.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>

namespace {
QString tempNameFor(const QString& folder, const QString& fileName)
{
    // The folder must end in '/', which the constructor sees to. "Main.exe" is downloaded as
    // "Main.exe.~" beside the installed file, which stays untouched until the checks have passed.
    return folder + fileName + QStringLiteral(".~");
}

bool isUpdaterName(const QString& name, const QString& selfName)
{
    // Both the fixed name and the updater's own name count, so a renamed updater is recognised
    // too. An empty selfName is left out of the comparison.
    return name.compare(QLatin1String("update.exe"), Qt::CaseInsensitive) == 0 ||
           (!selfName.isEmpty() && name.compare(selfName, Qt::CaseInsensitive) == 0);
}
} // namespace

UpdateRun::UpdateRun(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.programFolder.endsWith(u'/'))
        m_options.programFolder += u'/';
    m_config = ServiceConfig::fromIni(m_options.iniPath);
    // Must follow fromIni, which replaces the whole configuration: the address from the command
    // line wins over the one in the INI file.
    m_config.url = m_options.endpoint;
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setProxy(QNetworkProxy::NoProxy);
    // With this policy a redirect waits until redirectAllowed is emitted, which get() does after
    // comparing the schemes.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

UpdateRun::~UpdateRun()
{
    if (m_reply)
        m_reply->abort();
}

void UpdateRun::setProxy(const tProxyInfo& proxy)
{
    if (!proxy.Proxy.isEmpty())
        m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.Proxy,
                                          static_cast<quint16>(proxy.Port), proxy.UserName, proxy.Password));
    else
        m_network->setProxy(QNetworkProxy::NoProxy);
}

bool UpdateRun::isSafeFileName(const QString& name)
{
    // Entry names come from the service and are appended to the program folder, so each must be a
    // plain file name. "lib/a.dll" and "C:a.dll" are refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0)))
        return false;
    // Stricter than path rules need: two dots anywhere refuse the name, so "a..b.dll" fails as
    // well.
    return !name.contains(QLatin1String(".."));
}

bool UpdateRun::start()
{
    if (m_running)
        return false;
    // Set before the list is fetched, because events are still processed during that blocking call
    // and a second start() must find the run going. The cancel flag is not reset here; the caller
    // does that with clearCancel().
    m_running = true;
    m_ok = true;
    m_successes = 0;
    m_index = 0;
    m_entries.clear();
    Q_EMIT logLine(QStringLiteral("正在获取更新信息..."));

    // Without a template header and without a proxy, as the main program's
    // start-up check; the fallback rule applies.
    TWebUserClsBas client(m_config, nullptr, nullptr);
    const int result = client.GetFileInfo(m_options.sysType, m_entries);
    // The return value of start() tells only that a run took place. A failed list is reported
    // through warning and finished(false).
    if (result < 0) {
        logProblem("reading the update list", client.lastError());
        Q_EMIT warning(QStringLiteral("读取更新信息失败！"));
        m_ok = false;
        endRun();
        return true;
    }
    Q_EMIT logLine(QStringLiteral("获取更新信息成功..."));
    if (result == 0) {
        Q_EMIT warning(QStringLiteral("不存在可用的更新文件！"));
        endRun();
        Q_EMIT closeRequested();
        return true;
    }
    nextEntry();
    return true;
}

void UpdateRun::cancel()
{
    // The flag must be set before abort(), because aborting leads to downloadDone, which reads it
    // to tell a cancel from a broken download.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

void UpdateRun::nextEntry()
{
    // Loaded afresh for each call, since fileDone writes versions between calls. If the list holds
    // the same file and version twice, the second entry is skipped once the first is recorded.
    IniFile ini(m_options.iniPath);
    ini.load();
    while (m_index < m_entries.size()) {
        if (m_cancelled)
            break;
        const tFileInfo& entry = m_entries[m_index];
        const QString installed = ini.readString(entry.cFileName, QStringLiteral("Version")).trimmed();
        if (!isNewerVersion(entry.cVerNumber, installed)) {
            ++m_index;
            continue;
        }
        if (!isSafeFileName(entry.cFileName)) {
            // A name that leaves the program folder is never written.
            logProblem("updating", QStringLiteral("refused the file name %1").arg(entry.cFileName));
            Q_EMIT logLine(QStringLiteral("拒绝更新%1：文件名不在程序目录内！").arg(entry.cFileName));
            // A refused name spoils the run's result but does not stop it; the following entries
            // are still tried.
            m_ok = false;
            ++m_index;
            continue;
        }
        Q_EMIT logLine(QStringLiteral("正在下载%1...").arg(entry.cFileName));
        m_temp = std::make_unique<QFile>(tempNameFor(m_options.programFolder, entry.cFileName));
        if (!m_temp->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_replyError = m_temp->errorString();
            // fileDone moves m_index and ends the run on this code, so the loop must be left at
            // once instead of going on to another entry.
            fileDone(kFileError);
            return;
        }
        const QUrl url(entry.cLoadUrl);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            m_replyError = QStringLiteral("not an http address: %1").arg(entry.cLoadUrl);
            m_temp->close();
            fileDone(kFileError);
            return;
        }
        Q_EMIT progress(0, 200);
        // The digest runs over a whole file chunk by chunk, so it has to start empty for each
        // entry.
        m_md5.reset();
        startDownload(url, false);
        // The rest happens in downloadDone; the loop resumes with a new call from fileDone.
        return;
    }
    endRun();
}

QNetworkReply* UpdateRun::get(const QUrl& url)
{
    QNetworkRequest request(url);
    // 3000 * 10 gives 30 seconds. Qt counts this as time without any transferred bytes, so a large
    // file on a slow line is not cut off while data keeps coming.
    request.setTransferTimeout(TWebUserClsBas::kTimeoutMs * 10);
    QNetworkReply* reply = m_network->get(request);
    // Redirects stay on the scheme they started with.
    connect(reply, &QNetworkReply::redirected, reply, [reply, scheme = url.scheme()](const QUrl& target) {
        if (target.scheme() == scheme)
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

void UpdateRun::startDownload(const QUrl& url, bool signature)
{
    // downloadDone serves both downloads and uses this flag to tell which one has ended.
    m_fetchingSignature = signature;
    m_replyError.clear();
    m_reply = get(url);
    QNetworkReply* reply = m_reply;
    if (!signature) {
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            const QByteArray chunk = reply->readAll();
            // Hashing and writing each chunk as it arrives keeps a large file out of memory and
            // spares a second read for the MD5.
            m_md5.addData(chunk);
            if (m_temp && m_temp->write(chunk) != chunk.size()) {
                // Stored before abort() so that downloadDone keeps this text, for instance a full
                // disk, and does not put the transport's "cancelled" error in its place.
                m_replyError = m_temp->errorString();
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            // Without an announced length the total is -1, and the received count stands in for
            // it: 500 bytes give 500 of 500. The lower limit of 1 keeps the maximum above zero
            // before the first byte.
            Q_EMIT progress(received, total > 0 ? total : std::max<qint64>(received, 1));
        });
    } else {
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
            // An oversized answer is cut off instead of being collected in memory. The abort
            // counts as a missing signature, so the file fails its check.
            if (received > UpdateSignature::kMaxSignatureFileBytes)
                reply->abort();
        });
    }
    connect(reply, &QNetworkReply::finished, this, &UpdateRun::downloadDone);
}

void UpdateRun::downloadDone()
{
    QNetworkReply* reply = m_reply;
    // Cleared before anything else, because startDownload may store the signature's reply here
    // further down. The finished reply is freed with deleteLater, as this code runs inside its own
    // signal.
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Three things count as failure: a transport error, any status but 200, and an error text left
    // by the chunk writer.
    const bool failed = reply->error() != QNetworkReply::NoError || status != 200 || !m_replyError.isEmpty();
    if (failed && m_replyError.isEmpty())
        m_replyError = reply->error() != QNetworkReply::NoError
                           ? reply->errorString()
                           : QStringLiteral("HTTP status %1").arg(status);
    const tFileInfo& entry = m_entries[m_index];
    if (m_cancelled) {
        // Cancelled while the last bytes came in: nothing of it is installed.
        if (m_temp) {
            m_temp->close();
            m_temp->remove();
        }
        m_replyError = QStringLiteral("cancelled");
        fileDone(kFileError);
        return;
    }
    if (!m_fetchingSignature) {
        if (m_temp) {
            if (!failed) {
                // Picks up bytes that no readyRead has delivered; digest and file must both get
                // them or the MD5 would not match.
                const QByteArray rest = reply->readAll();
                m_md5.addData(rest);
                m_temp->write(rest);
            }
            // Closing writes out the buffer, so the size compared below is the full one. With 1000
            // bytes announced and 800 on disk the download is refused.
            m_temp->close();
            // A connection that ends before the announced length is a broken-off
            // download, whatever the transport made of it.
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!failed && announced.isValid() && announced.toLongLong() != m_temp->size()) {
                m_replyError = QStringLiteral("download broke off after %1 of %2 bytes")
                                   .arg(m_temp->size())
                                   .arg(announced.toLongLong());
                fileDone(kFileError);
                return;
            }
        }
        if (failed) {
            fileDone(kFileError);
            return;
        }
        // Then the detached signature.
        QUrl sigUrl(entry.cLoadUrl + QStringLiteral(".sig"));
        startDownload(sigUrl, true);
        return;
    }
    // A missing or unreadable signature is a failed check, not a failed download.
    m_signature = failed ? QByteArray() : UpdateSignature::parseSignatureFile(reply->readAll());
    // An empty signature fails the length check in UpdateSignature, giving kVerifyFailed. The run
    // then goes on to the next entry, whereas kFileError would end it.
    fileDone(verifyAndInstall());
}

int UpdateRun::verifyAndInstall()
{
    // All checks are made on the packed bytes, before any of them are inflated or moved into
    // place. The MD5 finds damage in transit; the signature ties the file to the configured key.
    const tFileInfo& entry = m_entries[m_index];
    const QString temp = tempNameFor(m_options.programFolder, entry.cFileName);
    if (!QFile::exists(temp))
        return kFileError;
    // The digest was taken from the bytes as they were written.
    if (QString::fromLatin1(m_md5.result().toHex()).compare(entry.cFileMac, Qt::CaseInsensitive) != 0) {
        m_replyError = QStringLiteral("MD5 differs from %1").arg(entry.cFileMac);
        return kVerifyFailed;
    }
    // Without a key nothing can be verified, so no file is installed at all.
    if (m_config.signingKey.isEmpty()) {
        m_replyError = QStringLiteral("no signing key is configured");
        return kVerifyFailed;
    }
    if (!UpdateSignature::verifyFile(m_config.signingKey, temp, m_signature)) {
        m_replyError = QStringLiteral("signature does not verify");
        return kVerifyFailed;
    }
    if (isUpdaterName(entry.cFileName, m_options.selfName)) {
        // The running updater cannot replace itself: the main program installs
        // this copy at its next start.
        const QString kept = m_options.programFolder + QStringLiteral("Update.exe.~");
        // An updater named "Tool.exe" was downloaded as "Tool.exe.~" and is renamed; one listed as
        // "Update.exe" already has the right name. It stays packed, as AutoUpDateFile inflates it
        // later.
        if (kept != temp) {
            QFile::remove(kept);
            if (!QFile::rename(temp, kept))
                return kFileError;
        }
        return kInstalled;
    }
    QFile source(temp);
    if (!source.open(QIODevice::ReadOnly))
        return kFileError;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // before that leaves the installed file as it was.
    QSaveFile target(m_options.programFolder + entry.cFileName);
    if (!target.open(QIODevice::WriteOnly))
        return kFileError;
    try {
        UnZipStream(source, target);
    } catch (const UnZipError& error) {
        target.cancelWriting();
        m_replyError = QString::fromUtf8(error.what());
        return kFileError;
    }
    if (!target.commit()) {
        m_replyError = target.errorString();
        return kFileError;
    }
    // Closed first because Windows does not delete a file that is still open.
    source.close();
    QFile::remove(temp);
    return kInstalled;
}

void UpdateRun::fileDone(int code)
{
    m_temp.reset();
    // A copy of the entry is taken before m_index moves on, since the log lines and the INI entry
    // below still need it.
    const tFileInfo entry = m_entries[m_index];
    ++m_index;
    if (code == kInstalled) {
        ++m_successes;
        IniFile ini(m_options.iniPath);
        // Loading first keeps the file's other entries when it is saved. If load or save fails,
        // the file still counts as installed, but the old version stays on record and a later run
        // fetches it again.
        bool saved = ini.load();
        if (saved) {
            ini.writeString(entry.cFileName, QStringLiteral("Version"), entry.cVerNumber);
            saved = ini.save();
        }
        if (saved) {
            Q_EMIT logLine(QStringLiteral("下载%1成功！").arg(entry.cFileName));
        } else {
            Q_EMIT logLine(QStringLiteral("下载%1成功，写入配置文件失败！").arg(entry.cFileName));
            m_ok = false;
        }
        Q_EMIT progress(0, 200);
    } else if (code == kVerifyFailed) {
        logProblem("updating", QStringLiteral("%1: %2").arg(entry.cFileName, m_replyError));
        Q_EMIT logLine(QStringLiteral("更新%1失败，文件验证出错！").arg(entry.cFileName));
        m_ok = false;
    } else {
        logProblem("updating", QStringLiteral("%1: %2").arg(entry.cFileName, m_replyError));
        Q_EMIT logLine(QStringLiteral("下载%1失败！(%2)").arg(entry.cFileName).arg(code));
        m_ok = false;
        // A file error ends the whole run, unlike a failed check, and the remaining entries are
        // not tried.
        endRun();
        return;
    }
    if (m_cancelled) {
        endRun();
        return;
    }
    nextEntry();
}

void UpdateRun::endRun()
{
    Q_EMIT logLine(QStringLiteral("更新完成,成功更新%1个文件！").arg(m_successes));
    // Cleared before finished is emitted, so that a slot may call start() again straight away.
    m_running = false;
    Q_EMIT finished(m_ok);
}
