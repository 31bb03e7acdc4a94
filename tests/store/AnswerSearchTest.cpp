/*
 * Tests how the store finds answers to a question: by taking keywords out of it, by exact and
 * keyword matches, and by plain text search. A test usually fills the store with add(), runs one
 * of the searches and compares the texts that answers() reads from the result list. The score
 * tells the kinds of match apart: -1 for an exact match, a positive sum for a keyword match and
 * zero for a text match. Two tests check the store's faster way against a simpler one, with random
 * data from fixed seeds so that a failure can be repeated. The limit on keywords and the exit flag
 * are read through the shared MyComm object, which tests change in place.
 */
#include "StoreTestSupport.h"

#include "matching/QuestionKeywords.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"
#include "store/DbError.h"

#include <QRandomGenerator>
#include <QSqlQuery>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class AnswerSearchTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base class only leaves the base's SetUp(), so it has to be checked again
        // here before the store is opened.
        if (IsSkipped())
            return;
        // High enough that the limit does not matter in these tests, except in the one that lowers
        // it to 2.
        MyComm->iMaxQKey = 50;
        open();
    }

    // Stores an entry with exactly these keywords.
    int add(const QString& question, const QString& answer, const QStringList& words, int cateType = 0)
    {
        tNodeData node;
        node.SetNameText(answer);
        node.iCateType = cateType;
        // Quick phrases (type 1) are stored under parent 1, all other entries under -1.
        node.PID = cateType == 1 ? 1 : -1;
        node.cAdvisoryMsg = question;
        node.WordList = KeywordList(words);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_TRUE(store().SaveNodeDb(node, 0));
        return node.ID;
    }

    // Extracts keywords with one AddExKey() call for each candidate piece. This is the slow way,
    // against which the store's questionKeywords() is compared.
    QStringList keywordsOf(const QString& question)
    {
        return QuestionKeywords::extract(question, [this](const QString& Str, QStringList& KeyList) {
            return store().AddExKey(Str, KeyList);
        });
    }

    // The answer texts in list order, so one comparison checks both which entries were found and
    // how they rank.
    static QStringList answers(const tNodeDataList& list)
    {
        QStringList result;
        for (const auto& node : list)
            result << node->GetNameText(false);
        return result;
    }
};
} // namespace

TEST_P(AnswerSearchTest, AddExKeyLooksUpThePieceAndItsPrefixes)
{
    // Both 什么 and 什么时候 are stored, so one piece can yield two keywords. With 什么时候发 the whole piece
    // is unknown, but two of its prefixes are found. The piece 么时候发货 gives nothing although it
    // ends in 发货, since only prefixes are tried, and "iphone" does not find the longer "iphone12".
    add(U("问"), U("答"), {U("什么"), U("什么时候"), QStringLiteral("iphone12"), U("发货")});
    struct Case
    {
        QString str;
        QStringList before;
        bool result;
        QStringList after;
    } cases[] = {
        // The whole piece first, then its prefixes from the shortest.
        {U("什么时候发"), {}, true, {U("什么"), U("什么时候")}},
        {U("什么时候发"), {U("什么")}, true, {U("什么"), U("什么时候")}},
        {U("么时候发货"), {}, false, {}},
        {QStringLiteral("IPHONE12"), {}, true, {QStringLiteral("iphone12")}},
        {QStringLiteral("iphone"), {}, false, {}},
        // Prefixes only for an all-Chinese piece.
        {U("发货x"), {}, false, {}},
        {U("发"), {}, false, {}},
        {QStringLiteral("' OR '1'='1"), {}, false, {}},
    };
    for (const Case& c : cases) {
        // A copy, because AddExKey() appends to the list it is given. The second case starts with
        // 什么 already in it: the word is not added twice, and the result is still true.
        QStringList keys = c.before;
        EXPECT_EQ(store().AddExKey(c.str, keys), c.result) << c.str.toStdString();
        // Checked for failed look-ups too: they must leave the list empty.
        EXPECT_EQ(keys, c.after) << c.str.toStdString();
    }
}

