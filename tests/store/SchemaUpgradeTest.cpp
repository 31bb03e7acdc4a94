/*
 * Runs UpDbField on an outdated database and checks the steps it reports, the schema it leaves and
 * what becomes of the rows. fillOldDatabase makes the starting state, and the tests compare
 * lastUpgradeSteps with slices of allSteps to see how far a run got. Where a test calls reopen and
 * then UpDbField again, that stands for the next program start: it must find nothing to do after a
 * full upgrade, or go on from the failed step after a broken one. The last test learns answers
 * through SaveNodeDb to show that upgraded rows are still found.
 */
#include "StoreTestSupport.h"

#include "matching/tNodeData.h"
#include "store/DbSchema.h"

#include <QSqlQuery>

// The fixture opens nothing by itself. A test calls open() for a current database or
// fillOldDatabase() for an outdated one before it works with the tables.
class SchemaUpgradeTest : public StoreTest
{
protected:
    // An old database with rows in the tables the upgrade touches.
    void fillOldDatabase()
    {
        // Has to come first, because the inserts below need the tables of the old database.
        makeOldDatabase();
        auto& s = store();
        // The id is bound twice, so iSort equals iSmartId. Ids are written out rather than
        // generated because the tests ask for entries 1, 2 and 3 by number.
        const QString entry = QStringLiteral(
            "INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, cAnswersMsg, iSort, iOptId) "
            "VALUES (:id, -1, 0, '', :answer, :id, 0)");
        for (int id = 1; id <= 3; ++id)
            s.MyExecSql(entry, {{QStringLiteral("id"), id},
                                {QStringLiteral("answer"), QStringLiteral("answer %1").arg(id)}});
        // Each keyword row carries the keyword total of its whole entry, so all three rows of
        // entry 1 say 3. Step 3 takes iKeyCount from this column.
        const QString word = QStringLiteral("INSERT INTO tWordList (iSmartId, cWord, fWeights, iWordCount, "
                                            "fScore) VALUES (:id, :word, 0.3333, :count, 100)");
        // Entry 1 has three keywords, entry 2 two, entry 3 none.
        for (const auto& [id, w, count] :
             {std::tuple{1, "发货", 3}, std::tuple{1, "什么", 3}, std::tuple{1, "时候", 3},
              std::tuple{2, "包邮", 2}, std::tuple{2, "吗", 2}})
            s.MyExecSql(word, {{QStringLiteral("id"), id},
                               {QStringLiteral("word"), QString::fromUtf8(w)},
                               {QStringLiteral("count"), count}});
        // Three buyers for the three cases of step 7: a memo with text, an empty one and none at
        // all.
        const QString buyer =
            QStringLiteral("INSERT INTO tBuyerInfo (cClassAccName, cMemo) VALUES (:acc, :memo)");
        s.MyExecSql(buyer, {{QStringLiteral("acc"), QStringLiteral("withMemo")},
                            {QStringLiteral("memo"), QStringLiteral("老客户")}});
        // QStringLiteral("") is empty but not null, which keeps this row apart from the buyer
        // below, whose insert does not name cMemo.
        s.MyExecSql(buyer, {{QStringLiteral("acc"), QStringLiteral("emptyMemo")},
                            {QStringLiteral("memo"), QStringLiteral("")}});
        s.MyExecSql(QStringLiteral("INSERT INTO tBuyerInfo (cClassAccName) VALUES ('nullMemo')"));
        s.MyExecSql(QStringLiteral(
            "INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType) VALUES (0, 2, 'shop', 1)"));
    }

    QVariant valueOf(const QString& sql) { return scalar(sql); }

