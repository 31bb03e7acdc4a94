// The word counts learning and the similar-question search weigh words by.
#include "matching/WordCommonness.h"
#include "matching/QuestionIndex.h"
#include "matching/QuestionTerms.h"

#include <gtest/gtest.h>

namespace {
// 1,000,000 words counted in all: a count is its rate a million.
const QString kTable = QStringLiteral("# total 1000000\n"
                                      "不会\t325\n"
                                      "可以\t1180\n"
                                      "掉色\t1\n"
                                      "会\t1500\n"
                                      "不\t6000\n"
                                      "太\t400\n"
                                      "短\t110\n"
                                      "这件\t73\n"
                                      "broken line without a tab\n"
                                      "负数\t-5\n");
} // namespace

TEST(WordCommonnessTest, WordsAndPairsAreCountedAndBadLinesSkipped)
{
    WordCommonness table;
    ASSERT_TRUE(table.loadFromText(kTable));
    EXPECT_EQ(table.wordCount(), 8);
    struct Case
    {
        const char16_t* term;
        double perMillion;
        bool meaning;
    };
    const Case cases[] = {
        {u"可以", 1180, false}, {u"不会", 325, false}, {u"这件", 73, true},
        {u"掉色", 1, true},     {u"会不", 150, true}, // no word: the rarer character's count, marked down
        {u"太短", 11, true},                          // the same
        {u"负数", 0, true},                           // a count that is no count
        {u"顺丰", 0, true},                           // a word the table does not hold
        {u"iphone", 0, true},                         // letters
    };
    for (const Case& c : cases) {
        const QString term = QString::fromUtf16(c.term);
        SCOPED_TRACE(term.toStdString());
        EXPECT_DOUBLE_EQ(table.termPerMillion(term), c.perMillion);
        EXPECT_EQ(table.carriesMeaning(term), c.meaning);
    }

    // Without its total the table's own counts are all there is.
    WordCommonness noTotal;
    ASSERT_TRUE(noTotal.loadFromText(QStringLiteral("甲乙\t1\n丙丁\t3\n")));
    EXPECT_DOUBLE_EQ(noTotal.perMillion(QStringLiteral("丙丁")), 750000);
    // Nothing usable: an empty table, which takes away no word's meaning.
    WordCommonness empty;
    EXPECT_FALSE(empty.loadFromText(QStringLiteral("# total 5\nno tab here\n")));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.carriesMeaning(QStringLiteral("可以")));
}

TEST(WordCommonnessTest, ASimilarQuestionOfCommonWordsAloneIsNoMatch)
{
    WordCommonness table;
    ASSERT_TRUE(table.loadFromText(kTable));
    QuestionIndex index;
    index.setCommonness(&table);
    auto add = [&](int entry, const char16_t* question) {
        const auto terms = QuestionTerms::of(QString::fromUtf16(question), nullptr, nullptr);
        index.add(entry, entry, QuestionTerms::length(terms), terms);
    };
    add(1, u"可以掉色不会");
    add(2, u"你好");
    add(3, u"包邮吗");
    auto best = [&](const char16_t* question) {
        const auto found = index.search(QuestionTerms::of(QString::fromUtf16(question), nullptr, nullptr), 1);
        return found.empty() ? QuestionIndex::Scored{0, 0, false} : found.front();
    };
    // Shares only 可以 and 不会 (and lone characters): no match, and none of
    // what tells the question apart (以不) is in it, so little is left of
    // its similarity either.
    const QuestionIndex::Scored common = best(u"可以不会");
    EXPECT_EQ(common.entry, 1);
    EXPECT_LT(common.score, 0.2);
    EXPECT_FALSE(common.meaningful);
    // Shares 掉色.
    EXPECT_TRUE(best(u"掉色").meaningful);
    // A greeting has no telling word and meets one that has none either.
    EXPECT_TRUE(best(u"你好呀").meaningful);
    EXPECT_EQ(best(u"你好呀").entry, 2);
    // The same question measured for given entries agrees with the search.
    const auto terms = QuestionTerms::of(QStringLiteral("可以不会"), nullptr, nullptr);
    const auto measured = index.similarityTo(terms, {3, 1, 99});
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[1].entry, 1);
    EXPECT_DOUBLE_EQ(measured[1].score, common.score);
    EXPECT_FALSE(measured[1].meaningful);

    // Without the table every pair may carry a match.
    index.setCommonness(nullptr);
    EXPECT_TRUE(best(u"可以不会").meaningful);
}
