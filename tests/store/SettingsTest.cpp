/*
 * Checks how settings travel between the text rows of tSetSys and the fields of a TMyComm, and how
 * the two exclusion lists are kept in tNSave. GetSysSet fills the fields and falls back to a
 * default where a text is absent or unusable; SaveSysSet writes settings and lists as one unit.
 * SetValue and GetValue reach a single raw text, which lets the tests plant odd values and look at
 * the stored form. In tNSave, iMsgType 1 marks the question list and 0 the answer list.
 */
#include "StoreTestSupport.h"

#include "records/TMyComm.h"

#include <functional>

class SettingsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it is asked for again here;
        // without this, open() would still run for a skipped backend.
        if (IsSkipped())
            return;
        open();
    }

    // Makes the next write of `key` fail inside the database.
    void failWritesOf(const QString& key)
    {
        // The key is written into the SQL text because a trigger definition takes no bound
        // parameters, so it must not contain a quote. PostgreSQL needs a function for the trigger
        // to call. Its exception makes the whole transaction fail.
        if (isPostgres()) {
            store().MyExecSql(QStringLiteral("CREATE FUNCTION refuse_key() RETURNS trigger AS $$ BEGIN "
                                             "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            store().MyExecSql(
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON tSetSys FOR EACH ROW "
                               "WHEN (NEW.cKey = '%1') EXECUTE FUNCTION refuse_key()")
                    .arg(key));
        } else {
            // RAISE(ABORT) undoes only the failing statement and leaves an open transaction as it
            // was, so taking back the settings written earlier is left to SaveSysSet. The trigger
            // watches inserts, which suits a key that has no row yet.
            store().MyExecSql(
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tSetSys WHEN NEW.cKey = '%1' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(key));
        }
    }
};

TEST_P(SettingsTest, EmptyStoreGivesExactlyTheDefaults)
{
    TMyComm c;
    // With false the stored texts are only read; true, used in the last test, deletes them first.
    store().GetSysSet(c, false);
    EXPECT_EQ(c.iPageMaxCount, 1000);
    EXPECT_FALSE(c.bLock);
    EXPECT_EQ(c.iSendType, 1);
    EXPECT_EQ(c.QCount, 10);
    EXPECT_EQ(c.QSunCount, 10);
    EXPECT_EQ(c.iMinWeight, 0);
    EXPECT_EQ(c.iAutoSendMinPP, 100);
    EXPECT_EQ(c.iAutoSendMinWeight, 2);
    EXPECT_EQ(c.cNoFindSend.get(), QStringLiteral("智能机器人暂时无法回复您所提问题，请与人工客服联系！"));
    EXPECT_EQ(c.cAutoAdd_Hand.get(), QStringLiteral("[自动回复]"));
    EXPECT_EQ(c.cAutoAdd_End.get(), QString());
    EXPECT_EQ(c.iMaxQKey, 50);
    EXPECT_TRUE(c.bIsSeftStudy);
    EXPECT_FALSE(c.bAutoShortWordHide);
    EXPECT_FALSE(c.bAutoRecListHide);
    EXPECT_TRUE(c.bAutoShortWordShow);
    EXPECT_TRUE(c.bAutoRecListShow);
    EXPECT_EQ(c.cEmotionsPath.get(), QString());
    EXPECT_EQ(c.iMaxHideTime, 10);
    EXPECT_TRUE(c.bOpenQQInf);
    // The field holds a thousand times the stored number: a stored 15 is read as 15000, so this
    // default equals a stored 10.
    EXPECT_EQ(c.iSleepClose, 10000);
    EXPECT_EQ(c.iReGetClsInfoDay, 7);
    EXPECT_TRUE(c.bSound);
    EXPECT_EQ(c.fMinCredit.load(), Currency::fromInt(50));
    EXPECT_TRUE(c.bShowWAITBUYERPAY);
    EXPECT_EQ(c.cAutoWLFormat.get(), QStringLiteral("您好！交易号：[交易号]的订单，已通过[物流名称]"
                                                    "为您配送，运单号：[运单号] \r\n物流状态：[物流状态]\r\n"
                                                    "物流跟踪信息如下："));
    EXPECT_FALSE(c.bAutoWL);
    EXPECT_TRUE(c.bAutoCheckAdd);
    EXPECT_EQ(c.cAutoCheckAddFormat.get(),
              QStringLiteral("您好！[交易号]的收货人信息如下：[地址] [邮编] [电话] [手机]请核对是否正确。"));
    EXPECT_EQ(c.NMsgAnswersSaveList.count(), 0);
    EXPECT_EQ(c.NMsgAdvisorySaveList.count(), 0);
}