    // The numbers have gaps (no 27, 28, 31 or 32), so number and list position part after step 26:
    // step 29 stands at index 26. Slices made with mid() count positions, not step numbers.
    static QStringList allSteps()
    {
        return {QStringLiteral("1 tSmartDb.iFrequency"),
                QStringLiteral("2 tSmartDb.cAdvisoryMsg"),
                QStringLiteral("3 tSmartDb.iKeyCount"),
                QStringLiteral("4 tBuyerInfo.dAddTime"),
                QStringLiteral("5 tBuyerInfo.iUserId"),
                QStringLiteral("6 tBuyerInfo.fCredit"),
                QStringLiteral("7 tBuyerInfo.cRemarks"),
                QStringLiteral("8 tBuyerInfo.cState"),
                QStringLiteral("9 tBuyerInfo.iLevel"),
                QStringLiteral("10 tBuyerInfo.iScore"),
                QStringLiteral("11 tBuyerInfo.iTotal_num"),
                QStringLiteral("12 tBuyerInfo.iGood_num"),
                QStringLiteral("13 tBuyerInfo.iSeller_Level"),
                QStringLiteral("14 tBuyerInfo.iSeller_Score"),
                QStringLiteral("15 tBuyerInfo.iSeller_Total_num"),
                QStringLiteral("16 tBuyerInfo.iSeller_Good_num"),
                QStringLiteral("17 tBuyerInfo.fSeller_Credit"),
                QStringLiteral("18 tBuyerInfo.iGetType"),
                QStringLiteral("19 tBuyerInfo.dCreated"),
                QStringLiteral("20 tBuyerInfo.dLast_visit"),
                QStringLiteral("21 tAppKeyInfo"),
                QStringLiteral("22 tGuestbook"),
                QStringLiteral("23 tNSave"),
                QStringLiteral("24 tUserInfo.apiId"),
                QStringLiteral("25 tUserInfo.cMenuName"),
                QStringLiteral("26 tSmartQuestion"),
                QStringLiteral("29 tMissedQuestion"),
                QStringLiteral("30 tSmartDb ixSmartDbAnswerStart"),
                QStringLiteral("33 tQuestionGone"),
                QStringLiteral("34 tIndexSeq"),
                QStringLiteral("35 tDailyTally")};
    }

    // Reads the wanted names from DbSchema, so a table or column added there is checked here too.
    // Only names are compared, not types, and without regard to case, since PostgreSQL folds
    // unquoted names to lower case. A missing table ends this helper at once, but the calling test
    // goes on.
    void expectFullSchema()
    {
        for (const DbSchema::Table& table : DbSchema::tables()) {
            ASSERT_TRUE(hasTable(QLatin1String(table.name))) << table.name;
            const QStringList names = columns(QLatin1String(table.name));
            for (const DbSchema::Column& column : table.columns)
                EXPECT_TRUE(names.contains(QLatin1String(column.name), Qt::CaseInsensitive))
                    << table.name << "." << column.name;
        }
    }
};

TEST_P(SchemaUpgradeTest, CurrentDatabaseRunsNoStatement)
{
    open();
    EXPECT_TRUE(store().UpDbField());
    EXPECT_TRUE(store().lastUpgradeSteps().isEmpty());
    // The statements are checked besides the steps, so that SQL run without a reported step would
    // show as well.
    EXPECT_TRUE(store().lastUpgradeStatements().isEmpty());
}

