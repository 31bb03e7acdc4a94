/*
 * Checks what TChatTranscript reads from a chat snapshot: the newest buyer question, the joined
 * seller text and the fields of both records. Most tests build messages with buyer() and seller(),
 * turn them into UTF-8 markup with snapshot() and hand the bytes to parse(). Tables of cases drive
 * the conversation shapes, text extraction, time stamps and sender accounts. Time stamps are
 * judged against the current time, so a test installs a ScopedManualClock before it parses.
 */
#include "TestSupport.h"
#include "TranscriptTestSupport.h"

#include "base/AnsiCodec.h"
#include "chatclient/TChatTranscript.h"

#include <QFile>

using namespace tt;

namespace {

// The time stamp tables are worked out around this moment. The default 09:00:00 stamp of buyer()
// and seller() on the same day lies three hours before it, so it is not taken for a time in the
// future.
const QDateTime kNow(QDate(2013, 5, 12), QTime(12, 0, 0));

struct Parsed
{
    bool result = false;
    std::unique_ptr<TMsgCls> question;
    std::unique_ptr<TMsgCls> answer;
};

// GetLastMegCls fills both pointers through its out parameters, and Parsed then owns the records
// while the test looks at them. The default of 5 makes the parser read the six newest elements,
// one more than maxQ.
Parsed parse(const QByteArray& snapshot, int maxQ = 5)
{
    Parsed p;
    p.result = TChatTranscript::GetLastMegCls(snapshot, p.question, p.answer, maxQ);
    return p;
}

QString text(const TMsgCls* msg)
{
    return msg ? msg->cSendMsg : QStringLiteral("<none>");
}

// Who said what, in which order: the conversation shapes the worker relies on.
struct ShapeCase
{
    const char* name;
    QList<Message> messages;
    bool result;
    QString question; // "<none>" when no question
    // Compared only when a question was found; in rows without a question the value is just a
    // filler.
    bool answersOver;
    QString answer;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranscriptShapeTest : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(TranscriptShapeTest, PicksQuestionAndAnswer)
{
    ScopedManualClock clock(kNow);
    const ShapeCase& c = GetParam();
    const Parsed p = parse(snapshot(c.messages));
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(text(p.question.get()), c.question);
    if (p.question) {
        EXPECT_EQ(p.question->bAnswersOver, c.answersOver);
    }
    EXPECT_EQ(text(p.answer.get()), c.answer);
}

// One message more than the six elements read at the default maxQ: S1 drops out, and the answer is
// S2 to S7 joined in chat order.
QList<Message> sevenSellerMessages()
{
    QList<Message> list;
    for (int i = 1; i <= 7; ++i)
        list.append(seller(QStringLiteral("S%1").arg(i)));
    return list;
}

// The buyer's A is the seventh element from the end and so just outside the six that are read. No
// question is found, yet the result stays true because the seller texts are.
QList<Message> buyerThenSixSellers()
{
    QList<Message> list{buyer(QStringLiteral("A"))};
    for (int i = 1; i <= 6; ++i)
        list.append(seller(QStringLiteral("S%1").arg(i)));
    return list;
}

// Two blocks in one element are joined the other way round from two messages: X followed by the
// appended Y is read as "YX", while separate messages B and C give "BC".
Message sellerWithTwoBlocks()
{
    Message m = seller(QStringLiteral("X"));
    m.blocks.append(Block{QStringLiteral("MsgContentSelf"), QStringLiteral("3"),
                          TranscriptMarkup::fontText(QStringLiteral("Y"))});
    return m;
}

// Seller text after the newest question is the answer and sets bAnswersOver. With nothing after
// the question, the seller text before it is returned and the flag stays false, as in
// SellerThenBuyer. When there is text on both sides, as in SellerBeforeAndAfter, only the later
// one counts. An older buyer message is passed over, so TwoBuyers gives A2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TranscriptShapeTest,
    ::testing::Values(
        ShapeCase{"BuyerThenSeller", {buyer("A"), seller("B")}, true, "A", true, "B"},
        ShapeCase{"BuyerThenTwoSellers", {buyer("A"), seller("B"), seller("C")}, true, "A", true, "BC"},
        ShapeCase{"SellerThenBuyer", {seller("B"), buyer("A")}, true, "A", false, "B"},
        ShapeCase{"TwoBuyers", {buyer("A1"), buyer("A2")}, true, "A2", false, "<none>"},
        ShapeCase{"SevenSellers", sevenSellerMessages(), true, "<none>", false, "S2S3S4S5S6S7"},
        ShapeCase{"QuestionBeyondSixElements", buyerThenSixSellers(), true, "<none>", false, "S1S2S3S4S5S6"},
        ShapeCase{"LaterBlockGoesInFront", {buyer("A"), sellerWithTwoBlocks()}, true, "A", true, "YX"},
        ShapeCase{"SellerBeforeAndAfter", {seller("old"), buyer("A"), seller("new")}, true, "A", true, "new"},
        ShapeCase{"NoMessages", {}, false, "<none>", false, "<none>"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(TranscriptParse, MaxQBoundsTheElementsRead)
{
    // With MaxQ = 1 only the two newest elements count.
    ScopedManualClock clock(kNow);
    // A is the third element from the end, so a read of MaxQ + 1 = 2 elements stops before it.
    // With the default of 5 the same snapshot would give A as the question.
    const Parsed p = parse(snapshot({buyer("A"), seller("S1"), seller("S2")}), 1);
    EXPECT_EQ(text(p.question.get()), "<none>");
    EXPECT_EQ(text(p.answer.get()), "S1S2");
}

// Works on its own copy of the message and replaces the first block's whole markup, so the text
// given to buyer() never reaches the parser. The message must have at least one block.
Message withBlockHtml(Message m, const QString& html)
{
    m.blocks[0].html = html;
    return m;
}

// Text extraction from a content block.
struct TextCase
{
    const char* name;
    QString blockHtml;
    QString expected;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranscriptTextTest : public ::testing::TestWithParam<TextCase>
{
};

// The question must exist even in rows that expect an empty text: a message from which no text can
// be read still counts as a question.
TEST_P(TranscriptTextTest, ExtractsText)
{
    ScopedManualClock clock(kNow);
    const Parsed p = parse(snapshot({withBlockHtml(buyer("unused"), GetParam().blockHtml)}));
    ASSERT_TRUE(p.question);
    EXPECT_EQ(p.question->cSendMsg, GetParam().expected);
}

// Spelled as a code point because in the source the character would look like an ordinary space.
const QString nbsp(QChar(0x00A0));

// An image gives the part of its trimmed alt text before the first no-break space, and nothing if
// there is no such space or no text before it. Entities are decoded once: "&amp;nbsp;" turns into
// the written text "&nbsp;", which is then removed, while "&nbsp;" turns into the character, which
// stays. Each FONT element gives all the text inside it, so the nested case yields "ab" from the
// outer one and "b" from the inner one, together "abb".
INSTANTIATE_TEST_SUITE_P(
    Texts, TranscriptTextTest,
    ::testing::Values(
        TextCase{"EmoticonWordBeforeNoBreakSpace", QStringLiteral(u"<IMG alt=\"微笑&nbsp;[微笑]\">"),
                 QStringLiteral(u"微笑")},
        TextCase{"EmoticonWithoutNoBreakSpace", QStringLiteral(u"<IMG alt=\"微笑\">"), QString()},
        TextCase{"EmoticonStartingWithNoBreakSpace", QStringLiteral(u"<IMG alt=\"&nbsp;微笑\">"), QString()},
        TextCase{"OrdinarySpaceDoesNotCut", QStringLiteral(u"<IMG alt=\"微笑 [微笑]\">"), QString()},
        TextCase{"EmoticonAltIsTrimmedFirst", QStringLiteral(u"<IMG alt=\" 笑&nbsp;x\">"),
                 QStringLiteral(u"笑")},
        TextCase{"FontsAndEmoticonsInOrder",
                 QStringLiteral(u"<FONT>a</FONT><IMG alt=\"笑&nbsp;x\"><FONT>b</FONT>"),
                 QStringLiteral(u"a笑b")},
        TextCase{"OtherElementsGiveNothing", QStringLiteral("<SPAN>skip</SPAN>loose<FONT>kept</FONT>"),
                 QStringLiteral("kept")},
        TextCase{"LiteralNbspTextIsRemoved", QStringLiteral("<FONT>a&amp;nbsp;b</FONT>"),
                 QStringLiteral("ab")},
        TextCase{"NoBreakSpaceCharacterStays", QStringLiteral("<FONT>a&nbsp;b</FONT>"),
                 QStringLiteral("a") + nbsp + "b"},
        TextCase{"LineBreaks", QStringLiteral("<FONT>one<BR>two</FONT>"), QStringLiteral("one\ntwo")},
        TextCase{"EntitiesDecoded", QStringLiteral("<FONT>1&lt;2 &amp; 3&gt;2 &#20320;</FONT>"),
                 QStringLiteral(u"1<2 & 3>2 你")},
        TextCase{"NestedFontCountsTwice", QStringLiteral("<FONT>a<FONT>b</FONT></FONT>"),
                 QStringLiteral("abb")}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Time stamps from the header against a clock at 2013-05-12 12:00:00.
struct TimeCase
{
    const char* name;
    QString timeText; // inner markup of the MsgTime span; null: no span
    // An invalid QDateTime stands for a message without a time.
    QDateTime expected;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranscriptTimeTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(TranscriptTimeTest, ReadsTimeStamp)
{
    ScopedManualClock clock(kNow);
    Message m = buyer("A");
    // Without a time of its own the message leaves room for the span that is put in below with the
    // case's raw text.
    m.time.clear();
    QString element = TranscriptMarkup::messageElement(m);
    // isNull() and not isEmpty(), so that a row could also ask for a span with nothing in it. The
    // search text has to match the markup messageElement() writes after the sender's name; if that
    // changes, no span is inserted and the rows that expect a time fail.
    if (!GetParam().timeText.isNull())
        element.replace(QStringLiteral("</SPAN>&nbsp;"),
                        QStringLiteral("</SPAN>&nbsp;<SPAN id=MsgTime class=MsgTime>") + GetParam().timeText +
                            QStringLiteral("</SPAN>"));
    const Parsed p = parse(TranscriptMarkup::body(element).toUtf8());
    ASSERT_TRUE(p.question);
    EXPECT_EQ(p.question->dSendMsgTime, GetParam().expected)
        << p.question->dSendMsgTime.toString(Qt::ISODate).toStdString();
}

// A time without a date is placed on the clock's day. A stamp may run up to 72 minutes ahead of
// the clock: 13:11:00 is 71 minutes past noon and kept, 13:12:01 is one second over the limit and
// becomes now. Text that gives no valid date, such as 30 February, also becomes now; only a header
// without the span leaves the time invalid.
INSTANTIATE_TEST_SUITE_P(
    Times, TranscriptTimeTest,
    ::testing::Values(
        TimeCase{"BareTimeIsToday", "(10:20:30):", QDateTime(QDate(2013, 5, 12), QTime(10, 20, 30))},
        TimeCase{"FullDate", "(2013-05-01 08:09:10):", QDateTime(QDate(2013, 5, 1), QTime(8, 9, 10))},
        TimeCase{"WithSurroundingText",
                 " buyer (2013-05-01 08:09:10): ", QDateTime(QDate(2013, 5, 1), QTime(8, 9, 10))},
        TimeCase{"SeventyOneMinutesAheadKept",
                 "(13:11:00):", QDateTime(QDate(2013, 5, 12), QTime(13, 11, 0))},
        TimeCase{"MoreThanSeventyTwoMinutesAheadIsNow", "(13:12:01):", kNow},
        TimeCase{"FutureDateIsNow", "(2013-06-01 08:00:00):", kNow}, TimeCase{"GarbageIsNow", "(abc):", kNow},
        TimeCase{"NoBracketsIsNow", "10:20:30", kNow},
        TimeCase{"InvalidDateIsNow", "(2013-02-30 08:00:00):", kNow},
        TimeCase{"NoTimeSpanIsNone", QString(), QDateTime()}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(TranscriptParse, BareTimeJustAfterMidnightBecomesNow)
{
    // A message of 23:50 yesterday read at 00:10 would be a stamp 23 hours ahead.
    const QDateTime now(QDate(2013, 5, 12), QTime(0, 10));
    ScopedManualClock clock(now);
    // Read directly, without a snapshot around it. Placed on the clock's day, 23:50 is 23 hours
    // and 40 minutes ahead, far over the 72-minute limit, so the clock's own time is returned.
    EXPECT_EQ(TChatTranscript::readTimeText(QStringLiteral("(23:50:00):")), now);
}

TEST(TranscriptParse, RecordFields)
{
    ScopedManualClock clock(kNow);
    Message history = buyer(QStringLiteral("old"));
    // The block's class makes the record a history one, while the header still decides that the
    // buyer sent it.
    history.blocks[0].cls = QStringLiteral("MsgHistory");
    history.blocks[0].msgId = QStringLiteral("H1");
    // The text opens with a bracketed mark, and the record is expected to have bIsOverDo set. The
    // time has no date and so gets the clock's day, which the check for 11:59 on 12 May relies on.
    Message answer = seller(QStringLiteral(u"[自動回復]稍等"), QStringLiteral("11:59:00"));
    // The shown name differs from the send id on purpose: the account checks below expect
    // "shop:agent1", which can only come from the id.
    answer.senderName = QStringLiteral("Shop");
    // A block without an id must still give a record, with an empty cMsgId.
    answer.blocks[0].msgId.clear();
    // The sender span's class in other capitals still means the seller side.
    QByteArray markup = snapshot({history, answer});
    // This replace is case-sensitive and works on the rendered bytes. If messageElement() wrote
    // the attribute differently, nothing would match and the test would no longer cover other
    // capitals.
    markup.replace("class=SenderNameSelf", "class=SENDERnameSELF");
    const Parsed p = parse(markup);

    ASSERT_TRUE(p.question);
    EXPECT_EQ(p.question->cMsgId, "H1");
    EXPECT_TRUE(p.question->bIsHistory);
    EXPECT_FALSE(p.question->bIsSelfSendMsg);
    EXPECT_TRUE(p.question->bAnswersOver);
    // cFullAccName() keeps the send id as it came, and cAccName() drops its first eight
    // characters.
    EXPECT_EQ(p.question->SendIdInfo.cFullAccName(), "cntaobaobuyer1");
    EXPECT_EQ(p.question->SendIdInfo.cAccName(), "buyer1");
    EXPECT_EQ(p.question->iSendAccType, 0);
    EXPECT_FALSE(p.question->bIsSaveDb);

    ASSERT_TRUE(p.answer);
    EXPECT_TRUE(p.answer->bIsSelfSendMsg);
    EXPECT_TRUE(p.answer->bIsOverDo);
    EXPECT_FALSE(p.answer->bIsHistory);
    EXPECT_EQ(p.answer->cMsgId, "");
    // For the id "cntaobaoshop:agent1" the prefix goes, the colon form stays whole here, and
    // cSubAcc() is the part after the colon.
    EXPECT_EQ(p.answer->SendIdInfo.cAccNameAndSub(), "shop:agent1");
    EXPECT_EQ(p.answer->SendIdInfo.cSubAcc(), "agent1");
    EXPECT_EQ(p.answer->dSendMsgTime, QDateTime(QDate(2013, 5, 12), QTime(11, 59)));
    // The html field keeps the font element with its tags, not just the text taken from it.
    EXPECT_TRUE(p.answer->cSendMsgHtml.startsWith(QStringLiteral("<font ")));
    EXPECT_TRUE(p.answer->cSendMsgHtml.endsWith(QStringLiteral(u"稍等</font>")));
    // Parsing fills SendIdInfo only; these two accounts stay empty.
    EXPECT_TRUE(p.answer->ClsAccInfo.cFullAccName().isEmpty());
    EXPECT_TRUE(p.answer->SeftAccInfo.cFullAccName().isEmpty());
}

struct SenderCase
{
    const char* name;
    QString sendId;
    int accType;
    // The account that is left once the eight-character prefix is cut off.
    QString main;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const SenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranscriptSenderTest : public ::testing::TestWithParam<SenderCase>
{
};

TEST_P(TranscriptSenderTest, AccountKindFromSendId)
{
    ScopedManualClock clock(kNow);
    Message m = buyer("A");
    m.sendId = GetParam().sendId;
    const Parsed p = parse(snapshot({m}));
    ASSERT_TRUE(p.question);
    EXPECT_EQ(p.question->iSendAccType, GetParam().accType);
    EXPECT_EQ(p.question->SendIdInfo.cFullAccName(), GetParam().sendId);
    EXPECT_EQ(p.question->SendIdInfo.cAccName(), GetParam().main);
}

// The first eight characters choose the account kind and the rest is the account: "cnalichnbuyer"
// gives 1 and "buyer". An unknown prefix gives -1 but is cut off all the same. Ids shorter than
// the prefix, "abc" or an empty one, fall back to kind 0 with no account, though cFullAccName()
// still returns them unchanged.
INSTANTIATE_TEST_SUITE_P(Senders, TranscriptSenderTest,
                         ::testing::Values(SenderCase{"Taobao", "cntaobaobuyer", 0, "buyer"},
                                           SenderCase{"Alichn", "cnalichnbuyer", 1, "buyer"},
                                           SenderCase{"Wangwang", "wangwangbuyer", 2, "buyer"},
                                           SenderCase{"Alimam", "cnalimambuyer", 3, "buyer"},
                                           SenderCase{"Koubei", "cnkoubeibuyer", 4, "buyer"},
                                           SenderCase{"Unknown", "xxxxxxxxbuyer", -1, "buyer"},
                                           SenderCase{"PrefixOnly", "cntaobao", 0, ""},
                                           SenderCase{"Short", "abc", 0, ""},
                                           SenderCase{"Missing", "", 0, ""}),
                         [](const ::testing::TestParamInfo<SenderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TranscriptParse, MissingHeaderMeansBuyerWithoutTime)
{
    ScopedManualClock clock(kNow);
    Message m = seller("S");
    // The message keeps the self flag and the MsgContentSelf block class from seller(), so the
    // test shows that neither of them makes up for the header.
    m.header = false;
    const Parsed p = parse(snapshot({m}));
    ASSERT_TRUE(p.question); // without a header nothing says it is the seller's
    EXPECT_FALSE(p.question->bIsSelfSendMsg);
    EXPECT_FALSE(p.question->dSendMsgTime.isValid());
    EXPECT_FALSE(p.answer);
}

TEST(TranscriptParse, BlockClassDoesNotDecideTheSender)
{
    ScopedManualClock clock(kNow);
    Message m = buyer("A");
    // The class seller() gives its blocks, here under a buyer's header.
    m.blocks[0].cls = QStringLiteral("MsgContentSelf");
    const Parsed p = parse(snapshot({m}));
    ASSERT_TRUE(p.question);
    EXPECT_FALSE(p.question->bIsSelfSendMsg);
}

TEST(TranscriptParse, GbkAndUtf8SnapshotsReadTheSame)
{
    ScopedManualClock clock(kNow);
    const QByteArray utf8 =
        snapshot({buyer(QStringLiteral(u"这件衣服有M码吗")), seller(QStringLiteral(u"有的亲"))});
    const QByteArray gbk = toAnsi(QString::fromUtf8(utf8));
    // If the conversion left the bytes as they were, the comparisons below would prove nothing.
    ASSERT_NE(gbk, utf8);
    EXPECT_EQ(TChatTranscript::detectEncoding(utf8, 5), TChatTranscript::Encoding::Utf8);
    EXPECT_EQ(TChatTranscript::detectEncoding(gbk, 5), TChatTranscript::Encoding::Gbk);
    const Parsed a = parse(utf8);
    const Parsed b = parse(gbk);
    // describe() puts the record into one string, so a difference in any field it prints fails the
    // test and shows both versions.
    EXPECT_EQ(describe(a.question.get()), describe(b.question.get()));
    EXPECT_EQ(describe(a.answer.get()), describe(b.answer.get()));
    EXPECT_EQ(text(b.question.get()), QStringLiteral(u"这件衣服有M码吗"));
    // A byte-order mark is not text.
    const Parsed c = parse("\xEF\xBB\xBF" + utf8);
    EXPECT_EQ(describe(a.question.get()), describe(c.question.get()));
}

TEST(TranscriptParse, StrayBytesCostOnlyThemselves)
{
    ScopedManualClock clock(kNow);
    const QString newest = QStringLiteral(u"请问什么时候发货");
    // The "@" in the oldest message marks the byte to damage. It takes one byte in UTF-8 and must
    // be the first "@" in the whole snapshot, because indexOf() stops at the first one.
    const QList<Message> chat{
        buyer(QStringLiteral(u"你好在吗@")), seller(QStringLiteral(u"在的亲，有什么可以帮您")),
        buyer(QStringLiteral(u"这件衣服有M码吗")), seller(QStringLiteral(u"有的亲")), buyer(newest)};
    const QByteArray utf8 = snapshot(chat);
    const qsizetype at = utf8.indexOf('@');
    ASSERT_GT(at, 0);
    // Both the tail shortcut's window (MaxQ 1) and the whole snapshot (MaxQ 5) hold the older message.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int maxQ;
        TChatTranscript::Encoding encoding;
    };
    // 0xFF never occurs in UTF-8, and 0xE4 0xBD are the first two bytes of a three-byte character.
    // Neither may tip the detection over to GBK, which would garble the intact newest question as
    // well.
    const Case cases[] = {
        {"one stray byte", QByteArray(utf8).replace(at, 1, "\xFF"), 5, TChatTranscript::Encoding::Utf8},
        {"one stray byte, short read", QByteArray(utf8).replace(at, 1, "\xFF"), 1,
         TChatTranscript::Encoding::Utf8},
        {"a cut character", QByteArray(utf8).replace(at, 1, "\xE4\xBD"), 5, TChatTranscript::Encoding::Utf8},
        {"GBK stays GBK", toAnsi(QString::fromUtf8(utf8)), 5, TChatTranscript::Encoding::Gbk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TChatTranscript::detectEncoding(c.bytes, c.maxQ), c.encoding) << c.what;
        const Parsed p = parse(c.bytes, c.maxQ);
        // ASSERT_TRUE ends the whole test, so the cases after a failing one are not run; the name
        // in the message tells which case it was.
        ASSERT_TRUE(p.question) << c.what;
        EXPECT_EQ(text(p.question.get()), newest) << c.what;
    }
}

TEST(TranscriptParse, SampleTranscript)
{
    ScopedManualClock clock(kNow);
    // The path starts at the source folder compiled into the program, so the test does not depend
    // on the folder it is started from. The values expected below belong to this sample and have
    // to change along with it.
    QFile file(QStringLiteral(VERBANDO_SOURCE_DIR "/data/samples/transcript.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TChatTranscript::ParseInfo info;
    std::unique_ptr<TMsgCls> question, answer;
    ASSERT_TRUE(TChatTranscript::GetLastMegCls(file.readAll(), question, answer, 5, &info));
    EXPECT_EQ(info.encoding, TChatTranscript::Encoding::Utf8);
    // Both records are dereferenced below, so the test has to stop here if either is null.
    ASSERT_TRUE(question && answer);
    EXPECT_EQ(question->cMsgId, "6035510187");
    EXPECT_TRUE(question->bAnswersOver);
    EXPECT_EQ(answer->SendIdInfo.cAccNameAndSub(), QStringLiteral(u"yunshang:小雨"));
    EXPECT_TRUE(answer->cSendMsg.startsWith(QStringLiteral(u"亲，下午4点前付款")));
    EXPECT_TRUE(answer->cSendMsg.endsWith(QStringLiteral(u"收到哦愉快")));
}

} // namespace