TEST_P(AnswerSearchTest, QuestionKeywordsFromTheStore)
{
    // Here only the longer 什么时候 is stored, so the expected keys follow the order of the words in
    // the question. "iphone 12" gives nothing, because the space keeps it from matching
    // "iphone12".
    add(U("问"), U("答"), {U("什么时候"), U("发货"), QStringLiteral("iphone12"), U("快递")});
    struct Case
    {
        QString question;
        QStringList keys;
    } cases[] = {
        {U("我想问一下这个什么时候发货"), {U("什么时候"), U("发货")}},
        {U("iphone12什么时候发货？"), {QStringLiteral("iphone12"), U("什么时候"), U("发货")}},
        {QStringLiteral("iphone 12"), {}},
        {U("？？？"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keywordsOf(c.question), c.keys) << c.question.toStdString();
        // The whole extraction in one store call finds the same, in the same order.
        EXPECT_EQ(store().questionKeywords(c.question), c.keys) << c.question.toStdString();
    }
    // It stops when the program is ending.
    MyComm->bIsExit = true;
    // The same question gave two keywords in the loop above, so the empty list can only come from
    // the flag.
    EXPECT_TRUE(store().questionKeywords(U("我想问一下这个什么时候发货")).isEmpty());
    MyComm->bIsExit = false;
}

// The extraction in one store call looks every candidate up at once, in
// chunks; it must give what the look-ups one by one give, also for long
// questions, stored keywords that differ only in case, and repeated pieces.
TEST_P(AnswerSearchTest, QuestionKeywordsInOneCallAgreeWithLookUpsOneByOne)
{
    // The words overlap on purpose: 什么时候 contains 什么 and 时候, 快递费 starts with 快递, and 货到付款 ends in
    // 付款. 包邮吗 is not among the pieces below and arises only where 包邮 and 吗 happen to meet.
    add(U("问"), U("答"),
        {U("什么时候"), U("发货"), U("时候"), U("发"), QStringLiteral("IPhone12"), U("快递费"), U("快递"),
         QStringLiteral("ok"), U("包邮吗")});
    add(U("问二"), U("答二"), {U("什么"), U("货到付款"), U("付款"), QStringLiteral("iphone12")});
    const QStringList pieces{U("什么时候"),
                             U("发货"),
                             U("快递费"),
                             U("包邮"),
                             U("吗"),
                             U("货到付款"),
                             QStringLiteral("iphone12"),
                             QStringLiteral("IPHONE12"),
                             QStringLiteral("OK"),
                             QStringLiteral(" "),
                             U("，"),
                             U("的"),
                             U("时"),
                             QStringLiteral("x")};
    // The fixed seed produces the same 60 questions in every run.
    QRandomGenerator rng(4242);
    for (int round = 0; round < 60; ++round) {
        QString question;
        // bounded(12) gives 0 to 11, so the first 50 questions have 1 to 12 pieces and the last
        // ten have 1 to 60.
        const int parts = 1 + int(rng.bounded(round < 50 ? 12 : 60)); // the last ones ask hundreds
        for (int i = 0; i < parts; ++i)
            question += pieces.at(int(rng.bounded(int(pieces.size()))));
        // Stops at the first difference and prints the question, which is enough to repeat the
        // case alone.
        ASSERT_EQ(store().questionKeywords(question), keywordsOf(question)) << question.toStdString();
    }
}

TEST_P(AnswerSearchTest, ExactMatchesComeFirstAndAreNeverCut)
{
    // Three entries carry the asked question itself. The quick phrase is saved last but one and
    // the old answer first, so the order of saving alone cannot explain the expected order.
    add(U("多少钱"), U("旧答案"), {U("价格")});
    add(U("多少钱"), U("新答案"), {U("价格")});
    add(U("多少钱"), U("快捷答案"), {U("价格")}, 1);
    add(U("价格是多少"), U("关键词答案"), {U("价格")});

    tNodeDataList list;
    list.Add(tNodeData()); // cleared by the search
    // Max is 1 and the minimum score 0. The three exact matches overfill the list, so the fourth
    // entry, which shares only the keyword, stays out.
    ASSERT_TRUE(store().QAnswersMsgListOfWord(U("多少钱"), {U("价格")}, list, 1, 0));
    // Quick phrases first, then newest first; three exact matches despite Max 1.
    EXPECT_EQ(answers(list), (QStringList{U("快捷答案"), U("新答案"), U("旧答案")}));
    for (const auto& node : list) {
        // -1 marks an exact match and is not a computed score; GetTreeTextAndId() shows it as
        // words instead of a number.
        EXPECT_EQ(node->fScore, Currency::fromInt(-1));
        EXPECT_EQ(node->Sort, 0);
        EXPECT_EQ(node->AdvisoryKeyCount, 0);
        EXPECT_TRUE(node->GetTreeTextAndId(0).endsWith(U("(相似度:精确匹配 使用频度:1)")));
    }

    // Room left after the exact matches goes to keyword matches, whose own
    // question differs from the one asked.
    ASSERT_TRUE(store().QAnswersMsgListOfWord(U("多少钱"), {U("价格")}, list, 4, 0));
    EXPECT_EQ(answers(list), (QStringList{U("快捷答案"), U("新答案"), U("旧答案"), U("关键词答案")}));
    // One matched keyword counts 100. Sort starts again at 0 for the keyword matches, and
    // AdvisoryKeyCount is the number of keywords asked for, here one.
    EXPECT_EQ(list[3].fScore, Currency::fromInt(100));
    EXPECT_EQ(list[3].Sort, 0);
    EXPECT_EQ(list[3].AdvisoryKeyCount, 1);
}

TEST_P(AnswerSearchTest, NoKeywordQueryWhenExactMatchesFillTheList)
{
    add(U("多少钱"), U("答案"), {U("价格")});
    // Without the keyword table a keyword query would fail.
    ASSERT_TRUE(QSqlQuery(connection().database()).exec(QStringLiteral("DROP TABLE tWordList")));
    tNodeDataList list;
    // One exact match fills Max 1, so the missing table is not touched.
    EXPECT_TRUE(store().QAnswersMsgListOfWord(U("多少钱"), {U("价格")}, list, 1, 0));
    EXPECT_EQ(list.Count(), 1);
    // With Max 2 one place is free, the keyword query runs and fails. This shows that the call
    // above succeeded because it skipped the query.
    EXPECT_THROW(store().QAnswersMsgListOfWord(U("多少钱"), {U("价格")}, list, 2, 0), DbError);
}

TEST_P(AnswerSearchTest, ScoresThresholdsAndOrder)
{
    // Three keywords are asked for. The entries match two, three and one of them, which gives 200,
    // 300 and 100; the word 别的 in the first entry was not asked for and adds nothing.
    const QStringList k{U("发货"), U("快递"), U("包邮")};
    add(U("a"), U("两个"), {U("发货"), U("快递"), U("别的")});
    add(U("b"), U("三个"), {U("发货"), U("快递"), U("包邮")});
    add(U("c"), U("一个"), {U("包邮")});

    struct Case
    {
        int max;
        int minScore;
        QStringList answers;
        std::vector<double> scores;
    } cases[] = {
        {10, 0, {U("三个"), U("两个"), U("一个")}, {300, 200, 100}},
        {10, -5, {U("三个"), U("两个"), U("一个")}, {300, 200, 100}},
        // S must exceed the threshold: exactly two matched keywords are not enough for 200.
        {10, 200, {U("三个")}, {300}},
        {10, 199, {U("三个"), U("两个")}, {300, 200}},
        {2, 0, {U("三个"), U("两个")}, {300, 200}},
        {10, 300, {}, {}},
    };
    for (const Case& c : cases) {
        tNodeDataList list;
        const bool result = store().QAnswersMsgListOfWord(U("问题"), k, list, c.max, c.minScore);
        // With keywords given and no exact match, the result is true just when something was
        // found; a threshold of 300 leaves nothing and gives false.
        EXPECT_EQ(result, !c.answers.isEmpty());
        EXPECT_EQ(answers(list), c.answers) << c.max << "/" << c.minScore;
        // Both bounds are needed: the EXPECT above lets the test go on after a mismatch, and the
        // list may then be longer or shorter than the scores.
        for (int i = 0; i < list.Count() && i < int(c.scores.size()); ++i) {
            EXPECT_EQ(list[i].fScore, Currency::fromDouble(c.scores[std::size_t(i)]));
            EXPECT_EQ(list[i].Sort, i);
            EXPECT_EQ(list[i].AdvisoryKeyCount, 3);
        }
    }
    tNodeDataList list;
    store().QAnswersMsgListOfWord(U("问题"), k, list, 10, 0);
    // ASSERT, because the next lines read list[1].
    ASSERT_EQ(list.Count(), 3);
    // Two of the three asked keywords match: 66.67 percent, cut to 66 and not rounded to 67. The
    // text shows the score of 200 as 2.00.
    EXPECT_EQ(list[1].GetPP(), 66);
    EXPECT_EQ(list[1].GetTreeTextAndId(1), U("[1]两个(相似度:2.00 匹配度:66% 使用频度:1)"));
}

TEST_P(AnswerSearchTest, TiesRankQuickPhrasesAndSpecificEntriesFirst)
{
    // The loop adds eight words that the question does not have, for ten in all. Entries with this
    // list match the same two keywords as the one with three words, so only the tie rules can
    // separate them.
    QStringList ten{U("发货"), U("快递")};
    for (int i = 0; i < 8; ++i)
        ten << QStringLiteral("x%1").arg(i);
    add(U("a"), U("十个关键词"), ten);
    add(U("b"), U("三个关键词"), {U("发货"), U("快递"), QStringLiteral("y")});
    add(U("c"), U("快捷短语"), ten, 1);
    // More matched keywords beat fewer even when the entry is less specific.
    add(U("d"), U("一个关键词"), {U("发货")});

    tNodeDataList list;
    ASSERT_TRUE(store().QAnswersMsgListOfWord(U("问题"), {U("发货"), U("快递")}, list, 10, 0));
    // The first three all score 200. The quick phrase leads despite its ten keywords, then three
    // keywords go before ten, and the entry that scores only 100 comes last.
    EXPECT_EQ(answers(list), (QStringList{U("快捷短语"), U("三个关键词"), U("十个关键词"), U("一个关键词")}));
}

// Many matching entries, some quick phrases, some carrying the asked question,
// keyword counts all over: the ranking must be the one a single grouped
// statement gives (quick phrases, then matched keywords, then fewer keywords,
// then the older entry), also past the sizes at which entries are read in
// several chunks or only once chosen.
TEST_P(AnswerSearchTest, ManyMatchesRankAsOneGroupedStatementRanksThem)
{
    const QStringList k{U("发货"), U("快递"), U("包邮"), U("退货")};
    QRandomGenerator rng(77);
    // The rows are written with plain SQL, so that key counts and frequencies can take values that
    // saving through add() would not give. One transaction spares 700 entries a commit for each
    // statement.
    QSqlDatabase& db = connection().database();
    ASSERT_TRUE(db.transaction());
    int askedCount = 0;
    for (int id = 1; id <= 700; ++id) {
        // About one entry in 40 carries the asked question. These are counted, because exact
        // matches take the first places in every result below.
        const bool asked = rng.bounded(40) == 0; // exact matches, never keyword matches
        askedCount += asked ? 1 : 0;
        store().MyExecSql(QStringLiteral("INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, "
                                         "cAnswersMsg, cAdvisoryMsg, iFrequency, iKeyCount, bIsOver, iOptId) "
                                         "VALUES (:id, -1, :cate, '', :a, :q, 1, :n, :over, 0)"),
                          {{QStringLiteral("id"), id},
                           {QStringLiteral("cate"), rng.bounded(10) == 0 ? 1 : 0},
                           {QStringLiteral("a"), QStringLiteral("A%1").arg(id)},
                           {QStringLiteral("q"), asked ? U("问题") : QStringLiteral("Q%1").arg(id)},
                           {QStringLiteral("n"), 1 + int(rng.bounded(12))},
                           {QStringLiteral("over"), true}});
        for (const QString& word : k) {
            // Each keyword is given to an entry with an even chance, so entries match none to all
            // four. Frequencies of 0 to 2 make a keyword count 100 to 102.
            if (rng.bounded(2) == 0)
                continue;
            store().MyExecSql(QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, "
                                             "fScore, iFrequency) VALUES (:w, :id, 0.25, 4, 100, :f)"),
                              {{QStringLiteral("w"), word},
                               {QStringLiteral("id"), id},
                               {QStringLiteral("f"), int(rng.bounded(3))}});
        }
    }
    ASSERT_TRUE(db.commit());

    ASSERT_GT(askedCount, 0);
    for (const auto& [room, minScore] :
         std::vector<std::pair<int, int>>{{1, 200}, {5, 0}, {40, 100}, {700, 0}}) {
        // Exact matches use up places first, so this leaves exactly "room" places for keyword
        // matches. A room of 700 is more than can match and so tests the uncut list.
        const int max = askedCount + room;
        QSqlQuery reference(db);
        // Two sums are kept apart. fS includes the frequencies; it is checked against the minimum
        // and reported as the score. fF leaves them out and decides the order. Keywords with
        // frequencies 2, 1 and 0 give fS 303 and fF 300. With a minimum of 200, two keywords of
        // frequency 0 fail and a single use more, 201, passes.
        ASSERT_TRUE(reference.prepare(
            QStringLiteral("SELECT s.iSmartId, g.fS FROM (SELECT w.iSmartId, SUM(w.fScore + "
                           "COALESCE(w.iFrequency, 0)) AS fS, SUM(w.fScore) AS fF FROM tWordList w WHERE "
                           "w.cWord IN (:k0, :k1, :k2, :k3) GROUP BY w.iSmartId HAVING SUM(w.fScore + "
                           "COALESCE(w.iFrequency, 0)) > :min) g JOIN tSmartDb s ON s.iSmartId = g.iSmartId "
                           "WHERE s.cAdvisoryMsg <> :q ORDER BY s.iCateType DESC, g.fF DESC, "
                           "COALESCE(s.iKeyCount, 0) ASC, s.iSmartId ASC LIMIT :max")));
        for (int i = 0; i < 4; ++i)
            reference.bindValue(QStringLiteral(":k%1").arg(i), k.at(i));
        reference.bindValue(QStringLiteral(":min"), minScore);
        reference.bindValue(QStringLiteral(":q"), U("问题"));
        // The limit is room and not max, since this statement leaves out the entries with the
        // asked question.
        reference.bindValue(QStringLiteral(":max"), room);
        ASSERT_TRUE(reference.exec());
        QList<int> expectedIds;
        QList<Currency> expectedScores;
        while (reference.next()) {
            expectedIds << reference.value(0).toInt();
            expectedScores << Currency::fromDouble(reference.value(1).toDouble());
        }
        // Guards against a comparison of two empty lists, which would pass without testing
        // anything.
        ASSERT_FALSE(expectedIds.isEmpty());

        tNodeDataList list;
        store().QAnswersMsgListOfWord(U("问题"), k, list, max, minScore);
        QList<int> ids;
        QList<Currency> scores;
        for (int i = 0; i < list.Count(); ++i) {
            if (i < askedCount) {
                EXPECT_EQ(list[i].fScore, Currency::fromInt(-1));
                continue;
            }
            ids << list[i].ID;
            scores << list[i].fScore;
            EXPECT_EQ(list[i].Sort, i - askedCount);
            // Each answer text was built from its id, so this shows that texts read in chunks
            // ended up with the right entries.
            EXPECT_EQ(list[i].GetNameText(false), QStringLiteral("A%1").arg(list[i].ID));
        }
        EXPECT_EQ(ids, expectedIds) << room << "/" << minScore;
        EXPECT_EQ(scores, expectedScores) << room << "/" << minScore;
    }
}

