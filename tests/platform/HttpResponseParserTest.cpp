/*
 * Feeds HTTP replies to the parser and checks the body, the status and the reason for a failure.
 * parse() cuts a reply into pieces, optionally reports the close of the connection, and collects
 * the parser's final state in an Outcome. The tables run the same bytes in several piece sizes,
 * since the result must not depend on how the network splits them. Size limits are tested with
 * replies that go just past them, mostly by a single byte or digit where the framing allows it.
 */
#include "platform/HttpResponseParser.h"

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    bool complete = false;
    bool tooLarge = false;
    // Stays 0 as long as the header block has not been read completely.
    int status = 0;
    QByteArray body;
    QString error;
};

// Feeds the reply in pieces of `piece` bytes (0: all at once), then the close
// of the connection when `close`.
Outcome parse(const QByteArray& reply, qsizetype piece, bool close, qint64 cap = 1024)
{
    HttpResponseParser parser(cap);
    // Piece 0 makes the whole reply one step. An empty reply is not fed at all, because the loop
    // below ends at once.
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(reply.size(), 1);
    // Feeding goes on after the reply is complete or has failed, as a socket might deliver more.
    // The state reached must therefore hold: in "hiEXTRA" with length 2, the later bytes may not
    // change the body.
    for (qsizetype at = 0; at < reply.size(); at += step)
        parser.feed(reply.mid(at, step));
    // Only the close ends a body that has neither a length nor chunks. For a reply cut short it is
    // what turns waiting into an error.
    if (close)
        parser.finish();
    return {parser.complete(), parser.tooLarge(), parser.headersComplete() ? parser.status() : 0,
            parser.body(), parser.error()};
}

} // namespace

// Every framing, read whole and a byte at a time (a line end, a chunk-size
// line or a CR LF split across reads must not matter).
TEST(HttpResponseParser, FramingsAndPieceSizes)
{
    struct Case
    {
        const char* what;
        QByteArray reply;
        bool close; // the peer closes after the bytes
        bool complete;
        QByteArray body;   // when complete
        const char* error; // part of the message when not
    };
    // Chunk sizes are hexadecimal: in the trailer case 5 bytes and then A, which is 10, give a
    // body of 15, and the text after the semicolon is skipped. In the chunk that is too long, the
    // parser takes "hello" and then meets "!" where the line end must be. Two lengths that
    // disagree are refused, because either could be the true end of the body, and a sign before a
    // number is refused as well.
    const Case cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, "hello", ""},
        {"bytes after the body are ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiEXTRA", false,
         true, "hi", ""},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\nA\r\n0123456789\r\n"
         "0\r\nX-Trailer: 1\r\n\r\n",
         false, true, "hello0123456789", ""},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello!\r\n0\r\n\r\n", false, false, "",
         "malformed chunk"},
        {"chunked",
         "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         false, true, "hello world", ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", false, true, "abc", ""},
        {"interim 100 before the reply",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, true, "ok",
         ""},
        {"body to the close", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, true, "until close", ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, true, "", ""},
        {"folded header", "HTTP/1.1 200 OK\r\nX-A: 1\r\n  2\r\nContent-Length: 1\r\n\r\nz", false, true, "z",
         ""},
        {"cut inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, false, "",
         "closed before"},
        {"cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe", true, false,
         "", "closed before"},
        {"nothing at all", "", true, false, "", "without a reply"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, false, "", "not an HTTP response"},
        {"bad status code", "HTTP/1.1 2x0 OK\r\n\r\n", false, false, "", "not an HTTP response"},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false, false, "", "malformed header"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, "",
         "malformed chunk size"},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", false, false,
         "", "malformed chunk size"},
        {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         false, false, "", "malformed Content-Length"},
        {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: +3\r\n\r\nabc", false, false, "",
         "malformed Content-Length"},
    };
    for (const Case& c : cases) {
        // 1 splits each line end and each size line; 7 makes cuts that drift across the reply and
        // already falls inside "HTTP/1.1".
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            const Outcome out = parse(c.reply, piece, c.close);
            EXPECT_EQ(out.complete, c.complete)
                << c.what << " in pieces of " << piece << ": " << out.error.toStdString();
            // An incomplete reply is judged by its message only, and just by a part of it, so the
            // wording around it may change.
            if (c.complete) {
                EXPECT_EQ(out.body, c.body) << c.what << " in pieces of " << piece;
            } else {
                EXPECT_TRUE(out.error.contains(QString::fromLatin1(c.error)))
                    << c.what << " in pieces of " << piece << ": " << out.error.toStdString();
            }
        }
    }
}

