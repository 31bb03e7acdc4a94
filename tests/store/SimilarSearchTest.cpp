// The similar-question search and its index, on every store backend: the
// index follows learning and deleting, a rebuild gives what the saves gave,
// and an older database is brought up to it by the upgrade.
#include "MatchingStoreTest.h"

#include "matching/tNodeData.h"
#include "store/DbTransaction.h"

#include <QSqlQuery>

namespace {
class SimilarSearchTest : public MatchingStoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        MyComm->iMaxQKey = 50;
        openWithMatchingData(QStringLiteral("快递 物流\n怎么 咋\n什么时候 啥时候\n! 亲 请问 吗 呀"));
    }

    int learn(const QString& question, const QString& answer)
    {
        tNodeData node = tNodeData::LearnedPair(question, answer, &m_dict, nullptr, nullptr);
        EXPECT_TRUE(store().SaveNodeDb(node, 1));
        return node.ID;
    }
    // The stored questions with their terms, as the index reads them.
    QStringList stats()
    {
        QSqlQuery q(connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT iSmartId, iPhrase, iLength, cTerms FROM tSmartQuestion "
                                          "ORDER BY iSmartId, iPhrase")));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toString());
        return rows;
    }
    // What a search finds for each probe: "id:similarity" of the best three.
    QStringList found(TMyDbCls& store)
    {
        QStringList out;
        for (const char16_t* probe :
             {u"什么时候发货", u"發什麼快递", u"哪家快递", u"快递到哪了", u"包邮吗"}) {
            QStringList best;
            for (const SimilarAnswer& a : store.SimilarAnswers(QString::fromUtf16(probe), 3))
                best << QStringLiteral("%1:%2").arg(a.node->ID).arg(a.similarity, 0, 'f', 6);
            out << best.join(u' ');
        }
        return out;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }
};

TEST_P(SimilarSearchTest, FindsTheStoredQuestionABuyerPutsInOtherWords)
{
    const int shipping = learn(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    const int courier = learn(QStringLiteral("发什么快递"), QStringLiteral("中通"));
    learn(QStringLiteral("包邮吗"), QStringLiteral("满39包邮"));
    // The same answer for another question: the entry holds both questions.
    EXPECT_EQ(learn(QStringLiteral("用的哪家快递"), QStringLiteral("中通")), courier);

    struct Case
    {
        const char16_t* question;
        int id;
        double atLeast;
    };
    const Case cases[] = {
        {u"什么时候发货", shipping, 0.999},     // the same terms
        {u"亲，啥时候发貨呀？", shipping, 0.9}, // fillers, synonym, traditional
        {u"發什麼物流", courier, 0.9},
        {u"哪家快递", courier, 0.5}, // the entry's second question
    };
    for (const Case& c : cases) {
        const QString question = QString::fromUtf16(c.question);
        SCOPED_TRACE(question.toStdString());
        const std::vector<SimilarAnswer> found = store().SimilarAnswers(question, 3);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front().node->ID, c.id);
        EXPECT_GE(found.front().similarity, c.atLeast);
        EXPECT_LE(found.front().similarity, 1.0);
        for (std::size_t i = 1; i < found.size(); ++i)
            EXPECT_LE(found[i].similarity, found[i - 1].similarity);
    }
    // Nothing shared, nothing found; a question that shares one common
    // character with everything is far from all of them.
    EXPECT_TRUE(store().SimilarAnswers(QStringLiteral("明天下雨"), 3).empty());
    EXPECT_TRUE(store().SimilarAnswers(QStringLiteral("？？😀"), 3).empty());
    const std::vector<SimilarAnswer> far = store().SimilarAnswers(QStringLiteral("你们老板是哪里人什么"), 1);
    ASSERT_FALSE(far.empty());
    EXPECT_LT(far.front().similarity, 0.38);
}

