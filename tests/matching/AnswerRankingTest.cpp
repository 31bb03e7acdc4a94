#include "matching/AnswerRanking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
using EntrySum = AnswerRanking::EntrySum;

Currency money(double value)
{
    return Currency::fromDouble(value);
}

KeywordRow row(qint64 id, double score, int frequency = 0)
{
    return {id, money(score), Currency::fromInt(frequency)};
}

std::vector<qint64> ids(const std::vector<AnswerRanking::Candidate>& candidates)
{
    std::vector<qint64> result;
    for (const AnswerRanking::Candidate& c : candidates)
        result.push_back(c.sum.iSmartId);
    return result;
}

std::vector<qint64> ids(const std::vector<EntrySum>& sums)
{
    std::vector<qint64> result;
    for (const EntrySum& s : sums)
        result.push_back(s.iSmartId);
    return result;
}

// What the order needs of one entry, and the rows that score it.
struct Entry
{
    qint64 id;
    double score;
    int frequency;
    int iCateType;
    qint64 iKeyCount;
};

// Ranks `entries` as the store does: their rows summed with no threshold,
// each added in the order given, the best `room` kept.
std::vector<qint64> ranked(const std::vector<Entry>& entries, std::size_t room = 100)
{
    std::vector<KeywordRow> rows;
    for (const Entry& e : entries)
        rows.push_back(row(e.id, e.score, e.frequency));
    AnswerRanking ranking;
    ranking.sumByEntry(rows, 0);
    for (const Entry& e : entries)
        EXPECT_TRUE(ranking.addCandidate(e.id, e.iCateType, e.iKeyCount));
    return ids(ranking.keepBest(room));
}
} // namespace

TEST(AnswerRanking, SumsTheRowsOfEachEntryWhateverTheirOrder)
{
    const qint64 big = 5'000'000'001; // past what an int holds
    struct Case
    {
        const char* name;
        std::vector<KeywordRow> rows;
        std::vector<EntrySum> sums;
    } cases[] = {
        {"no rows", {}, {}},
        {"one row", {row(7, 100, 2)}, {{7, money(102), money(100)}}},
        // Keyword by keyword, each in entry order: the way the index gives them.
        {"three sorted runs",
         {row(1, 100), row(3, 100, 1), row(5, 50), row(2, 100), row(3, 100), row(1, 100), row(5, 100, 4),
          row(9, 100)},
         {{1, money(200), money(200)},
          {2, money(100), money(100)},
          {3, money(201), money(200)},
          {5, money(154), money(150)},
          {9, money(100), money(100)}}},
        // Descending: every row a run of its own, an odd number of them.
        {"descending",
         {row(9, 1), row(8, 2), row(5, 3), row(5, 4), row(2, 5)},
         {{2, money(5), money(5)},
          {5, money(7), money(7)},
          {8, money(2), money(2)},
          {9, money(1), money(1)}}},
        {"interleaved runs of one entry",
         {row(4, 10), row(4, 20), row(1, 1), row(4, 30), row(3, 3), row(4, 40, 1)},
         {{1, money(1), money(1)}, {3, money(3), money(3)}, {4, money(101), money(100)}}},
        // Exact ten-thousandths: three thirds make 0.9999, not 1 and not 0.99989...
        {"fractions and large ids",
         {row(big, 0.3333), row(1, 0.0001), row(big, 0.3333), row(big, 0.3333, 2)},
         {{1, money(0.0001), money(0.0001)}, {big, money(2.9999), money(0.9999)}}},
    };
    for (const Case& c : cases) {
        AnswerRanking ranking;
        ranking.sumByEntry(c.rows, 0);
        EXPECT_EQ(ranking.passing(), c.sums) << c.name;
    }
}

// Runs of random lengths and ids, as many keywords as a question may bring,
// against sums kept in a map: odd and even run counts, runs that are empty,
// one entry in many runs.
TEST(AnswerRanking, MergedRunsSumAsAMapDoes)
{
    const int runCounts[] = {1, 2, 3, 4, 5, 7, 8, 13, 50};
    std::mt19937 rng(31);
    for (const int runs : runCounts) {
        std::vector<KeywordRow> rows;
        std::map<qint64, EntrySum> expected;
        for (int r = 0; r < runs; ++r) {
            std::vector<qint64> run(rng() % 40);
            for (qint64& id : run)
                id = 1 + qint64(rng() % 120);
            std::sort(run.begin(), run.end());
            for (const qint64 id : run) {
                const KeywordRow added{id, Currency::fromRaw(qint64(rng() % 2'000'000)),
                                       Currency::fromInt(qint64(rng() % 5))};
                rows.push_back(added);
                EntrySum& sum = expected[id];
                sum.iSmartId = id;
                sum.s = sum.s + added.score + added.frequency;
                sum.f = sum.f + added.score;
            }
        }
        std::vector<EntrySum> sums;
        for (const auto& [id, sum] : expected)
            sums.push_back(sum);
        AnswerRanking ranking;
        ranking.sumByEntry(rows, 0);
        EXPECT_EQ(ranking.passing(), sums) << runs << " runs";
    }
}

