/*
 * Steps a reply worker through a sandboxed chat client with the daily tally installed, then checks
 * the counts that reach the store. Each test stores a pair and a profile, starts the sandbox, lets
 * a buyer write and runs worker cycles by hand. The results are read back through today(), which
 * flushes the tally first, so the checks see stored rows and not counts still held in memory.
 */
#include "EngineFixture.h"

#include "chatclient/TChatWin.h"
#include "engine/DailyTally.h"
#include "engine/EngineGlobals.h"
#include "engine/TMyAutowwThr.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"

namespace {

// The workers' own steps fill the daily tally through the observer, beside
// the run's observer, and the run writes it to the store.
class TallyWorkerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because run() is used right after it.
        EngineTest::SetUp();
        run().installTally(0);
    }
    DailyTallyRow today()
    {
        EXPECT_NE(dailyTally, nullptr);
        // EXPECT_NE does not stop the function, so the pointer is tested again before the flush.
        if (dailyTally)
            dailyTally->flush();
        const TallyReport report = TallyReport::read(store(), clockNow().date(), clockNow().date(), {});
        return report.total();
    }
};

TEST_F(TallyWorkerTest, AutoModeRepliesAreCountedByStage)
{
    // With similarity search off, the second question has no stage left that could match it and is
    // counted as a fallback.
    MyComm->bSimilarSearch = false;
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(QStringLiteral("shop:a1"), 2);
    startSandbox();
    int n = 0;
    for (const QString& question : {QStringLiteral("什么时候发货"), QStringLiteral("你们老板是哪里人")}) {
        sandbox().buyerSays(QStringLiteral("buyer%1").arg(++n), QStringLiteral("shop:a1"), question);
        auto worker = workerFor(QStringLiteral("shop:a1"));
        cycles(*worker, 3);
    }
    EXPECT_EQ(recorder->answers.size(), 2u) << "the run's own observer still hears every reply";
    const DailyTallyRow t = today();
    EXPECT_EQ(t.questions, 2);
    EXPECT_EQ(t.exact, 1);
    EXPECT_EQ(t.fallback, 1);
    // One exact reply plus one fallback gives 2.
    EXPECT_EQ(TallyReport::replies(t), 2);
    const std::vector<DailyTallyRow> rows = store().ReadTally(clockNow().date(), clockNow().date(), {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].runMode, 2);
    EXPECT_EQ(store().TallyAccounts(), QStringList{QStringLiteral("shop:a1")});
}

TEST_F(TallyWorkerTest, AssistModeCountsSuggestionsTakenAndLearned)
{
    addPair(QStringLiteral("什么时候发货"), QStringLiteral("亲，下午4点前付款当天发货"));
    addProfile(QStringLiteral("shop:a1"), 1);
    startSandbox();
    sandbox().buyerSays(QStringLiteral("b"), QStringLiteral("shop:a1"), QStringLiteral("今天什么时候发货呢"));
    sandbox().setForeground(sandbox().chatWindowOf(QStringLiteral("shop:a1")));
    auto worker = workerFor(QStringLiteral("shop:a1"));
    cycles(*worker, 2);
    ASSERT_FALSE(prompt().rows().isEmpty());
    // The seller sends the suggested answer with two characters and a comma added, which counts
    // both as a suggestion taken and as an answer learned.
    ASSERT_TRUE(
        sandbox().sellerSends(QStringLiteral("shop:a1"), QStringLiteral("亲，下午4点前付款当天发货，放心")));
    cycles(*worker, 3);
    const DailyTallyRow t = today();
    EXPECT_EQ(t.questions, 1);
    EXPECT_EQ(t.assistShown, 1);
    EXPECT_EQ(t.assistTaken, 1);
    EXPECT_EQ(t.learned, 1);
    EXPECT_EQ(t.exact + t.keyword + t.similar + t.fallback, 0) << "the robot sent nothing itself";
}

} // namespace
