/*
 * Builds SOAP requests and replies as bytes and turns received bytes back into records. On the way
 * in, parseSoapEnvelope checks the size, has readElement build a SoapNode tree and hands out the
 * first element of Body; responseOf then accepts that element or turns a fault into an error, and
 * the two read functions copy its children into the reply structs. On the way out, a write
 * function opens the envelope with writeEnvelopeStart, adds its elements and lets finish close
 * what is still open. Nothing is kept between calls.
 */
#include "SoapXml.h"

#include "base/CommonFunctions.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// The first direct child with that local name, or nullptr; deeper levels are not searched. The
// pointer leads into this node's own list, so it is good only while the node lives and children is
// unchanged.
const SoapNode* SoapNode::child(const QString& localName) const
{
    for (const SoapNode& node : children) {
        if (node.name == localName)
            return &node;
    }
    return nullptr;
}

namespace {
const QString kEnvelopeNs = QString::fromLatin1(kSoap12Namespace);

// Reads the element the reader stands on (its start tag just read) with its subtree.
bool readElement(QXmlStreamReader& reader, SoapNode* node, int depth, int* elements, QString* error)
{
    node->name = reader.name().toString();
    // The envelope has depth 0, so elements down to depth 32 pass and one at 33 is refused. This
    // also bounds the recursion.
    if (depth > SoapLimits::kMaxDepth) {
        *error = QStringLiteral("reply nests deeper than %1 elements").arg(SoapLimits::kMaxDepth);
        return false;
    }
    // One counter serves the whole tree through the pointer: element 100000 is still accepted, the
    // next one ends the reading.
    if (++*elements > SoapLimits::kMaxElements) {
        *error = QStringLiteral("reply holds more than %1 elements").arg(SoapLimits::kMaxElements);
        return false;
    }
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            SoapNode child;
            // The nested call consumes the child's end tag, which is why an end tag seen by this
            // loop can only be the node's own.
            if (!readElement(reader, &child, depth + 1, elements, error))
                return false;
            node->children.append(std::move(child));
        } else if (reader.isCharacters()) {
            node->text += reader.text();
        } else if (reader.isEndElement()) {
            return true;
        }
    }
    *error = reader.hasError() ? reader.errorString() : QStringLiteral("reply ends inside an element");
    return false;
}

// Leaves Envelope open for the caller to fill. The namespace is declared while no element is open,
// so the writer puts it on the Envelope tag, where the prefix soap covers the whole message.
void writeEnvelopeStart(QXmlStreamWriter& w)
{
    w.writeStartDocument();
    w.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
}

void writeText(QXmlStreamWriter& w, const QString& ns, const QString& name, const QString& value)
{
    w.writeTextElement(ns, name, value);
}

void writeHeader(QXmlStreamWriter& w, const QString& ns, const tUserH& h)
{
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Header"));
    w.writeStartElement(ns, QStringLiteral("tUserH"));
    writeText(w, ns, QStringLiteral("iSysType"), QString::number(h.iSysType));
    writeText(w, ns, QStringLiteral("cAccount"), h.cAccount);
    // Without this test an invalid date would go out as a lone Z, since soapDateTime appends the
    // letter to an empty text.
    if (h.dDate.isValid())
        writeText(w, ns, QStringLiteral("dDate"), soapDateTime(h.dDate));
    writeText(w, ns, QStringLiteral("cVer"), h.cVer);
    writeText(w, ns, QStringLiteral("cMac"), h.cMac);
    w.writeEndElement();
    w.writeEndElement();
}

QByteArray finish(QXmlStreamWriter& w, QByteArray& out)
{
    w.writeEndDocument();
    return out;
}

