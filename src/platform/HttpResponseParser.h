#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 response as its bytes arrive, in pieces of any size:
// the status line, the header fields, then the body framed by
// "Transfer-Encoding: chunked", by Content-Length or by the end of the
// connection. Interim "1xx" responses are skipped.
//
// Everything it keeps is bounded: the header block, each chunk-size line and
// the body (after the chunk framing is taken off) have caps, and a reply past
// one fails at once, before more is read. What arrives after a complete
// response is ignored: every request is sent with "Connection: close".
class HttpResponseParser
{
public:
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaxChunkLineBytes = 4 * 1024;

    // `noBody`: the response to a HEAD request has header fields only.
    explicit HttpResponseParser(qint64 maxBodyBytes, bool noBody = false);

    // Takes the next bytes. False once the response is malformed or too
    // large (error() says which); true otherwise, also after it is complete.
    bool feed(const char* data, qsizetype size);
    bool feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // The peer closed the connection: completes a body that runs to the end
    // of the connection and fails a response that was cut short.
    bool finish();

    bool complete() const { return m_state == State::Complete; }
    bool failed() const { return m_state == State::Failed; }
    bool headersComplete() const { return m_state >= State::Body; }
    bool tooLarge() const { return m_tooLarge; }
    QString error() const { return m_error; }

    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    // The value of the first field of that name (compared ignoring case), or empty.
    QByteArray header(const QByteArray& name) const;
    // Every value of the fields of that name, in order (Set-Cookie comes several times).
    QList<QByteArray> headers(const QByteArray& name) const;
    // The body received so far, without the chunk framing.
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    enum class State {
        StatusLine,
        Headers,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        Complete,
        Failed
    };
    enum class Framing { None, Length, Chunked, UntilClose };

    bool fail(const QString& why, bool tooLarge = false);
    // A line ending in LF (CR LF or a bare LF) from the pending bytes, or
    // false when none is there yet; a line longer than `cap` fails.
    bool takeLine(QByteArray& line, qsizetype cap, bool* overLong);
    bool parseStatusLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    bool startBody();
    bool appendBody(const char* data, qsizetype size);

    qint64 m_maxBodyBytes;
    bool m_noBody;
    State m_state = State::StatusLine;
    Framing m_framing = Framing::None;
    QByteArray m_pending; // bytes not yet consumed (lines in progress)
    qsizetype m_headerBytes = 0;
    qint64 m_remaining = 0; // of the Content-Length body or the current chunk
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QString m_error;
    bool m_tooLarge = false;
};
