#include "LocalOpenPlatform.h"

#include "base/AnsiCodec.h"
#include "platform/GzipDecoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QXmlStreamWriter>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {
// Child element names of the list elements of the replies.
QString itemName(const QString& listName)
{
    // Each list that may appear in a reply needs its entry here, because JSON arrays carry no name
    // for their elements. A list not named below gets "item" children.
    if (listName == QLatin1String("orders"))
        return QStringLiteral("order");
    if (listName == QLatin1String("promotion_details"))
        return QStringLiteral("promotion_detail");
    if (listName == QLatin1String("trace_list"))
        return QStringLiteral("transit_step_info");
    if (listName == QLatin1String("trades"))
        return QStringLiteral("trade");
    return QStringLiteral("item");
}

// Text of a JSON leaf as it appears in an element. Whole numbers print without decimals and others
// with four, so 3 gives "3" and 12.5 gives "12.5000". Null ends up as empty text, which still
// produces an element.
QString scalarText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', value.toDouble() == qRound64(value.toDouble()) ? 0 : 4);
    return value.toString();
}

// Recurses through objects and arrays. For example, "trades": [{"tid": "1"}] becomes trades >
// trade > tid with the text 1. QJsonObject iterates in key order, so child elements come out
// sorted by name, not in the order of the fixture file.
void writeValue(QXmlStreamWriter& xml, const QString& name, const QJsonValue& value)
{
    if (value.isObject()) {
        xml.writeStartElement(name);
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            writeValue(xml, it.key(), it.value());
        xml.writeEndElement();
    } else if (value.isArray()) {
        xml.writeStartElement(name);
        for (const QJsonValue& item : value.toArray())
            writeValue(xml, itemName(name), item);
        xml.writeEndElement();
    } else {
        xml.writeTextElement(name, scalarText(value));
    }
}

// An object with only the asked-for fields (all when `fields` is empty).
QJsonObject pick(const QJsonObject& object, const QSet<QString>& fields)
{
    // A request without a field list therefore gets the whole object. Only top-level names are
    // compared: "orders" brings that list complete, while a dotted name such as "orders.title"
    // matches no key and is dropped silently.
    if (fields.isEmpty())
        return object;
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (fields.contains(it.key()))
            out.insert(it.key(), it.value());
    }
    return out;
}

QSet<QString> fieldSet(const std::string& fields)
{
    QSet<QString> set;
    // Doubled or trailing commas add nothing: "tid, status,,nick" yields tid, status and nick.
    for (const QString& field : QString::fromStdString(fields).split(u',', Qt::SkipEmptyParts))
        set.insert(field.trimmed());
    return set;
}

// Gives an empty string for an absent field, so callers treat missing and empty alike.
QString param(const std::map<std::string, std::string>& params, const char* name)
{
    const auto it = params.find(name);
    return it == params.end() ? QString() : QString::fromStdString(it->second);
}

// Signature as the gateway checks it: every field but "sign", by name in byte order.
QString expectedSign(const std::map<std::string, std::string>& params, const QString& secret)
{
    // The secret goes both before and after the pairs. With secret "s" and the fields b=2, a=1 and
    // sign=X, the hashed text is "sa1b2s". The std::map already iterates in byte order of the
    // names, so no sorting is needed; another container type would break the signature.
    QByteArray text = secret.toUtf8();
    for (const auto& [name, value] : params) {
        if (name != "sign")
            text += QByteArray::fromStdString(name) + QByteArray::fromStdString(value);
    }
    text += secret.toUtf8();
    // Callers compare this text exactly, so a signature sent in lower-case hex does not match.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

// Wraps whatever `body` writes in one root element named `responseName`. The writer emits UTF-8
// with a declaration saying so, and the GbkXml fault searches for that declaration text.
std::string documentText(const QString& responseName, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(responseName);
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out.toStdString();
}
} // namespace

LocalOpenPlatform::LocalOpenPlatform() = default;