// Surrounding blanks are accepted, so " 12 " gives 12; for 12.5 or an empty text it returns false
// and leaves *value alone.
bool parseInt(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// The operation's response element: its result, or the fault as an error.
const SoapNode* responseOf(const SoapNode& body, const QString& operation, int* result, QString* error)
{
    if (body.name == QLatin1String("Fault")) {
        // SOAP 1.2 puts the message in Reason/Text, SOAP 1.1 in faultstring; the older place is
        // tried when the first gives nothing.
        const SoapNode* reason = body.child(QStringLiteral("Reason"));
        QString text = reason ? reason->childText(QStringLiteral("Text")) : QString();
        if (text.isEmpty())
            text = body.childText(QStringLiteral("faultstring"));
        *error = QStringLiteral("SOAP fault: %1").arg(text.trimmed().left(200));
        return nullptr;
    }
    if (body.name != operation + QStringLiteral("Response")) {
        *error = QStringLiteral("unexpected reply element <%1>").arg(body.name.left(64));
        return nullptr;
    }
    if (!parseInt(body.childText(operation + QStringLiteral("Result")), result)) {
        *error = QStringLiteral("reply without a whole-number %1Result").arg(operation);
        return nullptr;
    }
    return &body;
}

// The two texts XML Schema allows for true; anything else, including True or an empty text, counts
// as false.
bool boolText(const QString& text)
{
    const QString t = text.trimmed();
    return t == QLatin1String("true") || t == QLatin1String("1");
}
} // namespace

// Works on a local tree and assigns *body and *header only after the whole input has passed, so a
// false return leaves both as they were. header may be null.
bool parseSoapEnvelope(const QByteArray& xml, SoapNode* header, SoapNode* body, QString* error)
{
    if (xml.size() > SoapLimits::kMaxReplyBytes) {
        *error = QStringLiteral("reply of %1 bytes is larger than %2")
                     .arg(xml.size())
                     .arg(SoapLimits::kMaxReplyBytes);
        return false;
    }
    QXmlStreamReader reader(xml);
    SoapNode envelope;
    int elements = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        // A document type declaration can define entities that expand far beyond the byte limit,
        // so it ends the reading before the envelope starts.
        if (reader.isDTD()) {
            *error = QStringLiteral("reply carries a document type declaration");
            return false;
        }
        if (reader.isStartElement()) {
            // Only the local name is compared, so a SOAP 1.1 envelope also gets through and its
            // fault can reach responseOf.
            if (reader.name() != QLatin1String("Envelope")) {
                *error = QStringLiteral("reply is not a SOAP envelope");
                return false;
            }
            if (!readElement(reader, &envelope, 0, &elements, error))
                return false;
            break;
        }
    }
    if (envelope.name.isEmpty()) {
        *error = reader.hasError() ? QStringLiteral("reply is not XML: %1").arg(reader.errorString())
                                   : QStringLiteral("reply is empty");
        return false;
    }
    // Whatever follows the envelope must still be well-formed.
    while (!reader.atEnd())
        reader.readNext();
    // The envelope is already closed here, so input that merely stops is accepted; a second root
    // element or stray text after it refuses the reply.
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        *error = QStringLiteral("reply is not XML: %1").arg(reader.errorString());
        return false;
    }
    const SoapNode* bodyNode = envelope.child(QStringLiteral("Body"));
    if (!bodyNode || bodyNode->children.isEmpty()) {
        *error = QStringLiteral("SOAP envelope without a body element");
        return false;
    }
    *body = bodyNode->children.first();
    if (header) {
        // A missing or empty Header gives a blank node, so nothing from an earlier call stays in
        // *header.
        const SoapNode* headerNode = envelope.child(QStringLiteral("Header"));
        *header = headerNode && !headerNode->children.isEmpty() ? headerNode->children.first() : SoapNode();
    }
    return true;
}

bool parseSoapBody(const QByteArray& xml, SoapNode* body, QString* error)
{
    return parseSoapEnvelope(xml, nullptr, body, error);
}

