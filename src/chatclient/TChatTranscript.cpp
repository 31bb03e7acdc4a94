/*
 * Turns a stored chat page into at most one buyer question and one seller answer. The entry points
 * pick an encoding, convert the bytes to UTF-8 and walk the DIV elements backwards; each message
 * element is parsed again on its own, its content blocks become records, and file() keeps, merges
 * or drops them. Found carries that state and one clock reading through a parse. GetLastMegCls
 * tries the end of the snapshot first and parses everything when that is not enough, so both
 * routes must use the same encoding to agree.
 */
#include "TChatTranscript.h"

#include "base/Log.h"

#include "AccountText.h"
#include "TDxHtmlParser.h"
#include "TranscriptTail.h"
#include "base/AnsiCodec.h"
#include "base/Clock.h"
#include "base/CommonFunctions.h"

#include <gumbo.h>

namespace {

const QString kMsgElement = QStringLiteral("MsgElement");
const QString kMsg = QStringLiteral("Msg");
const QString kAutoReply = QStringLiteral(u"[自动回复]");
const QString kAutoReplyTraditional = QStringLiteral(u"[自動回復]");
constexpr qint64 kMaxFutureSeconds = 72 * 60;

// Trims blanks and control characters (everything up to U+0020) at both
// ends; a no-break space is text and stays.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The defaults stand when a message has no head: its text then counts as the buyer's and the time
// stays an invalid QDateTime, unlike a time text that fails to convert, which becomes the current
// time.
struct Header
{
    QString senderName;
    QDateTime time;
    bool self = false;
};

struct Found
{
    // Has to stay the first member: callers write Found{clockNow()}, which fills the members in
    // order.
    QDateTime now; // one reading of the clock for the whole parse
    std::unique_ptr<TMsgCls> question;
    std::unique_ptr<TMsgCls> answer;
};

// In "shop(10:15:30):" open is 4, begin 5 and close 13, so the piece is the 8 characters
// "10:15:30" and gets today's date in front; a longer piece must bring its own date. Without "("
// begin is 0; without "):" close is -1, no piece is cut and the result is now.
QDateTime timeFromText(const QString& text, const QDateTime& now)
{
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(QLatin1String("):"));
    const qsizetype begin = open + 1;
    QDateTime value;
    if (close > begin) {
        QString piece = text.mid(begin, close - begin);
        if (piece.size() <= 8)
            piece = now.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + piece;
        value = StdStrToDateTime(piece);
    }
    // A bare time just after midnight may belong to the evening before; a
    // stamp that far ahead cannot be right, so it becomes "now".
    if (!value.isValid() || value > now.addSecs(kMaxFutureSeconds))
        value = now;
    return value;
}

Header readHeader(const HtmlElement& head, const QDateTime& now)
{
    Header header;
    if (!head)
        return header;
    TDxHtmlParser doc;
    doc.setHtmlUtf8(head.innerHtmlUtf8());
    TDxWebElementCollection* spans = doc.WebElements()->GetCollection(QStringLiteral("SPAN"));
    if (!spans)
        return header;
    if (const HtmlElement sender = spans->GetElementByName(QStringLiteral("SenderName"))) {
        header.senderName = trimControls(sender.innerText());
        // The sender's SPAN class alone decides who wrote the message; a content block's class
        // MsgContentSelf has no say in it.
        header.self = sender.className().compare(QLatin1String("SenderNameSelf"), Qt::CaseInsensitive) == 0;
    }
    if (const HtmlElement time = spans->GetElementByName(QStringLiteral("MsgTime")))
        header.time = timeFromText(trimControls(time.innerText()), now);
    return header;
}

// The text of a content block: FONT texts and emoticon names, in document order.
QString extractText(const QByteArray& blockMarkup)
{
    TDxHtmlParser doc;
    doc.setHtmlUtf8(blockMarkup);
    const TDxWebElementCollection* all = doc.WebElements();
    QString text;
    for (int i = 0; i < all->ElementCount(); ++i) {
        const HtmlElement element = all->GetElementByIndex(i);
        const GumboElement& node = element.node()->v.element;
        if (node.tag_namespace != GUMBO_NAMESPACE_HTML)
            continue;
        if (node.tag == GUMBO_TAG_IMG) {
            // An emoticon's alt text is its name, a no-break space and a description.
            const QString alt = trimControls(element.getAttribute(QStringLiteral("alt")));
            // For "smile", U+00A0, "happy" cut is 5 and "smile" is added. An alt text without a
            // no-break space, or starting with one, adds nothing. This relies on trimControls
            // leaving U+00A0 in place.
            const qsizetype cut = alt.indexOf(QChar(0x00A0));
            if (cut >= 1)
                text += alt.left(cut);
        } else if (node.tag == GUMBO_TAG_FONT) {
            text += element.innerText();
        }
    }
    return text;
}

// Relies on message elements arriving newest first. The first seller record becomes the answer and
// keeps its own id, time and markup; later ones only lend their plain text, so "B" met after "A"
// gives "BA". The first buyer record becomes the question and further ones are dropped.
void file(Found& found, std::unique_ptr<TMsgCls> record)
{
    if (record->bIsSelfSendMsg) {
        if (!found.answer)
            found.answer = std::move(record);
        else // older seller text goes in front of newer
            found.answer->cSendMsg = record->cSendMsg + found.answer->cSendMsg;
    } else if (!found.question) {
        // The walk runs backwards, so an answer already filed stands after the question in the
        // page. An answer found later in the walk is older than the question and leaves the flag
        // false.
        record->bAnswersOver = found.answer != nullptr;
        found.question = std::move(record);
    }
}

void readMessageElement(const HtmlElement& element, Found& found)
{
    const QString sendId = element.getAttribute(QStringLiteral("SendID"));
    TDxHtmlParser doc;
    doc.setHtmlUtf8(element.innerHtmlUtf8());
    TDxWebElementCollection* divs = doc.WebElements()->GetCollection(QStringLiteral("DIV"));
    if (!divs)
        return;
    const Header header = readHeader(divs->GetElementByName(QStringLiteral("MsgHead")), found.now);
    for (int i = 0; i < divs->ElementCount(); ++i) {
        const HtmlElement block = divs->GetElementByIndex(i);
        const QString cls = block.className();
        const bool history = cls == QLatin1String("MsgHistory");
        if (!history && cls != QLatin1String("MsgContent") && cls != QLatin1String("MsgContentSelf"))
            continue;
        const QByteArray markup = block.innerHtmlUtf8();
        auto record = std::make_unique<TMsgCls>();
        record->cMsgId = block.getAttribute(QStringLiteral("msgId"));
        record->SendIdInfo.setcFullAccName(sendId);
        record->cSendMsg = extractText(markup).remove(QStringLiteral("&nbsp;"));
        record->cSendMsgHtml = trimControls(QString::fromUtf8(markup));
        record->bIsHistory = history;
        record->bIsSelfSendMsg = header.self;
        record->dSendMsgTime = header.time;
        record->bIsOverDo =
            record->cSendMsg.startsWith(kAutoReply) || record->cSendMsg.startsWith(kAutoReplyTraditional);
        // The type is looked up from the first 8 characters, and only when the id goes on after
        // them; otherwise iSendAccType keeps its default.
        if (sendId.size() > 8)
            record->iSendAccType = GetAccType(sendId.left(8));
        file(found, std::move(record));
    }
}

// Walks the DIV elements from the last one back. False when the list ran out
// before the walk was done, so older markup might still have mattered.
bool walk(const QByteArray& utf8, int MaxQ, Found& found)
{
    TDxHtmlParser doc;
    doc.setHtmlUtf8(utf8);
    TDxWebElementCollection* divs = doc.WebElements()->GetCollection(QStringLiteral("DIV"));
    if (!divs)
        return false;
    int read = 0;
    for (int i = divs->ElementCount() - 1; i >= 0; --i) {
        const HtmlElement div = divs->GetElementByIndex(i);
        if (div.id() == kMsgElement && div.className() == kMsg) {
            readMessageElement(div, found);
            ++read;
        }
        // Tested after a whole element, so all its blocks are filed before the walk stops. With
        // only an answer found, the walk goes on and gathers older seller text until a buyer
        // message turns up.
        if (found.question && found.answer)
            return true;
        // With MaxQ 2 this ends the walk after the third message element, whatever was found.
        // elementsNeeded() has to give the same count, or the shortcut would cut off elements the
        // walk still wants.
        if (read > MaxQ)
            return true;
    }
    return false;
}

// MaxQ 2 gives 3. A negative MaxQ is raised to 0, so the result is at least 1 and planTail's index
// needed - 1 stays valid.
int elementsNeeded(int MaxQ)
{
    return qMax(MaxQ, 0) + 1;
}

// Message elements before the oldest one read whose markup is checked too, so
// that damage just before the part parsed is noticed.
constexpr int kGuardElements = 4;

// Where the shortcut would begin parsing and where its check begins; -1 when
// the snapshot holds too few message elements for a shortcut.
struct TailPlan
{
    qsizetype parseStart = -1;
    qsizetype checkStart = -1;
};

TailPlan planTail(const QByteArray& snapshot, int MaxQ)
{
    const int needed = elementsNeeded(MaxQ);
    const std::vector<qsizetype> starts =
        TranscriptTail::findMessageStarts(snapshot, needed + kGuardElements);
    TailPlan plan;
    // The starts run from the newest element back. With MaxQ 2, needed is 3 and 7 starts are asked
    // for: parsing begins at starts[2] and checking at starts[6]. With fewer than 7, both offsets
    // stay -1 and the whole snapshot is parsed.
    if (int(starts.size()) == needed + kGuardElements) {
        plan.parseStart = starts[size_t(needed - 1)];
        plan.checkStart = starts.back();
    }
    return plan;
}

bool hasUtf8Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

TChatTranscript::Encoding encodingFrom(const QByteArray& snapshot, qsizetype tailStart)
{
    if (hasUtf8Bom(snapshot))
        return TChatTranscript::Encoding::Utf8;
    // Without a plan tailStart is -1; raising it to 0 has the whole snapshot judged.
    return TranscriptTail::readsAsUtf8(snapshot, qMax<qsizetype>(0, tailStart))
               ? TChatTranscript::Encoding::Utf8
               : TChatTranscript::Encoding::Gbk;
}

QByteArray toUtf8(const QByteArray& snapshot, qsizetype from, TChatTranscript::Encoding encoding)
{
    if (from == 0 && hasUtf8Bom(snapshot))
        from = 3;
    // Offsets count bytes of the stored snapshot, so the cut has to come before the conversion,
    // which can change lengths.
    const QByteArray part = from == 0 ? snapshot : snapshot.mid(from);
    if (encoding == TChatTranscript::Encoding::Utf8)
        return part; // gumbo replaces invalid sequences itself
    return fromAnsi(part).toUtf8();
}

bool finish(Found& found, std::unique_ptr<TMsgCls>& AdvisoryMsgCls, std::unique_ptr<TMsgCls>& AnswersMsgCls)
{
    AdvisoryMsgCls = std::move(found.question);
    AnswersMsgCls = std::move(found.answer);
    return AdvisoryMsgCls || AnswersMsgCls;
}

} // namespace