TEST_P(SettingsTest, StoredTextsParseByTheirKeysRules)
{
    struct Case
    {
        const char* key;
        const char* stored;
        // A std::function, because every getter below is a lambda of its own type and two of them
        // capture boolText. All return text, so one table can hold switches, numbers, amounts and
        // strings.
        std::function<QString(const TMyComm&)> field;
        const char* expected;
    };
    const auto boolText = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto lock = [&](const TMyComm& c) { return boolText(c.bLock); };
    // The two switches have opposite defaults, false for bLock and true for this one. That is how
    // the table shows that an unreadable word gives the key's own default: "yes" leaves bLock
    // false, "junk" leaves this one true.
    const auto study = [&](const TMyComm& c) { return boolText(c.bIsSeftStudy); };
    const auto qcount = [](const TMyComm& c) { return QString::number(c.QCount); };
    // The stored number is multiplied by 1000. For 9999999 the product would not fit a 32-bit int,
    // and the default is expected instead.
    const auto sleep = [](const TMyComm& c) { return QString::number(c.iSleepClose); };
    // Both a point and a comma are read as the decimal sign; a text that is no number gives 50.
    const auto credit = [](const TMyComm& c) { return c.fMinCredit.load().toString(); };
    // This text is trimmed, and one of blanks alone counts as not stored.
    const auto noFind = [](const TMyComm& c) { return c.cNoFindSend.get(); };
    const auto tail = [](const TMyComm& c) { return c.cAutoAdd_End.get(); };
    const auto answers = [](const TMyComm& c) { return QString::number(c.QSunCount); };
    const auto maxKeys = [](const TMyComm& c) { return QString::number(c.iMaxQKey); };
    const Case cases[] = {
        // Out of the row's range: the default, as if nothing were stored.
        {"QSunCount", "-5", answers, "10"},
        {"QSunCount", "0", answers, "10"},
        {"QSunCount", "1", answers, "1"},
        {"iMaxQKey", "-1", maxKeys, "50"},
        {"iMaxQKey", "1000", maxKeys, "1000"},
        {"iMaxQKey", "1001", maxKeys, "50"},
        {"iSleepClose", "-3", sleep, "10000"},
        {"QCount", "0", qcount, "0"},
        {"bLock", "True", lock, "true"},
        {"bLock", "-1", lock, "true"},
        {"bLock", "fALSE", lock, "false"},
        {"bLock", "2", lock, "true"},
        {"bLock", "0", lock, "false"},
        {"bLock", "yes", lock, "false"},
        {"bIsSeftStudy", "0", study, "false"},
        {"bIsSeftStudy", "junk", study, "true"},
        {"QCount", "15", qcount, "15"},
        {"QCount", "  15  ", qcount, "15"},
        {"QCount", "abc", qcount, "10"},
        {"QCount", "99999999999", qcount, "10"},
        {"iSleepClose", "15", sleep, "15000"},
        {"iSleepClose", "x", sleep, "10000"},
        {"iSleepClose", "9999999", sleep, "10000"},
        {"MinCredit", "12.5", credit, "12.5"},
        {"MinCredit", "12,75", credit, "12.75"},
        {"MinCredit", "zero", credit, "50"},
        {"cNoFindSend", "   ", noFind, "智能机器人暂时无法回复您所提问题，请与人工客服联系！"},
        {"cNoFindSend", " 请稍等 ", noFind, "请稍等"},
        {"cAutoAdd_End", "", tail, ""},
        {"cAutoAdd_End", "——客服小美", tail, "——客服小美"},
    };
    // All cases share one store, and texts of earlier cases stay in it. That does no harm, as
    // SetValue replaces the text of its key, each case looks at one field only, and the TMyComm is
    // new each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.stored + "'");
        store().SetValue(QLatin1String(c.key), QString::fromUtf8(c.stored));
        TMyComm comm;
        store().GetSysSet(comm, false);
        EXPECT_EQ(c.field(comm), QString::fromUtf8(c.expected));
    }
}

