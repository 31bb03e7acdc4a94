#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The transcript page of the simulated chat client, written the way the
// embedded browser serialises its document: upper-case tag names, simple
// attribute values without quotes, no-break spaces as "&nbsp;".

struct TranscriptEntry
{
    QString sendId;     // full account of the sender
    QString senderName; // display name
    bool self = false;  // written by the seller side of the window
    QDateTime time;
    QString msgId;
    QString text;
    bool history = false; // from an earlier conversation
};

namespace SandboxMarkup {

// ` name=value`, quoted when the value is empty or holds a blank, a quote,
// '=', '<', '>', '`' or '&'.
QString attribute(const QString& name, const QString& value);
QString escapeText(const QString& text);
// "(hh:mm:ss):" for a time of today, "(yyyy-mm-dd hh:mm:ss):" otherwise.
QString timeText(const QDateTime& time, const QDate& today);
QString messageElement(const TranscriptEntry& entry, const QDate& today);
// The BODY element with every message element, oldest first.
QString body(const QList<TranscriptEntry>& entries, const QDate& today);

} // namespace SandboxMarkup
