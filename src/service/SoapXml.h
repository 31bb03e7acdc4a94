#pragma once

#include "SoapRecords.h"
#include "records/tUserH.h"

#include <QByteArray>
#include <QList>
#include <QString>

// SOAP 1.2 document/literal messages of the maker's web service, written and
// read without any SOAP library. Replies come from the network: they are read
// with limits on size and nesting, unknown elements are skipped, and anything
// that is not a well-formed envelope is an error, never a partial result.

inline constexpr const char* kSoap12Namespace = "http://www.w3.org/2003/05/soap-envelope";

// A parsed element: its local name, its own text and its child elements.
struct SoapNode
{
    QString name;
    QString text;
    QList<SoapNode> children;

    const SoapNode* child(const QString& localName) const;
    QString childText(const QString& localName) const
    {
        return child(localName) ? child(localName)->text : QString();
    }
};

struct SoapLimits
{
    static constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxElements = 100000;
    static constexpr int kMaxFileEntries = 1000;
};

// Parses a SOAP envelope and returns the first element of its Body; false with
// the reason in *error for anything else (not XML, too large, too deep, no
// body). A SOAP fault is returned as the node named "Fault".
bool parseSoapBody(const QByteArray& xml, SoapNode* body, QString* error);
// Also hands out the first element of the Header, when there is one.
bool parseSoapEnvelope(const QByteArray& xml, SoapNode* header, SoapNode* body, QString* error);

// "%.4d%.2d%.2d%.2d%.2d%.2d" of the date-time; empty for no value.
QString XSDateTimeToStr(const QDateTime& dateTime);
// The date-time element's text: local clock fields marked as UTC.
QString soapDateTime(const QDateTime& dateTime);
QDateTime parseSoapDateTime(const QString& text);

// Keyed digest of a settings request: upper-case hex MD5 of the UTF-8 bytes of
// account, header product type, timestamp (XSDateTimeToStr), version, the
// request's product and user types, then the shared suffix.
QString headerDigest(const tUserH& header, int iSysType, int iUserType, const QString& suffix);

// Requests.
QByteArray writeGetSetDataRequest(const QString& ns, const tUserH& header, int iSysType, int iUserType);
QByteArray writeGetFileInfoRequest(const QString& ns, const tUserH* header, int iSysType);

// Replies (what the client reads).
struct SetDataReply
{
    int result = -3000;
    tSysData SysData;
};
struct FileInfoReply
{
    int result = -3000;
    QList<tFileInfo> files;
};
// False for a fault or a malformed reply, with the reason in *error.
bool readGetSetDataReply(const QByteArray& xml, SetDataReply* reply, QString* error);
bool readGetFileInfoReply(const QByteArray& xml, FileInfoReply* reply, QString* error);

// Replies as the service writes them (the local service and the tests).
QByteArray writeGetSetDataReply(const QString& ns, int result, const tSysData* data);
QByteArray writeGetFileInfoReply(const QString& ns, int result, const QList<tFileInfo>& files);
QByteArray writeSoapFault(const QString& reason);