LocalOpenPlatform::~LocalOpenPlatform()
{
    // The route handlers capture `this`, and members are destroyed in reverse order: the request
    // log, fixture and mutex would go before the listener and server. Stopping here ends the
    // serving while they still exist.
    stop();
}

bool LocalOpenPlatform::loadFixture(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // The top level must be an object; a bare array is refused although it is valid JSON. On every
    // failure the fixture set earlier stays in place.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    setFixture(doc.object());
    return true;
}

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QDateTime stampOf(const QJsonValue& value)
{
    // An invalid QDateTime means "not a stamp". The length test wants exactly 19 characters, so a
    // plain date such as "2024-01-02" is left alone by the shifting.
    if (!value.isString() || value.toString().size() != kStampFormat.size())
        return {};
    return QDateTime::fromString(value.toString(), kStampFormat);
}

// Calls `visit` on every value below `value`, letting it replace strings.
void walkStrings(QJsonValue& value, const std::function<void(QJsonValue&)>& visit)
{
    if (value.isObject()) {
        // Qt's JSON containers are values, so this is a copy. Each changed child must be stored
        // back in it, and the copy in `value`, or the replacement is lost on the way up.
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue child = it.value();
            walkStrings(child, visit);
            it.value() = child;
        }
        value = object;
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue child = array.at(i);
            walkStrings(child, visit);
            array.replace(i, child);
        }
        value = array;
    } else {
        // Numbers, booleans and nulls arrive here too, so `visit` has to check the type itself, as
        // stampOf does.
        visit(value);
    }
}

} // namespace

QJsonObject LocalOpenPlatform::movedNearToday(const QJsonObject& fixture, const QDate& today)
{
    // Two passes are needed, since the shift is known only after every stamp has been seen. With a
    // newest stamp on 2024-03-10 and today 2024-03-20, the shift is 9 days, and "2024-03-08
    // 10:00:00" becomes "2024-03-17 10:00:00".
    QJsonValue root(fixture);
    QDate newest;
    walkStrings(root, [&](QJsonValue& value) {
        const QDateTime stamp = stampOf(value);
        if (stamp.isValid() && (!newest.isValid() || stamp.date() > newest))
            newest = stamp.date();
    });
    // Without any stamp there is nothing to measure the shift from, so the fixture goes back
    // unchanged.
    if (!newest.isValid())
        return fixture;
    // Negative when the newest stamp is later than yesterday; the stamps then move back.
    const qint64 days = newest.daysTo(today.addDays(-1));
    walkStrings(root, [&](QJsonValue& value) {
        const QDateTime stamp = stampOf(value);
        if (stamp.isValid())
            value = stamp.addDays(days).toString(kStampFormat);
    });
    return root.toObject();
}

void LocalOpenPlatform::setFixture(const QJsonObject& fixture)
{
    std::lock_guard lock(m_mutex);
    m_fixture = fixture;
}

QJsonObject LocalOpenPlatform::fixture() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it without the lock while a dummy send changes the
    // original.
    return m_fixture;
}

QString LocalOpenPlatform::baseUrl() const
{
    // Meaningful only after a successful start; before the first one the port in it is 0.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

PlatformSettings LocalOpenPlatform::settings() const
{
    PlatformSettings settings;
    settings.gatewayUrl = baseUrl();
    settings.containerUrl = baseUrl() + QStringLiteral("/container");
    settings.authorizeUrl = baseUrl();
    settings.userPageUrl = baseUrl();
    settings.ratePageUrl = baseUrl();
    const QJsonArray pairs = fixture().value(QStringLiteral("defaultPairs")).toArray();
    // Reads at most two pairs; a shorter list leaves the remaining settings entries untouched.
    for (int i = 0; i < 2 && i < pairs.size(); ++i) {
        settings.defaultAppKey[i] = pairs.at(i).toObject().value(QStringLiteral("appkey")).toString();
        settings.defaultAppSecret[i] = pairs.at(i).toObject().value(QStringLiteral("appsecret")).toString();
    }
    return settings;
}

void LocalOpenPlatform::setFault(Fault fault, int count)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
}

