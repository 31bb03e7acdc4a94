#include "TestSupport.h"

#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"
#include "matching/TextNormaliser.h"

namespace {

TEST(TextNormaliserTest, QuestionsAreMatchedInOneForm)
{
    // The converter's data comes with the library's package; without it
    // traditional questions would silently never match.
    ASSERT_TRUE(TextNormaliser::converterLoaded());
    QString surrogates = QStringLiteral("发");
    surrogates += QChar(0xD83D); // half of an emoji
    surrogates += QStringLiteral("货");
    surrogates += QChar(0xDE00);
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("請問什麼時候發貨"), QStringLiteral("请问什么时候发货")},
        {QStringLiteral("ＩＰＨＯＮＥ１５　Ｐｒｏ"), QStringLiteral("iphone15 pro")},
        {QStringLiteral("iPhone 15 PRO Max"), QStringLiteral("iphone 15 pro max")},
        {QStringLiteral("在吗😊😊"), QStringLiteral("在吗")},
        {QStringLiteral("👍🏻好的❤️"), QStringLiteral("好的")},
        {QStringLiteral("亲，在吗？？？请问~~包邮吗！"), QStringLiteral("亲 在吗 请问 包邮吗")},
        {QStringLiteral("  \t发货…… "), QStringLiteral("发货")},
        {surrogates, QStringLiteral("发货")},
        {QStringLiteral("？！。"), QString()},
        {QStringLiteral("Привет мир"), QStringLiteral("привет мир")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextNormaliser::normalise(c.in), c.out) << c.in.toStdString();
}

TEST(TextNormaliserTest, SynonymsAndFillers)
{
    SynonymTable table;
    table.loadFromText(QStringLiteral("# comment\n快递 物流 快件\n什么时候 啥时候\n怎么 咋\n"
                                      "! 亲 请问 吗 的\n"));
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("亲，啥时候发物流呀"), QStringLiteral("什么时候发快递呀")},
        {QStringLiteral("咋查快件"), QStringLiteral("怎么查快递")},
        // a 的 inside a word stays, one ending the clause goes
        {QStringLiteral("买的人多吗"), QStringLiteral("买的人多")},
        // fillers alone: the question is what it is
        {QStringLiteral("亲"), QStringLiteral("亲")},
        {QStringLiteral("請問"), QStringLiteral("请问")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestionTerms::matchedForm(c.in, &table), c.out) << c.in.toStdString();
    const QByteArray before = table.digest();
    table.loadFromText(QStringLiteral("快递 物流"));
    EXPECT_NE(table.digest(), before);
}

TEST(TextNormaliserTest, TermsOfAQuestion)
{
    using T = QuestionTerms::Term;
    EXPECT_EQ(QuestionTerms::of(QStringLiteral("发货吗 mate60"), nullptr, nullptr),
              (std::vector<T>{{QStringLiteral("60"), 1},
                              {QStringLiteral("mate"), 1},
                              {QStringLiteral("发"), 1},
                              {QStringLiteral("发货"), 1},
                              {QStringLiteral("吗"), 1},
                              {QStringLiteral("货"), 1},
                              {QStringLiteral("货吗"), 1}}));
    // A text of any length gives a bounded number of terms.
    EXPECT_LE(QuestionTerms::length(QuestionTerms::of(QString(100000, QChar(u'发')), nullptr, nullptr)), 256);
    EXPECT_TRUE(QuestionTerms::of(QStringLiteral("😀？"), nullptr, nullptr).empty());
}

} // namespace