TEST_P(SchemaUpgradeTest, OldDatabaseGetsEveryStepInOrderWithItsFollowUps)
{
    // Fixes the time before the upgrade runs, so that the value step 4 fills in can be compared
    // exactly.
    ScopedManualClock clock(QDateTime(QDate(2013, 6, 1), QTime(9, 30, 15)));
    fillOldDatabase();
    // Shows that the table is really absent beforehand; otherwise finding it later would prove
    // nothing about the upgrade.
    EXPECT_FALSE(hasTable(QStringLiteral("tNSave")));

    ASSERT_TRUE(store().UpDbField());
    // Compares the whole list, so a missing, additional or reordered step fails.
    EXPECT_EQ(store().lastUpgradeSteps(), allSteps());
    expectFullSchema();

    // Step 1: existing entries count as used once.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT count(*) FROM tSmartDb WHERE iFrequency = 1")).toInt(), 3);
    // Step 3: the keyword count joined from the keyword rows, 0 without keywords.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 1")).toInt(), 3);
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 2")).toInt(), 2);
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 3")).toInt(), 0);
    // Step 4: the time of the upgrade.
    EXPECT_EQ(DbDialect::dateFromDb(valueOf(QStringLiteral("SELECT max(dAddTime) FROM tBuyerInfo"))),
              clock.clock().now());
    // max() above skips nulls, so this count is what shows that no buyer was left without a time.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT count(*) FROM tBuyerInfo WHERE dAddTime IS NULL")).toInt(), 0);
    // Step 7: a non-empty memo is copied, empty and missing memos leave the remarks null.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT cRemarks FROM tBuyerInfo WHERE cClassAccName = 'withMemo'"))
                  .toString(),
              QStringLiteral("老客户"));
    // isNull() is needed here: as text, a null and an empty string would look the same.
    EXPECT_TRUE(valueOf(QStringLiteral("SELECT cRemarks FROM tBuyerInfo WHERE cClassAccName = 'emptyMemo'"))
                    .isNull());
    EXPECT_TRUE(
        valueOf(QStringLiteral("SELECT cRemarks FROM tBuyerInfo WHERE cClassAccName = 'nullMemo'")).isNull());
    // Step 18: old rows have source kind 0.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT count(*) FROM tBuyerInfo WHERE iGetType = 0")).toInt(), 3);
    // Old rows survive; new tables are usable.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iRunType FROM tUserInfo WHERE cAccount = 'shop'")).toInt(), 2);
    EXPECT_EQ(store().MyExecSql(QStringLiteral("INSERT INTO tNSave (cNMsg, iMsgType) VALUES ('x', 1)")), 1);
    // The insert names no iId, so the table itself must number its rows, beginning with 1.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iId FROM tNSave")).toInt(), 1);
    for (const DbSchema::Index& index : DbSchema::indexes()) {
        EXPECT_TRUE(connection().dialect().indexExists(connection().database(), QLatin1String(index.name)))
            << index.name;
    }
    // Asked for by its own constant, so the check holds whether or not indexes() lists this index.
    EXPECT_TRUE(connection().dialect().indexExists(connection().database(),
                                                   QLatin1String(DbSchema::kAnswerStartIndex)));

    // The next start finds nothing to do.
    reopen();
    EXPECT_TRUE(store().UpDbField());
    EXPECT_TRUE(store().lastUpgradeStatements().isEmpty());
}

// A step that cannot run ends the upgrade with false, while the steps before it stay done and are
// not repeated later.
TEST_P(SchemaUpgradeTest, FailedStepStopsTheUpgradeAndTheRestRunsNextTime)
{
    fillOldDatabase();
    // Something else already carries the name of a table step 22 creates.
    store().MyExecSql(QStringLiteral("CREATE VIEW tGuestbook AS SELECT cKey FROM tSetSys"));

    EXPECT_FALSE(store().UpDbField());
    // The first 21 entries are steps 1 to 21; the failed step 22 is not reported.
    QStringList done = allSteps().mid(0, 21);
    EXPECT_EQ(store().lastUpgradeSteps(), done);
    EXPECT_FALSE(hasTable(QStringLiteral("tNSave"))) << "steps after the failed one must not run";
    // Step 23 would make a table and step 24 a column, so both kinds of later change are seen to
    // be held back.
    EXPECT_FALSE(columns(QStringLiteral("tUserInfo")).contains(QStringLiteral("apiId"), Qt::CaseInsensitive));

    store().MyExecSql(QStringLiteral("DROP VIEW tGuestbook"));
    reopen();
    EXPECT_TRUE(store().UpDbField());
    // Position 21 is "22 tGuestbook", so the second run begins with the step that failed and does
    // all the rest.
    EXPECT_EQ(store().lastUpgradeSteps(), allSteps().mid(21));
    expectFullSchema();
}

