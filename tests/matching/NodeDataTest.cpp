/*
 * Checks a phrase node on its own, then the list that holds such nodes. The node tests fill its
 * fields and compare the texts, percentages and stored question derived from them, mostly from
 * tables whose failure messages print the input. One test ties a node to an XML element and reads
 * the effects back through the document. The list tests move nodes in and check sorting, lookup by
 * ID and clearing.
 */
#include "matching/AnsiLimitedText.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

tNodeData scored(double score, int keyCount, int frequency = 1)
{
    // The two name lines show up run together as ab in result lines. A score of 250 is displayed
    // as 2.50.
    tNodeData node;
    node.Name = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    node.fScore = Currency::fromDouble(score);
    node.AdvisoryKeyCount = keyCount;
    node.iFrequency = frequency;
    return node;
}
} // namespace

TEST(NodeData, NewNodeDefaults)
{
    const tNodeData node;
    EXPECT_EQ(node.iCateType, 1);
    EXPECT_EQ(node.iFrequency, 1);
    EXPECT_TRUE(node.bShow);
    EXPECT_EQ(node.fScore, Currency());
    EXPECT_EQ(node.AdvisoryKeyCount, 0);
    EXPECT_TRUE(node.Name.isEmpty());
    EXPECT_TRUE(node.WordList.isEmpty());
    EXPECT_TRUE(node.Node.isNull());
    EXPECT_EQ(node.TreeNode, nullptr);
}

// The texts with breaks fit one break after each line, with the last one dropped when the text is
// longer than two characters: a and an empty line give a, break, break, and lose one break.
TEST(NodeData, NameTexts)
{
    struct Case
    {
        QStringList lines;
        QString together;
        QString withBreaks;
    } cases[] = {
        {{}, QString(), QString()},
        {{QStringLiteral("a")}, QStringLiteral("a"), QStringLiteral("a")},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("ab"), QStringLiteral("a\r\nb")},
        {{QStringLiteral("a"), QString()}, QStringLiteral("a"), QStringLiteral("a\r\n")},
        // Two characters or fewer keep their break: one empty line stays a line break.
        {{QString()}, QString(), QStringLiteral("\r\n")},
    };
    for (const Case& c : cases) {
        tNodeData node;
        node.Name = c.lines;
        EXPECT_EQ(node.GetNameText(true), c.together) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(node.GetNameText(false), c.withBreaks) << c.lines.join(u'|').toStdString();
    }

    tNodeData node;
    // Joined, the name has 120 characters. The tree text keeps the first 100, that is 60 x and 40
    // y, and adds the dots; the short text keeps 50.
    node.SetNameText(QString(60, u'x') + QStringLiteral("\r\n") + QString(60, u'y'));
    EXPECT_EQ(node.Name.size(), 2);
    EXPECT_EQ(node.GetShortNameText(), QString(50, u'x'));
    EXPECT_EQ(node.GetTreeText(), QString(60, u'x') + QString(40, u'y') + QStringLiteral("..."));
    // The key prefix comes on top of the 100 characters, so the cut falls at the same y as before.
    node.ShortKey = QStringLiteral("k");
    EXPECT_EQ(node.GetTreeText(),
              QStringLiteral("[k]") + QString(60, u'x') + QString(40, u'y') + QStringLiteral("..."));

    tNodeData phrase;
    phrase.Name = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    phrase.ShortKey = QStringLiteral("k");
    EXPECT_EQ(phrase.GetTreeText(), QStringLiteral("[k]ab"));
}

// The percentage sets the whole hundreds of the score against the key count: 250 with 3 keys is 2
// of 3, so 66. At 199.9999 one hundred is complete, giving 1 of 2 or 50, although the displayed
// score rounds to 2.00. A percentage of 0 leaves its place blank, also when the key count is 0,
// and a score of zero or below is shown as a word.
TEST(NodeData, MatchDegreeAndResultLine)
{
    struct Case
    {
        double score;
        int keyCount;
        int pp;
        QString line;
    } cases[] = {
        {250, 3, 66, U("[7]ab(相似度:2.50 匹配度:66% 使用频度:4)")},
        {200, 3, 66, U("[7]ab(相似度:2.00 匹配度:66% 使用频度:4)")},
        {300, 3, 100, U("[7]ab(相似度:3.00 匹配度:100% 使用频度:4)")},
        {199.9999, 2, 50, U("[7]ab(相似度:2.00 匹配度:50% 使用频度:4)")},
        {50, 3, 0, U("[7]ab(相似度:0.50 匹配度: 使用频度:4)")},
        {250, 0, 0, U("[7]ab(相似度:2.50 匹配度: 使用频度:4)")},
        {0, 3, 0, U("[7]ab(相似度:输入匹配 使用频度:4)")},
        {-1, 3, 0, U("[7]ab(相似度:精确匹配 使用频度:4)")},
    };
    for (const Case& c : cases) {
        tNodeData node = scored(c.score, c.keyCount, 4);
        node.ShortKey = QStringLiteral("k"); // never shown in a result line
        EXPECT_EQ(node.GetPP(), c.pp) << c.score << "/" << c.keyCount;
        EXPECT_EQ(node.GetTreeTextAndId(7), c.line) << c.score << "/" << c.keyCount;
    }
}