LocalOpenPlatform::Fault LocalOpenPlatform::takeFault()
{
    std::lock_guard lock(m_mutex);
    // A negative count is never lowered, so that fault stays until it is changed. With a count of
    // 2, two calls get the fault and the third finds 0 and is answered normally.
    if (m_fault == Fault::None || m_faultCount == 0)
        return Fault::None;
    if (m_faultCount > 0)
        --m_faultCount;
    return m_fault;
}

std::vector<LocalOpenPlatform::Request> LocalOpenPlatform::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LocalOpenPlatform::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void LocalOpenPlatform::record(const Request& request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
}

LocalOpenPlatform::Reply LocalOpenPlatform::errorReply(const QString& code, const QString& msg,
                                                       const QString& subCode, const QString& subMsg) const
{
    // The HTTP status stays 200, so a client sees the failure only in the body. No lock is taken
    // here, which lets answerApi call this while it holds the mutex.
    Reply reply;
    reply.body = documentText(QStringLiteral("error_response"), [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(QStringLiteral("code"), code);
        xml.writeTextElement(QStringLiteral("msg"), msg);
        if (!subCode.isEmpty())
            xml.writeTextElement(QStringLiteral("sub_code"), subCode);
        if (!subMsg.isEmpty())
            xml.writeTextElement(QStringLiteral("sub_msg"), subMsg);
    });
    return reply;
}

// The caller must hold m_mutex. Shops are searched before the default pairs, and only a shop match
// sets `shopIndex`; a default pair leaves it at -1, which answerApi takes as no access to shop
// data. An empty result means the key is unknown.
QString LocalOpenPlatform::secretFor(const QString& appkey, int* shopIndex) const
{
    *shopIndex = -1;
    const QJsonArray shops = m_fixture.value(QStringLiteral("shops")).toArray();
    for (int i = 0; i < shops.size(); ++i) {
        const QJsonObject shop = shops.at(i).toObject();
        // The test for an empty key matters because a shop without an "appkey" entry reads as
        // empty text and would otherwise match it.
        if (!appkey.isEmpty() && shop.value(QStringLiteral("appkey")).toString() == appkey) {
            *shopIndex = i;
            return shop.value(QStringLiteral("appsecret")).toString();
        }
    }
    for (const QJsonValue& pair : m_fixture.value(QStringLiteral("defaultPairs")).toArray()) {
        if (!appkey.isEmpty() && pair.toObject().value(QStringLiteral("appkey")).toString() == appkey)
            return pair.toObject().value(QStringLiteral("appsecret")).toString();
    }
    return {};
}

