/*
 * Builds the transcript page of the simulated chat window as one HTML string. body() wraps what
 * messageElement() returns for each entry, and that in turn puts sender, time and text together
 * from attribute(), escapeText() and timeText(). Nothing is kept between calls: the caller passes
 * the date that counts as today.
 */
#include "SandboxMarkup.h"

#include "chatclient/TranscriptMarkup.h"

namespace SandboxMarkup {

// The result starts with a blank, so calls can be chained straight after a tag name. `MsgBody`
// gives ` id=MsgBody`, while `FONT-SIZE: 10pt` holds blanks and gets quotes.
QString attribute(const QString& name, const QString& value)
{
    // The browser leaves a value bare unless it would end the attribute early.
    bool simple = !value.isEmpty();
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == u'"' || u == u'\'' || u == u'=' || u == u'<' || u == u'>' || u == u'`' ||
            u == u'&') {
            simple = false;
            break;
        }
    }
    if (simple)
        return u' ' + name + u'=' + value;
    QString escaped = value;
    // The ampersand goes first; otherwise the one in a fresh `&quot;` would be escaped again.
    // `a"b&c` becomes `a&quot;b&amp;c`.
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
    return u' ' + name + QStringLiteral("=\"") + escaped + u'"';
}

QString escapeText(const QString& text)
{
    // The browser escapes transcript text the same way wherever it comes from.
    return TranscriptMarkup::escapeText(text);
}

QString timeText(const QDateTime& time, const QDate& today)
{
    const QString format =
        time.date() == today ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return u'(' + time.toString(format) + QStringLiteral("):");
}

QString messageElement(const TranscriptEntry& entry, const QDate& today)
{
    const QString nameClass =
        entry.self ? QStringLiteral("SenderNameSelf") : QStringLiteral("SenderNameOther");
    // History wins over the side that wrote: an old seller message gets MsgHistory, and only its
    // name class still tells it from a buyer's.
    const QString contentClass = entry.history ? QStringLiteral("MsgHistory")
                                 : entry.self  ? QStringLiteral("MsgContentSelf")
                                               : QStringLiteral("MsgContent");
    QString html = QStringLiteral("<DIV") + attribute(QStringLiteral("class"), QStringLiteral("Msg")) +
                   attribute(QStringLiteral("id"), QStringLiteral("MsgElement")) +
                   attribute(QStringLiteral("SendID"), entry.sendId) + u'>';
    html += QStringLiteral("<DIV id=MsgHead><SPAN") + attribute(QStringLiteral("class"), nameClass) +
            QStringLiteral(" id=SenderName>") + escapeText(entry.senderName) +
            QStringLiteral("</SPAN>&nbsp;<SPAN id=MsgTime>") + timeText(entry.time, today) +
            QStringLiteral("</SPAN></DIV>");
    html += QStringLiteral("<DIV") + attribute(QStringLiteral("class"), contentClass) +
            attribute(QStringLiteral("msgId"), entry.msgId) + QStringLiteral("><FONT") +
            attribute(QStringLiteral("style"), QStringLiteral("FONT-SIZE: 10pt")) +
            attribute(QStringLiteral("color"), QStringLiteral("#000000")) + u'>' + escapeText(entry.text) +
            QStringLiteral("</FONT></DIV></DIV>");
    return html;
}

QString body(const QList<TranscriptEntry>& entries, const QDate& today)
{
    QString html =
        QStringLiteral("<BODY") + attribute(QStringLiteral("id"), QStringLiteral("MsgBody")) + u'>';
    // Entries are written in the order given, without sorting; an empty list leaves an empty BODY
    // element.
    for (const TranscriptEntry& entry : entries)
        html += messageElement(entry, today) + u'\n';
    html += QStringLiteral("</BODY>");
    return html;
}

} // namespace SandboxMarkup
