/*
 * Checks how an account text splits into prefix, main account and sub account, how a prefix maps
 * to a kind number, how a marked value is cut out of a longer text, and how message records start
 * out and are held in a list. The account cases are a table: each one writes through one of two
 * setters and then compares all four getters, so both ways in must lead to the same state. The
 * lookups loop over tables inside their tests. Each test builds its own objects, so no order
 * between them matters.
 */
#include "chatclient/AccountText.h"
#include "chatclient/TMagList.h"
#include "records/tAccInfoCls.h"

#include <gtest/gtest.h>

namespace {

// One write to an account record and the four texts it must give back afterwards.
struct AccCase
{
    const char* name;
    bool writeFull; // write cFullAccName, else cAccNameAndSub
    QString value;
    QString full, nameAndSub, main, sub;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const AccCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccInfoTest : public ::testing::TestWithParam<AccCase>
{
};

TEST_P(AccInfoTest, DerivesParts)
{
    const AccCase& c = GetParam();
    tAccInfoCls acc;
    // Earlier values must not leak into the new ones.
    acc.setcFullAccName(QStringLiteral("cnalichnold:sub"));
    // Whichever setter is used, the other texts must follow. "cntaobaoshop:agent1" as the full
    // name and "shop:agent1" as name and sub end in the same four values.
    if (c.writeFull)
        acc.setcFullAccName(c.value);
    else
        acc.setcAccNameAndSub(c.value);
    EXPECT_EQ(acc.cFullAccName(), c.full);
    EXPECT_EQ(acc.cAccNameAndSub(), c.nameAndSub);
    EXPECT_EQ(acc.cAccName(), c.main);
    EXPECT_EQ(acc.cSubAcc(), c.sub);
}

// The prefix takes the first 8 characters and the first colon after it splits the rest:
// "cntaobaoa:b:c" gives "a:b:c", then "a" and "b:c". A full name shorter than a prefix is kept as
// it is but yields no parts. A name written without a prefix gets "cntaobao" in front, except an
// empty one, which leaves the full name empty too.
INSTANTIATE_TEST_SUITE_P(
    Accounts, AccInfoTest,
    ::testing::Values(AccCase{"FullWithSub", true, "cntaobaoshop:agent1", "cntaobaoshop:agent1",
                              "shop:agent1", "shop", "agent1"},
                      AccCase{"FullPlain", true, "cnalichnshop", "cnalichnshop", "shop", "shop", ""},
                      AccCase{"FullPrefixOnly", true, "cntaobao", "cntaobao", "", "", ""},
                      AccCase{"FullShort", true, "abc", "abc", "", "", ""},
                      AccCase{"FullSecondColonStaysInSub", true, "cntaobaoa:b:c", "cntaobaoa:b:c", "a:b:c",
                              "a", "b:c"},
                      AccCase{"NameAndSubPlain", false, "shop", "cntaobaoshop", "shop", "shop", ""},
                      AccCase{"NameAndSubWithSub", false, "shop:agent1", "cntaobaoshop:agent1", "shop:agent1",
                              "shop", "agent1"},
                      AccCase{"NameAndSubEmpty", false, "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<AccCase>& info) { return std::string(info.param.name); });

// The prefix must match exactly, in lower case and at full length; one character fewer or more
// gives -1, as an empty text does.
TEST(AccountText, GetAccType)
{
    const std::pair<const char*, int> cases[] = {{"cntaobao", 0}, {"cnalichn", 1}, {"wangwang", 2},
                                                 {"cnalimam", 3}, {"cnkoubei", 4}, {"CNTAOBAO", -1},
                                                 {"cntaoba", -1}, {"", -1},        {"cntaobaox", -1}};
    for (const auto& [prefix, kind] : cases)
        EXPECT_EQ(GetAccType(QString::fromUtf8(prefix)), kind) << prefix;
}

TEST(AccountText, GetKeyStr)
{
    struct Case
    {
        QString source, begin, end, expected;
    };
    // The source is lowered before the search and the result stays in lower case, so a begin
    // marker with capitals finds nothing. Without an end marker behind the value, the rest of the
    // text is returned: "loginid=" gives "xy".
    const Case cases[] = {
        {"http://x/chat?UID=CnTaobaoAbc&loginid=Xy", "uid=", "&", "cntaobaoabc"},
        {"http://x/chat?UID=CnTaobaoAbc&loginid=Xy", "loginid=", "&", "xy"},
        {"http://x/chat?UID=CnTaobaoAbc", "UID=", "&", ""}, // the begin marker is looked for in lower case
        {"http://x/chat?a=1", "uid=", "&", ""},
        {"uid=a=b&c", "uid=", "=", "a"}, // the end marker is looked for after the begin marker
        {"uid=abc", "uid=", "", "abc"},
        {"", "uid=", "&", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetKeyStr(c.source, c.begin, c.end), c.expected)
            << c.source.toStdString() << " " << c.begin.toStdString();
}

TEST(MagList, OwnsMessagesAndFindsIdsIgnoringCase)
{
    TMagList list;
    auto a = std::make_unique<TMsgCls>();
    a->cMsgId = QStringLiteral("AbC1");
    // The list takes the record over; the local pointer is null from here on.
    list.Add(std::move(a));
    list.Add(std::make_unique<TMsgCls>());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.ExistMsg(QStringLiteral("abc1")));
    EXPECT_TRUE(list.ExistMsg(QStringLiteral(""))); // the second message has no id
    EXPECT_FALSE(list.ExistMsg(QStringLiteral("abc")));
    // Indexes start at 0, so this removes the record without an id, and the empty id is no longer
    // found.
    list.Delete(1);
    EXPECT_FALSE(list.ExistMsg(QStringLiteral("")));
    // One record is left; an index past the end gives null instead of failing.
    EXPECT_EQ(list.Items(5), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(MsgCls, NewRecordIsEmpty)
{
    const TMsgCls msg;
    EXPECT_TRUE(msg.cMsgId.isEmpty());
    EXPECT_TRUE(msg.cSendMsg.isEmpty());
    // An unset time is an invalid QDateTime, so it can be told from any real one.
    EXPECT_FALSE(msg.dSendMsgTime.isValid());
    EXPECT_EQ(msg.iSendAccType, 0);
    EXPECT_FALSE(msg.bIsSaveDb || msg.bIsOverDo || msg.bIsSelfSendMsg || msg.bIsHistory || msg.bAnswersOver);
}

} // namespace
