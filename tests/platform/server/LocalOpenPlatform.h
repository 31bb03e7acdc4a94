#pragma once

#include "LoopbackListener.h"
#include "records/PlatformSettings.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A small open platform on a loopback port, for the tests and the demo. It
// answers "taobao.user.get", "taobao.trades.sold.get",
// "taobao.logistics.trace.search" and "taobao.logistics.dummy.send" from a
// fixture of shops, checks every request's signature (and, for shop data, its
// session key) the way the real gateway does, exchanges authorisation codes for
// session keys through a redirect or a reply body, serves the public user page,
// and can be told to misbehave.
class LocalOpenPlatform
{
public:
    enum class Fault {
        None,
        Gzip,        // correct reply, gzip-encoded
        DamagedGzip, // gzip with a wrong CRC in the trailer
        TruncatedGzip,
        EmptyBody,
        NotXml,
        TruncatedXml,
        GbkXml, // declared and encoded as GBK
        Http500,
        Slow,       // answers only after slowMs
        Huge,       // streams far more than any reply may hold, chunked (hugeBytes)
        ErrorReply, // a platform error for every method
        Trickle,    // a correct reply, one byte every trickleMs
        GzipBomb,   // a small gzip body that unpacks to far more than any reply may hold
        DeepXml,    // a well-formed reply nested 10,000 levels deep
    };

    struct Request
    {
        std::string method; // HTTP method
        std::string path;
        std::string target; // path and query as received
        std::string body;
        std::map<std::string, std::string> params; // decoded form and query fields
    };

    LocalOpenPlatform();
    ~LocalOpenPlatform();
    LocalOpenPlatform(const LocalOpenPlatform&) = delete;
    LocalOpenPlatform& operator=(const LocalOpenPlatform&) = delete;

    // Reads the fixture (see data/openplatform/shops.json); false when it is not valid JSON.
    bool loadFixture(const QString& fileName);
    void setFixture(const QJsonObject& fixture);
    // The fixture with every time stamp ("yyyy-MM-dd hh:mm:ss") moved by the
    // same number of days, so that the newest falls on the day before `today`:
    // a demo shows orders of this week, in their order and at their hours.
    static QJsonObject movedNearToday(const QJsonObject& fixture, const QDate& today);

    // Listens on 127.0.0.1 (port 0: any free port); false when that fails.
    bool start(int port = 0);
    void stop();
    int port() const { return m_port; }
    QString baseUrl() const;
    // Every address setting pointing at this server, with the fixture's default pairs.
    PlatformSettings settings() const;

    // Misbehaviour for the next `count` API replies (-1: until changed).
    void setFault(Fault fault, int count = -1);
    void setSlowMs(int ms) { m_slowMs = ms; }
    void setTrickleMs(int ms) { m_trickleMs = ms; }
    void setHugeBytes(qint64 bytes) { m_hugeBytes = bytes; }
    // Body bytes handed to the socket for the last Huge reply.
    qint64 hugeBytesSent() const { return m_hugeSent; }

    std::vector<Request> requests() const;
    void clearRequests();
    // A shop's trades as they are now (dummy sends change their status).
    QJsonObject fixture() const;

private:
    struct Reply
    {
        int status = 200;
        std::string contentType = "text/xml;charset=UTF-8";
        std::string body;
    };

    void record(const Request& request);
    Fault takeFault();
    Reply answerApi(const std::map<std::string, std::string>& params);
    Reply errorReply(const QString& code, const QString& msg, const QString& subCode = {},
                     const QString& subMsg = {}) const;
    QString secretFor(const QString& appkey, int* shopIndex) const;

    std::unique_ptr<httplib::Server> m_server;
    LoopbackListener m_listener;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_slowMs{8000};
    std::atomic<int> m_trickleMs{200};
    std::atomic<qint64> m_hugeBytes{64 * 1024 * 1024};
    std::atomic<qint64> m_hugeSent{0};

    mutable std::mutex m_mutex;
    QJsonObject m_fixture;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    std::vector<Request> m_requests;
};
