/*
 * Builds transcript markup as strings, from the inside out. fontText and emoticon make the content
 * of a block, messageElement wraps a header and its blocks into one message, and body puts the
 * joined messages into a page. Plain text is escaped on the way, but a block's html and the
 * argument of body are inserted unchanged, so they must already be finished markup.
 */
#include "TranscriptMarkup.h"

namespace TranscriptMarkup {

QString attribute(const QString& name, const QString& value)
{
    // An empty value is never simple: without quotes, whatever follows the equals sign could be
    // read as the value.
    bool simple = !value.isEmpty();
    for (QChar c : value) {
        const char16_t u = c.unicode();
        // Everything above 0x7F counts as plain, so Chinese text and no-break spaces alone do not
        // cause quoting, while a blank or a slash does.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'-' || u == u'_' || u == u'.' || u == u'#' || u == u':' || u > 0x7F;
        if (!plain) {
            simple = false;
            break;
        }
    }
    if (simple)
        return name + u'=' + value;
    QString escaped = value;
    // The ampersand goes first; otherwise the one in a freshly written quote entity would be
    // escaped a second time.
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
    return name + QStringLiteral("=\"") + escaped + u'"';
}

QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case 0x00A0:
            out += QStringLiteral("&nbsp;");
            break;
        case u'\n':
            out += QStringLiteral("<BR>");
            break;
        // Dropped so that CR LF gives one line break, from its LF. A lone CR vanishes.
        case u'\r':
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString fontText(const QString& text)
{
    return QStringLiteral("<FONT style=\"FONT-SIZE: 10pt\" color=#000000 face=") + QStringLiteral(u"宋体") +
           u'>' + escapeText(text) + QStringLiteral("</FONT>");
}

QString emoticon(const QString& name, const QString& description)
{
    // The alt text is escaped by attribute, and its no-break space stays a raw character there. In
    // the image path, name is inserted as it is, so it must need no escaping.
    return QStringLiteral("<IMG ") + attribute(QStringLiteral("alt"), name + QChar(0x00A0) + description) +
           QStringLiteral(" src=\"file:///C:/Program%20Files/AliWorkbench/emotions/") + name +
           QStringLiteral(".gif\">");
}

QString messageElement(const Message& message)
{
    QString out = QStringLiteral("<DIV id=MsgElement class=Msg");
    if (!message.sendId.isEmpty())
        out += u' ' + attribute(QStringLiteral("SendID"), message.sendId);
    out += u'>';
    // Without a header both sender name and time are left out, and the blocks follow the opening
    // tag directly.
    if (message.header) {
        out += QStringLiteral("<DIV id=MsgHead class=MsgHead><SPAN id=SenderName class=") +
               (message.self ? QStringLiteral("SenderNameSelf") : QStringLiteral("SenderName")) + u'>' +
               escapeText(message.senderName) + QStringLiteral("</SPAN>&nbsp;");
        if (!message.time.isEmpty())
            out += QStringLiteral("<SPAN id=MsgTime class=MsgTime>(") + escapeText(message.time) +
                   QStringLiteral("):</SPAN>");
        out += QStringLiteral("</DIV>");
    }
    for (const Block& block : message.blocks) {
        out += QStringLiteral("<DIV ") + attribute(QStringLiteral("class"), block.cls);
        if (!block.msgId.isEmpty())
            out += u' ' + attribute(QStringLiteral("msgId"), block.msgId);
        out += u'>' + block.html + QStringLiteral("</DIV>");
    }
    out += QStringLiteral("</DIV>");
    return out;
}

QString body(const QString& messageElements)
{
    return QStringLiteral("<BODY id=MsgHistory scroll=auto><DIV id=MsgList class=MsgList>") +
           messageElements + QStringLiteral("</DIV><DIV id=MsgEnd></DIV></BODY>");
}

} // namespace TranscriptMarkup
