/*
 * Parses an HTTP/1.x response that arrives in pieces cut at arbitrary places. feed drives a state
 * machine from status line to headers to body; startBody picks the framing, and a chunked body
 * cycles through size line, data and line end before its trailers. Unfinished lines wait in
 * m_pending, while body bytes go to m_body under the size cap. When the connection closes, finish
 * decides whether that is a proper end. Failed and Complete are final: feed takes in nothing more
 * after either.
 */
#include "platform/HttpResponseParser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Stricter than toInt and toLongLong, which accept a sign or surrounding spaces.
bool isDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

HttpResponseParser::HttpResponseParser(qint64 maxBodyBytes, bool noBody)
    : m_maxBodyBytes(maxBodyBytes), m_noBody(noBody)
{
}

// Gives the first field of that name, ignoring case. A missing field and an empty one both give an
// empty array.
QByteArray HttpResponseParser::header(const QByteArray& name) const
{
    for (const auto& [field, value] : m_headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> HttpResponseParser::headers(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [field, value] : m_headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// Returns false so that callers can write "return fail(...)". What was collected is dropped, so no
// partial body remains after a failure.
bool HttpResponseParser::fail(const QString& why, bool tooLarge)
{
    m_state = State::Failed;
    m_error = why;
    m_tooLarge = tooLarge;
    m_pending.clear();
    m_body.clear();
    return false;
}

// Takes one line off m_pending without its line end, accepting a bare '\n' as well as "\r\n".
// False with overLong unset means more bytes are needed; with it set, the line passes cap, even if
// its end has not arrived, so an endless line cannot grow the buffer unchecked.
bool HttpResponseParser::takeLine(QByteArray& line, qsizetype cap, bool* overLong)
{
    *overLong = false;
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0) {
        *overLong = m_pending.size() > cap;
        return false;
    }
    if (end > cap) {
        *overLong = true;
        return false;
    }
    line = m_pending.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    m_pending.remove(0, end + 1);
    return true;
}

bool HttpResponseParser::parseStatusLine(const QByteArray& line)
{
    // "HTTP/1.1 200 OK"; the reason may be empty or missing.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ')
        return fail(QStringLiteral("not an HTTP response"));
    // In "HTTP/1.1 200 OK" the code is at 9 to 11, a space at 12 and the reason from 13; "HTTP/1.1
    // 200" alone has exactly the 12 characters required.
    const QByteArray code = line.mid(9, 3);
    if (!isDigits(code) || (line.size() > 12 && line[12] != ' '))
        return fail(QStringLiteral("not an HTTP response"));
    m_status = code.toInt();
    if (m_status < 100)
        return fail(QStringLiteral("not an HTTP response"));
    m_reason = line.mid(13).trimmed();
    m_headers.clear();
    m_state = State::Headers;
    return true;
}

bool HttpResponseParser::parseHeaderLine(const QByteArray& line)
{
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // An old-style continuation of the field before.
        if (m_headers.isEmpty())
            return fail(QStringLiteral("malformed header line"));
        // Joined to the previous value with one space, whatever the indentation was.
        m_headers.last().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon (-1) and one with an empty name (0).
    if (colon <= 0)
        return fail(QStringLiteral("malformed header line"));
    const QByteArray name = line.left(colon);
    if (name.contains(' ') || name.contains('\t'))
        return fail(QStringLiteral("malformed header line"));
    m_headers.append({name, line.mid(colon + 1).trimmed()});
    return true;
}

// Called at the empty line after the headers to choose the next state. The order matters: interim
// replies first, then replies that have no body whatever their headers say, then
// Transfer-Encoding, which wins over Content-Length.
bool HttpResponseParser::startBody()
{
    if (m_status < 200 && m_status != 101) {
        // An interim response: the real one follows.
        m_state = State::StatusLine;
        m_headers.clear();
        return true;
    }
    if (m_noBody || m_status == 204 || m_status == 304 || m_status == 101) {
        m_state = State::Complete;
        return true;
    }
    m_state = State::Body;
    const QByteArray coding = header("Transfer-Encoding").trimmed();
    if (!coding.isEmpty()) {
        // "gzip, chunked" is chunked, since the last coding listed is the outermost.
        const QByteArray last = coding.split(',').last().trimmed();
        // Chunked last frames the body; any other coding runs to the close.
        m_framing =
            last.compare("chunked", Qt::CaseInsensitive) == 0 ? Framing::Chunked : Framing::UntilClose;
        if (m_framing == Framing::Chunked)
            m_state = State::ChunkSize;
        return true;
    }
    const QList<QByteArray> lengths = headers("Content-Length");
    if (lengths.isEmpty()) {
        m_framing = Framing::UntilClose;
        return true;
    }
    // Several fields (or a list in one) must all say the same.
    QByteArray length;
    for (const QByteArray& field : lengths) {
        // "5, 5" passes and "5, 6" is refused. The comparison is by text, so "5" and "05" do not
        // match either.
        for (const QByteArray& part : field.split(',')) {
            const QByteArray value = part.trimmed();
            if (!isDigits(value) || (!length.isEmpty() && value != length))
                return fail(QStringLiteral("malformed Content-Length"));
            length = value;
        }
    }
    bool ok = false;
    // Any 18-digit number fits in a qint64. A longer one leaves ok false and is reported as too
    // large.
    const qint64 bytes = length.size() <= 18 ? length.toLongLong(&ok) : 0;
    if (!ok || bytes > m_maxBodyBytes)
        return fail(QStringLiteral("reply too large"), true);
    m_framing = Framing::Length;
    m_remaining = bytes;
    // No body bytes will come for a length of 0, so waiting in Body would hang until the close.
    if (bytes == 0)
        m_state = State::Complete;
    return true;
}

bool HttpResponseParser::appendBody(const char* data, qsizetype size)
{
    if (m_body.size() + size > m_maxBodyBytes)
        return fail(QStringLiteral("reply too large"), true);
    m_body.append(data, size);
    return true;
}

// Returns false only on failure; true means either complete or waiting for more, which the caller
// tells apart with complete().
bool HttpResponseParser::feed(const char* data, qsizetype size)
{
    if (m_state == State::Failed)
        return false;
    if (m_state == State::Complete)
        return true;

    qsizetype pos = 0;
    while (pos < size || !m_pending.isEmpty()) {
        switch (m_state) {
        case State::StatusLine:
        case State::Headers:
        case State::ChunkSize:
        case State::ChunkDataEnd:
        case State::Trailers: {
            // Lines are collected in m_pending; only what a line needs is copied.
            if (pos < size) {
                // Stops just after the line end, so body bytes behind the last header stay in data
                // and are not copied through m_pending.
                const char* newline = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
                const qsizetype end = newline ? newline - data + 1 : size;
                m_pending.append(data + pos, end - pos);
                pos = end;
            }
            const bool headerPart =
                m_state == State::StatusLine || m_state == State::Headers || m_state == State::Trailers;
            // Status line, headers and trailers draw on one allowance, which interim replies use
            // up too, so a server cannot send those without end.
            const qsizetype cap = headerPart ? kMaxHeaderBytes - m_headerBytes : kMaxChunkLineBytes;
            QByteArray line;
            bool overLong = false;
            if (!takeLine(line, cap, &overLong)) {
                if (overLong)
                    return fail(headerPart
                                    ? QStringLiteral("reply header larger than %1 bytes").arg(kMaxHeaderBytes)
                                    : QStringLiteral("malformed chunk size"));
                if (pos >= size)
                    return true; // the rest of the line is still to come
                continue;
            }
            // The 2 stands for the line end that takeLine removed.
            if (headerPart)
                m_headerBytes += line.size() + 2;
            if (m_state == State::StatusLine) {
                // m_status is 0 only before the first status line; an empty line after an interim
                // reply is refused.
                if (line.isEmpty() && m_status == 0)
                    continue; // stray line ends before the response are tolerated
                if (!parseStatusLine(line))
                    return false;
            } else if (m_state == State::Headers) {
                if (line.isEmpty()) {
                    if (!startBody())
                        return false;
                } else if (!parseHeaderLine(line)) {
                    return false;
                }
            } else if (m_state == State::ChunkSize) {
                // Extensions after ';' are ignored: "1A;x=y" gives a chunk of 26 bytes.
                QByteArray sizeText = line;
                if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                    sizeText.truncate(semicolon);
                sizeText = sizeText.trimmed();
                bool ok = false;
                // Up to 15 hex digits stay below 2^60, so neither the conversion nor the sum with
                // the body size can overflow.
                const qint64 chunk =
                    sizeText.size() <= 15 && !sizeText.isEmpty() ? sizeText.toLongLong(&ok, 16) : 0;
                if (!ok || chunk < 0 || sizeText.startsWith('+') || sizeText.startsWith('-'))
                    return fail(QStringLiteral("malformed chunk size"));
                // Refuses an oversized chunk on its announced size, before its data arrives.
                if (m_body.size() + chunk > m_maxBodyBytes)
                    return fail(QStringLiteral("reply too large"), true);
                m_remaining = chunk;
                m_state = chunk == 0 ? State::Trailers : State::ChunkData;
            } else if (m_state == State::ChunkDataEnd) {
                // Chunk data is followed by an empty line end; other text there means the
                // announced size was wrong.
                if (!line.isEmpty())
                    return fail(QStringLiteral("malformed chunk"));
                m_state = State::ChunkSize;
            } else { // trailer fields are read and dropped
                if (line.isEmpty()) {
                    m_state = State::Complete;
                    m_pending.clear();
                    return true;
                }
            }
            break;
        }
        case State::Body:
        case State::ChunkData: {
            // Bytes left over from a line read come first.
            const char* from = data + pos;
            qsizetype available = size - pos;
            QByteArray leftover;
            if (!m_pending.isEmpty()) {
                leftover = std::exchange(m_pending, {});
                from = leftover.constData();
                available = leftover.size();
            }
            // Takes no more than the framing allows: with 10 bytes remaining and 16 available it
            // takes 10, and the other 6 are left for the next state. A body that runs to the close
            // takes everything.
            qsizetype take = available;
            if (m_framing != Framing::UntilClose)
                take = static_cast<qsizetype>(std::min<qint64>(m_remaining, available));
            if (!appendBody(from, take))
                return false;
            if (leftover.isEmpty())
                pos += take;
            else
                m_pending = leftover.mid(take);
            if (m_framing == Framing::UntilClose)
                break;
            m_remaining -= take;
            // A finished chunk still has its line end to come, whereas a body with a length is
            // done.
            if (m_remaining == 0)
                m_state = m_state == State::ChunkData ? State::ChunkDataEnd : State::Complete;
            if (m_state == State::Complete) {
                m_pending.clear();
                return true;
            }
            break;
        }
        case State::Complete:
            m_pending.clear();
            return true;
        case State::Failed:
            return false;
        }
    }
    return true;
}

// To be called when the connection closes. Only a body framed by the close becomes complete here;
// in the other unfinished states something is missing, and the call fails.
bool HttpResponseParser::finish()
{
    switch (m_state) {
    case State::Complete:
        return true;
    case State::Failed:
        return false;
    case State::Body:
        if (m_framing == Framing::UntilClose) {
            m_state = State::Complete;
            return true;
        }
        break;
    case State::StatusLine:
        // Nothing at all was received as a line, so the error differs from that for a reply cut
        // short.
        if (m_status == 0 && m_headerBytes == 0)
            return fail(QStringLiteral("the connection closed without a reply"));
        break;
    default:
        break;
    }
    return fail(QStringLiteral("the connection closed before the reply was complete"));
}