LocalOpenPlatform::Reply LocalOpenPlatform::answerApi(const std::map<std::string, std::string>& params)
{
    // Held for the whole call, so a dummy send reads and updates the fixture in one step. The
    // mutex is not recursive: calling fixture(), record(), takeFault() or setFixture() from here
    // would lock it twice.
    std::lock_guard lock(m_mutex);
    const QString method = param(params, "method");
    int shopIndex = -1;
    const QString secret = secretFor(param(params, "app_key"), &shopIndex);
    if (secret.isEmpty())
        return errorReply(QStringLiteral("29"), QStringLiteral("Invalid app Key"));
    // Checked before the signature, so a call lacking a timestamp gets code 40 even if it is also
    // signed wrongly. The timestamp only has to be present; its value is not compared with the
    // clock.
    if (param(params, "sign_method") != QLatin1String("md5") || param(params, "v") != QLatin1String("2.0") ||
        param(params, "format") != QLatin1String("xml") || param(params, "timestamp").isEmpty())
        return errorReply(QStringLiteral("40"), QStringLiteral("Missing required arguments"));
    if (param(params, "sign") != expectedSign(params, secret))
        return errorReply(QStringLiteral("25"), QStringLiteral("Invalid signature"));

    // Answered ahead of the shop and session checks, so a default pair is enough for this method.
    if (method == QLatin1String("taobao.user.get")) {
        const QString nick = param(params, "nick");
        for (const QJsonValue& user : m_fixture.value(QStringLiteral("users")).toArray()) {
            if (user.toObject().value(QStringLiteral("nick")).toString() != nick)
                continue;
            const QJsonObject fields =
                pick(user.toObject(), fieldSet(params.count("fields") ? params.at("fields") : ""));
            Reply reply;
            reply.body = documentText(QStringLiteral("user_get_response"), [&](QXmlStreamWriter& xml) {
                writeValue(xml, QStringLiteral("user"), fields);
            });
            return reply;
        }
        return errorReply(QStringLiteral("15"), QStringLiteral("Remote service error"),
                          QStringLiteral("isv.user-not-exist:invalid-nick"), QStringLiteral("用户不存在"));
    }

    // Everything else reads a shop's own data and needs its session key.
    if (shopIndex < 0)
        return errorReply(QStringLiteral("11"), QStringLiteral("Insufficient isv permissions"));
    // `shops`, `shop` and `trades` are copies. Only the dummy send below writes them back.
    QJsonArray shops = m_fixture.value(QStringLiteral("shops")).toArray();
    QJsonObject shop = shops.at(shopIndex).toObject();
    const QString session = param(params, "session");
    // An empty session is refused on its own, because it would equal the missing "sessionkey" of a
    // shop that has none.
    if (session.isEmpty() || session != shop.value(QStringLiteral("sessionkey")).toString())
        return errorReply(QStringLiteral("27"), QStringLiteral("Invalid session"),
                          QStringLiteral("invalid-sessionkey"), QStringLiteral("SessionKey非法"));
    const QString shopNick = shop.value(QStringLiteral("nick")).toString();
    QJsonArray trades = shop.value(QStringLiteral("trades")).toArray();

    if (method == QLatin1String("taobao.trades.sold.get")) {
        const QString buyer = param(params, "buyer_nick");
        const QString status = param(params, "status");
        const QSet<QString> fields = fieldSet(params.count("fields") ? params.at("fields") : "");
        QJsonArray found;
        for (const QJsonValue& value : trades) {
            QJsonObject trade = value.toObject();
            // An empty filter matches every trade; when both buyer and status are given, both must
            // fit.
            if (!buyer.isEmpty() && trade.value(QStringLiteral("buyer_nick")).toString() != buyer)
                continue;
            if (!status.isEmpty() && trade.value(QStringLiteral("status")).toString() != status)
                continue;
            // Filled in before the field selection, so a request that names seller_nick receives
            // it even when the fixture leaves it out.
            if (!trade.contains(QStringLiteral("seller_nick")))
                trade.insert(QStringLiteral("seller_nick"), shopNick);
            found.append(pick(trade, fields));
        }
        Reply reply;
        reply.body = documentText(QStringLiteral("trades_sold_get_response"), [&](QXmlStreamWriter& xml) {
            // With no match the list element is absent altogether and only a total of 0 is sent.
            // There is no paging: the total always equals the number of trades in the reply.
            if (!found.isEmpty())
                writeValue(xml, QStringLiteral("trades"), found);
            xml.writeTextElement(QStringLiteral("total_results"), QString::number(found.size()));
        });
        return reply;
    }

    if (method == QLatin1String("taobao.logistics.trace.search")) {
        const QString tid = param(params, "tid");
        const QJsonObject trace = shop.value(QStringLiteral("traces")).toObject().value(tid).toObject();
        // An unknown tid gives an empty object and lands in the same error as a wrong seller.
        // Setting "fail" to true on a trace lets the fixture force this error for one trade.
        if (param(params, "seller_nick") != shopNick || trace.isEmpty() ||
            trace.value(QStringLiteral("fail")).toBool())
            return errorReply(QStringLiteral("15"), QStringLiteral("Remote service error"),
                              QStringLiteral("isv.logistics-trace-not-found"),
                              QStringLiteral("物流信息不存在"));
        Reply reply;
        reply.body =
            documentText(QStringLiteral("logistics_trace_search_response"), [&](QXmlStreamWriter& xml) {
                xml.writeTextElement(QStringLiteral("tid"), tid);
                // A name missing from the trace is still written, as an empty element.
                for (const char* name : {"out_sid", "company_name", "status"})
                    xml.writeTextElement(QString::fromLatin1(name),
                                         trace.value(QString::fromLatin1(name)).toString());
                writeValue(xml, QStringLiteral("trace_list"),
                           trace.value(QStringLiteral("trace_list")).toArray());
            });
        return reply;
    }

    if (method == QLatin1String("taobao.logistics.dummy.send")) {
        const QString tid = param(params, "tid");
        for (int i = 0; i < trades.size(); ++i) {
            QJsonObject trade = trades.at(i).toObject();
            if (trade.value(QStringLiteral("tid")).toString() != tid)
                continue;
            // Only a trade waiting for shipment can be sent. The first send answers true and
            // changes the status, so repeating it for the same tid answers false.
            const bool canSend =
                trade.value(QStringLiteral("status")).toString() == QLatin1String("WAIT_SELLER_SEND_GOODS");
            if (canSend) {
                // Stored back from the inside out: trade into trades, trades into shop, shop into
                // shops, shops into the fixture. Leaving out one step would lose the change, and
                // later queries would show the old status.
                trade.insert(QStringLiteral("status"), QStringLiteral("WAIT_BUYER_CONFIRM_GOODS"));
                trades.replace(i, trade);
                shop.insert(QStringLiteral("trades"), trades);
                shops.replace(shopIndex, shop);
                m_fixture.insert(QStringLiteral("shops"), shops);
            }
            Reply reply;
            reply.body =
                documentText(QStringLiteral("delivery_dummy_send_response"), [&](QXmlStreamWriter& xml) {
                    xml.writeStartElement(QStringLiteral("shipping"));
                    xml.writeTextElement(QStringLiteral("is_success"),
                                         canSend ? QStringLiteral("true") : QStringLiteral("false"));
                    xml.writeEndElement();
                });
            return reply;
        }
        return errorReply(QStringLiteral("15"), QStringLiteral("Remote service error"),
                          QStringLiteral("isv.logistics-dummy-service-error"), QStringLiteral("交易不存在"));
    }
    return errorReply(QStringLiteral("22"), QStringLiteral("Invalid method"));
}

