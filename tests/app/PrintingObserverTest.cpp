// The console run's summary tells the robot's replies from the seller's own.
#include "PrintingObserver.h"
#include "EngineFixture.h"

namespace {

class SummaryTest : public EngineTest
{
};

TEST_F(SummaryTest, TheRobotsRepliesAreCountedApartFromTheSellers)
{
    SandboxWorkbench& sb = startSandbox();
    const QString seller = QStringLiteral("shop:a1");
    const QString robotText = QStringLiteral("[自动回复]今天发(机器人)");
    PrintingObserver observer;
    testing::internal::CaptureStdout();

    // b1 gets the robot's reply, b2 the seller's own with the same words
    // after the robot's was counted, b3 the seller's, b4 nothing.
    sb.buyerSays(QStringLiteral("b1"), seller, QStringLiteral("什么时候发货"));
    IEngineObserver::AutoAnswer answer;
    answer.buyer = QStringLiteral("b1");
    answer.seller = seller;
    answer.question = QStringLiteral("什么时候发货");
    answer.sentText = robotText;
    answer.kind = ReplyKind::Exact;
    answer.sent = true;
    observer.onAutoAnswer(answer);
    ASSERT_TRUE(sb.sellerSends(seller, robotText));
    sb.advanceBy(100);
    // An answer that did not go through is not the robot's reply.
    answer.sent = false;
    observer.onAutoAnswer(answer);
    sb.buyerSays(QStringLiteral("b1"), seller, QStringLiteral("好的"));
    ASSERT_TRUE(sb.sellerSends(seller, robotText));
    sb.buyerSays(QStringLiteral("b1"), seller, QStringLiteral("谢谢"));
    ASSERT_TRUE(sb.sellerSends(seller, QStringLiteral("不客气")));
    sb.buyerSays(QStringLiteral("b1"), seller, QStringLiteral("再见"));

    observer.printSummary(sb);
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(out.contains(QStringLiteral("买家消息      4 条，其中 3 条得到回复：机器人 1 条，卖家 2 条")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("机器人回复用时 平均 0 毫秒"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("卖家回复用时   平均 "))) << out.toStdString();
}

} // namespace
