/*
 * Builds chat messages and whole snapshots for the transcript tests and turns parsed records into
 * comparable text. buyer() and seller() give a message with one content block, and snapshot()
 * renders a list of them, oldest first, into one UTF-8 body. randomTranscript() puts together
 * varied markup from random pieces instead. It draws every choice from the caller's generator, so
 * a generator in the same state gives the same transcript again.
 */
#include "TranscriptTestSupport.h"

namespace tt {

// Each buyer message gets the same block id "1", so a test that tells messages apart by id has to
// set its own.
Message buyer(const QString& text, const QString& time)
{
    Message m;
    m.sendId = QStringLiteral("cntaobaobuyer1");
    m.senderName = QStringLiteral("buyer1");
    m.time = time;
    m.blocks.append(
        Block{QStringLiteral("MsgContent"), QStringLiteral("1"), TranscriptMarkup::fontText(text)});
    return m;
}

// The id carries a sub account after the colon. The self flag is what makes this the seller's
// side; the block class alone does not.
Message seller(const QString& text, const QString& time)
{
    Message m;
    m.sendId = QStringLiteral("cntaobaoshop:agent1");
    m.senderName = QStringLiteral("shop:agent1");
    m.self = true;
    m.time = time;
    m.blocks.append(
        Block{QStringLiteral("MsgContentSelf"), QStringLiteral("2"), TranscriptMarkup::fontText(text)});
    return m;
}

// The order of the list is the order in the markup, and the parser takes the last element as the
// newest. An empty list gives a body without messages.
QByteArray snapshot(const QList<Message>& messages)
{
    QString elements;
    for (const Message& m : messages)
        elements += TranscriptMarkup::messageElement(m);
    return TranscriptMarkup::body(elements).toUtf8();
}

std::string describe(const TMsgCls* msg)
{
    // Two records that are both null describe alike, so they compare as equal.
    if (!msg)
        return "none";
    // Each arg() call fills the lowest markers still open, so the calls must keep the order of the
    // numbers. Flags print as 0 or 1. A field that is not listed here goes unnoticed when two
    // records are compared.
    const QString text =
        QStringLiteral("id=%1|from=%2|type=%3|text=%4|html=%5|time=%6|self=%7|hist=%8|auto=%9|over=%10")
            .arg(msg->cMsgId, msg->SendIdInfo.cFullAccName())
            .arg(msg->iSendAccType)
            .arg(msg->cSendMsg, msg->cSendMsgHtml,
                 msg->dSendMsgTime.isValid() ? msg->dSendMsgTime.toString(Qt::ISODateWithMs)
                                             : QStringLiteral("none"))
            .arg(msg->bIsSelfSendMsg)
            .arg(msg->bIsHistory)
            .arg(msg->bIsOverDo)
            .arg(msg->bAnswersOver);
    return text.toStdString();
}

namespace {

// Gives 0 to n - 1, both included; n must be at least 1.
int pick(std::mt19937& rng, int n)
{
    return int(std::uniform_int_distribution<int>(0, n - 1)(rng));
}

QString randomText(std::mt19937& rng)
{
    // Besides plain words the list has characters that need escaping, a line break, a real
    // no-break space and the written text "&nbsp;", which the parser treats differently from the
    // character.
    static const QStringList words = {
        QStringLiteral(u"你好"),       QStringLiteral(u"这款"),  QStringLiteral(u"有货吗"),
        QStringLiteral("M"),           QStringLiteral("a&b"),    QStringLiteral("1<2"),
        QStringLiteral("x>y"),         QStringLiteral(u"包邮"),  QStringLiteral(u"\u00A0"),
        QStringLiteral("\n"),          QStringLiteral("&nbsp;"), QStringLiteral(" "),
        QStringLiteral(u"[自动回复]"), QStringLiteral(u"發貨")};
    QString text;
    const int count = 1 + pick(rng, 6);
    for (int i = 0; i < count; ++i)
        text += words[pick(rng, int(words.size()))];
    return text;
}

QString randomBlockHtml(std::mt19937& rng)
{
    QString html;
    const int parts = 1 + pick(rng, 3);
    for (int i = 0; i < parts; ++i) {
        // Cases 0 to 3 come up once in six each, and the default takes the remaining two draws, so
        // plain font text is the most frequent part.
        switch (pick(rng, 6)) {
        case 0:
            html += TranscriptMarkup::emoticon(QStringLiteral(u"微笑"), QStringLiteral(u"[微笑]"));
            break;
        case 1:
            html += QStringLiteral("<font color=red>") + TranscriptMarkup::escapeText(randomText(rng)) +
                    QStringLiteral("</font>");
            break;
        case 2:
            // Text in a SPAN is not part of a message's text, so this part should add nothing to
            // it.
            html += QStringLiteral("<SPAN>") + TranscriptMarkup::escapeText(randomText(rng)) +
                    QStringLiteral("</SPAN>");
            break;
        case 3:
            html +=
                QStringLiteral("<B>") + TranscriptMarkup::fontText(randomText(rng)) + QStringLiteral("</B>");
            break;
        default:
            html += TranscriptMarkup::fontText(randomText(rng));
        }
    }
    return html;
}

} // namespace

QString randomTranscript(std::mt19937& rng, int messages)
{
    static const QStringList buyers = {QStringLiteral("cntaobaobuyer1"), QStringLiteral("cntaobaobuyer2"),
                                       QStringLiteral("cnalichnfoo"), QStringLiteral("cntaobao")};
    static const QStringList sellers = {QStringLiteral("cntaobaoshop"),
                                        QStringLiteral("cntaobaoshop:agent1")};
    static const QStringList classes = {QStringLiteral("MsgContent"), QStringLiteral("MsgContentSelf"),
                                        QStringLiteral("MsgHistory"), QStringLiteral("MsgOther")};
    QString elements;
    for (int i = 0; i < messages; ++i) {
        // About one message in eight has a DIV in front that is not a message.
        if (pick(rng, 8) == 0)
            elements += QStringLiteral("<DIV class=Tip>") + TranscriptMarkup::escapeText(randomText(rng)) +
                        QStringLiteral("</DIV>");
        TranscriptMarkup::Message m;
        m.self = pick(rng, 2) == 0;
        m.sendId = m.self ? sellers[pick(rng, int(sellers.size()))] : buyers[pick(rng, int(buyers.size()))];
        // Drops the eight-character prefix. "cntaobao" is nothing but the prefix and leaves an
        // empty name.
        m.senderName = m.sendId.mid(8);
        m.header = pick(rng, 12) != 0;
        switch (pick(rng, 4)) {
        case 0:
            // Starting at 10 keeps the number at two digits without padding: 10 to 59.
            m.time = QStringLiteral("09:%1:00").arg(10 + pick(rng, 50));
            break;
        case 1:
            m.time.clear();
            break;
        default:
            m.time = QStringLiteral("2013-05-%1 08:00:%2").arg(10 + pick(rng, 3)).arg(10 + pick(rng, 50));
        }
        const int blocks = 1 + pick(rng, 3);
        // A message has at most three blocks, so ids made of ten per message plus the block number
        // never collide: block 1 of message 2 gets 1021. One block in five has no id, and the
        // class is drawn without regard to who sent the message.
        for (int b = 0; b < blocks; ++b)
            m.blocks.append(TranscriptMarkup::Block{
                classes[pick(rng, int(classes.size()))],
                pick(rng, 5) == 0 ? QString() : QString::number(1000 + i * 10 + b), randomBlockHtml(rng)});
        QString element = TranscriptMarkup::messageElement(m);
        // Other spellings of the same markup: quoted values, lower-case tags.
        if (pick(rng, 6) == 0)
            element.replace(QStringLiteral("<DIV id=MsgElement class=Msg"),
                            QStringLiteral("<div id=\"MsgElement\" class='Msg'"));
        elements += element;
    }
    return TranscriptMarkup::body(elements);
}

} // namespace tt
