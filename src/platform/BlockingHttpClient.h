#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTP/1.1 exchange at a time (redirects followed), waited for on the
// calling thread with a private event loop. The response is read off a socket
// of our own as it arrives, so no more than a small buffer and the capped body
// is ever held, however large the reply. The open-platform client and the page reader are built on it; a
// new object is made for each call (or short run of calls) on the thread that
// makes them and is never shared, so workers and the main thread never meet
// inside one. The main thread keeps processing its events while it waits.
//
// The read time-out ends a call that receives nothing for that long, the call
// time-out ends one that has not completed in that long however steadily bytes
// trickle in, replies past a size cap are refused whatever their framing, and gzip bodies
// are undone here. Failures never raise: the
// result carries the error text.
class BlockingHttpClient
{
public:
    struct Result
    {
        bool ok = false;        // a complete, decoded body arrived (it may be empty)
        QString error;          // why not, when !ok
        int status = 0;         // HTTP status of the final response, 0 when none
        QUrl finalUrl;          // the address reached after redirects
        QByteArray body;        // decompressed when the server sent gzip
        QByteArray rawEncoding; // the Content-Encoding header as received
    };

    BlockingHttpClient();
    virtual ~BlockingHttpClient();
    BlockingHttpClient(const BlockingHttpClient&) = delete;
    BlockingHttpClient& operator=(const BlockingHttpClient&) = delete;

    // Milliseconds without any data after which a call is abandoned.
    int readTimeoutMs() const { return m_readTimeoutMs; }
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    // Milliseconds after which a call is abandoned, whatever still arrives.
    int callTimeoutMs() const { return m_callTimeoutMs; }
    void setCallTimeoutMs(int ms) { m_callTimeoutMs = ms; }
    // Largest body (before and after decompression) a call accepts.
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    // Page reads have no use for cookies; the open-platform client leaves them on.
    void setCookiesEnabled(bool on) { m_cookies = on; }

    Result get(const QUrl& url);
    // POSTs name=value pairs as an "application/x-www-form-urlencoded" body,
    // names and values percent-encoded from UTF-8.
    Result postForm(const QUrl& url, const QList<QPair<QString, QString>>& fields);

    // The form body postForm sends.
    static QByteArray encodeForm(const QList<QPair<QString, QString>>& fields);

private:
    // One request and its response on a connection of its own.
    struct Exchange
    {
        QString error; // empty when a complete response arrived
        int status = 0;
        QByteArray reason;
        QByteArray location;
        QByteArray contentEncoding;
        QList<QByteArray> setCookies;
        QByteArray body; // as framed, before any gzip is undone
    };

    // Bytes the socket reads ahead of us at most.
    static constexpr qint64 kSocketBufferBytes = 256 * 1024;

    Result run(const QUrl& url, const QByteArray* postBody);
    Exchange exchangeOnce(const QUrl& url, const QByteArray* postBody,
                          const QList<QPair<QByteArray, QByteArray>>& cookies, int msLeft);

    int m_readTimeoutMs = 5000;
    // Redirects included; well past what a healthy gateway or page needs.
    int m_callTimeoutMs = 30000;
    qint64 m_maxBodyBytes = 8 * 1024 * 1024;
    bool m_cookies = true;
};
