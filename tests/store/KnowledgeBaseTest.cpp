/*
 * Checks how the knowledge base stores answers, their keywords and the categories above them.
 * Nodes are built by hand or through learned(), saved with SaveNodeDb, and compared both in the
 * caller's object, which receives its ID, sort position and use count, and in the tables tSmartDb,
 * tWordList and tNodeData. Keywords depend on state shared through the global MyComm: the
 * dictionary that cuts up a question and the limit iMaxQKey. The fixture sets both before it opens
 * the store, and some tests change the limit before saving.
 */
#include "StoreTestSupport.h"

#include "matching/DictBuilder.h"
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/DbError.h"

#include <QSqlQuery>

namespace {
// The literals must reach this function as UTF-8; any other execution character set would garble
// the Chinese text.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class KnowledgeBaseTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        // The limit lives in a global and tests set it to 3 or 200, so it is put back to 50 before
        // each test.
        MyComm->iMaxQKey = 50;
        ASSERT_TRUE(loadDictionary(testDataPath(VERBANDO_TEST_DATA, QStringLiteral("words.txt")), m_dict));
        // The global gets a bare pointer to a member of this fixture, which is valid only as long
        // as the fixture lives.
        MyComm->MyDict = &m_dict;
        open();
    }

    // What self-learning hands to the store for a question and the answer typed.
    tNodeData learned(const QString& question, const QString& answer)
    {
        return tNodeData::LearnedPair(question, answer, &m_dict, nullptr, nullptr);
    }

    // One stored keyword. In the tests below, weight is 1 divided by the number of keywords of the
    // entry, and count is that number, repeated on each row, so a change to the list affects the
    // rows that stay too.
    struct KeywordRow
    {
        QString word;
        Currency weight;
        int count;
        Currency score;
        int frequency;
    };
    // Reads the rows by SQL rather than through the store. A failing query records a test failure
    // and yields an empty list, since ASSERT macros cannot be used in a function that returns a
    // value.
    std::vector<KeywordRow> keywordRows(int id)
    {
        QSqlQuery q(connection().database());
        q.prepare(QStringLiteral("SELECT cWord, fWeights, iWordCount, fScore, iFrequency FROM tWordList "
                                 "WHERE iSmartId = :id ORDER BY cWord"));
        q.bindValue(QStringLiteral(":id"), id);
        EXPECT_TRUE(q.exec());
        std::vector<KeywordRow> rows;
        while (q.next()) {
            rows.push_back({q.value(0).toString(), DbDialect::moneyFromDb(q.value(1)), q.value(2).toInt(),
                            DbDialect::moneyFromDb(q.value(3)), q.value(4).toInt()});
        }
        return rows;
    }
    QStringList keywords(int id)
    {
        QStringList words;
        for (const KeywordRow& row : keywordRows(id))
            words << row.word;
        return words;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    TMyDict m_dict; // the run's dictionary
};
} // namespace