bool LocalOpenPlatform::start(int port)
{
    stop();
    // Must follow stop(), which sets the flag. Left set, it would end the Slow wait and the Huge
    // and Trickle streams at once.
    m_stopping = false;
    m_server = std::make_unique<httplib::Server>();
    httplib::Server& server = *m_server;

    server.Post("/router/rest", [this](const httplib::Request& req, httplib::Response& res) {
        Request seen{req.method, req.path, req.target, req.body, {}};
        // The request can hold a name several times, but the map keeps one value per name: the
        // last one visited.
        for (const auto& [name, value] : req.params)
            seen.params[name] = value;
        // Recorded before a fault is drawn, so requests() also shows the calls that were answered
        // badly.
        record(seen);
        const Fault fault = takeFault();
        // After the wait this falls through to the ordinary path, so the late reply is a correct
        // one.
        if (fault == Fault::Slow) {
            // Sleep in slices so stopping the server never waits for a slow reply.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_slowMs.load());
            while (!m_stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (fault == Fault::Huge) {
            // This stream never reaches answerApi, so keys and signatures are not checked. The
            // total is copied once, and a later setHugeBytes affects only the next such reply.
            m_hugeSent = 0;
            const qint64 total = m_hugeBytes;
            res.set_chunked_content_provider("text/xml",
                                             [this, total](size_t offset, httplib::DataSink& sink) {
                                                 static const std::string chunk(64 * 1024, 'x');
                                                 // The size is tested only between chunks, so the
                                                 // stream rounds up to whole 64 KiB pieces: a total
                                                 // of 100,000 bytes sends two chunks, 131,072 bytes.
                                                 if (m_stopping || static_cast<qint64>(offset) >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // Returning false abandons the transfer when the
                                                 // client no longer takes data; m_hugeSent then keeps
                                                 // the count up to the last chunk that was written.
                                                 if (!sink.write(chunk.data(), chunk.size()))
                                                     return false;
                                                 m_hugeSent = static_cast<qint64>(offset + chunk.size());
                                                 return true;
                                             });
            return;
        }
        if (fault == Fault::Trickle) {
            // The provider runs after this handler has returned, so it shares ownership of the
            // body; a reference to a local would dangle. The answer is computed once, which means
            // a dummy send takes effect before the first byte leaves.
            auto body = std::make_shared<std::string>(answerApi(seen.params).body);
            res.set_chunked_content_provider(
                "text/xml;charset=UTF-8", [this, body](size_t offset, httplib::DataSink& sink) {
                    if (m_stopping || offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // Sleep in slices so stopping never waits long.
                    const auto until =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_trickleMs.load());
                    while (!m_stopping && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    // `offset` counts the bytes already sent, so it is the index of the next one.
                    // At the default 200 ms, a reply of 300 bytes takes about a minute.
                    return sink.write(body->data() + offset, 1);
                });
            return;
        }
        if (fault == Fault::GzipBomb) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(GzipDecoder::encode(QByteArray(64 * 1024 * 1024, ' ')).toStdString(), "text/xml");
            return;
        }
        // ErrorReply skips answerApi, so it changes no trade and ignores the signature. For the
        // faults in the switch the call has already been carried out: a dummy send has updated the
        // trade even if its reply arrives damaged.
        Reply reply = fault == Fault::ErrorReply
                          ? errorReply(QStringLiteral("7"), QStringLiteral("App Call Limited"),
                                       QStringLiteral("accesscontrol.limited-by-app-access-count"),
                                       QStringLiteral("调用次数超限"))
                          : answerApi(seen.params);
        switch (fault) {
        case Fault::Gzip:
            res.set_header("Content-Encoding", "gzip");
            reply.body = GzipDecoder::encode(QByteArray::fromStdString(reply.body)).toStdString();
            break;
        case Fault::DamagedGzip: {
            QByteArray packed = GzipDecoder::encode(QByteArray::fromStdString(reply.body));
            // A gzip stream ends with four CRC bytes and four length bytes, so the sixth byte from
            // the end is the third of the CRC. The compressed data stays intact, and only a reader
            // that compares the checksum notices the damage.
            packed[packed.size() - 6] =
                static_cast<char>(packed[packed.size() - 6] ^ 0x5a); // inside the CRC-32
            res.set_header("Content-Encoding", "gzip");
            reply.body = packed.toStdString();
            break;
        }
        case Fault::TruncatedGzip: {
            const QByteArray packed = GzipDecoder::encode(QByteArray::fromStdString(reply.body));
            // HTTP coding names ignore case, so this still announces gzip. Half the stream is
            // missing, including the trailer.
            res.set_header("Content-Encoding", "GZIP");
            reply.body = packed.left(packed.size() / 2).toStdString();
            break;
        }
        case Fault::EmptyBody:
            reply.body.clear();
            break;
        case Fault::NotXml:
            // The status remains 200, so only the content type and the body tell that this is no
            // API reply.
            reply.contentType = "text/html";
            reply.body = "<html><body>Service unavailable";
            break;
        case Fault::TruncatedXml:
            reply.body = reply.body.substr(0, reply.body.size() / 2);
            break;
        case Fault::GbkXml: {
            QString text = QString::fromStdString(reply.body);
            // Declaration, header and bytes have to change together, or the reply would contradict
            // itself. The replacement needs the exact text that documentText produces.
            text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"GBK\""));
            reply.contentType = "text/xml;charset=GBK";
            reply.body = toAnsi(text).toStdString();
            break;
        }
        case Fault::Http500:
            // The correct XML body is kept; only the status differs.
            reply.status = 500;
            break;
        case Fault::DeepXml: {
            std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
            for (int i = 0; i < 10000; ++i)
                deep += "<a>";
            for (int i = 0; i < 10000; ++i)
                deep += "</a>";
            reply.body = deep;
            break;
        }
        // None, Slow and ErrorReply arrive here with their reply unchanged; Huge, Trickle and
        // GzipBomb have returned earlier.
        default:
            break;
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    });

    // The container: turns an authorisation code into a session key, handed
    // over in the address it redirects to, or in the reply body.
    server.Get("/container", [this](const httplib::Request& req, httplib::Response& res) {
        Request seen{req.method, req.path, req.target, req.body, {}};
        for (const auto& [name, value] : req.params)
            seen.params[name] = value;
        record(seen);
        const QString code = QString::fromStdString(req.get_param_value("authcode"));
        const QJsonObject fixtureNow = fixture();
        for (const QJsonValue& value : fixtureNow.value(QStringLiteral("shops")).toArray()) {
            const QJsonObject shop = value.toObject();
            // The empty-code test keeps a request without "authcode" from matching a shop that has
            // no code in the fixture.
            if (code.isEmpty() || shop.value(QStringLiteral("authcode")).toString() != code)
                continue;
            // The same pairs serve both ways of handing over. The session is the "sessionkey" that
            // answerApi later compares; top_parameters and top_sign are fixed text, not computed
            // from the request.
            const std::string pairs =
                "top_appkey=" + shop.value(QStringLiteral("appkey")).toString().toStdString() +
                "&top_parameters=ZXhwaXJlc19pbj04NjQwMA&top_session=" +
                shop.value(QStringLiteral("sessionkey")).toString().toStdString() + "&top_sign=c2lnbg";
            // "authMode" in the fixture picks the way for each shop; anything but "body",
            // including no entry, means the redirect.
            if (shop.value(QStringLiteral("authMode")).toString() == QLatin1String("body")) {
                res.set_content(pairs + "\r\n", "text/plain");
            } else {
                res.set_redirect("/container/done?" + pairs);
            }
            return;
        }
        // Sent with the normal success status, so the client has to read the text to learn that
        // the code was refused.
        res.set_content("error=invalid-authcode", "text/plain");
    });
    // Landing page of the redirect. It reads nothing from the query and is not recorded, so a
    // followed redirect leaves one entry in the request log.
    server.Get("/container/done", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>授权成功</body></html>", "text/html;charset=UTF-8");
    });

    // The public user page: the numeric id sits in a link on it. Nicks arrive as
    // GBK bytes; an unknown buyer gets an empty page.
    server.Get("/user/index.htm", [this](const httplib::Request& req, httplib::Response& res) {
        Request seen{req.method, req.path, req.target, req.body, {}};
        for (const auto& [name, value] : req.params)
            seen.params[name] = value;
        record(seen);
        // The parameter is taken as raw bytes and converted by fromAnsi; reading it as UTF-8 would
        // garble Chinese nicks and the lookup would fail.
        const QString nick = fromAnsi(QByteArray::fromStdString(req.get_param_value("user_nick")));
        for (const QJsonValue& user : fixture().value(QStringLiteral("users")).toArray()) {
            if (user.toObject().value(QStringLiteral("nick")).toString() != nick)
                continue;
            // scalarText lets the fixture hold the id as a number or as a string; either way the
            // link gets plain digits such as 123.
            const QString page =
                QStringLiteral("<html><body><a href=\"/user-rate.htm?user_id=%1\">信用</a></body></html>")
                    .arg(scalarText(user.toObject().value(QStringLiteral("user_id"))));
            res.set_content(toAnsi(page).toStdString(), "text/html;charset=GBK");
            return;
        }
        res.set_content("", "text/html");
    });

    // Comes last so that every route is in place before the first connection. A result of 0 means
    // listening failed, and the unused server is dropped.
    m_port = m_listener.start(server, port);
    if (m_port == 0) {
        m_server.reset();
        return false;
    }
    return true;
}

void LocalOpenPlatform::stop()
{
    // The flag goes first so that handlers in a sleep or a stream finish early. The listener then
    // stops before the server it was started with is destroyed. Calling this with nothing running
    // is normal, as start() does it each time; the fixture, fault and request log survive for the
    // next start.
    m_stopping = true;
    m_listener.stop();
    m_server.reset();
}