// 5 March 2024, 07:08:09.250 gives 20240305070809: milliseconds are dropped and no time zone is
// converted. For an invalid date the empty text simply adds nothing to the digest.
QString XSDateTimeToStr(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString soapDateTime(const QDateTime& dateTime)
{
    // The local clock's fields, marked as UTC: the service compares them as they are.
    return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

// Reverses soapDateTime: the Z is dropped and the fields are taken as local time, so the clock
// fields survive a round trip. The form with milliseconds is tried first; text in neither form
// gives an invalid value.
QDateTime parseSoapDateTime(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith(u'Z'))
        t.chop(1);
    QDateTime value = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!value.isValid())
        value = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return value;
}

QString headerDigest(const tUserH& header, int iSysType, int iUserType, const QString& suffix)
{
    // The parts are joined without separators. Account ab, header type 3, 5 March 2024 07:08:09,
    // version 1.2 and request types 4 and 5 give ab3202403050708091.245 plus the suffix. Changing
    // the order or one part's format changes the digest.
    const QString text = header.cAccount + QString::number(header.iSysType) + XSDateTimeToStr(header.dDate) +
                         header.cVer + QString::number(iSysType) + QString::number(iUserType) + suffix;
    return GetStrMd5(text, "UTF-8");
}

// iSysType and iUserType must be the values that went into header.cMac, because headerDigest
// covers them too; the header is written as it stands.
QByteArray writeGetSetDataRequest(const QString& ns, const tUserH& header, int iSysType, int iUserType)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    writeEnvelopeStart(w);
    w.writeNamespace(ns, QStringLiteral("s"));
    writeHeader(w, ns, header);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    w.writeStartElement(ns, QStringLiteral("GetSetData"));
    writeText(w, ns, QStringLiteral("iSysType"), QString::number(iSysType));
    writeText(w, ns, QStringLiteral("iUserType"), QString::number(iUserType));
    w.writeEmptyElement(ns, QStringLiteral("SysData"));
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

QByteArray writeGetFileInfoRequest(const QString& ns, const tUserH* header, int iSysType)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    writeEnvelopeStart(w);
    w.writeNamespace(ns, QStringLiteral("s"));
    if (header)
        writeHeader(w, ns, *header);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    w.writeStartElement(ns, QStringLiteral("GetFileInfo"));
    writeText(w, ns, QStringLiteral("iSysType"), QString::number(iSysType));
    w.writeEmptyElement(ns, QStringLiteral("AFileInfo"));
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

// True means the reply was readable, not that the operation succeeded: a negative result also
// comes back as true, so the caller must look at reply->result.
bool readGetSetDataReply(const QByteArray& xml, SetDataReply* reply, QString* error)
{
    SoapNode body;
    if (!parseSoapBody(xml, &body, error))
        return false;
    int result = 0;
    const SoapNode* response = responseOf(body, QStringLiteral("GetSetData"), &result, error);
    if (!response)
        return false;
    reply->result = result;
    reply->SysData = tSysData();
    if (const SoapNode* data = response->child(QStringLiteral("SysData"))) {
        reply->SysData.iSysType = data->childText(QStringLiteral("iSysType")).trimmed().toLongLong();
        reply->SysData.iUserType = data->childText(QStringLiteral("iUserType")).trimmed().toLongLong();
        // Decoding skips characters outside the base64 alphabet, so line breaks inside the text do
        // not matter.
        reply->SysData.Data = QByteArray::fromBase64(data->childText(QStringLiteral("Data")).toLatin1());
        reply->SysData.cMac = data->childText(QStringLiteral("cMac")).trimmed();
    }
    return true;
}

