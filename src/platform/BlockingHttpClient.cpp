#include "platform/BlockingHttpClient.h"

#include "platform/GzipDecoder.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {
const QByteArray kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 2.0.50727)";

QString tooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("reply too large: more than %1 bytes").arg(maxBytes);
}

// Form encoding: unreserved characters stay, everything else is %XX of its UTF-8 bytes.
QByteArray formEncode(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}
} // namespace

BlockingHttpClient::BlockingHttpClient() = default;
BlockingHttpClient::~BlockingHttpClient() = default;

QByteArray BlockingHttpClient::encodeForm(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += formEncode(name) + '=' + formEncode(value);
    }
    return body;
}

BlockingHttpClient::Result BlockingHttpClient::get(const QUrl& url)
{
    return run(url, nullptr);
}

BlockingHttpClient::Result BlockingHttpClient::postForm(const QUrl& url,
                                                        const QList<QPair<QString, QString>>& fields)
{
    const QByteArray body = encodeForm(fields);
    return run(url, &body);
}

BlockingHttpClient::Result BlockingHttpClient::run(const QUrl& url, const QByteArray* postBody)
{
    Result result;
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("invalid address");
        return result;
    }

    // Made on this thread for this call: the manager must live on the thread that uses it.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!m_cookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept-Language", "zh-cn");
    // Setting Accept-Encoding ourselves keeps Qt from undoing compression on its
    // own; a gzip body is undone below, with its trailer checked.
    request.setRawHeader("Accept-Encoding", "text/html");
    request.setRawHeader("Connection", "Keep-Alive");
    request.setRawHeader("Cache-Control", "no-cache");
    if (postBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));

    std::unique_ptr<QNetworkReply> reply(postBody ? manager.post(request, *postBody) : manager.get(request));

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    idle.setInterval(m_readTimeoutMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setInterval(m_callTimeoutMs);
    bool timedOut = false;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool aborted = false;
    QByteArray body;
    // Aborting twice upsets the reply; every reason to stop goes through here.
    const auto stop = [&] {
        idle.stop();
        deadline.stop();
        if (!aborted) {
            aborted = true;
            // Not from inside the reply's own signal: the reply is still busy there.
            QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        stop();
    });
    // Counted as it arrives, before it is read: whatever the framing, a body
    // past the cap ends the call here.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (!aborted && received > m_maxBodyBytes) {
            tooLarge = true;
            stop();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&] {
        if (!aborted)
            idle.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        if (aborted)
            return;
        idle.start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBodyBytes) {
            tooLarge = true;
            stop();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (aborted)
            return;
        idle.start();
        // Redirect responses carry bodies of their own; only the final one counts.
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            reply->readAll();
            return;
        }
        body += reply->readAll();
        if (body.size() > m_maxBodyBytes) {
            tooLarge = true;
            stop();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&] { body.clear(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start();
    deadline.start();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    deadline.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.finalUrl = reply->url();
    result.rawEncoding = reply->rawHeader("Content-Encoding");
    // The cap is checked first: a flood that starves the loop can also trip a timer.
    if (tooLarge) {
        result.error = tooLargeMessage(m_maxBodyBytes);
        return result;
    }
    if (pastDeadline) {
        result.error = QStringLiteral("no complete reply within %1 ms").arg(m_callTimeoutMs);
        return result;
    }
    if (timedOut) {
        result.error = QStringLiteral("no data for %1 ms").arg(m_readTimeoutMs);
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
        return result;
    }
    body += reply->readAll();
    if (!body.isEmpty() && result.rawEncoding.trimmed().compare("gzip", Qt::CaseInsensitive) == 0) {
        QByteArray plain;
        switch (GzipDecoder::decode(body, m_maxBodyBytes, &plain)) {
        case GzipDecoder::Outcome::Ok:
            break;
        case GzipDecoder::Outcome::TooLarge:
            result.error = tooLargeMessage(m_maxBodyBytes) + QStringLiteral(" once unpacked from gzip");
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
