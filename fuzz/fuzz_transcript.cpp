// Fuzzes the transcript parse and the HTML helpers under it with arbitrary
// snapshot bytes. Besides crashes and memory errors it checks two promises:
// the result flag matches what was found, and where the whole snapshot is
// markup of the kind the tail shortcut relies on, the shortcut agrees with a
// parse of the whole snapshot.
#include "chatclient/TChatTranscript.h"
#include "chatclient/TDxHtmlParser.h"
#include "chatclient/TranscriptTail.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::string describe(const TMsgCls* msg)
{
    if (!msg)
        return "none";
    const QString text = msg->cMsgId + u'|' + msg->SendIdInfo.cFullAccName() + u'|' + msg->cSendMsg + u'|' +
                         msg->cSendMsgHtml + u'|' + msg->dSendMsgTime.toString(Qt::ISODateWithMs) + u'|' +
                         QString::number(msg->iSendAccType) + u'|' + QString::number(msg->bIsSelfSendMsg) +
                         QString::number(msg->bIsHistory) + QString::number(msg->bIsOverDo) +
                         QString::number(msg->bAnswersOver);
    return text.toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray snapshot(reinterpret_cast<const char*>(data), qsizetype(size));

    std::unique_ptr<TMsgCls> question, answer;
    TChatTranscript::ParseInfo info;
    const bool found = TChatTranscript::GetLastMegCls(snapshot, question, answer, 5, &info);
    if (found != (question || answer))
        std::abort();

    if (info.tailOnly && TranscriptTail::isSelfContained(snapshot, 0, info.parsedFrom)) {
        std::unique_ptr<TMsgCls> wholeQuestion, wholeAnswer;
        TChatTranscript::GetLastMegClsWhole(snapshot, wholeQuestion, wholeAnswer, 5);
        if (describe(question.get()) != describe(wholeQuestion.get()) ||
            describe(answer.get()) != describe(wholeAnswer.get()))
            std::abort();
    }

    // The element helpers on the same bytes.
    TDxHtmlParser parser;
    parser.setHtmlUtf8(snapshot);
    TDxWebElementCollection* all = parser.WebElements();
    for (int i = 0; i < all->ElementCount() && i < 64; ++i) {
        const HtmlElement element = all->GetElementByIndex(i);
        (void)element.tagName();
        (void)element.innerText();
        (void)element.innerHTML();
        (void)element.getAttribute(QStringLiteral("alt"));
    }
    if (TDxWebElementCollection* divs = all->GetCollection(QStringLiteral("DIV")))
        (void)divs->GetElementByName(QStringLiteral("MsgHead"));
    return 0;
}