// Nothing the parser keeps grows past its cap, however the reply is framed;
// it fails at the first byte over, not after reading the rest.
TEST(HttpResponseParser, CapsHoldWhateverTheFraming)
{
    // The flood alone fills the limit, so the status line and the header's name push the block
    // over it.
    const QByteArray headerFlood =
        "HTTP/1.1 200 OK\r\nX-Flood: " + QByteArray(HttpResponseParser::kMaxHeaderBytes, 'h') + "\r\n\r\n";
    // Has no line end, so the parser must count bytes while still waiting for one; it is 13 bytes
    // over the limit.
    const QByteArray endlessStatus = "HTTP/1.1 200 " + QByteArray(HttpResponseParser::kMaxHeaderBytes, 'r');
    // Zeros keep the chunk size at 0 however many follow, so the number never grows too large and
    // only the limit on the line's length can stop this.
    const QByteArray chunkLine = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                 QByteArray(HttpResponseParser::kMaxChunkLineBytes + 1, '0');
    // 200 chunks of 8 bytes make 1600. The first 128 fill the cap of 1024 exactly and the 129th
    // goes over, so the sum must be checked and not just each chunk.
    QByteArray manyChunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 200; ++i)
        manyChunks += "8\r\n12345678\r\n";
    struct Case
    {
        const char* what;
        QByteArray reply;
        // True only when the body is over its cap. A header block or chunk-size line over its own
        // limit fails as an ordinary error.
        bool tooLarge;
    };
    // The declared sizes fail before a body byte arrives: 1025, and hexadecimal 401, which is also
    // 1025. The 23-digit length does not fit into 64 bits and must count as too large, not wrap
    // round to a small number.
    const Case cases[] = {
        {"declared length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n", true},
        {"absurd declared length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         true},
        {"one chunk past the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n", true},
        {"many small chunks past the cap", manyChunks, true},
        {"body to the close past the cap", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1025, 'b'), true},
        {"header block past its cap", headerFlood, false},
        {"status line that never ends", endlessStatus, false},
        {"chunk-size line that never ends", chunkLine, false},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(3)}) {
            // The connection is not closed here, so the failure has to come from the bytes alone.
            const Outcome out = parse(c.reply, piece, false);
            EXPECT_FALSE(out.complete) << c.what;
            EXPECT_EQ(out.tooLarge, c.tooLarge) << c.what << ": " << out.error.toStdString();
            EXPECT_FALSE(out.error.isEmpty()) << c.what;
            // What was collected before the failure is not handed out, so a caller cannot take a
            // part for the whole.
            EXPECT_TRUE(out.body.isEmpty()) << c.what;
        }
    }
    // Exactly at the cap is fine.
    const Outcome atCap =
        parse("HTTP/1.1 200 OK\r\nContent-Length: 1024\r\n\r\n" + QByteArray(1024, 'b'), 100, false);
    EXPECT_TRUE(atCap.complete) << atCap.error.toStdString();
    EXPECT_EQ(atCap.body.size(), 1024);
}

TEST(HttpResponseParser, HeadersAreFoundIgnoringCaseAndRepeatedOnesKept)
{
    HttpResponseParser parser(1024);
    ASSERT_TRUE(
        parser.feed(QByteArray("HTTP/1.1 302 Found\r\nlocation: /next?a=1\r\nSet-Cookie: a=1; Path=/\r\n"
                               "Set-Cookie: b=2\r\nContent-Length: 0\r\n\r\n")));
    // A length of 0 completes the reply with the blank line; no close is needed.
    EXPECT_TRUE(parser.complete());
    EXPECT_EQ(parser.status(), 302);
    EXPECT_EQ(parser.reason(), QByteArray("Found"));
    EXPECT_EQ(parser.header("Location"), QByteArray("/next?a=1"));
    // Repeated headers come back as separate values in the order received. They are not joined,
    // since a cookie may itself contain a comma.
    EXPECT_EQ(parser.headers("set-cookie"), (QList<QByteArray>{"a=1; Path=/", "b=2"}));
    EXPECT_TRUE(parser.header("X-Missing").isEmpty());
}
