/*
 * Runs an HTTP server on the loopback address that answers SOAP posts and GET requests from data
 * held in memory. The setters fill this data under m_mutex and the request handlers read it under
 * the same lock, so what is served can change while the server runs. start() registers the
 * handlers and then listens; offerFile() and config() build addresses from the port it stores, so
 * they belong after it. The current Mode decides where a request leaves the normal path: in the
 * POST handler, in answerSoap() or in the GET handler.
 */
#include "LocalService.h"

#include "service/SettingsBlock.h"
#include "service/SoapXml.h"
#include "service/UpdateSignature.h"

#include <QCryptographicHash>

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <thread>

namespace {
QByteArray zlibPack(const QByteArray& bytes)
{
    // compressBound() gives the worst-case size, so the buffer is large enough for any input.
    // compress2() then overwrites size with the length really used, and the resize below cuts off
    // the unused tail.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uLong>(bytes.size()), 6);
    packed.resize(static_cast<qsizetype>(size));
    return packed;
}

// Upper-case hex, the form used both for a file's cFileMac and for the cMac values that the
// misbehaving modes put in.
QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
} // namespace

// Defined here and not in the header, because the unique_ptr member needs the complete
// httplib::Server, which the header only declares.
LocalService::LocalService() = default;

LocalService::~LocalService()
{
    stop();
}

