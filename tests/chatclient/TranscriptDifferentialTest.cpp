// The tail shortcut against a parse of the whole snapshot, on many generated
// transcripts: intact, cut off, cut at both ends, re-encoded and with damaged
// or tricky markup near the end. Every answer must match the whole parse.
#include "TestSupport.h"
#include "TranscriptTestSupport.h"

#include "base/AnsiCodec.h"
#include "chatclient/TChatTranscript.h"
#include "chatclient/TranscriptTail.h"

using namespace tt;

namespace {

struct Outcome
{
    std::string question;
    std::string answer;
    bool result = false;
    bool tailOnly = false;
};

Outcome fast(const QByteArray& snapshot, int maxQ = 5)
{
    std::unique_ptr<TMsgCls> q, a;
    TChatTranscript::ParseInfo info;
    Outcome o;
    o.result = TChatTranscript::GetLastMegCls(snapshot, q, a, maxQ, &info);
    o.question = describe(q.get());
    o.answer = describe(a.get());
    o.tailOnly = info.tailOnly;
    return o;
}

Outcome whole(const QByteArray& snapshot, int maxQ = 5)
{
    std::unique_ptr<TMsgCls> q, a;
    Outcome o;
    o.result = TChatTranscript::GetLastMegClsWhole(snapshot, q, a, maxQ);
    o.question = describe(q.get());
    o.answer = describe(a.get());
    return o;
}

void expectSame(const QByteArray& snapshot, const std::string& what, int maxQ = 5)
{
    const Outcome a = fast(snapshot, maxQ);
    const Outcome b = whole(snapshot, maxQ);
    EXPECT_EQ(a.result, b.result) << what;
    EXPECT_EQ(a.question, b.question) << what;
    EXPECT_EQ(a.answer, b.answer) << what;
}

// Damage or tricks placed in the newest part of a transcript.
const char* const kInserts[] = {
    "<!-- <DIV id=MsgElement class=Msg SendID=cntaobaofake><DIV "
    "class=MsgContent><FONT>fake</FONT></DIV></DIV> -->",
    "<SPAN title=\"<DIV id=MsgElement class=Msg SendID=cntaobaofake>\">t</SPAN>",
    "<SCRIPT>var s = '<DIV id=MsgElement class=Msg SendID=cntaobaofake>';</SCRIPT>",
    "<TEXTAREA><DIV id=MsgElement class=Msg SendID=cntaobaofake></TEXTAREA>",
    "<TABLE><TR><TD>",
    "<FONT color=red>",
    "</SPAN>",
    "</FONT></DIV></DIV>",
    "<!--",
    "<DIV id=MsgElement class=Msg SendID=\"cntaobao&#109;x\">",
    "<P>",
    "<LI>",
    "<BR/>",
    "<svg><![CDATA[ x ]]></svg>",
    "a > b",
    "<SELECT><OPTION>",
    "<A href=x><A href=y>",
    "\xD6",
    "<DIV id=MsgElement class=Msg SendID=cntaobaobuyer9><DIV class=MsgContent><FONT>inserted</FONT>",
};

TEST(TranscriptDifferential, IntactTranscriptsUseTheTailAndAgree)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    std::mt19937 rng(20130512);
    int tail = 0;
    int total = 0;
    for (int round = 0; round < 300; ++round) {
        const int messages = int(rng() % 40);
        const QByteArray snapshot = randomTranscript(rng, messages).toUtf8();
        const Outcome a = fast(snapshot);
        expectSame(snapshot, "round " + std::to_string(round));
        // Six elements read and four checked before them: from ten on the tail is enough.
        if (messages >= 10) {
            ++total;
            tail += a.tailOnly;
        }
        expectSame(toAnsi(QString::fromUtf8(snapshot)), "gbk round " + std::to_string(round));
        expectSame(snapshot, "maxq 1 round " + std::to_string(round), 1);
    }
    // The shortcut must really be taken on well-formed transcripts.
    EXPECT_EQ(tail, total);
}

TEST(TranscriptDifferential, CutTranscriptsAgree)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const QByteArray snapshot = randomTranscript(rng, 5 + int(rng() % 30)).toUtf8();
        // Cut anywhere in the last third, where the newest elements are.
        const qsizetype third = snapshot.size() / 3;
        const qsizetype end = snapshot.size() - qsizetype(rng() % quint32(third + 1));
        expectSame(snapshot.left(end), "cut " + std::to_string(round));
        // And at both ends.
        const qsizetype begin = qsizetype(rng() % quint32(third + 1));
        expectSame(snapshot.mid(begin, end - begin), "both " + std::to_string(round));
        // GBK bytes cut in the middle of a character.
        const QByteArray gbk = toAnsi(QString::fromUtf8(snapshot));
        expectSame(gbk.left(gbk.size() - qsizetype(rng() % quint32(gbk.size() / 3 + 1))),
                   "gbk cut " + std::to_string(round));
    }
}

TEST(TranscriptDifferential, DamagedTailsAgree)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    std::mt19937 rng(99);
    for (int round = 0; round < 1000; ++round) {
        QByteArray snapshot = randomTranscript(rng, 8 + int(rng() % 20)).toUtf8();
        // Put one insert anywhere in the part the shortcut checks (from the
        // tenth newest message element on), at a tag boundary or not.
        const char* insert = kInserts[rng() % (sizeof kInserts / sizeof kInserts[0])];
        const std::vector<qsizetype> starts = TranscriptTail::findMessageStarts(snapshot, 10);
        const qsizetype checked = starts.size() == 10 ? starts.back() : 0;
        qsizetype at = checked + qsizetype(rng() % quint32(snapshot.size() - checked + 1));
        if (rng() % 2) {
            const qsizetype lt = snapshot.lastIndexOf('<', at);
            if (lt > 0)
                at = lt;
        }
        snapshot.insert(at, insert);
        expectSame(snapshot, "insert " + std::to_string(round) + " " + insert);
    }
}

TEST(TranscriptDifferential, EveryCutOfOneTranscript)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    std::mt19937 rng(3);
    const QByteArray snapshot = randomTranscript(rng, 12).toUtf8();
    // Each byte position of the newest part once.
    for (qsizetype end = snapshot.size(); end > snapshot.size() * 2 / 3; --end)
        expectSame(snapshot.left(end), "end " + std::to_string(end));
}

} // namespace