TEST_P(SettingsTest, SavedSettingsReadBackAndAreStoredInTheirTextForms)
{
    TMyComm saved;
    // Fills every setting with its default first, so that the save below writes sensible values
    // for those the test does not touch.
    store().GetSysSet(saved, false);
    saved.bIsSeftStudy = false;
    saved.bAutoRecListHide = true;
    saved.QCount = 5;
    saved.iSleepClose = 15000;
    // The raw value counts ten-thousandths: 125000 is 12.5, the text expected in the row below.
    saved.fMinCredit = Currency::fromRaw(125000);
    saved.cNoFindSend = QStringLiteral("稍后回复");
    // The quote would end a string pasted into SQL, so this text comes back unchanged only if it
    // is passed as a value.
    saved.cAutoAdd_End = QStringLiteral("'; DROP TABLE tSetSys; --");
    saved.iSendType = 0;
    saved.bLock = true;
    saved.iMinWeight = 7;
    saved.NMsgAdvisorySaveList.set({QStringLiteral("包邮"), QStringLiteral("发票")});
    saved.NMsgAnswersSaveList.set({QStringLiteral("电话")});
    ASSERT_TRUE(store().SaveSysSet(saved));

    EXPECT_EQ(store().GetValue(QStringLiteral("bIsSeftStudy")), QStringLiteral("0"));
    // True is stored as -1 and false as 0; the parsing test above shows -1 being read as true.
    EXPECT_EQ(store().GetValue(QStringLiteral("bAutoRecListHide")), QStringLiteral("-1"));
    EXPECT_EQ(store().GetValue(QStringLiteral("iSleepClose")), QStringLiteral("15"));
    EXPECT_EQ(store().GetValue(QStringLiteral("MinCredit")), QStringLiteral("12.5"));
    // The lock and the prompt threshold are not the dialog's to write.
    EXPECT_EQ(store().GetValue(QStringLiteral("bLock")), QString());
    EXPECT_EQ(store().GetValue(QStringLiteral("iMinWeight")), QString());

    // A new object, so that what is checked can only have come from the store.
    TMyComm read;
    store().GetSysSet(read, false);
    EXPECT_FALSE(read.bIsSeftStudy);
    EXPECT_TRUE(read.bAutoRecListHide);
    EXPECT_EQ(read.QCount, 5);
    EXPECT_EQ(read.iSleepClose, 15000);
    EXPECT_EQ(read.fMinCredit.load(), Currency::fromRaw(125000));
    EXPECT_EQ(read.cNoFindSend.get(), QStringLiteral("稍后回复"));
    EXPECT_EQ(read.cAutoAdd_End.get(), QStringLiteral("'; DROP TABLE tSetSys; --"));
    EXPECT_EQ(read.iSendType, 0);
    // The saved object had the lock on and the threshold at 7. Neither was written, so reading
    // gives their defaults.
    EXPECT_FALSE(read.bLock);
    EXPECT_EQ(read.iMinWeight, 0);
    EXPECT_EQ(read.NMsgAdvisorySaveList.items(),
              (QStringList{QStringLiteral("包邮"), QStringLiteral("发票")}));
    EXPECT_EQ(read.NMsgAnswersSaveList.items(), QStringList{QStringLiteral("电话")});
}