TEST_P(AnswerSearchTest, OnlyTheFirstMaxQKeyKeywordsAreUsed)
{
    add(U("a"), U("第一"), {QStringLiteral("k0")});
    add(U("b"), U("第三"), {QStringLiteral("k2")});
    // Lowered only after the entries are saved. The search then looks up k0 and k1, and the entry
    // stored under k2 is not found although k2 was asked for.
    MyComm->iMaxQKey = 2;
    tNodeDataList list;
    ASSERT_TRUE(store().QAnswersMsgListOfWord(
        U("问题"), {QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2")}, list, 10, 0));
    EXPECT_EQ(answers(list), QStringList{U("第一")});
    EXPECT_EQ(list[0].AdvisoryKeyCount, 3); // the whole list counts for the match degree
}

TEST_P(AnswerSearchTest, EntriesWithoutStoredQuestionNeverMatchByKeyword)
{
    const int id = add(U("a"), U("空问题"), {U("发货")});
    // In SQL a comparison with NULL is never true, so a condition such as "stored question differs
    // from the asked one" drops this entry. The empty text saved below does differ, and its entry
    // is found.
    store().MyExecSql(QStringLiteral("UPDATE tSmartDb SET cAdvisoryMsg = NULL WHERE iSmartId = :id"),
                      {{QStringLiteral("id"), id}});
    add(QString(), U("空文本问题"), {U("发货")});
    tNodeDataList list;
    EXPECT_TRUE(store().QAnswersMsgListOfWord(U("问题"), {U("发货")}, list, 10, 0));
    EXPECT_EQ(answers(list), QStringList{U("空文本问题")});
    // Without keywords there is no keyword stage; the search itself still ran.
    EXPECT_TRUE(store().QAnswersMsgListOfWord(U("问题"), {}, list, 10, 0));
    EXPECT_EQ(list.Count(), 0);
}

TEST_P(AnswerSearchTest, TextSearchKeepsWildcards)
{
    // Saved without keywords, so only the answer text can match. In the cases below, "5_" needs
    // one more character after the 5 and so finds 打5折 as well as both texts with 50. The quick
    // phrase comes last here, in the order of saving: this search does not put quick phrases
    // first.
    add(U("a"), U("满50元包邮"), {});
    add(U("b"), U("打5折"), {});
    add(U("c"), U("满500减20"), {}, 1);
    add(U("d"), U("说\"你好\""), {});
    struct Case
    {
        QString key;
        int max;
        bool result;
        QStringList answers;
    } cases[] = {
        {QStringLiteral("50%"), 10, true, {U("满50元包邮"), U("满500减20")}},
        {QStringLiteral("5_"), 10, true, {U("满50元包邮"), U("打5折"), U("满500减20")}},
        {QStringLiteral("50"), 1, true, {U("满50元包邮")}},
        {QStringLiteral("\"\"50\""), 10, true, {U("满50元包邮"), U("满500减20")}},
        {U("你好"), 10, true, {U("说\"你好\"")}},
        {U("没有的"), 10, false, {}},
        {QStringLiteral("' OR 1=1 --"), 10, false, {}},
    };
    for (const Case& c : cases) {
        tNodeDataList list;
        EXPECT_EQ(store().QAnswersMsgListOfKey(c.key, list, c.max), c.result) << c.key.toStdString();
        EXPECT_EQ(answers(list), c.answers) << c.key.toStdString();
        for (int i = 0; i < list.Count(); ++i) {
            // A default Currency: text matches are not scored.
            EXPECT_EQ(list[i].fScore, Currency());
            EXPECT_EQ(list[i].Sort, i);
        }
    }
    // Only double quotes: false, and the list is left as it was.
    tNodeDataList list;
    // Puts one entry in beforehand, so that a list left alone can be told from one that was
    // cleared.
    list.Add(tNodeData());
    EXPECT_FALSE(store().QAnswersMsgListOfKey(QStringLiteral("\"\"\""), list, 10));
    EXPECT_EQ(list.Count(), 1);
}

TEST_P(AnswerSearchTest, SearchesKeepWorkingAfterTheCompaction)
{
    add(U("问"), U("答案"), {U("发货"), U("快递")});
    tNodeDataList list;
    // This first search has the statements prepared before the compaction; without it the test
    // would not show whether they survive.
    ASSERT_TRUE(store().QAnswersMsgListOfWord(U("什么时候发货"), store().questionKeywords(U("什么时候发货")),
                                              list, 5, 0));
    // The compaction closes and reopens the connection under the store's
    // prepared statements.
    ASSERT_TRUE(connection().MyCompactDatabase());
    // Saving must work over the reopened connection too, and the new entry then has to appear in
    // the search.
    add(U("问二"), U("答案二"), {U("发货")});
    const QStringList keys = store().questionKeywords(U("什么时候发货"));
    EXPECT_EQ(keys, QStringList{U("发货")});
    ASSERT_TRUE(store().QAnswersMsgListOfWord(U("什么时候发货"), keys, list, 5, 0));
    // Equal matches: the entry with fewer keywords first.
    EXPECT_EQ(answers(list), (QStringList{U("答案二"), U("答案")}));
}

// Creates the runs for the TEST_P bodies above, which do nothing until they are instantiated with
// parameters.
VERBANDO_STORE_BACKENDS(AnswerSearchTest);