TEST_P(SimilarSearchTest, TheIndexFollowsSavesAndDeletesAndARebuildGivesTheSame)
{
    const int a = learn(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    learn(QStringLiteral("發什麼快递"), QStringLiteral("中通"));
    learn(QStringLiteral("用的哪家快递"), QStringLiteral("中通"));
    // The same question again, only written otherwise, is no new phrasing.
    learn(QStringLiteral("什么时候发货？"), QStringLiteral("今天发"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion")), 3);
    // The question is stored as typed; its keywords are the normalised ones.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT cQuestion FROM tSmartQuestion WHERE cQuestion LIKE '發%'")).toString(),
        QStringLiteral("發什麼快递"));
    // (什么时候 is listed before 什么: the first question is keyed 什么时候, the
    // traditional one 什么 and 快递.)
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tWordList WHERE cWord = '快递'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tWordList WHERE cWord = '什么'")), 1);
    const QStringList incremental = stats();
    const QStringList searched = found(store());
    EXPECT_FALSE(searched.first().isEmpty());

    store().rebuildQuestionIndex();
    EXPECT_EQ(stats(), incremental);
    EXPECT_EQ(found(store()), searched);

    tNodeData entry;
    entry.ID = a;
    entry._Type = 0;
    ASSERT_TRUE(store().DelNodeDataDb(entry));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion WHERE iSmartId = %1").arg(a)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion")), 2);
    const QStringList afterDelete = found(store());
    EXPECT_FALSE(afterDelete.first().contains(QStringLiteral("%1:").arg(a)));
    store().rebuildQuestionIndex();
    EXPECT_EQ(found(store()), afterDelete);

    // An edit by identifier says what the entry's question now is.
    tNodeData edited = tNodeData::LearnedPair(QStringLiteral("快递到哪了"), QStringLiteral("中通"), &m_dict,
                                              nullptr, nullptr);
    edited.ID = count(QStringLiteral("SELECT iSmartId FROM tSmartQuestion WHERE cQuestion = '用的哪家快递'"));
    ASSERT_TRUE(store().SaveNodeDb(edited, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion WHERE iSmartId = %1").arg(edited.ID)),
              1);
    const QStringList afterEdit = found(store());
    EXPECT_TRUE(afterEdit.at(3).startsWith(QStringLiteral("%1:1.0").arg(edited.ID)))
        << afterEdit.at(3).toStdString();
    store().rebuildQuestionIndex();
    EXPECT_EQ(found(store()), afterEdit);
}

TEST_P(SimilarSearchTest, WhatAnotherConnectionSavesOrDeletesIsFoundAtTheNextSearch)
{
    // Another program on the same database (the command-line tool, a
    // colleague's desktop on the server) changes the knowledge base while
    // this one holds the index in memory.
    const int shipping = learn(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    ASSERT_FALSE(store().SimilarAnswers(QStringLiteral("什么时候发货"), 1).empty());

    DbConnection other(settings());
    ASSERT_TRUE(other.open()) << qPrintable(other.lastError());
    TMyDbCls otherStore(other);
    tNodeData courier = tNodeData::LearnedPair(QStringLiteral("发什么快递"), QStringLiteral("中通"), &m_dict,
                                               nullptr, nullptr);
    ASSERT_TRUE(otherStore.SaveNodeDb(courier, 1));
    std::vector<SimilarAnswer> hits = store().SimilarAnswers(QStringLiteral("發什麼快递"), 1);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().node->ID, courier.ID);

    tNodeData gone;
    gone.ID = shipping;
    gone._Type = 0;
    ASSERT_TRUE(otherStore.DelNodeDataDb(gone));
    hits = store().SimilarAnswers(QStringLiteral("什么时候发货"), 3);
    for (const SimilarAnswer& hit : hits)
        EXPECT_NE(hit.node->ID, shipping);

    // A rebuild over there clears what this index held and refills it.
    const QStringList before = found(store());
    ASSERT_GT(otherStore.rebuildQuestionIndex(), 0);
    EXPECT_EQ(found(store()), before);
    EXPECT_EQ(found(otherStore), before);

    // The two indexes agree after learning on both sides.
    learn(QStringLiteral("包邮吗"), QStringLiteral("满39包邮"));
    tNodeData courierAgain = tNodeData::LearnedPair(QStringLiteral("用的哪家快递"), QStringLiteral("中通"),
                                                    &m_dict, nullptr, nullptr);
    ASSERT_TRUE(otherStore.SaveNodeDb(courierAgain, 1));
    EXPECT_EQ(found(store()), found(otherStore));
    other.close();
}

TEST_P(SimilarSearchTest, ASaveRolledBackLeavesNothingInTheIndex)
{
    learn(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    const QStringList before = found(store());
    {
        DbTransaction transaction(connection());
        tNodeData node = tNodeData::LearnedPair(QStringLiteral("包邮吗"), QStringLiteral("满39包邮"), &m_dict,
                                                nullptr, nullptr);
        ASSERT_TRUE(store().SaveNodeDb(node, 1));
        // Inside the transaction the index is used as it stood.
        store().SimilarAnswers(QStringLiteral("包邮吗"), 1);
    }
    EXPECT_EQ(found(store()), before);
    // The next save takes the change number the rolled-back one had.
    const int courier = learn(QStringLiteral("发什么快递"), QStringLiteral("中通"));
    EXPECT_TRUE(store().SimilarAnswers(QStringLiteral("包邮吗"), 1).empty());
    const std::vector<SimilarAnswer> hits = store().SimilarAnswers(QStringLiteral("发什么快递"), 1);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().node->ID, courier);
}