// A step and its follow-up count as one unit: if the follow-up fails, the column added just before
// must go too.
TEST_P(SchemaUpgradeTest, StepWhoseFollowUpFailsIsUndoneAndRepeatedWhole)
{
    fillOldDatabase();
    // A keyword table without the count column makes step 3's join fail after its column was added.
    store().MyExecSql(QStringLiteral("DROP TABLE tWordList"));
    store().MyExecSql(QStringLiteral("CREATE TABLE tWordList (iSmartId INTEGER, cWord VARCHAR(255))"));

    EXPECT_FALSE(store().UpDbField());
    // Only steps 1 and 2 are reported, although step 3 had already added its column when its join
    // failed.
    EXPECT_EQ(store().lastUpgradeSteps(), allSteps().mid(0, 2));
    EXPECT_FALSE(
        columns(QStringLiteral("tSmartDb")).contains(QStringLiteral("iKeyCount"), Qt::CaseInsensitive))
        << "a half-done step must leave no column behind";

    store().MyExecSql(QStringLiteral("DROP TABLE tWordList"));
    store().MyExecSql(DbSchema::createTableSql(connection().dialect(),
                                               *DbSchema::table(QStringLiteral("tWordList")), true));
    // One row with the count 5 shows that iKeyCount is copied from iWordCount: counting rows would
    // give 1.
    store().MyExecSql(
        QStringLiteral("INSERT INTO tWordList (iSmartId, cWord, iWordCount) VALUES (2, 'a', 5)"));
    reopen();
    ASSERT_TRUE(store().UpDbField());
    EXPECT_EQ(store().lastUpgradeSteps().first(), QStringLiteral("3 tSmartDb.iKeyCount"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 2")).toInt(), 5);
    // Entry 1 lost its keyword rows with the dropped table, so it gets 0 here and not the 3 of the
    // full upgrade test.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT iKeyCount FROM tSmartDb WHERE iSmartId = 1")).toInt(), 0);
}

TEST_P(SchemaUpgradeTest, LearningFindsTheEntriesOfAnOldDatabaseThroughTheAnswerStartIndex)
{
    fillOldDatabase();
    // 200 equal characters and then a tail, so that another text can share the start and differ
    // only after it.
    const QString longAnswer = QString(200, u'z') + QStringLiteral(" and more");
    // Inserted before the upgrade, so this row too is an old one that step 30 has to cover and
    // step 1 has to count as used once.
    store().MyExecSql(QStringLiteral("INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, "
                                     "cAnswersMsg, iSort, iOptId) VALUES (4, -1, 0, '', :answer, 4, 0)"),
                      {{QStringLiteral("answer"), longAnswer}});
    // Rows written with their ids leave PostgreSQL's counter behind.
    if (isPostgres())
        scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('tsmartdb', 'ismartid'), 4)"));
    ASSERT_TRUE(store().UpDbField());
    ASSERT_TRUE(store().lastUpgradeSteps().contains(QStringLiteral("30 tSmartDb ixSmartDbAnswerStart")));

    // Each case that finds an entry finds a different one. Two cases with the same id would break
    // the frequency check below, as the second would read 3.
    const struct
    {
        const char* what;
        QString answer;
        int id; // 0: a new entry
    } cases[] = {
        {"same text", QStringLiteral("answer 1"), 1},
        {"letters in another case", QStringLiteral("ANSWER 2"), 2},
        {"a long answer by its start", QString(200, u'Z') + QStringLiteral(" but another end"), 4},
        {"a trailing blank makes another answer", QStringLiteral("answer 3 "), 0},
    };
    for (const auto& c : cases) {
        tNodeData node;
        node.SetNameText(c.answer);
        node.cAdvisoryMsg = QStringLiteral("q");
        ASSERT_TRUE(store().SaveNodeDb(node, 1)) << c.what;
        if (c.id > 0) {
            EXPECT_EQ(node.ID, c.id) << c.what;
            // 1 from step 1 of the upgrade plus 1 for this save.
            EXPECT_EQ(node.iFrequency, 2) << c.what; // the upgrade counted old entries used once
        } else {
            // Ids 1 to 4 are taken, so a larger one means that a new entry was made.
            EXPECT_GT(node.ID, 4) << c.what;
        }
    }
}

VERBANDO_STORE_BACKENDS(SchemaUpgradeTest);