// The threshold is on s, score plus frequency, and a sum must exceed it.
TEST(AnswerRanking, ThresholdOnTheSums)
{
    const std::vector<KeywordRow> rows{
        row(1, 100),     row(1, 100),      // s 200
        row(2, 199, 1),                    // s 200, f 199
        row(3, 100),     row(3, 100.0001), // s 200.0001
        row(4, 0),                         // s 0
        row(5, 150, 60),                   // s 210 although f is 150
        row(6, -10),                       // s -10
    };
    struct Case
    {
        int MinScore;
        std::vector<qint64> passing;
    } cases[] = {
        {200, {3, 5}}, // equal to the threshold does not pass
        {199, {1, 2, 3, 5}},
        {1, {1, 2, 3, 5}},
        {210, {}},
        {0, {1, 2, 3, 4, 5, 6}}, // no threshold at all, not "above 0"
        {-5, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        AnswerRanking ranking;
        ranking.sumByEntry(rows, c.MinScore);
        EXPECT_EQ(ids(ranking.passing()), c.passing) << c.MinScore;
    }
}

TEST(AnswerRanking, OrderAndItsTieBreaks)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries; // added in this order
        std::vector<qint64> order;
    } cases[] = {
        {"a quick phrase before a higher score", {{1, 300, 0, 0, 1}, {2, 100, 0, 1, 9}}, {2, 1}},
        {"the score, not score plus frequency", {{1, 100, 50, 0, 1}, {2, 120, 0, 0, 1}}, {2, 1}},
        {"one ten-thousandth of score", {{1, 100, 0, 0, 1}, {2, 100.0001, 0, 0, 9}}, {2, 1}},
        {"more score before fewer keywords", {{1, 100, 0, 0, 1}, {2, 200, 0, 0, 10}}, {2, 1}},
        {"equal score: fewer keywords first", {{1, 100, 0, 0, 5}, {2, 100, 0, 0, 2}}, {2, 1}},
        {"equal in all: the lower id, whatever the order added",
         {{9, 100, 0, 0, 3}, {4, 100, 0, 0, 3}, {7, 100, 0, 0, 3}},
         {4, 7, 9}},
        {"equal in all but frequency: the lower id", {{9, 100, 5, 0, 3}, {4, 100, 0, 0, 3}}, {4, 9}},
        {"all together",
         {{10, 200, 0, 0, 4},
          {11, 100, 0, 1, 8},
          {12, 200, 3, 0, 2},
          {13, 100, 0, 1, 3},
          {14, 300, 0, 0, 9},
          {15, 200, 0, 0, 4},
          {16, 100, 0, 1, 3}},
         {13, 16, 11, 14, 12, 10, 15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranked(c.entries), c.order) << c.name;
}

TEST(AnswerRanking, KeepsTheBestThatFitTheRoom)
{
    // Added worst first, so that keeping the first ones added fails.
    const std::vector<Entry> entries{
        {5, 100, 0, 0, 1}, {4, 200, 0, 0, 1}, {3, 300, 0, 0, 1}, {2, 400, 0, 0, 1}, {1, 500, 0, 0, 1},
    };
    struct Case
    {
        std::size_t room;
        std::vector<qint64> kept;
    } cases[] = {
        {0, {}}, {1, {1}}, {3, {1, 2, 3}}, {5, {1, 2, 3, 4, 5}}, {9, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranked(entries, c.room), c.kept) << c.room;
}

// The store reads the columns of the passing entries, some of which it finds
// no more or leaves out, and matches what it read to the ranked candidates by
// the order it added them.
TEST(AnswerRanking, CandidatesAreThePassingEntriesAdded)
{
    AnswerRanking ranking;
    ranking.sumByEntry({row(1, 50), row(2, 100), row(3, 150), row(4, 200)}, 120);
    EXPECT_FALSE(ranking.addCandidate(2, 1, 1)); // below the threshold
    EXPECT_FALSE(ranking.addCandidate(8, 1, 1)); // no rows at all
    EXPECT_TRUE(ranking.addCandidate(4, 0, 1));
    EXPECT_TRUE(ranking.addCandidate(3, 1, 1));
    const std::vector<AnswerRanking::Candidate>& best = ranking.keepBest(10);
    ASSERT_EQ(ids(best), (std::vector<qint64>{3, 4}));
    EXPECT_EQ(best[0].added, 1u);
    EXPECT_EQ(best[1].added, 0u);
    EXPECT_EQ(best[0].sum, (EntrySum{3, money(150), money(150)}));
    EXPECT_EQ(best[0].iCateType, 1);

    // A new sum forgets the candidates and entries of the one before.
    ranking.sumByEntry({row(5, 10)}, 0);
    EXPECT_TRUE(ranking.candidates().empty());
    EXPECT_FALSE(ranking.addCandidate(4, 0, 1));
    EXPECT_TRUE(ranking.addCandidate(5, 0, 1));
    EXPECT_EQ(ranking.keepBest(10).front().added, 0u);
}