TEST_P(SimilarSearchTest, TheUpgradeIndexesAndRekeysWhatAnOlderVersionStored)
{
    // Rows as the last version wrote them: a question in traditional
    // characters found no keyword, and there is no index.
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, cAnswersMsg, cAdvisoryMsg, "
        "iFrequency, "
        "iKeyCount, iSort, iOptId) VALUES (7, -1, 0, '', '今天发', '什麼時候發貨', 1, 0, 0, 0)")));
    ASSERT_TRUE(q.exec(
        QStringLiteral("INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, cAnswersMsg, "
                       "cAdvisoryMsg, iFrequency, "
                       "iKeyCount, iSort, iOptId) VALUES (8, -1, 0, '', '满39包邮', '包邮吗', 1, 1, 0, 0)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) "
                                      "VALUES ('包邮吗', 8, 1, 1, 100)")));
    for (const char* table : {"tSmartQuestion", "tQuestionGone", "tIndexSeq"})
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
    // An index table of that version, retired since.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tTermStat (cTerm VARCHAR(255), iDf INTEGER)")));

    ASSERT_TRUE(store().UpDbField());
    EXPECT_TRUE(store().lastUpgradeSteps().contains(QStringLiteral("26 tSmartQuestion")));
    EXPECT_TRUE(store().lastUpgradeSteps().contains(QStringLiteral("34 tIndexSeq")));
    EXPECT_FALSE(connection().dialect().tableExists(connection().database(), QStringLiteral("tTermStat")));
    EXPECT_TRUE(store().lastUpgradeSteps().contains(QStringLiteral("rekeyed 7")));
    EXPECT_FALSE(store().lastUpgradeSteps().contains(QStringLiteral("rekeyed 8")))
        << "unchanged by normalising";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tWordList WHERE iSmartId = 7 AND cWord = '发货'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 7")),
              count(QStringLiteral("SELECT COUNT(*) FROM tWordList WHERE iSmartId = 7")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT cAdvisoryMsg FROM tSmartDb WHERE iSmartId = 7")).toString(),
              QStringLiteral("什麼時候發貨"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion")), 2);
    const std::vector<SimilarAnswer> found = store().SimilarAnswers(QStringLiteral("什么时候发货"), 1);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().node->ID, 7);

    // Once done, the upgrade leaves the index alone; another synonym table
    // has it rebuilt.
    ASSERT_TRUE(store().UpDbField());
    EXPECT_TRUE(store().lastUpgradeSteps().isEmpty()) << store().lastUpgradeSteps().join(u',').toStdString();
    m_synonyms.loadFromText(QStringLiteral("包邮 免邮"));
    ASSERT_TRUE(store().UpDbField());
    EXPECT_EQ(store().lastUpgradeSteps().size(), 1);
    EXPECT_EQ(store().SimilarAnswers(QStringLiteral("免邮吗"), 1).front().node->ID, 8);
}

TEST_P(SimilarSearchTest, ADatabaseWithTermRowsIsBroughtToTermsKeptWithTheQuestion)
{
    // The layout of the version before: term rows and counts in tables of
    // their own, stored questions without their terms.
    const int shipping = learn(QStringLiteral("什么时候发货"), QStringLiteral("今天发"));
    QSqlQuery q(connection().database());
    for (const char* sql :
         {"DROP TABLE tSmartQuestion", "DROP TABLE tQuestionGone", "DROP TABLE tIndexSeq",
          "CREATE TABLE tSmartQuestion (iSmartId INTEGER, iPhrase INTEGER, cQuestion "
          "VARCHAR(255), iLength INTEGER)",
          "CREATE TABLE tQuestionTerm (cTerm VARCHAR(255), iSmartId INTEGER, iPhrase INTEGER, "
          "iCount INTEGER, iLength INTEGER)",
          "CREATE TABLE tTermStat (cTerm VARCHAR(255), iDf INTEGER, iTotal INTEGER)"})
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << sql;
    ASSERT_TRUE(q.exec(
        QStringLiteral("INSERT INTO tSmartQuestion VALUES (%1, 1, '什么时候发货', 11)").arg(shipping)));
    store().SetValue(QStringLiteral("cQuestionIndexVersion"), QStringLiteral("1/-/0/1"));

    ASSERT_TRUE(store().UpDbField());
    for (const char* step :
         {"31 tSmartQuestion.cTerms", "32 tSmartQuestion.iSeq", "33 tQuestionGone", "34 tIndexSeq"})
        EXPECT_TRUE(store().lastUpgradeSteps().contains(QLatin1String(step))) << step;
    for (const char* table : {"tQuestionTerm", "tTermStat"})
        EXPECT_FALSE(connection().dialect().tableExists(connection().database(), QLatin1String(table)))
            << table;
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM tSmartQuestion WHERE cTerms IS NULL OR cTerms = ''")), 0);
    const std::vector<SimilarAnswer> hits = store().SimilarAnswers(QStringLiteral("啥时候发货"), 1);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().node->ID, shipping);
}

VERBANDO_STORE_BACKENDS(SimilarSearchTest);
} // namespace