TEST_P(KnowledgeBaseTest, LearningTheSameAnswerTwiceReinforcesOneEntry)
{
    tNodeData first = learned(U("什么时候发货"), U("亲，今天下单明天发货"));
    // With 1 as second argument the store looks for an entry with the same answer and reinforces
    // it. With 0, as in EntriesByIdentifierAndPositions, a node without ID becomes a new entry
    // even if its text equals another's.
    ASSERT_TRUE(store().SaveNodeDb(first, 1));
    EXPECT_GT(first.ID, 0);
    EXPECT_EQ(first.iFrequency, 1);

    tNodeData second = learned(U("包邮吗？快递是哪家"), U("亲，今天下单明天发货"));
    ASSERT_TRUE(store().SaveNodeDb(second, 1));
    // The caller's node takes over the ID of the entry it was merged into, and the use count goes
    // from 1 to 2.
    EXPECT_EQ(second.ID, first.ID);
    EXPECT_EQ(second.iFrequency, 2);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartDb")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT iFrequency FROM tSmartDb")).toInt(), 2);
    // The newer question replaces the older one; of the older question only its keywords remain.
    EXPECT_EQ(scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb")).toString(),
              U("包邮吗？快递是哪家"));
    // Two dictionary words from each question. Both lists are sorted here because the database may
    // order Chinese words differently from QStringList.
    QStringList expected{U("什么时候"), U("发货"), U("包邮吗"), U("快递")};
    expected.sort();
    QStringList stored = keywords(first.ID);
    stored.sort();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT iKeyCount FROM tSmartDb")).toInt(), 4);
    EXPECT_EQ(second.WordList.count(), 4);
    for (const KeywordRow& row : keywordRows(first.ID)) {
        // Raw money values count ten-thousandths, so 2500 is 0.25, a quarter for each of the four
        // keywords. The two rows stored first must have been changed from a half.
        EXPECT_EQ(row.weight, Currency::fromRaw(2500));
        EXPECT_EQ(row.count, 4);
        EXPECT_EQ(row.score, Currency::fromInt(100));
        EXPECT_EQ(row.frequency, 0);
    }
    // A different answer is a new entry.
    tNodeData third = learned(U("什么时候发货"), U("周末不发货"));
    ASSERT_TRUE(store().SaveNodeDb(third, 1));
    EXPECT_NE(third.ID, first.ID);
    EXPECT_EQ(third.iFrequency, 1);
}

