/*
 * Carries out blocking HTTP calls. get and postForm hand over to run, which loops over the
 * redirects and has exchangeOnce do one request and reply per hop. exchangeOnce ties socket and
 * timer signals to a local event loop and feeds the bytes read to an HttpResponseParser until the
 * reply is complete, breaks a rule or runs out of time. run then follows the Location or checks
 * the status, undoes gzip and fills the Result. The cookies and the call clock are locals of run,
 * so they span the hops of one call and do not outlive it.
 */
#include "platform/BlockingHttpClient.h"

#include "platform/GzipDecoder.h"

#include "platform/HttpResponseParser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
const QByteArray kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 2.0.50727)";

// Shared by the cap on the body as received and the cap on the unpacked one; with the default cap
// it reads "more than 8388608 bytes".
QString tooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("reply too large: more than %1 bytes").arg(maxBytes);
}

// Form encoding: unreserved characters stay, everything else is %XX of its UTF-8 bytes.
QByteArray formEncode(const QString& text)
{
    // A space becomes %20, not '+', and the separators are escaped too, so "a b&c" gives
    // "a%20b%26c" and cannot split a field.
    return text.toUtf8().toPercentEncoding();
}
} // namespace

BlockingHttpClient::BlockingHttpClient() = default;
BlockingHttpClient::~BlockingHttpClient() = default;

// Joins the fields in list order, duplicates included: a=1 and b="x y" give "a=1&b=x%20y". An
// empty list gives an empty body.
QByteArray BlockingHttpClient::encodeForm(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least its '=', so a non-empty body means a pair went before, even one
        // with an empty name and value.
        if (!body.isEmpty())
            body += '&';
        body += formEncode(name) + '=' + formEncode(value);
    }
    return body;
}

BlockingHttpClient::Result BlockingHttpClient::get(const QUrl& url)
{
    // The null body is what makes this a GET; a non-null but empty one is still a POST.
    return run(url, nullptr);
}

BlockingHttpClient::Result BlockingHttpClient::postForm(const QUrl& url,
                                                        const QList<QPair<QString, QString>>& fields)
{
    const QByteArray body = encodeForm(fields);
    // run has finished with the pointer when it returns, so a local body lives long enough.
    return run(url, &body);
}

