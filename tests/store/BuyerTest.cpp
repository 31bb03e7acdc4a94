/*
 * Saves buyers and guestbook messages through the store and reads them back, by the store's own
 * calls and by plain SQL where the stored form matters. SetBuyerInfo has two modes, chosen by its
 * second argument: a plain save keeps just the account and remarks, a full save also the
 * marketplace data. GetBuyerInfo works on a record that carries only the account name and fills in
 * the rest. The key iBuyerid ties the two together: the save writes it into the record, and a
 * later read must return the same one.
 */
#include "StoreTestSupport.h"

#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"
#include "store/tBuyerInfo.h"
#include "store/tGuestbook.h"

#include <QSqlQuery>

// Has no clock of its own; the test that checks a stamped time installs one for its own scope.
class BuyerTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip in the base SetUp doesn't stop this function, so it has to be asked for before
        // opening the database.
        if (IsSkipped())
            return;
        open();
    }

    // A record with just the account set, which is what a lookup needs. Text after a colon becomes
    // the sub-account.
    static tBuyerInfo buyer(const QString& accountAndSub)
    {
        tBuyerInfo info;
        info.setAccNameAndSub(accountAndSub);
        return info;
    }

    // A buyer as the open platform describes one.
    static tBuyerInfo fullBuyer(const QString& account)
    {
        tBuyerInfo info = buyer(account);
        info.user_id = 4711;
        info.cName = QStringLiteral("张三");
        info.cTel = QStringLiteral("13800000000");
        info.email = QStringLiteral("z@example.com");
        info.alipay_account = QStringLiteral("pay@example.com");
        info.location.city = QStringLiteral("杭州");
        info.location.state = QStringLiteral("浙江");
        // In the order level, score, total ratings, good ratings. The ratio is worked out from the
        // last two when the record is saved.
        info.buyer_credit = {3, 120, 20, 19};
        info.seller_credit = {1, 5, 3, 1};
        info.created = QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5));
        info.last_visit = QDateTime(QDate(2013, 5, 1), QTime(8, 0, 0));
        info.iGetType = 0;
        return info;
    }

    int rowCount() { return scalar(QStringLiteral("SELECT count(*) FROM tBuyerInfo")).toInt(); }
};

// Runs each text through account, remark and message. It must come back character for character,
// and the tables must still be whole afterwards.
TEST_P(BuyerTest, HostileTextIsStoredFoundBackUnchangedAndNeverChangesAStatement)
{
    // The account names differ from one another even after the part behind a colon is split off,
    // so each text gets a row of its own. The two with a null character check that a text isn't
    // cut off there.
    const QString cases[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("100%_off"),
        QStringLiteral("a;b;c"),
        QStringLiteral("x'; DROP TABLE tBuyerInfo; --"),
        QStringLiteral("Robert'); DELETE FROM tSetSys; SELECT ('"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("back\\slash\\'"),
        QStringLiteral("x:acc"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("inside"),
        QString(QChar(0)),
        QStringLiteral("中文买家？！"),
    };
    // A setting that has to survive the loop, since one of the texts spells out a DELETE on a
    // settings table.
    store().SetValue(QStringLiteral("sentinel"), QStringLiteral("kept"));
    int expectedRows = 0;
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toUtf8().toStdString());
        tBuyerInfo saved = buyer(text);
        saved.cRemarks << text;
        ASSERT_TRUE(store().SetBuyerInfo(saved, false, QString()));
        ++expectedRows;

        tBuyerInfo read = buyer(text);
        ASSERT_TRUE(store().GetBuyerInfo(read));
        // Compared with cAccName and not with the text, because "x:acc" is split and just "x" is
        // the account.
        EXPECT_EQ(read.nick, saved.cAccName());
        // One remark has to stay one: "a;b;c" must not come back as three.
        EXPECT_EQ(read.cRemarks, QStringList{text});
        EXPECT_EQ(read.iBuyerid, saved.iBuyerid);

        tGuestbook entry;
        entry.cClassAccName = text;
        entry.cSeftAccName = text;
        entry.cMessage = text;
        ASSERT_TRUE(store().SaveGuestbook(entry));
    }
    EXPECT_EQ(rowCount(), expectedRows);
    EXPECT_EQ(store().GetValue(QStringLiteral("sentinel")), QStringLiteral("kept"));
    // Wildcards in a name are plain characters: "100%_off" finds nothing else, nothing finds it by pattern.
    tBuyerInfo pattern = buyer(QStringLiteral("100%"));
    // Taken as a pattern, "100%" would match the stored "100%_off"; as plain text it matches no
    // account.
    EXPECT_FALSE(store().GetBuyerInfo(pattern));
    // Every guestbook message comes back exactly.
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT cMessage FROM tGuestbook ORDER BY ID")));
    // Messages were saved in the order of the array, so sorting by ID lines them up with it. The
    // raw column value goes through the dialect's fromDbText before it is compared.
    for (const QString& text : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(connection().dialect().fromDbText(q.value(0)), text);
    }
}