TEST_P(KnowledgeBaseTest, MergingStopsAtTheKeywordLimit)
{
    // Each question brings two keywords, so merging would give four, one more than fits.
    MyComm->iMaxQKey = 3;
    tNodeData first = learned(U("什么时候发货"), U("明天"));
    ASSERT_TRUE(store().SaveNodeDb(first, 1));
    tNodeData second = learned(U("包邮吗快递"), U("明天"));
    ASSERT_TRUE(store().SaveNodeDb(second, 1));
    // Two new words, room for one of the two stored ones; the other row goes,
    // so the stored keywords and their count agree.
    EXPECT_EQ(keywords(first.ID).size(), 3);
    for (const KeywordRow& row : keywordRows(first.ID)) {
        EXPECT_EQ(row.count, 3);
        // 1/3 to four decimals. A row left over from before the merge would still show 5000 and a
        // count of 2.
        EXPECT_EQ(row.weight, Currency::fromRaw(3333));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT iKeyCount FROM tSmartDb")).toInt(), 3);
    // The new words must both survive; which of the two older ones stays is left open.
    EXPECT_TRUE(keywords(first.ID).contains(U("包邮吗")));
    EXPECT_TRUE(keywords(first.ID).contains(U("快递")));
}

TEST_P(KnowledgeBaseTest, LongAnswersAreMatchedOnTheirFirst200Characters)
{
    // Two answers saved one after the other, and whether the second must land in the entry of the
    // first. With 199 equal letters the difference falls on character 200, the last that counts;
    // with 200 it falls on character 201 and is ignored.
    struct Case
    {
        const char* what;
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {"share the first 200", QString(200, u'x') + QStringLiteral("one"),
         QString(200, u'x') + QStringLiteral("two"), true},
        {"differ inside the first 200", QString(199, u'x') + QStringLiteral("a1"),
         QString(199, u'x') + QStringLiteral("b1"), false},
        // A "%" or "_" in the stored start is a character, not a wildcard.
        {"percent sign", QStringLiteral("50%") + QString(200, u'a'),
         QStringLiteral("50X") + QString(200, u'a'), false},
        {"underscore", QStringLiteral("a_b") + QString(200, u'a'), QStringLiteral("aXb") + QString(200, u'a'),
         false},
        {"at most 200 needs the whole text", QString(200, u'y'), QString(199, u'y'), false},
    };
    for (const Case& c : cases) {
        // An answer left from an earlier case could be matched or counted in this one.
        store().MyExecSql(QStringLiteral("DELETE FROM tSmartDb"));
        // The question stays the same, so a different result can come only from the answers.
        tNodeData first = learned(U("问"), c.a);
        ASSERT_TRUE(store().SaveNodeDb(first, 1));
        tNodeData second = learned(U("问"), c.b);
        ASSERT_TRUE(store().SaveNodeDb(second, 1));
        EXPECT_EQ(first.ID == second.ID, c.same) << c.what;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartDb")), c.same ? 1 : 2) << c.what;
    }
}

TEST_P(KnowledgeBaseTest, LongQuestionIsStoredCutAndThenNoExactMatch)
{
    const QString question = U("请问").repeated(70); // 280 GBK bytes
    tNodeData node = learned(question, U("回答"));
    ASSERT_TRUE(store().SaveNodeDb(node, 1));
    const QString stored = scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb")).toString();
    // The cut goes by GBK bytes, two for each of these characters: 127 take 254 bytes and a 128th
    // would make 256. It falls between characters, never inside one.
    EXPECT_EQ(stored, question.left(127));

    tNodeDataList list;
    store().GetNodeDataListOfcAdvisoryMsg(question, list);
    // The lookup compares the whole question with the stored text, which is now shorter, so a
    // question this long is not found by its full wording.
    EXPECT_EQ(list.Count(), 0);
    store().GetNodeDataListOfcAdvisoryMsg(stored, list);
    EXPECT_EQ(list.Count(), 1);
}

TEST_P(KnowledgeBaseTest, QuestionLineBreaksAreRemoved)
{
    tNodeData node = learned(U("第一行\r\n第二行\r第三行\n第四行"), U("回答"));
    ASSERT_TRUE(store().SaveNodeDb(node, 1));
    // The pair \r\n and a lone \r disappear without a space in their place, while a lone \n stays.
    EXPECT_EQ(scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb")).toString(),
              U("第一行第二行第三行\n第四行"));
}

TEST_P(KnowledgeBaseTest, KeywordListReplacementAndWeights)
{
    // An empty question yields no keywords of its own, so the list set next is the whole list.
    tNodeData node = learned(QString(), U("回答"));
    node.WordList = KeywordList({U("发货"), U("快递"), U("包邮")});
    ASSERT_TRUE(store().SaveNodeDb(node, 1));
    ASSERT_EQ(keywords(node.ID).size(), 3);
    for (const KeywordRow& row : keywordRows(node.ID))
        EXPECT_EQ(row.weight, Currency::fromRaw(3333));

    QStringList replacement{U("今天")};
    // With true the new list takes the place of the stored one: the three earlier words are gone,
    // and the single new one carries the full weight of 1.
    ASSERT_TRUE(store().SaveWordList(node.ID, replacement, true));
    const std::vector<KeywordRow> rows = keywordRows(node.ID);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].word, U("今天"));
    EXPECT_EQ(rows[0].weight, Currency::fromInt(1));
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_EQ(rows[0].score, Currency::fromInt(100));

    // 1 / n to four decimals, ties to the even last digit.
    struct Case
    {
        int words;
        // In ten-thousandths. The ties are 1/32 = 0.03125, which becomes 312, and 1/160 = 0.00625,
        // which becomes 62; rounding halves up would give 313 and 63.
        qint64 weight;
    } cases[] = {{2, 5000}, {3, 3333}, {6, 1667}, {7, 1429}, {32, 312}, {160, 62}, {80, 125}, {96, 104}};
    // Above 160, the largest case below, so the keyword limit cannot shorten a list and change its
    // weights.
    MyComm->iMaxQKey = 200;
    for (const Case& c : cases) {
        QStringList words;
        for (int i = 0; i < c.words; ++i)
            words << QStringLiteral("w%1").arg(i);
        ASSERT_TRUE(store().SaveWordList(node.ID, words, true));
        const std::vector<KeywordRow> stored = keywordRows(node.ID);
        ASSERT_EQ(int(stored.size()), c.words);
        // The words of an entry share one weight, so the first row can stand for the others.
        EXPECT_EQ(stored.front().weight, Currency::fromRaw(c.weight)) << c.words;
        EXPECT_EQ(stored.front().count, c.words);
    }
}

