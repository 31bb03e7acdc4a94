// The service's message and block formats, read as outside input.
#include "service/SettingsBlock.h"
#include "service/SoapXml.h"
#include "service/TWebUserClsBas.h"

#include "base/AnsiCodec.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {
const QString kNs = QStringLiteral("http://verbando.test/service/");
const QByteArray kKey = QByteArray::fromHex("0123456789ABCDEF");

// Puts the body in as it is, without escaping or checking, so that tests can also wrap unclosed or
// unexpected elements.
QByteArray envelope(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body>" +
           body + "</soap:Body></soap:Envelope>";
}

// Builds a settings block the way decode takes it apart: deflate, encipher, then digest. The MD5
// is taken over the enciphered bytes and written in upper-case hex, so it can be checked without
// the key.
QByteArray sealed(const QByteArray& text, const QByteArray& key, QString* mac)
{
    // compressBound gives room for the worst case. compress2 then overwrites size with the true
    // length, and the resize cuts the buffer to it; otherwise the unused zeros would be enciphered
    // and hashed as well.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
              static_cast<uLong>(text.size()), 9);
    out.resize(static_cast<qsizetype>(size));
    // The last argument picks the direction: true enciphers, false deciphers.
    const QByteArray block = SettingsBlock::desEcb(out, key, true);
    *mac = QString::fromLatin1(QCryptographicHash::hash(block, QCryptographicHash::Md5).toHex().toUpper());
    return block;
}
} // namespace

TEST(SoapXml, RequestAndReplyRoundTrip)
{
    tFileInfo entry;
    entry.cFileName = QStringLiteral("Dict.dat");
    // The &, < and > have to be escaped on writing and restored on reading, or the address would
    // break the XML or come back changed.
    entry.cLoadUrl = QStringLiteral("http://h/f?a=1&b=<2>");
    entry.cVerNumber = QStringLiteral("1.0.0.10");
    entry.cFileMac = QStringLiteral("ABC");
    entry.bIsForceUp = true;
    FileInfoReply reply;
    QString error;
    ASSERT_TRUE(readGetFileInfoReply(writeGetFileInfoReply(kNs, 1, {entry}), &reply, &error))
        << error.toStdString();
    EXPECT_EQ(reply.result, 1);
    ASSERT_EQ(reply.files.size(), 1);
    EXPECT_EQ(reply.files[0].cLoadUrl, entry.cLoadUrl);
    EXPECT_EQ(reply.files[0].cVerNumber, entry.cVerNumber);
    EXPECT_TRUE(reply.files[0].bIsForceUp);

    // The request carries the header with its digest, in the service namespace.
    tUserH h;
    h.iSysType = 1;
    h.cAccount = QStringLiteral("cntaobao店主:客服1");
    h.dDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    h.cVer = QStringLiteral("1.0.0.0");
    // Computed after the other fields are set, as it is a digest over the header. The 1 and 0 are
    // the same pair that the request is written with below.
    h.cMac = headerDigest(h, 1, 0, QStringLiteral("s"));
    SoapNode header;
    SoapNode body;
    ASSERT_TRUE(parseSoapEnvelope(writeGetSetDataRequest(kNs, h, 1, 0), &header, &body, &error));
    EXPECT_EQ(body.name, QStringLiteral("GetSetData"));
    EXPECT_EQ(header.childText(QStringLiteral("cAccount")), h.cAccount);
    // The clock time goes out with a Z but is not shifted to UTC: 05:06:07 stays 05:06:07, and
    // reading it back gives the same digits.
    EXPECT_EQ(header.childText(QStringLiteral("dDate")), QStringLiteral("2026-03-04T05:06:07.000Z"));
    EXPECT_EQ(XSDateTimeToStr(parseSoapDateTime(header.childText(QStringLiteral("dDate")))),
              QStringLiteral("20260304050607"));
    EXPECT_EQ(header.childText(QStringLiteral("cMac")), h.cMac);
    EXPECT_EQ(h.cMac.size(), 32);
}