TEST_P(BuyerTest, UnknownBuyerIsNotFound)
{
    tBuyerInfo info = buyer(QStringLiteral("nobody"));
    EXPECT_FALSE(store().GetBuyerInfo(info));
    // A failed lookup leaves the key at -1, which is how a record without a row can be told apart.
    EXPECT_EQ(info.iBuyerid, -1);
}

TEST_P(BuyerTest, PlainSaveStoresRemarksAndMakesSureTheBuyerHasARow)
{
    tBuyerInfo info = buyer(QStringLiteral("buyer1"));
    info.cName = QStringLiteral("not stored by a plain save");
    ASSERT_TRUE(store().SetBuyerInfo(info, false, QStringLiteral("催发货")));
    // The save has put the new row's key into the record.
    EXPECT_GT(info.iBuyerid, 0);
    // The same remark again keeps one copy.
    ASSERT_TRUE(store().SetBuyerInfo(info, false, QStringLiteral("催发货")));
    EXPECT_EQ(rowCount(), 1);

    tBuyerInfo read = buyer(QStringLiteral("buyer1"));
    ASSERT_TRUE(store().GetBuyerInfo(read));
    EXPECT_EQ(read.cRemarks, QStringList{QStringLiteral("催发货")});
    EXPECT_EQ(read.cName, QString());
    // Never fetched from the marketplace: no credit data.
    EXPECT_EQ(read.buyer_credit.level, -1);
    EXPECT_EQ(read.seller_credit.level, -1);
    EXPECT_EQ(read.fCredit, Currency::fromInt(-1));
    EXPECT_EQ(read.fSeller_Credit, Currency::fromInt(-1));
}

