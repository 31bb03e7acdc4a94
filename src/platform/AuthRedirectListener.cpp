/*
 * Receives the browser's return from an authorisation page on a local HTTP port. The caller
 * listens first, then opens the address from authorizeUrl, which carries the return address and a
 * random state. Each connection's request head is collected until it is complete and then parsed;
 * the first request with the right path and state is passed to onReply, and later ones are turned
 * away.
 */
#include "AuthRedirectListener.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Fills 16 bytes as four 32-bit numbers from the system generator, which gives 32 hex digits.
QString randomState()
{
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

// A missing key gives an empty string, just like an empty value.
QString queryValue(const QUrlQuery& query, const char* key)
{
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).trimmed();
}

// Content-Length counts the UTF-8 bytes of the body, not its characters, so the text is encoded
// before its size is taken. Any status other than 200 gets the reason "Bad Request".
QByteArray page(int status, const QString& text)
{
    const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    const QByteArray reason = status == 200 ? "OK" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// Tells two outcomes apart: a request that is not the expected return stays unaccepted, while one
// that reports a failed authorisation is accepted and carries an error.
AuthRedirectRequest parseAuthRedirectRequest(const QByteArray& head, const QString& path,
                                             const QString& state)
{
    AuthRedirectRequest result;
    const int lineEnd = head.indexOf("\r\n");
    // Only the request line matters; the header lines after it are ignored.
    const QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[2].startsWith("HTTP/1.")) {
        result.reply.error = QStringLiteral("not an HTTP GET request");
        return result;
    }
    const QUrl url(QString::fromLatin1(parts[1]), QUrl::StrictMode);
    // The target must be a bare path with a query; one with a scheme is refused.
    if (!url.isValid() || !url.isRelative() || url.path() != path) {
        result.reply.error = QStringLiteral("unknown address");
        return result;
    }
    const QUrlQuery query(url);
    // An empty expected state is refused outright, because a request without a state would
    // otherwise match it.
    if (state.isEmpty() || queryValue(query, "state") != state) {
        result.reply.error = QStringLiteral("the reply does not belong to this authorisation");
        return result;
    }
    result.accepted = true;
    AuthRedirect& reply = result.reply;
    reply.code = queryValue(query, "code");
    if (reply.code.isEmpty())
        reply.code = queryValue(query, "authcode");
    reply.sessionKey = queryValue(query, "top_session");
    QString error = queryValue(query, "error_description");
    if (error.isEmpty())
        error = queryValue(query, "error");
    // An error outranks a code or session key sent along with it, and both are cleared, so a reply
    // with an error never carries a result.
    if (!error.isEmpty()) {
        reply.error = error;
        reply.code.clear();
        reply.sessionKey.clear();
    } else if (!reply.hasResult()) {
        reply.error = QStringLiteral("授权返回中没有授权码");
    }
    return result;
}

// The state is drawn once and stays the same for the listener's lifetime, even when it listens
// again.
AuthRedirectListener::AuthRedirectListener() : m_state(randomState()) {}

AuthRedirectListener::~AuthRedirectListener()
{
    close();
}

// Port 0 lets the system pick a free port, so the return address is known only after this
// succeeds. On failure the server is dropped and isListening stays false.
bool AuthRedirectListener::listen()
{
    m_server = std::make_unique<QTcpServer>();
    m_server->setMaxPendingConnections(4);
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { onConnection(); });
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        m_server.reset();
        return false;
    }
    return true;
}

bool AuthRedirectListener::isListening() const
{
    return m_server && m_server->isListening();
}

// Can be called repeatedly or without a server. Accepted sockets are children of the server, so
// destroying it ends open connections too.
void AuthRedirectListener::close()
{
    if (m_server)
        m_server->close();
    m_server.reset();
}

QString AuthRedirectListener::redirectUri() const
{
    if (!isListening())
        return {};
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(QLatin1String(kPath));
}

// Keeps any query the page address already has. When not listening, neither the return address nor
// the state is added.
QString AuthRedirectListener::authorizeUrl(const QString& authorizePage) const
{
    if (authorizePage.isEmpty())
        return {};
    QUrl url(authorizePage);
    QUrlQuery query(url);
    if (isListening()) {
        // Encoded beforehand because QUrlQuery would leave characters such as ':' and '/' as they
        // are.
        query.addQueryItem(QStringLiteral("redirect_uri"),
                           QString::fromLatin1(QUrl::toPercentEncoding(redirectUri())));
        query.addQueryItem(QStringLiteral("state"), m_state);
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void AuthRedirectListener::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
    }
}

void AuthRedirectListener::onReadable(QTcpSocket* socket)
{
    // A request may arrive in pieces; what has come so far is kept as a property of its socket.
    QByteArray head = socket->property("head").toByteArray();
    // Reads at most one byte beyond the limit, which is enough to tell a head that is too long
    // from one that just fits.
    head += socket->read(kMaxHeadBytes + 1 - head.size());
    if (head.size() > kMaxHeadBytes) {
        socket->write(page(400, QStringLiteral("请求过长")));
        socket->disconnectFromHost();
        return;
    }
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    const AuthRedirectRequest request = parseAuthRedirectRequest(head, QLatin1String(kPath), m_state);
    // A refused request leaves m_done unset, so a stray browser request does not end the wait for
    // the real one.
    if (!request.accepted || m_done) {
        socket->write(page(400, QStringLiteral("无效的授权返回。")));
        socket->disconnectFromHost();
        return;
    }
    m_done = true;
    socket->write(page(200, request.reply.hasResult()
                                ? QStringLiteral("授权完成，请返回程序。")
                                : QStringLiteral("授权没有成功，请返回程序查看原因。")));
    // Closes only after the page written above has been sent.
    socket->disconnectFromHost();
    // Called for a failed authorisation too, so the receiver has to look at the reply's error.
    if (onReply)
        onReply(request.reply);
}
