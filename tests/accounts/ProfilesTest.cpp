/*
 * Covers the account profiles from their stored rows to their use by several threads. The
 * ProfilesTest cases write rows into a real store, load them with LoadProfiles and check the list,
 * its lookups and the stored values. The plain tests after them need no store and build their
 * profiles in memory. A thread running through the file is ownership: a profile taken out of the
 * list has to stay usable for whoever still holds it.
 */
#include "StoreTestSupport.h"

#include "accounts/AccountStore.h"
#include "accounts/ProfileListLookup.h"
#include "accounts/tAccProfile.h"
#include "accounts/tAccProfileList.h"
#include "menus/TMenuInfo.h"
#include "records/TMyComm.h"

#include <QFile>

#include <atomic>
#include <thread>
#include <vector>

class ProfilesTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so without this check the store
        // would be opened for a test that is being skipped.
        if (IsSkipped())
            return;
        open();
    }

    // Inserts a row with SQL so that a test controls the exact stored text, including outer spaces
    // and NULL. With no apiId given, a null of integer type is bound and the column holds NULL.
    void addAccount(const QString& account, int runType, int sysType = 1, const QVariant& menu = QString(),
                    const QVariant& apiId = QVariant())
    {
        store().MyExecSql(
            QStringLiteral("INSERT INTO tUserInfo (iUserType, iRunType, cAccount, iSysType, cMenuName, "
                           "apiId) VALUES (0, :run, :acc, :sys, :menu, :api)"),
            {{QStringLiteral("run"), runType},
             {QStringLiteral("acc"), account},
             {QStringLiteral("sys"), sysType},
             {QStringLiteral("menu"), menu},
             {QStringLiteral("api"), apiId.isValid() ? apiId : QVariant(QMetaType(QMetaType::Int))}});
    }

    // Reads the table directly, so it shows what was stored whatever a loaded list says.
    int storedRunType(const QString& account)
    {
        return scalar(QStringLiteral("SELECT iRunType FROM tUserInfo WHERE cAccount = :acc"),
                      {{QStringLiteral("acc"), account}})
            .toInt();
    }
};

TEST_P(ProfilesTest, EmptyAccountTableGivesAnEmptyList)
{
    tAccProfileList list;
    LoadProfiles(store(), list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetProfileOfAcc(QStringLiteral("shop")), nullptr);
}

TEST_P(ProfilesTest, ProfilesOfThisProgramLoadInStoreOrderWithTrimmedTexts)
{
    addAccount(QStringLiteral("  shopA:agent1 "), 2, 1, QStringLiteral("  售后菜单 "), 3);
    // This row has iSysType 2 and must not be loaded, which is why three rows give two profiles.
    addAccount(QStringLiteral("otherProduct"), 1, 2);
    // The menu is NULL here, not an empty string; the profile shows both as empty text.
    addAccount(QStringLiteral("shopB"), 3, 1, QVariant(QMetaType(QMetaType::QString)), 0);

    tAccProfileList list;
    LoadProfiles(store(), list);
    ASSERT_EQ(list.Count(), 2);
    const auto a = list.Item(0);
    EXPECT_EQ(a->cAccount(), QStringLiteral("shopA:agent1"));
    EXPECT_EQ(a->iRunType, 2);
    EXPECT_EQ(a->cMenuName.get(), QStringLiteral("售后菜单"));
    EXPECT_EQ(a->apiId, 3);
    EXPECT_EQ(a->UserInfo.get().iSysType, 1);
    EXPECT_EQ(a->UserInfo.get().iUserType, 0);
    const auto b = list.Item(1);
    EXPECT_EQ(b->cAccount(), QStringLiteral("shopB"));
    EXPECT_EQ(b->iRunType, 3);
    EXPECT_EQ(b->cMenuName.get(), QString());
    EXPECT_EQ(b->apiId, 0);
    // Loading must not write back: the column is still NULL after the profile has turned it into
    // an empty string.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT cMenuName FROM tUserInfo WHERE cAccount = 'shopB'")).isNull());
}

