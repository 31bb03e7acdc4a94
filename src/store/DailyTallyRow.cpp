/*
 * Sorts reply times into buckets and tests and sums the counters of a tally row, including its
 * reply buckets.
 */
#include "DailyTallyRow.h"

int DailyTallyRow::replyBucket(qint64 ms)
{
    // A negative time has no bucket; the caller must check for -1 before using the result as an
    // index.
    if (ms < 0)
        return -1;
    for (int i = 0; i < kReplyBuckets - 1; ++i) {
        // Each upper limit belongs to its own bucket, and the first that fits wins, so the limits
        // must ascend. The last bucket takes all longer times.
        if (ms <= kReplyBucketUpperMs[i])
            return i;
    }
    return kReplyBuckets - 1;
}

bool DailyTallyRow::isEmpty() const
{
    if (questions || exact || keyword || similar || menu || fallback || handOff || assistShown ||
        assistTaken || learned)
        return false;
    for (int n : replies) {
        if (n)
            return false;
    }
    return true;
}

void DailyTallyRow::add(const DailyTallyRow& other)
{
    // A new counter has to be added both here and in isEmpty.
    questions += other.questions;
    exact += other.exact;
    keyword += other.keyword;
    similar += other.similar;
    menu += other.menu;
    fallback += other.fallback;
    handOff += other.handOff;
    assistShown += other.assistShown;
    assistTaken += other.assistTaken;
    learned += other.learned;
    for (int i = 0; i < kReplyBuckets; ++i)
        replies[i] += other.replies[i];
}