namespace {

// The other 3xx codes, such as 304, are not followed and count as final replies.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

quint16 portOf(const QUrl& url)
{
    // A port written in the address wins; otherwise https gives 443 and http 80.
    return static_cast<quint16>(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

// "name=value" of each Set-Cookie field; the attributes after it are not kept:
// cookies live for one call only, across its redirects on the same host.
void keepCookies(const QList<QByteArray>& setCookies, QList<QPair<QByteArray, QByteArray>>& jar)
{
    // For a field "a=1; Path=/" the pair is "a=1", the name "a" and the value "1".
    for (const QByteArray& field : setCookies) {
        const QByteArray pair =
            field.left(field.indexOf(';') < 0 ? field.size() : field.indexOf(';')).trimmed();
        const qsizetype equals = pair.indexOf('=');
        // Skips a field without '=' (-1) and one with an empty name (0).
        if (equals <= 0)
            continue;
        const QByteArray name = pair.left(equals).trimmed();
        const QByteArray value = pair.mid(equals + 1).trimmed();
        // A later cookie replaces the kept one of the same name, so a name is sent once, with its
        // newest value.
        jar.removeIf([&](const auto& kept) { return kept.first == name; });
        jar.append({name, value});
    }
}

QByteArray requestBytes(const QUrl& url, const QByteArray* postBody,
                        const QList<QPair<QByteArray, QByteArray>>& cookies)
{
    // The target is taken in encoded form, so that spaces and non-ASCII characters cannot break
    // the request line.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without its brackets, but the Host field needs them to tell the
    // address from the port.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    // port() is -1 when the address names none; the Host field then leaves it out and the scheme's
    // default applies.
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());

    QByteArray request = (postBody ? "POST " : "GET ") + target + " HTTP/1.1\r\n";
    request += "Host: " + host + "\r\n";
    request += "User-Agent: " + kUserAgent + "\r\n";
    request += "Accept-Language: zh-cn\r\n";
    // Compression is asked for by no one; a gzip body is undone below all the same.
    request += "Accept-Encoding: text/html\r\n";
    request += "Cache-Control: no-cache\r\n";
    // One request per connection: nothing of the reply is left to read after it.
    request += "Connection: close\r\n";
    if (!cookies.isEmpty()) {
        // Puts all cookies in one field, as in "Cookie: a=1; b=2".
        QByteArray line;
        for (const auto& [name, value] : cookies)
            line += (line.isEmpty() ? "" : "; ") + name + '=' + value;
        request += "Cookie: " + line + "\r\n";
    }
    if (postBody) {
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
        // Sent for an empty form as well, as 0, so the server knows that no body bytes follow.
        request += "Content-Length: " + QByteArray::number(postBody->size()) + "\r\n";
    }
    request += "\r\n";
    if (postBody)
        request += *postBody;
    return request;
}

} // namespace

// Each pass of the loop is one exchange; it ends with a return, on a final reply or on an error,
// or moves url to the next hop.
BlockingHttpClient::Result BlockingHttpClient::run(const QUrl& startUrl, const QByteArray* startBody)
{
    Result result;
    // Applied to the start address and to each redirect target, so a Location cannot lead to
    // another scheme such as file.
    const auto validUrl = [](const QUrl& url) {
        return url.isValid() && !url.host().isEmpty() &&
               (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    };
    if (!validUrl(startUrl)) {
        result.error = QStringLiteral("invalid address");
        return result;
    }

    // Started once for all hops: if earlier hops took 12000 of 30000 ms, the next one gets 18000.
    QElapsedTimer callClock;
    callClock.start();
    QUrl url = startUrl;
    // A copy, because a redirect may drop the body while the caller's stays const.
    QByteArray postBody = startBody ? *startBody : QByteArray();
    bool post = startBody != nullptr;
    QList<QPair<QByteArray, QByteArray>> cookies;
    constexpr int kMaxRedirects = 10;

    for (int hop = 0;; ++hop) {
        result.finalUrl = url;
        const Exchange exchange = exchangeOnce(url, post ? &postBody : nullptr, cookies,
                                               m_callTimeoutMs - static_cast<int>(callClock.elapsed()));
        // Copied before the error check, so a call that fails midway through the body still
        // reports the status it got.
        result.status = exchange.status;
        if (!exchange.error.isEmpty()) {
            result.error = exchange.error;
            return result;
        }
        // Done before the redirect is looked at, so a cookie set by a redirecting reply goes out
        // with the next hop.
        if (m_cookies)
            keepCookies(exchange.setCookies, cookies);
        // A redirect status without a Location has nowhere to go and is treated as the final
        // reply.
        if (!isRedirect(exchange.status) || exchange.location.isEmpty()) {
            result.rawEncoding = exchange.contentEncoding;
            // The body of an error reply is not passed on; status, finalUrl and rawEncoding are
            // filled in for the caller.
            if (exchange.status >= 400) {
                result.error = QStringLiteral("the server replied %1 %2")
                                   .arg(exchange.status)
                                   .arg(QString::fromLatin1(exchange.reason));
                return result;
            }
            QByteArray body = exchange.body;
            // An empty body is let through even when labelled gzip, since the decoder would call
            // it damaged. Bodies with another encoding stay as received, and rawEncoding tells the
            // caller.
            if (!body.isEmpty() && result.rawEncoding.trimmed().compare("gzip", Qt::CaseInsensitive) == 0) {
                QByteArray plain;
                switch (GzipDecoder::decode(body, m_maxBodyBytes, &plain)) {
                case GzipDecoder::Outcome::Ok:
                    break;
                case GzipDecoder::Outcome::TooLarge:
                    result.error =
                        tooLargeMessage(m_maxBodyBytes) + QStringLiteral(" once unpacked from gzip");
                    return result;
                case GzipDecoder::Outcome::Damaged:
                    result.error = QStringLiteral("damaged gzip body");
                    return result;
                }
                body = std::move(plain);
            }
            result.body = std::move(body);
            result.ok = true;
            return result;
        }
        // hop counts from 0, so ten redirects are followed and the eleventh redirecting reply ends
        // the call.
        if (hop >= kMaxRedirects) {
            result.error = QStringLiteral("more than %1 redirects").arg(kMaxRedirects);
            return result;
        }
        // Location may be relative: "d" received from a page at /a/c leads to /a/d on the same
        // host.
        const QUrl next = url.resolved(QUrl::fromEncoded(exchange.location));
        if (!validUrl(next)) {
            result.error = QStringLiteral("redirected to an invalid address");
            return result;
        }
        // Never from an encrypted connection to a plain one.
        if (url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http")) {
            result.error = QStringLiteral("redirected from https to http");
            return result;
        }
        if (next.host().compare(url.host(), Qt::CaseInsensitive) != 0)
            cookies.clear();
        // As browsers do: 303, and 301/302 after a POST, continue with a GET.
        if (exchange.status == 303 || (post && (exchange.status == 301 || exchange.status == 302))) {
            // 307 and 308 do not come here, so they repeat the POST with its body.
            post = false;
            postBody.clear();
        }
        url = next;
    }
}

// Runs the exchange as a set of handlers sharing the locals below. Whichever handler finishes
// first calls end(), and the flags it leaves are turned into one error text after the loop.
BlockingHttpClient::Exchange
BlockingHttpClient::exchangeOnce(const QUrl& url, const QByteArray* postBody,
                                 const QList<QPair<QByteArray, QByteArray>>& cookies, int msLeft)
{
    Exchange exchange;
    // Earlier hops may have used up the whole call time; no connection is opened then.
    if (msLeft <= 0) {
        exchange.error = QStringLiteral("no complete reply within %1 ms").arg(m_callTimeoutMs);
        return exchange;
    }
    const bool secure = url.scheme() == QLatin1String("https");
    if (secure && !QSslSocket::supportsSsl()) {
        exchange.error = QStringLiteral("no TLS support for an https address");
        return exchange;
    }
    // Made on this thread for this call: a socket must live on the thread that uses it.
    std::unique_ptr<QTcpSocket> socket(secure ? new QSslSocket : new QTcpSocket);
    socket->setProxy(QNetworkProxy::NoProxy);
    // Qt reads no further ahead than this: a flood stays in the kernel's
    // buffers and the peer's, not in this process.
    socket->setReadBufferSize(kSocketBufferBytes);

    HttpResponseParser parser(m_maxBodyBytes);
    const QByteArray request = requestBytes(url, postBody, cookies);

    // Also the context object of the connections below. It is declared after the socket and so
    // destroyed before it, which cuts the handlers off before the socket's own destructor runs.
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    idle.setInterval(m_readTimeoutMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setInterval(msLeft);
    bool timedOut = false;
    bool pastDeadline = false;
    bool ended = false;
    QString socketError;

    // Several signals can report the same ending, so only the first call counts; later ones find
    // ended set.
    const auto end = [&] {
        if (ended)
            return;
        ended = true;
        idle.stop();
        deadline.stop();
        loop.quit();
    };
    // Empties the socket's buffer instead of reading once, because readyRead is not promised again
    // for bytes left behind. Each call also restarts the idle timer.
    const auto readSome = [&] {
        if (ended)
            return;
        idle.start();
        char buffer[16 * 1024];
        while (!ended) {
            const qint64 got = socket->read(buffer, sizeof buffer);
            if (got <= 0)
                break;
            // feed returns false once the reply is refused; complete() stops the reading without
            // waiting for the server to close.
            if (!parser.feed(buffer, static_cast<qsizetype>(got)) || parser.complete())
                end();
        }
    };

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        end();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        end();
    });
    const auto sendRequest = [&] {
        idle.start();
        socket->write(request);
    };
    if (secure) {
        // A TLS socket emits connected before its handshake, so the request waits for encrypted.
        // No handler here ignores sslErrors, so a certificate that fails the check ends in
        // errorOccurred.
        QObject::connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, &loop, sendRequest);
    } else {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, sendRequest);
    }
    // Bytes going out count as activity, so a long upload is not cut off by the read time-out.
    QObject::connect(socket.get(), &QTcpSocket::bytesWritten, &loop, [&] {
        if (!ended)
            idle.start();
    });
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, readSome);
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
        // Bytes may still be buffered when the connection closes. They are parsed first; only then
        // can finish() judge whether the close is a proper end.
        readSome();
        if (!ended) {
            parser.finish();
            end();
        }
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError error) {
                         if (ended)
                             return;
                         // The server closing is the normal end of a reply without a length, so it
                         // is handled like disconnected and not reported as a socket error.
                         if (error == QAbstractSocket::RemoteHostClosedError) {
                             readSome();
                             if (!ended) {
                                 parser.finish();
                                 end();
                             }
                             return;
                         }
                         socketError = socket->errorString();
                         end();
                     });

    // Both timers start before connecting, so the name lookup and the connection attempt fall
    // under the limits too.
    idle.start();
    deadline.start();
    if (secure)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), portOf(url));
    else
        socket->connectToHost(url.host(), portOf(url));
    // A handler may already have called end() during the connect call. quit() has no effect on a
    // loop that is not yet running, so entering it then would wait with both timers stopped.
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket->abort();

    // Stays 0 until the reply's head is complete, which Result documents as no status.
    exchange.status = parser.headersComplete() ? parser.status() : 0;
    exchange.reason = parser.reason();
    // The cap is checked first: a flood that starves the loop can also trip a timer.
    if (parser.tooLarge()) {
        exchange.error = tooLargeMessage(m_maxBodyBytes);
    } else if (pastDeadline) {
        exchange.error = QStringLiteral("no complete reply within %1 ms").arg(m_callTimeoutMs);
    } else if (timedOut) {
        exchange.error = QStringLiteral("no data for %1 ms").arg(m_readTimeoutMs);
    } else if (!socketError.isEmpty()) {
        exchange.error = socketError;
    } else if (parser.failed()) {
        exchange.error = parser.error();
    } else if (!parser.complete()) {
        exchange.error = QStringLiteral("the connection closed before the reply was complete");
    }
    // With an error set, only status and reason go back with it; a partial body is not handed out.
    if (!exchange.error.isEmpty())
        return exchange;
    exchange.location = parser.header("Location");
    exchange.contentEncoding = parser.header("Content-Encoding");
    exchange.setCookies = parser.headers("Set-Cookie");
    exchange.body = parser.takeBody();
    return exchange;
}