TEST_P(ProfilesTest, BoundMenuIsLoadedByItsTrimmedNameAndAMissingOneStaysEmpty)
{
    // The file is named without spaces while the account row has them around the name, so the menu
    // loads only if the name is trimmed first.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VERBANDO_SOURCE_DIR "/data/demo/Menu/demo.xml"),
                            home() + QStringLiteral("Menu/售后.xml")));
    addAccount(QStringLiteral("withMenu"), 3, 1, QStringLiteral(" 售后 "));
    // A menu name without a file is not an error for the account: the profile is still listed,
    // only its menu stays unloaded.
    addAccount(QStringLiteral("missingMenu"), 3, 1, QStringLiteral("gone"));
    addAccount(QStringLiteral("noMenu"), 3, 1, QStringLiteral("-"));
    tAccProfileList list;
    LoadProfiles(store(), list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0)->boundMenuName(), QStringLiteral("售后"));
    EXPECT_TRUE(list.Item(0)->MenuInfo->LoadSucc);
    EXPECT_FALSE(list.Item(1)->MenuInfo->LoadSucc);
    EXPECT_FALSE(list.Item(2)->MenuInfo->LoadSucc);
    EXPECT_EQ(list.Item(2)->sellerAccountName(), QStringLiteral("noMenu"));
}

TEST_P(ProfilesTest, ReadSysSetLoadsProfilesThenSettings)
{
    addAccount(QStringLiteral("shop"), 1);
    store().SetValue(QStringLiteral("QCount"), QStringLiteral("4"));
    // A separate TMyComm receives the result, so the test does not touch the global one.
    TMyComm comm;
    tAccProfileList profiles;
    comm.ProfileList = &profiles;
    ReadSysSet(store(), comm);
    EXPECT_EQ(profiles.Count(), 1);
    // The setting is stored as the text 4 and arrives as a number.
    EXPECT_EQ(comm.QCount, 4);
}