// If one key cannot be written, the save must report false and leave both tables as they were.
TEST_P(SettingsTest, FailedWriteSavesNothing)
{
    // A value from before the save, so that a lost or changed old row would show as well as a new
    // one.
    store().SetValue(QStringLiteral("QCount"), QStringLiteral("4"));
    failWritesOf(QStringLiteral("iAutoSendMinWeight"));
    TMyComm c;
    store().GetSysSet(c, false);
    c.QCount = 9;
    c.NMsgAdvisorySaveList.set({QStringLiteral("包邮")});
    EXPECT_FALSE(store().SaveSysSet(c));
    // Neither the settings written before the failed key nor those after it
    // are stored; what was there stays.
    for (const char* key : {"bIsSeftStudy", "iPageMaxCount", "iAutoSendMinPP", "iAutoSendMinWeight",
                            "cNoFindSend", "cAutoCheckAddFormat"})
        EXPECT_TRUE(store().GetValue(QLatin1String(key)).isEmpty()) << key;
    EXPECT_EQ(store().GetValue(QStringLiteral("QCount")), QStringLiteral("4"));
    // The lists belong to the same unit: the word set above must not be stored either.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tNSave")).toInt(), 0);
}

// Storing a list replaces the rows of its own kind and leaves the other kind alone.
TEST_P(SettingsTest, ExclusionListsAreReplacedAndReadIntoTheLists)
{
    store().SetNSaveList({QStringLiteral("包邮"), QStringLiteral("发票"), QStringLiteral("ABC")}, 1);
    store().SetNSaveList({QStringLiteral("电话")}, 0);
    // The question list loses 包邮, keeps 发票 and ABC (letter case does not make a new entry), gains 退货.
    store().SetNSaveList({QStringLiteral("发票"), QStringLiteral("退货"), QStringLiteral("abc")}, 1);
    // Three rows before, one lost and one gained, make three again; a second row for "abc" would
    // make four.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tNSave WHERE iMsgType = 1")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tNSave WHERE iMsgType = 0")).toInt(), 1);

    // Reading adds to what the lists already hold.
    SortedStringList answers;
    SortedStringList questions;
    questions.set({QStringLiteral("already")});
    store().GetNSaveList(answers, questions);
    EXPECT_EQ(answers.items(), QStringList{QStringLiteral("电话")});
    // The three stored words plus the one already in the list. "ABC" keeps its first spelling
    // although "abc" was given later.
    EXPECT_EQ(questions.items(), (QStringList{QStringLiteral("ABC"), QStringLiteral("already"),
                                              QStringLiteral("发票"), QStringLiteral("退货")}));

    // The dialog's list (empty lines dropped, duplicates merged) stores one row.
    SortedStringList dialog;
    dialog.set({QStringLiteral("包邮"), QStringLiteral("包邮")});
    store().SetNSaveList(dialog.items(), 1);
    // One row also shows that the three words stored before are gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tNSave WHERE iMsgType = 1")).toInt(), 1);
}

TEST_P(SettingsTest, RestoringDefaultsDeletesEveryKeyButKeepsTheExclusionLists)
{
    // SetValue stamps the row with the time of the change, which the fixed clock makes comparable.
    ScopedManualClock clock(QDateTime(QDate(2013, 5, 12), QTime(10, 0)));
    store().SetValue(QStringLiteral("bLock"), QStringLiteral("True"));
    store().SetValue(QStringLiteral("QCount"), QStringLiteral("3"));
    store().SetNSaveList({QStringLiteral("包邮")}, 1);
    EXPECT_EQ(
        DbDialect::dateFromDb(scalar(QStringLiteral("SELECT dChgDate FROM tSetSys WHERE cKey = 'bLock'"))),
        clock.clock().now());
    TMyComm c;
    store().GetSysSet(c, false);
    // Without a lock that was really loaded, finding it off after the reset would prove nothing.
    ASSERT_TRUE(c.bLock);

    // This also removes bLock, a key that SaveSysSet does not write, and then loads the defaults
    // into the same object.
    store().GetSysSet(c, true);
    EXPECT_FALSE(c.bLock);
    EXPECT_EQ(c.QCount, 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tSetSys")).toInt(), 0);
    // The lists live in tNSave, which the reset leaves alone. After two loads into the same object
    // the word still appears once.
    EXPECT_EQ(c.NMsgAdvisorySaveList.items(), QStringList{QStringLiteral("包邮")});
}

VERBANDO_STORE_BACKENDS(SettingsTest);
