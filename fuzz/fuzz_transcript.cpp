// Fuzzes the transcript parse and the HTML helpers under it with arbitrary
// snapshot bytes. Besides crashes and memory errors it checks two promises:
// the result flag matches what was found, and where the whole snapshot is
// markup of the kind the tail shortcut relies on, the shortcut agrees with a
// parse of the whole snapshot.
#include "base/Clock.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TDxHtmlParser.h"
#include "chatclient/TranscriptTail.h"

#include <QRegularExpression>

#include <climits>
#include <cstdint>
#include <cstdio>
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

int g_compared = 0;
const int g_report =
    std::atexit([] { std::fprintf(stderr, "tail shortcut compared with whole parses: %d\n", g_compared); });

// The promise of the tail shortcut holds where everything before the oldest
// message element is a few opening BODY/DIV tags and everything from there on
// is self-contained markup.
bool olderPartIsPlain(const QByteArray& snapshot, qsizetype parsedFrom)
{
    static const QRegularExpression ancestors(QStringLiteral("^(\\s*<(body|div)( [^<>\"'&]*)?>)*\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const std::vector<qsizetype> starts = TranscriptTail::findMessageStarts(snapshot, INT_MAX);
    if (starts.empty())
        return false;
    const qsizetype oldest = starts.back();
    if (!ancestors.match(QString::fromLatin1(snapshot.left(oldest))).hasMatch())
        return false;
    if (!TranscriptTail::isSelfContained(snapshot, oldest, parsedFrom))
        return false;
    ++g_compared;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Stamps ahead of the clock become "now": both parses must see the same one.
    installClock(std::make_shared<ManualClock>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray snapshot(reinterpret_cast<const char*>(data), qsizetype(size));

    std::unique_ptr<TMsgCls> question, answer;
    TChatTranscript::ParseInfo info;
    const bool found = TChatTranscript::GetLastMegCls(snapshot, question, answer, 5, &info);
    if (found != (question || answer))
        std::abort();

    if (info.tailOnly && olderPartIsPlain(snapshot, info.parsedFrom)) {
        std::unique_ptr<TMsgCls> wholeQuestion, wholeAnswer;
        TChatTranscript::GetLastMegClsWhole(snapshot, wholeQuestion, wholeAnswer, 5);
        if (describe(question.get()) != describe(wholeQuestion.get()) ||
            describe(answer.get()) != describe(wholeAnswer.get())) {
            std::fprintf(stderr, "tail:  %s\n       %s\nwhole: %s\n       %s\nparsed from %lld\n",
                         describe(question.get()).c_str(), describe(answer.get()).c_str(),
                         describe(wholeQuestion.get()).c_str(), describe(wholeAnswer.get()).c_str(),
                         static_cast<long long>(info.parsedFrom));
            std::abort();
        }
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
