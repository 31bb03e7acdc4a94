// Misses of many workers reach the teaching list in one write, and none is
// lost or written twice.
#include "EngineFixture.h"

#include "engine/MissQueue.h"
#include "store/TMyDbCls.h"

#include <thread>
#include <vector>

namespace {

class MissQueueTest : public EngineTest
{
};

TEST_F(MissQueueTest, OneWriteTakesWhatEveryWorkerGathered)
{
    MissQueue queue;
    constexpr int kWorkers = 8;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&queue, i] {
            queue.add({QStringLiteral("问题%1").arg(i), QStringLiteral("shop%1").arg(i % 2),
                       QStringLiteral("b%1: 问题%1").arg(i)});
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(queue.pending(), kWorkers);

    // The first worker's write takes all of them; the others' find nothing left.
    EXPECT_EQ(queue.write(store()), kWorkers);
    EXPECT_EQ(queue.pending(), 0);
    EXPECT_EQ(queue.write(store()), 0);
    EXPECT_EQ(store().MissRanking(0).size(), kWorkers);

    // Gathered with no store to go to: forgotten, not left for a later one.
    queue.add({QStringLiteral("问题"), QStringLiteral("shop"), QString()});
    queue.clear();
    EXPECT_EQ(queue.write(store()), 0);
}

} // namespace
