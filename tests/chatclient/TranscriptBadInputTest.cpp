// Input the parser must survive: never a crash, never an exception, and no
// more found than the markup allows.
#include "TestSupport.h"
#include "TranscriptTestSupport.h"

#include "chatclient/TChatTranscript.h"

#include <QElapsedTimer>

using namespace tt;

namespace {

// A snapshot and whether anything may be found in it; which messages come out is left to other
// tests.
struct BadCase
{
    const char* name;
    QByteArray snapshot;
    bool result;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranscriptBadInputTest : public ::testing::TestWithParam<BadCase>
{
};

// Runs one snapshot through both ways of reading it, the quick one and the parse of the whole, and
// requires the same yes or no from each.
TEST_P(TranscriptBadInputTest, NeverFails)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    // The outputs start filled and the result starts as true, so a call that finds nothing has to
    // clear both pointers itself. Leftovers from before the call would fail the checks below.
    std::unique_ptr<TMsgCls> q = std::make_unique<TMsgCls>();
    std::unique_ptr<TMsgCls> a = std::make_unique<TMsgCls>();
    bool result = true;
    EXPECT_NO_THROW(result = TChatTranscript::GetLastMegCls(GetParam().snapshot, q, a, 5));
    EXPECT_EQ(result, GetParam().result);
    // The return value has to agree with the pointers: true exactly when at least one message was
    // handed out.
    EXPECT_EQ(result, q || a);
    std::unique_ptr<TMsgCls> wq, wa;
    EXPECT_EQ(TChatTranscript::GetLastMegClsWhole(GetParam().snapshot, wq, wa, 5), result);
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Builds "a0=1 a1=1 a2=1 " and so on. All names differ, so none can be dropped as a duplicate, and
// a check of each new name against the earlier ones grows with the square of the count.
QByteArray manyAttributes(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "a" + QByteArray::number(i) + "=1 ";
    return out;
}

// The C++ standard fixes the sequence of mt19937 for a given seed, so the bytes, and with them the
// expected result, are the same on every run and platform.
QByteArray randomBytes(unsigned seed, int size)
{
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = char(rng() & 0xFF);
    return out;
}

// A well-formed transcript with one buyer message, used as the intact part in front of damage or
// as the text to cut.
const QByteArray kOne = snapshot({buyer("A")});

// An element counts as a message once it has the exact id and a MsgContent block, even an empty
// one; without such a block nothing is found. Cut-off markup still gives its message: one case
// ends right after the "A", another after "<FO". Too deep nesting makes the result false even
// behind a good message, since the whole snapshot is refused. The quote in "a\"" belongs to the
// attribute name and opens no value, so the tags after it count towards the depth. The NUL case
// passes its length, as a plain C string would end at the first zero byte.
INSTANTIATE_TEST_SUITE_P(
    BadInput, TranscriptBadInputTest,
    ::testing::Values(
        BadCase{"Empty", QByteArray(), false}, BadCase{"Blank", "   \r\n", false},
        BadCase{"NoMessageElement",
                "<BODY><DIV id=MsgList><DIV class=Msg>x</DIV><DIV id=MsgElement>y</DIV></DIV></BODY>", false},
        BadCase{"OpenTagOnly", "<DIV id=MsgElement class=Msg SendID=cntaobaoa", false},
        BadCase{"ElementWithoutBlocks", "<DIV id=MsgElement class=Msg SendID=cntaobaoa></DIV>", false},
        BadCase{"UnknownBlockClass",
                "<DIV id=MsgElement class=Msg><DIV class=MsgOther><FONT>x</FONT></DIV></DIV>", false},
        BadCase{"WrongCaseId",
                "<DIV id=msgelement class=Msg><DIV class=MsgContent><FONT>x</FONT></DIV></DIV>", false},
        BadCase{"NoAttributesAtAll", "<DIV id=MsgElement class=Msg><DIV class=MsgContent></DIV></DIV>", true},
        BadCase{"TruncatedMidText", kOne.left(kOne.indexOf("A</FONT>") + 1), true},
        BadCase{"TruncatedMidTag", kOne.left(kOne.indexOf("<FONT") + 3), true},
        BadCase{"UnclosedEverything", "<DIV id=MsgElement class=Msg><DIV class=MsgContent><FONT><B><I>x",
                true},
        BadCase{
            "InvalidUtf8",
            "<DIV id=MsgElement class=Msg><DIV class=MsgContent><FONT>\xFF\xFE\xC3(\xE4</FONT></DIV></DIV>",
            true},
        BadCase{
            "InvalidGbk",
            "<DIV id=MsgElement class=Msg><DIV class=MsgContent><FONT>\x81\xFF\xD6<\xA0</FONT></DIV></DIV>",
            true},
        BadCase{"NulBytes",
                QByteArray(
                    "<DIV id=MsgElement class=Msg>\0<DIV class=MsgContent><FONT>\0x</FONT></DIV></DIV>", 68),
                true},
        BadCase{"RandomBytes", randomBytes(1, 100000), false},
        BadCase{"RandomBytesAfterMessage", kOne + randomBytes(2, 5000), true},
        BadCase{"DeepNesting", repeated("<div>", 300000), false},
        BadCase{"DeepNestingInsideMessage",
                kOne + "<DIV id=MsgElement class=Msg><DIV class=MsgContent>" + repeated("<font>", 200000),
                false},
        BadCase{"ManyOpenFonts", kOne + repeated("<FONT>", 3000), true},
        // Markup that would cost the tree builder quadratic time is refused whole.
        BadCase{"ManyAttributes",
                kOne + "<DIV id=MsgElement class=Msg " + manyAttributes(20000) +
                    "><DIV class=MsgContent><FONT>x</FONT></DIV></DIV>",
                false},
        BadCase{"QuoteInAttributeNameBeforeDeepNesting", "<div a\">" + repeated("<div>", 300000), false},
        BadCase{"OnlyLessThanSigns", repeated("<", 200000), false},
        BadCase{"HugeAttribute",
                "<DIV id=MsgElement class=Msg SendID=\"" + repeated("x", 2000000) +
                    "\"><DIV class=MsgContent><FONT>x</FONT></DIV></DIV>",
                true}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Two million characters must come back unshortened, and the older, short message must still be
// found behind them as the answer.
TEST(TranscriptBadInput, VeryLongMessage)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    const QString text = QString(2000000, QChar(u'好'));
    const QByteArray markup = snapshot({seller("before"), buyer(text)});
    std::unique_ptr<TMsgCls> q, a;
    ASSERT_TRUE(TChatTranscript::GetLastMegCls(markup, q, a, 5));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->cSendMsg, text);
    EXPECT_EQ(a->cSendMsg, QStringLiteral("before"));
}

// With no sender to go by, the message is taken as a question. Each missing attribute becomes an
// empty text, the account kind stays 0, and a head without a time leaves the time invalid.
TEST(TranscriptBadInput, MissingAttributesGiveEmptyTexts)
{
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(9, 30)));
    std::unique_ptr<TMsgCls> q, a;
    ASSERT_TRUE(TChatTranscript::GetLastMegCls("<DIV id=MsgElement class=Msg><DIV id=MsgHead><SPAN "
                                               "id=SenderName>x</SPAN></DIV><DIV class=MsgContent>"
                                               "<IMG><FONT>t</FONT></DIV></DIV>",
                                               q, a, 5));
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->cMsgId.isEmpty());
    EXPECT_TRUE(q->SendIdInfo.cFullAccName().isEmpty());
    EXPECT_EQ(q->iSendAccType, 0);
    // The image has no alternative text and adds nothing, not even a blank, to the message.
    EXPECT_EQ(q->cSendMsg, QStringLiteral("t"));
    EXPECT_FALSE(q->dSendMsgTime.isValid());
}

} // namespace