QString LocalService::baseUrl() const
{
    // m_port is 0 until start() has succeeded, so an address taken earlier is of no use.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString LocalService::endpoint() const
{
    return baseUrl() + QStringLiteral("/WebUserCSrv.asmx");
}

ServiceConfig LocalService::config() const
{
    std::lock_guard lock(m_mutex);
    ServiceConfig c;
    // endpoint() and baseUrl() take no lock, so they can be called while m_mutex is held; the
    // mutex is not recursive.
    c.url = endpoint();
    c.nameSpace = m_ns;
    c.settingsKey = m_settingsKey;
    c.digestSuffix = m_digestSuffix;
    c.reloadKey = m_reloadKey;
    // Only the public half leaves this class; the private key stays here for serveFile().
    c.signingKey = UpdateSignature::publicKeyOf(m_privateKey);
    c.newsPage = baseUrl() + QStringLiteral("/news.html");
    return c;
}

void LocalService::setSecrets(const QString& nameSpace, const QByteArray& settingsKey,
                              const QString& digestSuffix, const QString& reloadKey)
{
    std::lock_guard lock(m_mutex);
    m_ns = nameSpace;
    m_settingsKey = settingsKey;
    m_digestSuffix = digestSuffix;
    m_reloadKey = reloadKey;
}

void LocalService::setSigningKey(const QByteArray& privateKey)
{
    std::lock_guard lock(m_mutex);
    m_privateKey = privateKey;
}

void LocalService::setSettings(const QString& account, const QString& lines)
{
    std::lock_guard lock(m_mutex);
    m_settings.insert(account, lines);
}

void LocalService::setDefaultSettings(const QString& lines)
{
    std::lock_guard lock(m_mutex);
    m_defaultSettings = lines;
}

void LocalService::serveFile(const QString& name, const QByteArray& bytes, bool signature)
{
    std::lock_guard lock(m_mutex);
    const QString path = QStringLiteral("/files/") + name;
    m_files.insert(path, {bytes, "application/octet-stream", {}});
    // The signature covers the bytes exactly as served, which for offerFile() means the packed
    // ones. It is made now, so the key must be set before the file; without a key there is no .sig
    // entry and asking for it gives 404.
    if (signature && !m_privateKey.isEmpty())
        m_files.insert(path + QStringLiteral(".sig"),
                       {UpdateSignature::formatSignatureFile(UpdateSignature::sign(m_privateKey, bytes)),
                        "text/plain",
                        {}});
}

tFileInfo LocalService::offerFile(const QString& fileName, const QString& version, const QByteArray& content,
                                  bool forced)
{
    const QByteArray packed = zlibPack(content);
    // serveFile() and addEntry() each take the lock themselves, so this method must not hold it.
    // The file goes in first, so that a listed entry can already be downloaded.
    serveFile(fileName, packed);
    tFileInfo entry;
    entry.cFileName = fileName;
    entry.cLoadUrl = baseUrl() + QStringLiteral("/files/") + fileName;
    entry.cVerNumber = version;
    entry.iSysType = 1;
    // The digest is that of the download, not of the unpacked content.
    entry.cFileMac = md5Hex(packed);
    entry.bIsForceUp = forced;
    addEntry(entry);
    return entry;
}

void LocalService::addEntry(const tFileInfo& entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.append(entry);
}

void LocalService::clearEntries()
{
    std::lock_guard lock(m_mutex);
    // Only the list is emptied; the files stay available at their addresses.
    m_entries.clear();
}

void LocalService::servePage(const QString& path, const QString& html)
{
    std::lock_guard lock(m_mutex);
    m_files.insert(path, {html.toUtf8(), "text/html; charset=utf-8", {}});
}

void LocalService::serveRedirect(const QString& path, const QString& target)
{
    std::lock_guard lock(m_mutex);
    // A target that is not empty is what marks a record as a redirect in the GET handler; the
    // bytes and the content type are then not looked at.
    m_files.insert(path, {{}, {}, target.toUtf8()});
}

std::string LocalService::answerSoap(const std::string& body, int* status)
{
    SoapNode header;
    SoapNode request;
    QString error;
    *status = 200;
    // Parsing touches no shared state, so it runs before the lock is taken.
    if (!parseSoapEnvelope(QByteArray::fromStdString(body), &header, &request, &error)) {
        *status = 500;
        return writeSoapFault(error).toStdString();
    }
    std::lock_guard lock(m_mutex);
    if (request.name == QLatin1String("GetFileInfo")) {
        ++m_fileInfoCalls;
        return writeGetFileInfoReply(m_ns, static_cast<int>(m_entries.size()), m_entries).toStdString();
    }
    if (request.name != QLatin1String("GetSetData")) {
        *status = 500;
        return writeSoapFault(QStringLiteral("unknown operation ") + request.name).toStdString();
    }
    // Counted before the digest check, so a call with a bad digest raises both this counter and
    // m_badDigestCalls.
    ++m_setDataCalls;
    tUserH h;
    h.iSysType = header.childText(QStringLiteral("iSysType")).toInt();
    h.cAccount = header.childText(QStringLiteral("cAccount"));
    h.dDate = parseSoapDateTime(header.childText(QStringLiteral("dDate")));
    h.cVer = header.childText(QStringLiteral("cVer"));
    const int sysType = request.childText(QStringLiteral("iSysType")).toInt();
    const int userType = request.childText(QStringLiteral("iUserType")).toInt();
    // The digest is worked out again from the header's fields, the two types in the request and
    // the shared suffix. A difference in any of these gives result -2 with no data, not a fault.
    if (headerDigest(h, sysType, userType, m_digestSuffix) != header.childText(QStringLiteral("cMac"))) {
        ++m_badDigestCalls;
        return writeGetSetDataReply(m_ns, -2, nullptr).toStdString();
    }
    const QString lines = m_settings.value(h.cAccount, m_defaultSettings);
    tSysData data;
    data.iSysType = sysType;
    data.iUserType = userType;
    // encode() also fills data.cMac; the two modes below change the finished record.
    data.Data = SettingsBlock::encode(lines, m_settingsKey, &data.cMac);
    if (m_mode == Mode::WrongDigest) {
        // The block stays intact; only the digest is that of other bytes, one "x" longer.
        data.cMac = md5Hex(data.Data + "x");
    } else if (m_mode == Mode::DamagedBlock) {
        data.Data = QByteArray(64, '\x5A');
        // The digest is made to fit the damaged bytes, so the client passes its digest check and
        // fails only when it opens the block.
        data.cMac = md5Hex(data.Data);
    }
    return writeGetSetDataReply(m_ns, 0, &data).toStdString();
}

bool LocalService::start(int port)
{
    // Cleared here because stop() leaves it set; otherwise Slow and Silent would not wait after a
    // restart.
    m_stopping = false;
    m_server = std::make_unique<httplib::Server>();
    httplib::Server& server = *m_server;
    // A waiting Slow or Silent call occupies one worker thread; with eight, others remain to
    // answer further requests.
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };

    // Sleeps in steps of 10 ms and not in one piece, so that stop() does not have to wait for a
    // call held for 60 seconds.
    auto waitOrStop = [this](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    server.Post("/WebUserCSrv.asmx", [this, waitOrStop](const httplib::Request& req, httplib::Response& res) {
        switch (m_mode.load()) {
        case Mode::Silent:
            waitOrStop(60000);
            return;
        case Mode::Slow:
            waitOrStop(m_slowMs);
            break;
        case Mode::Fault:
            res.status = 500;
            res.set_content(writeSoapFault(QStringLiteral("told to fail")).toStdString(),
                            "application/soap+xml; charset=utf-8");
            return;
        case Mode::NotXml:
            res.set_content("<html>not a service", "text/html");
            return;
        // The other modes get a normal reply here; they take effect in answerSoap() or in the GET
        // handler.
        default:
            break;
        }
        int status = 200;
        const std::string reply = answerSoap(req.body, &status);
        res.status = status;
        res.set_content(reply, "application/soap+xml; charset=utf-8");
    });

    server.Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        Served served;
        {
            // The lock covers only the look-up and the copy, so a long download does not block the
            // setters or other requests.
            std::lock_guard lock(m_mutex);
            const QString path = QString::fromStdString(req.path);
            if (!m_files.contains(path)) {
                res.status = 404;
                return;
            }
            served = m_files.value(path);
        }
        if (!served.redirect.isEmpty()) {
            res.set_redirect(served.redirect.toStdString());
            return;
        }
        // The provider below runs after this handler has returned, so it shares ownership of the
        // bytes instead of pointing at a local variable.
        auto bytes = std::make_shared<QByteArray>(served.bytes);
        // Signatures still arrive whole in this mode; every other path is cut, pages included.
        const bool broken = m_mode == Mode::BrokenDownload && req.path.find(".sig") == std::string::npos;
        const size_t stopAt =
            broken ? static_cast<size_t>(bytes->size() / 2) : static_cast<size_t>(bytes->size());
        // The full size is announced even when the transfer will stop early: of 1001 bytes, 500
        // are sent and the client can tell that the rest is missing.
        res.set_content_provider(static_cast<size_t>(bytes->size()), served.contentType.toStdString(),
                                 [bytes, stopAt](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset >= stopAt)
                                         return false; // the connection breaks off
                                     // The check above keeps stopAt - offset above zero, so the
                                     // unsigned subtraction cannot wrap around.
                                     const size_t n = std::min({length, stopAt - offset, size_t(256 * 1024)});
                                     sink.write(bytes->constData() + offset, n);
                                     return true;
                                 });
    });

    m_port = m_listener.start(server, port);
    // Port 0 means that listening failed; the server is dropped and start() can be called again.
    if (m_port == 0) {
        m_server.reset();
        return false;
    }
    return true;
}

void LocalService::stop()
{
    // The flag comes first, so that held calls end within about 10 ms. The server goes last,
    // because the listener was given a reference to it.
    m_stopping = true;
    m_listener.stop();
    m_server.reset();
}