TEST_P(BuyerTest, FullSaveStoresTheMarketplaceDataAndReadsBack)
{
    // Pins the time that the full save stamps into dAddTime, checked further down.
    ScopedManualClock clock(QDateTime(QDate(2013, 6, 1), QTime(12, 0)));
    tBuyerInfo info = fullBuyer(QStringLiteral("buyer2"));
    info.cRemarks = {QStringLiteral("line 1"), QStringLiteral("line 2")};
    ASSERT_TRUE(store().SetBuyerInfo(info, true, QString()));
    // 19 good ratings out of 20 are 95 percent; 1 of 3 rounds to four decimals.
    EXPECT_EQ(info.fCredit, Currency::fromInt(95));
    // The raw value counts ten-thousandths: 1 of 3 is 33.3333 percent, so 333333.
    EXPECT_EQ(info.fSeller_Credit, Currency::fromRaw(333333));

    tBuyerInfo read = buyer(QStringLiteral("buyer2"));
    ASSERT_TRUE(store().GetBuyerInfo(read));
    EXPECT_EQ(read.user_id, 4711);
    EXPECT_EQ(read.nick, QStringLiteral("buyer2"));
    EXPECT_EQ(read.cName, QStringLiteral("张三"));
    EXPECT_EQ(read.cTel, QStringLiteral("13800000000"));
    EXPECT_EQ(read.email, QStringLiteral("z@example.com"));
    // Saved from alipay_account but read back into alipay_no: the two fields are not filled alike.
    EXPECT_EQ(read.alipay_no, QStringLiteral("pay@example.com"));
    EXPECT_EQ(read.location.city, QStringLiteral("杭州"));
    EXPECT_EQ(read.location.state, QStringLiteral("浙江"));
    EXPECT_EQ(read.buyer_credit.level, 3);
    EXPECT_EQ(read.buyer_credit.score, 120);
    EXPECT_EQ(read.buyer_credit.total_num, 20);
    EXPECT_EQ(read.buyer_credit.good_num, 19);
    EXPECT_EQ(read.seller_credit.total_num, 3);
    EXPECT_EQ(read.fCredit, Currency::fromInt(95));
    EXPECT_EQ(read.fSeller_Credit, Currency::fromRaw(333333));
    EXPECT_EQ(read.created, info.created);
    EXPECT_EQ(read.last_visit, info.last_visit);
    EXPECT_EQ(read.dAddTime, clock.clock().now());
    EXPECT_EQ(read.cRemarks, (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2")}));
    EXPECT_EQ(read.iGetType, 0);

    // A later full save with empty texts keeps the stored ones.
    tBuyerInfo again = fullBuyer(QStringLiteral("buyer2"));
    again.cName.clear();
    again.buyer_credit = {3, 120, 0, 0};
    ASSERT_TRUE(store().SetBuyerInfo(again, true, QString()));
    tBuyerInfo reread = buyer(QStringLiteral("buyer2"));
    ASSERT_TRUE(store().GetBuyerInfo(reread));
    EXPECT_EQ(reread.cName, QStringLiteral("张三"));
    EXPECT_EQ(reread.fCredit, Currency::fromInt(-1)) << "no ratings means no ratio";
}

TEST_P(BuyerTest, FullSaveWithoutCreditDataStoresOnlyNameAndRemarks)
{
    tBuyerInfo info = fullBuyer(QStringLiteral("buyer3"));
    // Level -1 turns a full save into a reduced one, even though the other marketplace fields are
    // filled.
    info.buyer_credit.level = -1;
    info.cRemarks << QStringLiteral("r");
    ASSERT_TRUE(store().SetBuyerInfo(info, true, QString()));
    // Checks for NULL and not for an empty text or 0, so the columns must not have been written at
    // all.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT cName FROM tBuyerInfo")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT iUserId FROM tBuyerInfo")).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT dAddTime FROM tBuyerInfo")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT cRemarks FROM tBuyerInfo")).toString(), QStringLiteral("r"));
}

TEST_P(BuyerTest, SubAccountIsStoredAndFoundByTheMainAccount)
{
    tBuyerInfo info = buyer(QStringLiteral("mainacc:agent7"));
    EXPECT_EQ(info.cAccName(), QStringLiteral("mainacc"));
    EXPECT_EQ(info.cSubAcc(), QStringLiteral("agent7"));
    // The full name puts the prefix "cntaobao" before the account and keeps the sub-account behind
    // the colon.
    EXPECT_EQ(info.cFullAccName(), QStringLiteral("cntaobaomainacc:agent7"));
    ASSERT_TRUE(store().SetBuyerInfo(info, false, QStringLiteral("x")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT cClassAccName FROM tBuyerInfo")).toString(),
              QStringLiteral("mainacc"));
    // Only the main account is the search key, so a lookup without the sub-account finds the same
    // row.
    tBuyerInfo other = buyer(QStringLiteral("mainacc"));
    ASSERT_TRUE(store().GetBuyerInfo(other));
    EXPECT_EQ(other.iBuyerid, info.iBuyerid);
}

// The record's own SetBuyerInfo and GetBuyerInfo go through the global MyDbCls. With none set they
// return false and don't touch a database.
TEST_P(BuyerTest, RecordShortcutsNeedTheGlobalStore)
{
    tBuyerInfo info = buyer(QStringLiteral("shortcut"));
    MyDbCls.reset();
    EXPECT_FALSE(info.SetBuyerInfo(false));
    // The fixture owns the store, so the shared pointer gets a deleter that does nothing; the
    // default one would destroy the store a second time.
    MyDbCls = std::shared_ptr<IMyDbClsInt>(&store(), [](IMyDbClsInt*) {});
    EXPECT_TRUE(info.SetBuyerInfo(false));
    tBuyerInfo read = buyer(QStringLiteral("shortcut"));
    EXPECT_TRUE(read.GetBuyerInfo());
    // The global must not keep pointing to this store once the fixture is gone.
    MyDbCls.reset();
}

TEST_P(BuyerTest, GuestbookEntryIsAppended)
{
    tGuestbook entry;
    entry.cSeftAccName = QStringLiteral("shop:agent");
    entry.cClassAccName = QStringLiteral("buyer:sub");
    entry.cMessage = QStringLiteral("请尽快发货\r\n谢谢");
    entry.dData = QDateTime(QDate(2013, 5, 12), QTime(10, 11, 12));
    ASSERT_TRUE(store().SaveGuestbook(entry));
    // The same entry again makes a second row: messages are appended and not compared with earlier
    // ones, unlike remarks.
    ASSERT_TRUE(store().SaveGuestbook(entry));
    QSqlQuery q(connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM tGuestbook ORDER BY ID")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), 1);
    // Both account names are stored whole, with the sub-account, where tBuyerInfo keeps the main
    // account in its column.
    EXPECT_EQ(q.value(QStringLiteral("cSeftAccName")).toString(), QStringLiteral("shop:agent"));
    EXPECT_EQ(q.value(QStringLiteral("cClassAccName")).toString(), QStringLiteral("buyer:sub"));
    EXPECT_EQ(q.value(QStringLiteral("cMessage")).toString(), QStringLiteral("请尽快发货\r\n谢谢"));
    EXPECT_EQ(DbDialect::dateFromDb(q.value(QStringLiteral("dData"))), entry.dData);
    EXPECT_FALSE(q.value(QStringLiteral("bCheck")).toBool());
    // A new message is unread and its reading time is NULL, not some default date.
    EXPECT_TRUE(q.value(QStringLiteral("dCheckData")).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("ID")).toInt(), 2);
}

// Without this instantiation the TEST_P bodies above would not run on any database.
VERBANDO_STORE_BACKENDS(BuyerTest);