TEST(SoapXml, BadRepliesAreErrorsNeverPartialResults)
{
    QByteArray deep = "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "<x>";
    // One byte over the limit, the smallest size that has to be refused.
    const QByteArray huge(SoapLimits::kMaxReplyBytes + 1, ' ');
    struct Case
    {
        const char* what;
        QByteArray xml;
    };
    // The cases range from bytes that are no XML to well-formed envelopes with the wrong content.
    // In the truncated one, 100 bytes of declaration, Envelope and Body come first, so the cut at
    // 120 falls inside the GetFileInfoResponse start tag, one byte before its end.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not XML", "HTTP/1.1 502 Bad gateway"},
        {"HTML page", "<html><body>oops</body></html>"},
        {"truncated", envelope("<GetFileInfoResponse><GetFileInfoResult>1</GetFileInfoResult>").left(120)},
        {"deeply nested", envelope(deep)},
        {"huge", huge},
        {"document type", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + envelope("<GetFileInfoResponse/>")},
        {"fault", writeSoapFault(QStringLiteral("down"))},
        {"result not a number", envelope("<GetFileInfoResponse><GetFileInfoResult>x</GetFileInfoResult>"
                                         "</GetFileInfoResponse>")},
        {"other operation", envelope("<GetSetDataResponse><GetSetDataResult>0</GetSetDataResult>"
                                     "</GetSetDataResponse>")},
    };
    for (const Case& c : cases) {
        // Fresh in each round, so that an error text from one case can't satisfy the check of the
        // next.
        FileInfoReply reply;
        QString error;
        EXPECT_FALSE(readGetFileInfoReply(c.xml, &reply, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

// Elements are found by their local names: the reply puts some of them in a namespace other than
// kNs and leaves others without a prefix. Blanks around the number are dropped, and "1" counts as
// true for a flag.
TEST(SoapXml, UnexpectedElementsAreSkipped)
{
    const QByteArray xml = envelope(
        "<r:GetFileInfoResponse xmlns:r=\"urn:x\"><extra><deep>1</deep></extra>"
        "<r:GetFileInfoResult> 2 </r:GetFileInfoResult><r:AFileInfo><unknown/>"
        "<r:tFileInfo><cFileName>a.dat</cFileName><bonus>7</bonus><cVerNumber>2</cVerNumber></r:tFileInfo>"
        "<r:tFileInfo><cFileName>b.dat</cFileName><bIsForceUp>1</bIsForceUp></r:tFileInfo>"
        "</r:AFileInfo></r:GetFileInfoResponse>");
    FileInfoReply reply;
    QString error;
    ASSERT_TRUE(readGetFileInfoReply(xml, &reply, &error)) << error.toStdString();
    EXPECT_EQ(reply.result, 2);
    ASSERT_EQ(reply.files.size(), 2);
    EXPECT_EQ(reply.files[0].cFileName, QStringLiteral("a.dat"));
    EXPECT_EQ(reply.files[0].cVerNumber, QStringLiteral("2"));
    EXPECT_TRUE(reply.files[1].bIsForceUp);
}

TEST(SettingsBlock, DecodesLinesInEveryLineEnding)
{
    QString mac;
    // Mixes the three line endings. The \r\n must count as one end and not yield an empty line
    // between two entries, a name with nothing after its colon is kept, and the last line counts
    // without an ending.
    const QByteArray block = sealed(
        toAnsi(QStringLiteral("cHelpUrl:http://h:81/help?a=b:c\r\ncEnterStr:结束对话\ncNewUrl:\rlast:1")),
        kKey, &mac);
    QStringList lines;
    ASSERT_EQ(SettingsBlock::decode(block, mac, kKey, &lines), SettingsBlock::Status::Ok);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("cHelpUrl:http://h:81/help?a=b:c"),
                                  QStringLiteral("cEnterStr:结束对话"), QStringLiteral("cNewUrl:"),
                                  QStringLiteral("last:1")}));
    // A byte-order mark says UTF-8.
    const QByteArray utf8 = sealed("\xEF\xBB\xBF" + QStringLiteral("名:值").toUtf8(), kKey, &mac);
    // lines still holds the four entries of the first decode; a successful decode replaces them
    // and does not append.
    ASSERT_EQ(SettingsBlock::decode(utf8, mac, kKey, &lines), SettingsBlock::Status::Ok);
    EXPECT_EQ(lines, QStringList{QStringLiteral("名:值")});
}

TEST(SettingsBlock, DigestKeyAndDamage)
{
    QString mac;
    const QByteArray block = sealed("a:1", kKey, &mac);
    QStringList lines{QStringLiteral("kept")};
    // Case matters: the digest is compared exactly.
    EXPECT_EQ(SettingsBlock::decode(block, mac.toLower(), kKey, &lines),
              SettingsBlock::Status::DigestMismatch);
    // The digest covers the enciphered bytes, so it still matches with a wrong key. The failure
    // shows up later, when the deciphered bytes don't inflate.
    EXPECT_EQ(SettingsBlock::decode(block, mac, QByteArray::fromHex("FFFFFFFFFFFFFFFF"), &lines),
              SettingsBlock::Status::Damaged);
    EXPECT_EQ(SettingsBlock::decode(block, mac, QByteArray(), &lines), SettingsBlock::Status::Damaged);
    // None of the three failed calls touched the output.
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});

    // A final partial block travels in the clear.
    const QByteArray odd = QByteArrayLiteral("0123456789ABC");
    // Of 13 bytes, the first 8 make one whole DES block and are enciphered, and the other 5 pass
    // unchanged. Deciphering must leave the same 5 alone to restore the input.
    const QByteArray enciphered = SettingsBlock::desEcb(odd, kKey, true);
    EXPECT_EQ(enciphered.mid(8), odd.mid(8));
    EXPECT_NE(enciphered.left(8), odd.left(8));
    EXPECT_EQ(SettingsBlock::desEcb(enciphered, kKey, false), odd);
}

TEST(SettingsBlock, InflationPastTheCapIsRefused)
{
    QString mac;
    const QByteArray bomb = sealed(QByteArray(SettingsBlock::kMaxTextBytes + 4096, 'a'), kKey, &mac);
    // Shows that the packed block is small, so that its own size can't be the ground for refusing
    // it; the limit applies to the text it inflates to.
    ASSERT_LT(bomb.size(), 20000);
    QStringList lines;
    QString error;
    EXPECT_EQ(SettingsBlock::decode(bomb, mac, kKey, &lines, &error), SettingsBlock::Status::Damaged);
    // Damaged alone could also come from a wrong key, so the message has to name the cause.
    EXPECT_TRUE(error.contains(QStringLiteral("limit"))) << error.toStdString();
}

TEST(Versions, DottedNumbersComparePartByPart)
{
    struct Case
    {
        const char* offered;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.0.10", "1.0.0.9", true},
        {"1.0.0.9", "1.0.0.10", false},
        {"1.0.0.9", "1.0.0.9", false},
        {"1.2", "1.1.9", true},
        {"1.0.0.0", "1.0", false},
        {"1.0.0.1", "1.0", true},
        {"2.0", "", true},
        {"", "", false},
        {"01.2", "1.10", false},
        {"b", "a", true},
        {"1.0a", "1.0", true},
        {"1.0-beta", "1.0.1", false},
        {"99999999999999999999.1", "99999999999999999999.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.offered), QString::fromLatin1(c.installed)), c.newer)
            << c.offered << " vs " << c.installed;
}