TEST_P(KnowledgeBaseTest, EntriesByIdentifierAndPositions)
{
    tNodeData a;
    a.SetNameText(U("第一条\r\n第二行"));
    a.iCateType = 1;
    a.PID = 5;
    a.ShortKey = QStringLiteral("k1");
    a.cAdvisoryMsg = U("问题");
    a.WordList = KeywordList({U("发货"), U("快递")});
    ASSERT_TRUE(store().SaveNodeDb(a, 0));
    EXPECT_EQ(a.Sort, 1);
    tNodeData b = a;
    // Without an ID the copy is saved as a new entry. Its copied position 1 is replaced by the
    // next free one under parent 5.
    b.ID = 0;
    b.ShortKey = QStringLiteral("k2");
    b.WordList = KeywordList({U("包邮")});
    ASSERT_TRUE(store().SaveNodeDb(b, 0));
    EXPECT_EQ(b.Sort, 2);
    EXPECT_EQ(store().GetMaxSort(5, 0), 2);
    // A parent without entries reports 0, which fits the first entry getting position 1.
    EXPECT_EQ(store().GetMaxSort(6, 0), 0);

    // Saving by identifier replaces the keywords and raises the use count.
    a.WordList = KeywordList({U("今天")});
    a.SetNameText(U("改过的"));
    ASSERT_TRUE(store().SaveNodeDb(a, 0));
    // Saving an entry under its own ID counts as a use, just as learning the same answer again
    // does.
    EXPECT_EQ(a.iFrequency, 2);
    EXPECT_EQ(keywords(a.ID), QStringList{U("今天")});
    EXPECT_EQ(store().ShortKeyToStr(QStringLiteral("K1")), U("改过的"));
    EXPECT_EQ(store().ShortKeyToStr(QStringLiteral("none")), QString());
    // Asks whether another entry already has the key. The entry with the given ID is left out, so
    // a can keep k1 while it is edited, but b cannot take it.
    EXPECT_TRUE(store().ExShortKey(b.ID, QStringLiteral("k1")));
    EXPECT_FALSE(store().ExShortKey(a.ID, QStringLiteral("k1")));
    // Taken as text, this matches no key. Spliced into the statement, the OR would match stored
    // rows and give true.
    EXPECT_FALSE(store().ExShortKey(0, QStringLiteral("' OR 1=1 --")));

    EXPECT_TRUE(store().ExchangeNode(a, b));
    // The exchange updates both objects in memory as well as the rows, which the query below
    // confirms for a.
    EXPECT_EQ(a.Sort, 2);
    EXPECT_EQ(b.Sort, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT iSort FROM tSmartDb WHERE iSmartId = :id"),
                     {{QStringLiteral("id"), a.ID}})
                  .toInt(),
              2);
    // A node whose ID is in no row stands for an entry that has been deleted in the meantime.
    tNodeData ghost = b;
    ghost.ID = 999;
    EXPECT_FALSE(store().ExchangeNode(a, ghost)); // the second write changed no row

    ASSERT_TRUE(store().DelNodeDataDb(a));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartDb")), 1);
    // The keywords go with their entry, while those of b stay.
    EXPECT_TRUE(keywords(a.ID).isEmpty());
    EXPECT_EQ(keywords(b.ID), QStringList{U("包邮")});
}

