/*
 * Drives keyword extraction with a lookup that answers from a fixed set and records each window
 * and candidate it gets. The tests compare both the keywords that come out and the lookups made on
 * the way. Tables cover known questions, random ones are held against a plain listing of
 * fragments, and the last tests limit the number of lookups and stop the walk through a flag.
 */
#include "matching/QuestionKeywords.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace {
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// A lookup over a fixed keyword set that records what it was asked.
struct RecordingLookup
{
    QSet<QString> stored;
    QStringList calls;
    QStringList asked; // every candidate of every call

    // The returned function captures this, so the recorder must outlive it and stay where it is.
    // It returns false when no candidate is stored; otherwise appendFound takes the hits to
    // KeyList and supplies the result.
    QuestionKeywords::Lookup lookup()
    {
        return [this](const QString& Str, QStringList& KeyList) {
            calls.append(Str);
            const QStringList candidates = QuestionKeywords::candidates(Str);
            asked += candidates;
            QStringList found;
            for (const QString& c : candidates) {
                if (stored.contains(c))
                    found.append(c);
            }
            if (found.isEmpty())
                return false;
            return QuestionKeywords::appendFound(found, KeyList);
        };
    }
};
} // namespace

// The whole string comes first, then its beginnings from two characters up to one short of the
// whole. The strings starting with a Latin letter are asked for as a whole only, and fewer than
// two characters after trimming give nothing.
TEST(QuestionKeywords, CandidatesOfOneLookup)
{
    struct Case
    {
        QString str;
        QStringList candidates;
    } cases[] = {
        {QString(), {}},
        {U("问"), {}},
        {QStringLiteral(" a "), {}},
        {U("问题"), {U("问题")}},
        {U("什么时候发"), {U("什么时候发"), U("什么"), U("什么时"), U("什么时候")}},
        {QStringLiteral("iphone"), {QStringLiteral("iphone")}},
        {U("T恤衫"), {U("T恤衫")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestionKeywords::candidates(c.str), c.candidates) << c.str.toStdString();
}

// In Chinese text the window holds up to five characters and moves on by one even after a hit;
// near the end it shrinks. In the first row the window 什么时候发 yields 什么 and 什么时候, and the one
// starting at 时 adds 时候 before 发货 is reached.
TEST(QuestionKeywords, WindowWalk)
{
    struct Case
    {
        QString question;
        QStringList stored;
        QStringList calls;
        QStringList keys;
    } cases[] = {
        {U("什么时候发货"),
         {U("什么"), U("什么时候"), U("发货"), U("时候")},
         {U("什么时候发"), U("么时候发货"), U("时候发货"), U("候发货"), U("发货")},
         {U("什么"), U("什么时候"), U("时候"), U("发货")}},
        // Latin letters and digits without blanks: one lookup of the whole run.
        {U("iphone12多少钱"),
         {QStringLiteral("iphone12"), U("多少")},
         {QStringLiteral("iphone12"), U("多少钱"), U("少钱")},
         {QStringLiteral("iphone12"), U("多少")}},
        // A blank splits runs; a single character is never looked up.
        {QStringLiteral("iphone 12 x"),
         {QStringLiteral("iphone"), QStringLiteral("12")},
         {QStringLiteral("iphone"), QStringLiteral("12")},
         {QStringLiteral("iphone"), QStringLiteral("12")}},
        // Punctuation joins the run it touches.
        {U("发货?? 好的!"), {U("发货")}, {U("发货"), QStringLiteral("??"), U("好的")}, {U("发货")}},
        {QStringLiteral("   "), {U("发货")}, {}, {}},
        {U("？？？"), {}, {U("？？？")}, {}},
        // A keyword found twice is kept once, in the order first found.
        {U("好的好的"), {U("好的")}, {U("好的好的"), U("的好的"), U("好的")}, {U("好的")}},
    };
    for (const Case& c : cases) {
        RecordingLookup recorder;
        for (const QString& s : c.stored)
            recorder.stored.insert(s);
        const QStringList keys = QuestionKeywords::extract(c.question, recorder.lookup());
        EXPECT_EQ(recorder.calls, c.calls) << c.question.toStdString();
        EXPECT_EQ(keys, c.keys) << c.question.toStdString();
    }
}

// Every fragment of two to five consecutive Chinese characters is asked for
// exactly once, in the window of its first character.
TEST(QuestionKeywords, EveryShortFragmentIsAskedOnce)
{
    // The fixed seed gives the same 50 questions in each run. Nothing is stored in the recorder,
    // so every lookup fails and the walk just collects candidates.
    QRandomGenerator rng(3);
    const QString alphabet = U("我想问一下这个什么时候发货") + QStringLiteral("a1 ,");
    for (int round = 0; round < 50; ++round) {
        QString question;
        const int n = 1 + int(rng.bounded(40));
        for (int i = 0; i < n; ++i)
            question += alphabet.at(rng.bounded(int(alphabet.size())));
        RecordingLookup recorder;
        QuestionKeywords::extract(question, recorder.lookup());

        QStringList expected;
        const QString q = question.trimmed();
        for (qsizetype i = 0; i < q.size(); ++i) {
            for (qsizetype len = 2; len <= 5 && i + len <= q.size(); ++len) {
                const QString piece = q.mid(i, len);
                bool chinese = true;
                for (QChar c : piece)
                    chinese = chinese && c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
                // Longer pieces from the same start would contain this character too, so the inner
                // loop can end here.
                if (!chinese)
                    break;
                expected.append(piece);
            }
        }
        QStringList chineseAsked;
        for (const QString& a : recorder.asked) {
            // A candidate with a Chinese first character and other characters behind it is kept as
            // well and would fail the comparison, as expected holds none.
            if (a.front().unicode() >= 0x4E00 && a.front().unicode() <= 0x9FA5)
                chineseAsked.append(a);
        }
        // Sorting ignores the order of asking but keeps repeats, so a fragment that occurs twice
        // in the question must have been asked for twice.
        expected.sort();
        chineseAsked.sort();
        EXPECT_EQ(chineseAsked, expected) << question.toStdString();
    }
}

TEST(QuestionKeywords, OddQuestions)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    RecordingLookup recorder;
    recorder.stored.insert(U("发货"));
    struct Case
    {
        QString question;
        QStringList keys;
    } cases[] = {
        {emoji + U("发货") + emoji, {U("发货")}},
        {QString(QChar(0xD800)) + U("发货") + QChar(0xDC00), {U("发货")}},
        {QString(10000, u'。'), {}},
        {U("发货").repeated(5000), {U("发货")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestionKeywords::extract(c.question, recorder.lookup()), c.keys);
    // About one lookup per character, never more.
    recorder.calls.clear();
    // These 10000 characters have 9999 positions at which at least two characters are left.
    QuestionKeywords::extract(U("发货").repeated(5000), recorder.lookup());
    EXPECT_LE(recorder.calls.size(), 10000);
}

TEST(QuestionKeywords, StopsWhenTheProgramEnds)
{
    std::atomic<bool> exit{false};
    int calls = 0;
    const QuestionKeywords::Lookup lookup = [&](const QString&, QStringList&) {
        if (++calls == 3)
            exit = true;
        return false;
    };
    // The flag is set during the third lookup and has to be noticed before a fourth; the 13
    // characters would otherwise lead to 12 lookups.
    QuestionKeywords::extract(U("我想问一下这个什么时候发货"), lookup, &exit);
    EXPECT_EQ(calls, 3);
}