// Both conditions count: the type must be 1 and PID must not be -1. PID 0 still passes.
TEST(NodeData, IsShort)
{
    struct Case
    {
        int cateType;
        int pid;
        bool isShort;
    } cases[] = {{1, 0, true}, {1, 5, true}, {1, -1, false}, {0, 5, false}, {0, -1, false}};
    for (const Case& c : cases) {
        tNodeData node;
        node.iCateType = c.cateType;
        node.PID = c.pid;
        EXPECT_EQ(node.IsShort(), c.isShort) << c.cateType << "," << c.pid;
    }
}

// In GBK an ASCII character takes one byte and a Chinese one two, and a character that would cross
// the limit is dropped whole: 128 Chinese characters are 256 bytes, so 127 of them, 254 bytes,
// remain.
TEST(NodeData, QuestionIsCutAt255AnsiBytes)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case
    {
        QString text;
        QString stored;
    } cases[] = {
        {QString(300, u'a'), QString(255, u'a')},
        {U("问").repeated(128), U("问").repeated(127)},
        {QStringLiteral("a") + U("问").repeated(127), QStringLiteral("a") + U("问").repeated(127)},
        {QStringLiteral("ab") + U("问").repeated(127), QStringLiteral("ab") + U("问").repeated(126)},
        // An emoji is one unknown character ('?') in GBK; its two halves stay together.
        {QString(254, u'a') + emoji + QStringLiteral("b"), QString(254, u'a') + emoji},
        {QString(253, u'a') + U("问") + emoji, QString(253, u'a') + U("问")},
        {U("短问题"), U("短问题")},
    };
    for (const Case& c : cases) {
        tNodeData node;
        node.cAdvisoryMsg = c.text;
        EXPECT_EQ(node.cAdvisoryMsg.text(), c.stored) << c.text.size();
    }
}

TEST(NodeData, PhraseFileElement)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Root"));
    doc.appendChild(root);
    QDomElement field = doc.createElement(QStringLiteral("Field"));
    root.appendChild(field);

    // Without an element the sub-sort reads as 0 and there is nothing to delete, but SetSort still
    // sets the member.
    tNodeData detached;
    EXPECT_EQ(detached.SubSort(), 0);
    EXPECT_EQ(detached.GetNewSubSort(), 0);
    EXPECT_FALSE(detached.DeleteNode());
    detached.SetSort(4);
    EXPECT_EQ(detached.Sort, 4);

    tNodeData node;
    // QDomElement is a handle to shared data, so what the node writes is visible through field
    // too.
    node.Node = field;
    node.SetSort(3);
    EXPECT_EQ(field.attribute(QStringLiteral("Sort")), QStringLiteral("3"));
    EXPECT_EQ(node.SubSort(), 0);
    field.setAttribute(QStringLiteral("SubSort"), QStringLiteral("x"));
    EXPECT_EQ(node.SubSort(), 0);
    field.setAttribute(QStringLiteral("SubSort"), 5);
    // GetNewSubSort writes as well as reads: 5 becomes 6 in the element itself.
    EXPECT_EQ(node.GetNewSubSort(), 6);
    EXPECT_EQ(field.attribute(QStringLiteral("SubSort")), QStringLiteral("6"));
    EXPECT_TRUE(node.DeleteNode());
    EXPECT_FALSE(root.hasChildNodes());
    EXPECT_FALSE(node.DeleteNode()); // no parent any more
}

// Sorting works within runs of neighbours of equal _Type. In the first case the final {1, 0} stays
// last despite its low Sort, because type 0 nodes stand between it and the other type 1 nodes.
TEST(NodeDataList, SortMovesOnlyAmongTheSameType)
{
    struct Item
    {
        int type;
        int sort;
    };
    struct Case
    {
        std::vector<Item> before;
        std::vector<Item> after;
    } cases[] = {
        {{{1, 3}, {1, 1}, {0, 2}, {0, 0}, {1, 0}}, {{1, 1}, {1, 3}, {0, 0}, {0, 2}, {1, 0}}},
        {{{0, 5}, {0, 4}, {0, 3}, {0, 2}}, {{0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        // A category never passes an entry, however its position compares.
        {{{0, 9}, {1, 0}, {0, 1}}, {{0, 9}, {1, 0}, {0, 1}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        tNodeDataList list;
        for (const Item& item : c.before) {
            tNodeData node;
            node._Type = item.type;
            node.Sort = item.sort;
            list.Add(std::move(node));
        }
        list.MySort();
        ASSERT_EQ(list.Count(), int(c.after.size()));
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list[i]._Type, c.after[std::size_t(i)].type) << i;
            EXPECT_EQ(list[i].Sort, c.after[std::size_t(i)].sort) << i;
        }
    }
}

TEST(NodeDataList, LookupAndClear)
{
    tNodeDataList list;
    for (int id : {4, 7, 7}) {
        tNodeData node;
        node.ID = id;
        // Sort records the position before adding, so the two nodes with ID 7 carry 1 and 2, and
        // finding 1 below shows that the first match is returned.
        node.Sort = list.Count();
        list.Add(std::move(node));
    }
    ASSERT_TRUE(list.GetNodeDataOfID(7));
    EXPECT_EQ(list.GetNodeDataOfID(7)->Sort, 1);
    EXPECT_FALSE(list.GetNodeDataOfID(5));
    // A node somebody still holds outlives the list's clearing.
    const tNodeDataList::Item kept = list.item(0);
    list.ClearData();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(kept->ID, 4);
}