TEST_P(ProfilesTest, LookupIsExactWhileTheStoreComparesIgnoringCase)
{
    addAccount(QStringLiteral("Shop:Agent"), 1);
    tAccProfileList list;
    LoadProfiles(store(), list);

    struct Case
    {
        const char* name;
        bool found;
    };
    // Only the identical name matches: another letter case, a trailing space, the part before the
    // colon and the empty name all miss. Changing the run type must agree with the lookup in each
    // case.
    for (const Case& c : {Case{"Shop:Agent", true}, Case{"shop:agent", false}, Case{"Shop:Agent ", false},
                          Case{"Shop", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.GetProfileOfAcc(QString::fromUtf8(c.name)) != nullptr, c.found);
        EXPECT_EQ(list.ChgRunType(QString::fromUtf8(c.name), 2), c.found);
    }
    // The one matching case set this; the misses changed nothing.
    EXPECT_EQ(list.Item(0)->iRunType, 2);

    // The stored row changes for any letter case; an unknown account is no error.
    EXPECT_TRUE(store().ChgRunType(QStringLiteral("shop:agent"), 3));
    EXPECT_EQ(storedRunType(QStringLiteral("Shop:Agent")), 3);
    // True means that the statement ran, not that a row was changed, so the stored value below is
    // still 3.
    EXPECT_TRUE(store().ChgRunType(QStringLiteral("nobody"), 1));
    EXPECT_EQ(storedRunType(QStringLiteral("Shop:Agent")), 3);
}

TEST_P(ProfilesTest, DeletedProfileLivesOnForWhoeverStillHoldsIt)
{
    addAccount(QStringLiteral("shop"), 1);
    addAccount(QStringLiteral("shop2"), 2);
    tAccProfileList list;
    LoadProfiles(store(), list);
    // This shared pointer is what keeps the profile alive once the list drops it.
    const auto held = list.GetProfileOfAcc(QStringLiteral("shop"));
    list.DelProfile(QStringLiteral("shop"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetProfileOfAcc(QStringLiteral("shop")), nullptr);
    EXPECT_EQ(list.ChgRunType(QStringLiteral("shop"), 3), false);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->cAccount(), QStringLiteral("shop"));
    // The refused change to 3 did not reach the removed profile, which still has the run type it
    // was loaded with.
    EXPECT_EQ(held->iRunType, 1);
}

// Supplies the store backends as parameters for the TEST_P cases above; the tests below run once,
// without a store.
VERBANDO_STORE_BACKENDS(ProfilesTest);

TEST(ProfileLookup, ChatWindowsBindToProfilesThatOutliveTheirDeletion)
{
    tAccProfileList list;
    // Each shared pointer made in this loop ends with its round, so the test itself holds no
    // ownership of the profiles.
    for (const char* name : {"shop:a", "shop:b"}) {
        auto profile = std::make_shared<tAccProfile>();
        profile->UserInfo = tUserInfo{QString::fromUtf8(name), 1, 0};
        profile->iRunType = kRunTypeAssist;
        list.Add(profile);
    }
    ProfileListLookup lookup(list);
    // The lookup hands out a plain pointer, which by itself keeps nothing alive.
    tAccProfile* bound = lookup.GetProfileOfAcc(QStringLiteral("shop:b"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(lookup.GetProfileOfAcc(QStringLiteral("SHOP:b")), nullptr);
    EXPECT_EQ(lookup.runTypeOf(bound), kRunTypeAssist);
    // A window bound to no profile is answered with kRunTypeNone and needs no check of its own.
    EXPECT_EQ(lookup.runTypeOf(nullptr), kRunTypeNone);

    // A change through the list reaches the bound window, and the other way round.
    list.ChgRunType(QStringLiteral("shop:b"), kRunTypeAuto);
    EXPECT_EQ(lookup.runTypeOf(bound), kRunTypeAuto);
    // The window and the list work on the same profile object, not on copies, so a change made on
    // either side is seen by the other.
    lookup.setRunTypeOf(bound, kRunTypeMenu);
    EXPECT_EQ(list.GetProfileOfAcc(QStringLiteral("shop:b"))->iRunType, kRunTypeMenu);

    // Deleting the account leaves the window's profile usable until the window closes.
    list.DelProfile(QStringLiteral("shop:b"));
    // With the list empty and the loop's pointers gone, the checks below hold only because the
    // lookup itself keeps the profiles it has handed out.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(bound->cAccount(), QStringLiteral("shop:b"));
    EXPECT_EQ(lookup.runTypeOf(bound), kRunTypeMenu);
}

TEST(RunTypes, TextsByValue)
{
    EXPECT_EQ(runTypeText(0), QStringLiteral("暂停模式"));
    EXPECT_EQ(runTypeText(1), QStringLiteral("辅助模式"));
    EXPECT_EQ(runTypeText(2), QStringLiteral("自动模式"));
    EXPECT_EQ(runTypeText(3), QStringLiteral("菜单模式"));
    // -1 and 4 lie just outside the known range of 0 to 3 and give an empty text.
    EXPECT_EQ(runTypeText(-1), QString());
    EXPECT_EQ(runTypeText(4), QString());
}

// Workers read the run mode and the menu binding while the main thread changes
// them: every read sees one of the written values, never a torn one.
TEST(ProfileThreads, WorkersSeeWholeValuesWhileTheMainThreadChangesThem)
{
    tAccProfileList list;
    auto profile = std::make_shared<tAccProfile>();
    profile->UserInfo = tUserInfo{QStringLiteral("shop"), 1, 0};
    // The two menu names differ in length as well as in letters, so a read that mixed the two
    // would match neither.
    profile->cMenuName = QStringLiteral("menu-a");
    list.Add(profile);

    std::atomic<bool> stop{false};
    // Workers only count bad reads; the check itself is made once on the main thread after they
    // have ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                const auto p = list.GetProfileOfAcc(QStringLiteral("shop"));
                // A worker can look between the removal and the new Add below, so finding no
                // profile is expected and is not counted as bad.
                if (!p)
                    continue;
                // Each value is copied once and then compared. Reading it anew for every
                // comparison could see two different valid values and count a fault that is none.
                const int mode = p->iRunType;
                const QString menu = p->cMenuName;
                if (mode < 0 || mode > 3 ||
                    (menu != QStringLiteral("menu-a") && menu != QStringLiteral("menu-bbbbbbbb")))
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        // The run type cycles through 0 to 3 and the menu changes on every round: round 1 writes 1
        // and menu-a, round 2 writes 2 and menu-bbbbbbbb.
        list.ChgRunType(QStringLiteral("shop"), i % 4);
        profile->cMenuName = i % 2 ? QStringLiteral("menu-a") : QStringLiteral("menu-bbbbbbbb");
        // Twenty times in the 20000 rounds the profile leaves the list and comes back, while
        // workers may still hold it. It is added again before the next round, so ChgRunType finds
        // it each time.
        if (i % 1000 == 0) {
            list.DelProfile(QStringLiteral("shop"));
            list.Add(profile);
        }
    }
    // Set before the joins, because the workers loop until they see it.
    stop = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(bad, 0);
}