bool readGetFileInfoReply(const QByteArray& xml, FileInfoReply* reply, QString* error)
{
    SoapNode body;
    if (!parseSoapBody(xml, &body, error))
        return false;
    int result = 0;
    const SoapNode* response = responseOf(body, QStringLiteral("GetFileInfo"), &result, error);
    if (!response)
        return false;
    reply->result = result;
    reply->files.clear();
    if (const SoapNode* list = response->child(QStringLiteral("AFileInfo"))) {
        for (const SoapNode& item : list->children) {
            if (item.name != QLatin1String("tFileInfo"))
                continue;
            // Entry 1000 is still taken and the next one fails the call. The list is filled by
            // then, so callers have to go by the return value. Elements with other names do not
            // count.
            if (reply->files.size() >= SoapLimits::kMaxFileEntries) {
                *error =
                    QStringLiteral("update list longer than %1 entries").arg(SoapLimits::kMaxFileEntries);
                return false;
            }
            tFileInfo f;
            f.cFileName = item.childText(QStringLiteral("cFileName")).trimmed();
            f.cLoadUrl = item.childText(QStringLiteral("cLoadUrl")).trimmed();
            f.cVerNumber = item.childText(QStringLiteral("cVerNumber")).trimmed();
            f.cMac = item.childText(QStringLiteral("cMac")).trimmed();
            f.iSysType = item.childText(QStringLiteral("iSysType")).trimmed().toInt();
            f.cFileMac = item.childText(QStringLiteral("cFileMac")).trimmed();
            f.bIsForceUp = boolText(item.childText(QStringLiteral("bIsForceUp")));
            reply->files.append(f);
        }
    }
    return true;
}

// data may be null: SysData is then left out, which readGetSetDataReply turns into an empty
// record.
QByteArray writeGetSetDataReply(const QString& ns, int result, const tSysData* data)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    writeEnvelopeStart(w);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    // Declared on Body, so the elements of ns below it need no prefix, while Envelope and Body
    // keep soap.
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("GetSetDataResponse"));
    writeText(w, ns, QStringLiteral("GetSetDataResult"), QString::number(result));
    if (data) {
        w.writeStartElement(ns, QStringLiteral("SysData"));
        writeText(w, ns, QStringLiteral("iSysType"), QString::number(data->iSysType));
        writeText(w, ns, QStringLiteral("iUserType"), QString::number(data->iUserType));
        writeText(w, ns, QStringLiteral("Data"), QString::fromLatin1(data->Data.toBase64()));
        writeText(w, ns, QStringLiteral("cMac"), data->cMac);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

QByteArray writeGetFileInfoReply(const QString& ns, int result, const QList<tFileInfo>& files)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    writeEnvelopeStart(w);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    w.writeDefaultNamespace(ns);
    w.writeStartElement(ns, QStringLiteral("GetFileInfoResponse"));
    writeText(w, ns, QStringLiteral("GetFileInfoResult"), QString::number(result));
    w.writeStartElement(ns, QStringLiteral("AFileInfo"));
    for (const tFileInfo& f : files) {
        w.writeStartElement(ns, QStringLiteral("tFileInfo"));
        writeText(w, ns, QStringLiteral("cFileName"), f.cFileName);
        writeText(w, ns, QStringLiteral("cLoadUrl"), f.cLoadUrl);
        writeText(w, ns, QStringLiteral("cVerNumber"), f.cVerNumber);
        writeText(w, ns, QStringLiteral("cMac"), f.cMac);
        writeText(w, ns, QStringLiteral("iSysType"), QString::number(f.iSysType));
        writeText(w, ns, QStringLiteral("cFileMac"), f.cFileMac);
        writeText(w, ns, QStringLiteral("bIsForceUp"),
                  f.bIsForceUp ? QStringLiteral("true") : QStringLiteral("false"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}

QByteArray writeSoapFault(const QString& reason)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    writeEnvelopeStart(w);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Fault"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Code"));
    // The prefix here is plain text to the writer, so it has to match the one declared in
    // writeEnvelopeStart.
    w.writeTextElement(kEnvelopeNs, QStringLiteral("Value"), QStringLiteral("soap:Receiver"));
    w.writeEndElement();
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Reason"));
    w.writeTextElement(kEnvelopeNs, QStringLiteral("Text"), reason);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return finish(w, out);
}