TEST_P(KnowledgeBaseTest, CategoriesAndTheirChildren)
{
    tNodeData page;
    // Type 1 marks a category, which is stored in tNodeData; phrases of type 0 go to tSmartDb.
    page._Type = 1;
    page.PID = 0;
    page.Name = QStringList{U("常用")};
    ASSERT_TRUE(store().SaveNodeDb(page, 0));
    ASSERT_GT(page.ID, 0);
    EXPECT_EQ(page.Sort, 1);
    page.Name = QStringList{U("常用语")};
    ASSERT_TRUE(store().SaveNodeDb(page, 0));
    // The name is stored as a list of lines, each ended by \r\n, so even a single line carries the
    // ending.
    EXPECT_EQ(scalar(QStringLiteral("SELECT cName FROM tNodeData")).toString(), U("常用语\r\n"));

    std::vector<tNodeData> subs(2);
    for (int i = 0; i < 2; ++i) {
        subs[i]._Type = 1;
        subs[i].PID = page.ID;
        subs[i].Name = QStringList{QStringLiteral("sub%1").arg(i)};
        ASSERT_TRUE(store().SaveNodeDb(subs[i], 0));
    }
    EXPECT_EQ(subs[1].Sort, 2);
    std::vector<tNodeData> phrases(2);
    for (int i = 0; i < 2; ++i) {
        phrases[i].PID = page.ID;
        phrases[i].Name = QStringList{QStringLiteral("phrase%1").arg(i), QStringLiteral("line")};
        phrases[i].ShortKey = QStringLiteral("p%1").arg(i);
        phrases[i].cAdvisoryMsg = QStringLiteral("q%1").arg(i);
        phrases[i].WordList = KeywordList({QStringLiteral("w%1").arg(i), QStringLiteral("x")});
        ASSERT_TRUE(store().SaveNodeDb(phrases[i], 0));
    }
    // Put the second sub-category first.
    ASSERT_TRUE(store().ExchangeNode(subs[0], subs[1]));

    QDomDocument doc;
    // The children read below take over this element as their own Node, which the test checks on
    // the last phrase.
    page.Node = doc.createElement(QStringLiteral("Page"));
    tNodeDataList list;
    list.Add(tNodeData()); // appended to, not cleared
    ASSERT_TRUE(store().GetNodeDataList(page, list));
    // The node added beforehand, two sub-categories and two phrases. Categories come before
    // phrases, each group in the order of its positions, so sub1 leads after the exchange.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list[1].Name, QStringList{QStringLiteral("sub1")});
    EXPECT_EQ(list[2].Name, QStringList{QStringLiteral("sub0")});
    EXPECT_EQ(list[1]._Type, 1);
    EXPECT_EQ(list[3].Name, (QStringList{QStringLiteral("phrase0"), QStringLiteral("line")}));
    EXPECT_EQ(list[3]._Type, 0);
    EXPECT_EQ(list[3].PID, page.ID);
    EXPECT_EQ(list[3].ShortKey, QStringLiteral("p0"));
    EXPECT_EQ(list[3].WordList.items(), (QStringList{QStringLiteral("w0"), QStringLiteral("x")}));
    // Positions are counted separately for the two kinds: the second phrase has 2 although the
    // page also holds two sub-categories.
    EXPECT_EQ(list[4].Sort, 2);
    EXPECT_EQ(list[4].Node, page.Node);
    // Saving a phrase read back keeps its question.
    ASSERT_TRUE(store().SaveNodeDb(list[4], 0));
    EXPECT_EQ(scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb WHERE iSmartId = :id"),
                     {{QStringLiteral("id"), list[4].ID}})
                  .toString(),
              QStringLiteral("q1"));

    // A category goes alone; its children stay.
    ASSERT_TRUE(store().DelNodeDataDb(page));
    // Three categories less the page leave the two sub-categories; both phrases remain as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tNodeData")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartDb")), 2);
}

TEST_P(KnowledgeBaseTest, HostileTextIsStoredAsText)
{
    // Holds what has a meaning in SQL: a quote, a semicolon, a comment start, the LIKE wildcards
    // and a backslash. It is used as question, answer, keyword and shortcut at once, so each of
    // these columns is covered.
    const QString evil = QStringLiteral("'; DROP TABLE tSmartDb; -- \" %_ \\");
    tNodeData node = learned(evil, evil);
    node.WordList.add(evil);
    node.ShortKey = evil;
    node.iCateType = 1;
    node.PID = 1;
    ASSERT_TRUE(store().SaveNodeDb(node, 0));
    // trimmed() changes nothing here, as the text starts with a quote and ends with a backslash;
    // the answer must come back character for character.
    EXPECT_EQ(store().ShortKeyToStr(evil), evil.trimmed());
    // The dictionary finds no word of its own in this text, so the keyword added by hand is the
    // only one.
    EXPECT_EQ(keywords(node.ID), QStringList{evil});
    tNodeDataList list;
    store().GetNodeDataListOfcAdvisoryMsg(evil, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].GetNameText(false), evil.trimmed());
}

VERBANDO_STORE_BACKENDS(KnowledgeBaseTest);