TChatTranscript::Encoding TChatTranscript::detectEncoding(const QByteArray& snapshot, int MaxQ)
{
    return encodingFrom(snapshot, planTail(snapshot, MaxQ).checkStart);
}

QString TChatTranscript::decode(const QByteArray& snapshot, int MaxQ)
{
    return QString::fromUtf8(toUtf8(snapshot, 0, detectEncoding(snapshot, MaxQ)));
}

QDateTime TChatTranscript::readTimeText(const QString& text)
{
    return timeFromText(text, clockNow());
}

bool TChatTranscript::GetLastMegCls(const QByteArray& snapshot, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                                    std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ, ParseInfo* info)
{
    AdvisoryMsgCls.reset();
    AnswersMsgCls.reset();
    try {
        const TailPlan plan = planTail(snapshot, MaxQ);
        const qsizetype tailStart = plan.parseStart;
        const Encoding encoding = encodingFrom(snapshot, plan.checkStart);
        if (info)
            *info = ParseInfo{false, 0, encoding};
        // A start of 0 would already be the whole snapshot and -1 means there is no plan, so
        // neither takes the shortcut.
        if (tailStart > 0 && TranscriptTail::isSelfContained(snapshot, plan.checkStart, tailStart)) {
            Found found{clockNow()};
            if (walk(toUtf8(snapshot, tailStart, encoding), MaxQ, found)) {
                if (info)
                    *info = ParseInfo{true, tailStart, encoding};
                return finish(found, AdvisoryMsgCls, AnswersMsgCls);
            }
        }
        // Needs a fresh Found: the attempt on the tail may have collected an answer, and file()
        // would put the same text in front of it again.
        Found found{clockNow()};
        walk(toUtf8(snapshot, 0, encoding), MaxQ, found);
        return finish(found, AdvisoryMsgCls, AnswersMsgCls);
    } catch (...) {
        // Nothing leaves the parser: a failure is "nothing found".
        logCaught("reading the transcript");
        AdvisoryMsgCls.reset();
        AnswersMsgCls.reset();
        return false;
    }
}

bool TChatTranscript::GetLastMegClsWhole(const QByteArray& snapshot, std::unique_ptr<TMsgCls>& AdvisoryMsgCls,
                                         std::unique_ptr<TMsgCls>& AnswersMsgCls, int MaxQ)
{
    AdvisoryMsgCls.reset();
    AnswersMsgCls.reset();
    try {
        Found found{clockNow()};
        walk(toUtf8(snapshot, 0, detectEncoding(snapshot, MaxQ)), MaxQ, found);
        return finish(found, AdvisoryMsgCls, AnswersMsgCls);
    } catch (...) {
        logCaught("reading the whole transcript");
        AdvisoryMsgCls.reset();
        AnswersMsgCls.reset();
        return false;
    }
}
