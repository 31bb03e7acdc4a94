// The similar-question index in memory: what the store keeps of a stored
// question reads back as it was written, and the counts the search weighs
// follow adding and removing entries.
#include "matching/QuestionIndex.h"

#include <gtest/gtest.h>

namespace {
using Terms = std::vector<QuestionTerms::Term>;

Terms terms(std::initializer_list<std::pair<const char16_t*, int>> list)
{
    Terms out;
    for (const auto& [text, count] : list)
        out.push_back({QString::fromUtf16(text), count});
    return out;
}

TEST(QuestionIndexTest, KeptTermsReadBackAsWrittenAndAnythingElseIsRefused)
{
    // Terms holding the separators, digits and characters outside the BMP.
    const Terms written = terms({{u"12", 10}, {u"1:2", 1}, {u"::", 1}, {u"发货", 2}, {u"😀", 3}});
    Terms read;
    ASSERT_TRUE(QuestionIndex::decode(QuestionIndex::encode(written), read));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(QuestionIndex::decode(u"", read));
    EXPECT_TRUE(read.empty());

    for (const char16_t* bad :
         {u"1:2:发", u"1:1", u"x:1:a", u"1:x:a", u"0:1:a", u"1:0:", u"-1:1:a", u"1:-1:a", u"1:1:a2",
          u"9999999999:1:a", u"65536:1:a", u":1:a", u"1:1:b1:1:a", u"1:1:a1:1:a"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_FALSE(QuestionIndex::decode(QString::fromUtf16(bad), read));
    }
}

TEST(QuestionIndexTest, CountsFollowAddingAndRemovingEntries)
{
    QuestionIndex index;
    index.add(1, 10, 3, terms({{u"发", 1}, {u"发货", 1}, {u"货", 1}}));
    index.add(1, 10, 3, terms({{u"发", 1}, {u"发货", 1}, {u"货", 1}})); // the same phrasing again
    index.add(1, 11, 2, terms({{u"快", 1}, {u"快递", 1}}));
    index.add(2, 10, 2, terms({{u"发", 1}, {u"快", 1}}));
    EXPECT_EQ(index.phrasings(), 3);
    EXPECT_EQ(index.documentFrequency(QStringLiteral("发")), 2);
    EXPECT_EQ(index.documentFrequency(QStringLiteral("快")), 2);

    index.removeEntry(1);
    index.removeEntry(7); // unknown: nothing happens
    EXPECT_EQ(index.phrasings(), 1);
    EXPECT_EQ(index.documentFrequency(QStringLiteral("发")), 1);
    EXPECT_EQ(index.documentFrequency(QStringLiteral("发货")), 0);
    ASSERT_EQ(index.search(terms({{u"发", 1}, {u"快", 1}}), 3).size(), 1u);
    EXPECT_EQ(index.search(terms({{u"发", 1}, {u"快", 1}}), 3).front().entry, 2);
    EXPECT_TRUE(index.search(terms({{u"发货", 1}}), 3).empty());

    // A removed entry's places are used again, and it is found again once back.
    index.add(1, 12, 2, terms({{u"发货", 1}, {u"快递", 1}}));
    EXPECT_EQ(index.phrasings(), 2);
    const std::vector<QuestionIndex::Scored> found = index.search(terms({{u"发货", 1}, {u"快递", 1}}), 3);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().entry, 1);
    EXPECT_DOUBLE_EQ(found.front().score, 1.0);

    index.clear();
    EXPECT_EQ(index.phrasings(), 0);
    EXPECT_TRUE(index.search(terms({{u"发货", 1}}), 3).empty());
}
} // namespace
