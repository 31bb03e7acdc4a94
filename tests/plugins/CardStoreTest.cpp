// The sample card store module, loaded from a menu folder and driven through
// the host's module wrapper exactly as menus drive it.
#include "TestSupport.h"

#include "menus/TMyIntfCls.h"
#include "records/TMyComm.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Prices are in ten-thousandths: 500000 is 50.0000, and 0 marks a type that goes with any price.
// The order of the cards matters: tests expect C1 to be handed out before FAIL-2, the card whose
// recharge fails.
const char* const kSeed = R"sql(
INSERT INTO card_types(type_no, title, price) VALUES('CZ50', '50元话费', 500000), ('ANY', '任意价', 0);
INSERT INTO cards(type_no, card_no, pwd) VALUES('CZ50', 'C1', 'p1'), ('CZ50', 'FAIL-2', 'p2'), ('ANY', 'A1', 'pa');
)sql";

class CardStoreTest : public HomeFolderTest
{
protected:
    // The base class goes first, since the menu path comes from MyComm. The seed and the module
    // must both lie in the menu folder before Open(), as the tests count on the seeded cards from
    // their first call.
    void SetUp() override
    {
        HomeFolderTest::SetUp();
        writeFile(QStringLiteral("Menu/cardstore.seed.sql"), kSeed);
        const QString target = MyComm->MyMenuPath.get() + QStringLiteral("cardstore.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VERBANDO_CARDSTORE_MODULE), target));
        m_module = std::make_unique<TMyIntfCls>(QStringLiteral("cardstore.so"));
        ASSERT_TRUE(m_module->Open());
    }
    // The reverse of SetUp: the module is closed and let go before the base class ends the home
    // folder it works in.
    void TearDown() override
    {
        m_module->Close();
        m_module.reset();
        HomeFolderTest::TearDown();
    }

    // Runs one SQL query on the module's database file; the first column of each row.
    QStringList query(const QString& sql)
    {
        QStringList rows;
        {
            // A connection name of its own keeps this apart from other connections. The inner
            // block ends db and q before removeDatabase(), which Qt wants called only when nothing
            // uses the connection any more.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(MyComm->MyMenuPath.get() + QStringLiteral("cardstore.db"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                rows.append(q.value(0).toString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

    // cardNo goes both ways: it carries openType in ("1" for an order, "0" for a trial) and brings
    // the card number out. cardId and pwd are cleared first, so values left from an earlier call
    // cannot pass for new ones. The result is 1 on success and negative on refusal.
    int assign(const QString& tid, const QString& type, const QString& openType, int& cardId, QString& cardNo,
               QString& pwd, const QString& rechAcc = QStringLiteral("acc"))
    {
        cardId = 0;
        cardNo = openType;
        pwd.clear();
        return m_module->AssignCardInfo(tid, type, QStringLiteral("shop"), QStringLiteral("buyer"), rechAcc,
                                        Currency(), cardId, cardNo, pwd);
    }

    std::unique_ptr<TMyIntfCls> m_module;
};
} // namespace

TEST_F(CardStoreTest, CardTypesByCodeAndPrice)
{
    struct Case
    {
        QString type;
        Currency price;
        bool isCard;
    };
    // Raw 499999 is 49.9999, one unit below the price of CZ50, and is refused. ANY takes 3 as well
    // as 0. Codes are matched exactly, so "cz50" and the empty code are no cards.
    const Case cases[] = {
        {"CZ50", Currency::fromInt(50), true},   {"CZ50", Currency::fromRaw(499999), false},
        {"ANY", Currency::fromInt(3), true},     {"ANY", Currency(), true},
        {"cz50", Currency::fromInt(50), false},  {"", Currency::fromInt(50), false},
        {"SHIRT", Currency::fromInt(50), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_module->FixCardType(c.type, c.price) > 0, c.isCard) << c.type.toStdString();
}

TEST_F(CardStoreTest, AssignmentServesEachOrderAndTrialAccountOnce)
{
    int cardId = 0;
    QString cardNo, pwd;
    ASSERT_EQ(
        assign(QStringLiteral("T100"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd), 1);
    EXPECT_GT(cardId, 0);
    EXPECT_EQ(cardNo, QStringLiteral("C1"));
    EXPECT_EQ(pwd, QStringLiteral("p1"));
    // An assigned card keeps the order, shop, buyer and account it was given for, and its state
    // goes from 0 to 1.
    EXPECT_EQ(
        query("SELECT tid || '/' || opt_name || '/' || cls_acc || '/' || rech_acc || '/' || state FROM cards "
              "WHERE card_no = 'C1'"),
        QStringList{"T100/shop/buyer/acc/1"});

    // The same order again gives -16, although the card FAIL-2 of this type is still free.
    EXPECT_EQ(
        assign(QStringLiteral("T100"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd),
        -16);
    // A trial keyed by the same text is a different thing from an order.
    EXPECT_EQ(assign(QStringLiteral("T100"), QStringLiteral("ANY"), QStringLiteral("0"), cardId, cardNo, pwd),
              1);
    EXPECT_EQ(assign(QStringLiteral("T100"), QStringLiteral("ANY"), QStringLiteral("0"), cardId, cardNo, pwd),
              -16);
    // The only ANY card, A1, went to the trial above, so a new order finds none: -2.
    EXPECT_EQ(assign(QStringLiteral("T101"), QStringLiteral("ANY"), QStringLiteral("1"), cardId, cardNo, pwd),
              -2);
    EXPECT_EQ(
        assign(QStringLiteral("T102"), QStringLiteral("NOPE"), QStringLiteral("1"), cardId, cardNo, pwd), -3);
    // An empty order number gives the same -3 as an unknown type.
    EXPECT_EQ(assign(QString(), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd), -3);
    EXPECT_EQ(cardNo, QStringLiteral("1")); // untouched on failure
}

TEST_F(CardStoreTest, RechargeRecordsAndFailingCardsReleaseTheOrder)
{
    int cardId = 0;
    QString cardNo, pwd, intfId, meg;
    ASSERT_EQ(assign(QStringLiteral("T1"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd),
              1);
    // A wrong password does not use the card up: the next call with the right one succeeds.
    EXPECT_EQ(m_module->DoRech(cardNo, QStringLiteral("wrong"), QStringLiteral("acc"), intfId, meg), -1);
    EXPECT_EQ(meg, QStringLiteral("卡号或密码错误"));
    EXPECT_EQ(m_module->DoRech(cardNo, pwd, QStringLiteral("13800138000"), intfId, meg), 0);
    EXPECT_TRUE(intfId.startsWith(QStringLiteral("CS")));
    EXPECT_EQ(meg, QStringLiteral("已为帐号13800138000充值"));
    // A card recharges once.
    EXPECT_EQ(m_module->DoRech(cardNo, pwd, QStringLiteral("13800138000"), intfId, meg), -4);
    // The second argument is read back below as dummy_send, 1 for true and 0 for false. A card id
    // that does not exist, 999, is refused.
    EXPECT_TRUE(m_module->SaveRechRes(0, true, cardId, intfId, meg));
    EXPECT_FALSE(m_module->SaveRechRes(0, true, 999, intfId, meg));

    // The next assign() overwrites cardId, and the last check still needs the id of the first
    // card.
    const int goodCard = cardId;
    ASSERT_EQ(assign(QStringLiteral("T2"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd),
              1);
    EXPECT_EQ(cardNo, QStringLiteral("FAIL-2"));
    const int result = m_module->DoRech(cardNo, pwd, QStringLiteral("acc"), intfId, meg);
    EXPECT_LT(result, 0);
    EXPECT_TRUE(m_module->SaveRechRes(result, false, cardId, intfId, meg));
    // In id order: C1 recharged (2), FAIL-2 failed (3), A1 never touched (0).
    EXPECT_EQ(query("SELECT state FROM cards ORDER BY id"), (QStringList{"2", "3", "0"}));
    // Just two rows: the refused save for card 999 left none.
    EXPECT_EQ(query("SELECT rech_res || '/' || dummy_send FROM results ORDER BY id"),
              (QStringList{"0/1", QString::number(result) + "/0"}));
    // Neither the wrong password nor the second try on C1 left a row here.
    EXPECT_EQ(query("SELECT result FROM recharges ORDER BY id"), (QStringList{"0", QString::number(result)}));
    // The failed order may try again (and finds no card left of its type).
    EXPECT_EQ(assign(QStringLiteral("T2"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd),
              -2);
    // Only the failed order was released; the one served by the good card keeps its entry.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM served WHERE card_id = %1").arg(goodCard)),
              QStringList{"1"});
}

TEST_F(CardStoreTest, SetupWritesTheStockSummary)
{
    int cardId = 0;
    QString cardNo, pwd;
    assign(QStringLiteral("T1"), QStringLiteral("CZ50"), QStringLiteral("1"), cardId, cardNo, pwd);
    ASSERT_TRUE(m_module->ShowSetup());
    const QString report = QString::fromUtf8(readFileBytes(MyComm->MyMenuPath.get() + "cardstore.txt"));
    // After the price come four counts, the first two being free and assigned cards: of the two
    // CZ50 cards one is assigned, hence 1, 1, 0, 0.
    EXPECT_TRUE(report.contains(QStringLiteral("CZ50\t50元话费\t50.0000\t1\t1\t0\t0")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("ANY\t任意价\t0.0000\t1\t0\t0\t0"))) << report.toStdString();
}

TEST_F(CardStoreTest, ConcurrentRechargesFromSeveralThreads)
{
    constexpr int kCards = 40;
    {
        // The cards are added behind the module's back, through a second connection to its open
        // database. The block ends that connection's objects before its name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(MyComm->MyMenuPath.get() + QStringLiteral("cardstore.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (int i = 0; i < kCards; ++i)
            ASSERT_TRUE(q.exec(
                QStringLiteral("INSERT INTO cards(type_no, card_no, pwd) VALUES('ANY', 'B%1', 'x')").arg(i)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    struct Assigned
    {
        QString no, pwd;
    };
    // Filled by this thread alone and only read once the workers run, so it needs no lock.
    std::vector<Assigned> cards;
    for (int i = 0; i < kCards; ++i) {
        int cardId = 0;
        QString cardNo, pwd;
        ASSERT_EQ(assign(QStringLiteral("O%1").arg(i), QStringLiteral("ANY"), QStringLiteral("1"), cardId,
                         cardNo, pwd),
                  1);
        cards.push_back({cardNo, pwd});
    }
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes cards t, t + 4, t + 8 and so on: ten each, and no card is tried by
            // two threads.
            for (int i = t; i < kCards; i += 4) {
                QString intfId, meg;
                if (m_module->DoRech(cards[i].no, cards[i].pwd, QStringLiteral("acc"), intfId, meg) == 0)
                    ++succeeded;
            }
        });
    }
    // All workers must have ended before the counter and the table are compared.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), kCards);
    // Counting distinct cards catches what the counter cannot: a success reported to a thread
    // whose row was lost or written for another card.
    EXPECT_EQ(query("SELECT COUNT(DISTINCT card_id) FROM recharges WHERE result = 0"), QStringList{"40"});
}
