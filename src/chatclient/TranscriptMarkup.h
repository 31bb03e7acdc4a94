#pragma once

#include <QList>
#include <QString>

// Writes transcript markup the way the chat client's embedded browser
// serialises its transcript page: upper-case tag names, simple attribute values
// unquoted, no-break spaces as &nbsp;. Used for sample transcripts, tests and
// benchmarks; the parser reads exactly this shape.
namespace TranscriptMarkup {

struct Block
{
    QString cls = QStringLiteral("MsgContent"); // MsgContent, MsgContentSelf or MsgHistory
    QString msgId;                              // empty: no msgId attribute
    QString html;                               // the block's inner markup
};

struct Message
{
    QString sendId;     // full account name, e.g. "cntaobaobuyer1"; empty: no SendID attribute
    QString senderName; // display name in the header
    bool self = false;  // written by the seller side
    QString time;       // "hh:nn:ss" or "yyyy-mm-dd hh:nn:ss"; empty: no time span
    bool header = true; // false: no header at all
    QList<Block> blocks;
};

// An attribute as the browser writes it: name=value, quoted only when needed.
QString attribute(const QString& name, const QString& value);
// Text escaped for element content; line breaks become <BR>.
QString escapeText(const QString& text);
// A FONT element holding text, as the chat client formats a typed message.
QString fontText(const QString& text);
// An emoticon image: its alt text is the name, a no-break space and a description.
QString emoticon(const QString& name, const QString& description);
// One message element.
QString messageElement(const Message& message);
// A whole transcript page body around message elements.
QString body(const QString& messageElements);

} // namespace TranscriptMarkup
