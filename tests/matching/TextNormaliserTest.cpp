#include "TestSupport.h"

#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"
#include "matching/TextNormaliser.h"

#include <opencc.h>
#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/Lexicon.hpp>

#include <QStringList>

#include <random>
#include <thread>
#include <vector>

namespace {

// The traditional-to-simplified conversion the normaliser's shortcut must
// agree with: every text through OpenCC's C interface, as it comes.
class PlainConverter
{
public:
    PlainConverter()
    {
        m_handle = opencc_open("t2s.json");
        if (!loaded())
            m_handle = opencc_open("/usr/share/opencc/t2s.json");
    }
    ~PlainConverter()
    {
        if (loaded())
            opencc_close(m_handle);
    }
    PlainConverter(const PlainConverter&) = delete;
    PlainConverter& operator=(const PlainConverter&) = delete;

    bool loaded() const { return m_handle != reinterpret_cast<opencc_t>(-1); }

    QString convert(const QString& text) const
    {
        if (text.isEmpty())
            return text;
        const QByteArray utf8 = text.toUtf8();
        char* out = opencc_convert_utf8(m_handle, utf8.constData(), std::size_t(utf8.size()));
        if (!out)
            return text;
        const QString result = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t m_handle = reinterpret_cast<opencc_t>(-1);
};

// The normalised form with every text handed to the converter.
QString normalisedThroughConverter(const QString& text)
{
    TextNormaliser::setCheckBeforeConverting(false);
    const QString form = TextNormaliser::normalise(text);
    TextNormaliser::setCheckBeforeConverting(true);
    return form;
}

QString printable(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.isPrint() ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return out;
}

// Both ways of turning text to simplified characters agree on it: the
// shortcut and the plain conversion, and the normalised form with and
// without the shortcut. Returns what differs, empty when nothing does.
QString disagreement(const PlainConverter& plain, const QString& text)
{
    const QString fast = TextNormaliser::toSimplified(text);
    const QString slow = plain.convert(text);
    if (fast != slow)
        return QStringLiteral("toSimplified(%1) = %2, the converter gives %3")
            .arg(printable(text), printable(fast), printable(slow));
    const QString form = TextNormaliser::normalise(text);
    const QString converted = normalisedThroughConverter(text);
    if (form != converted)
        return QStringLiteral("normalise(%1) = %2, through the converter %3")
            .arg(printable(text), printable(form), printable(converted));
    return {};
}

QString stray(char16_t half)
{
    return QString(QChar(half));
}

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

namespace {

class TextNormaliserShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TextNormaliser::converterLoaded());
        ASSERT_TRUE(m_plain.loaded());
    }

    PlainConverter m_plain;
};

TEST_F(TextNormaliserShortcutTest, GivesWhatTheConverterGives)
{
    // The phrase tables convert runs of characters: 乾 turns into 干 in 乾燥,
    // stays in 乾隆; 么麼 and 沈船 change though 么 and 沈 alone do not.
    EXPECT_EQ(m_plain.convert(QStringLiteral("乾燥")), QStringLiteral("干燥"));
    EXPECT_EQ(m_plain.convert(QStringLiteral("乾隆")), QStringLiteral("乾隆"));
    EXPECT_EQ(m_plain.convert(QStringLiteral("沈船")), QStringLiteral("沉船"));
    const QString nul(1, QChar(u'\0'));
    const QString texts[] = {
        {},
        QStringLiteral("请问什么时候发货"),
        QStringLiteral("亲，这款连衣裙有L码吗？多少钱"),
        QStringLiteral("請問什麼時候發貨"),
        QStringLiteral("乾燥"),
        QStringLiteral("乾隆"),
        QStringLiteral("天乾物燥，乾隆年間"),
        QStringLiteral("乾"),
        QStringLiteral("么麼"),
        QStringLiteral("什么"),
        QStringLiteral("沈船"),
        QStringLiteral("沈默是金"),
        QStringLiteral("沈先生"),
        QStringLiteral("反覆"),
        QStringLiteral("覆盖"),
        QStringLiteral("一目瞭然"),
        QStringLiteral("以免藉口"),
        QStringLiteral("iPhone 15 PRO 請問有貨嗎 abc123"),
        QStringLiteral("ＩＰＨＯＮＥ１５　Ｐｒｏ"),
        QStringLiteral("在吗😊😊👍🏻❤️"),
        QStringLiteral("𠁞"),       // a traditional character beyond the BMP
        QStringLiteral("发货𠁞了"), // ... among simplified ones
        QStringLiteral("𠀾𝐀😀"),
        stray(0xD83D),
        stray(0xDE00),
        QStringLiteral("发") + stray(0xD83D) + QStringLiteral("货"),
        QStringLiteral("發") + stray(0xDE00) + QStringLiteral("貨"),
        QStringLiteral("发货") + stray(0xD840),
        stray(0xDE00) + stray(0xD83D),
        QStringLiteral("发") + nul + QStringLiteral("货"),
        QStringLiteral("發") + nul + QStringLiteral("貨"),
        nul,
        QString(QChar(0xFEFF)) + QStringLiteral("请问"), // a byte-order mark in front
        QStringLiteral("请问") + QChar(0xFEFF),
        QStringLiteral("Привет мир"),
        QStringLiteral("   "),
    };
    for (const QString& text : texts)
        EXPECT_EQ(disagreement(m_plain, text).toStdString(), "");
}

// Every code point on its own: BMP characters one by one (stray surrogate
// halves included), the others as surrogate pairs.
TEST_F(TextNormaliserShortcutTest, EveryCodePointAloneGivesWhatTheConverterGives)
{
    QStringList differences;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const QString text =
            QChar::requiresSurrogates(c) ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
        const QString difference = disagreement(m_plain, text);
        if (!difference.isEmpty() && differences.size() < 20)
            differences += difference;
    }
    EXPECT_EQ(differences.join(u'\n').toStdString(), "");
}

// Every key and value of the converter's dictionaries, alone and inside a
// simplified question, then random texts of keys and values (which the phrase
// tables match across), ideographs, Latin letters, full-width forms, emoji,
// stray halves, blanks and NULs.
TEST_F(TextNormaliserShortcutTest, DictionaryEntriesAndGeneratedTextsGiveWhatTheConverterGives)
{
    QStringList words;
    opencc::ConverterPtr converter;
    try {
        converter = opencc::Config().NewFromFile("t2s.json");
    } catch (const std::exception&) {
        converter = opencc::Config().NewFromFile("/usr/share/opencc/t2s.json");
    }
    for (const opencc::ConversionPtr& conversion : converter->GetConversionChain()->GetConversions()) {
        const opencc::LexiconPtr lexicon = conversion->GetDict()->GetLexicon();
        for (const auto& entry : *lexicon) {
            words += QString::fromStdString(entry->Key());
            words += QString::fromStdString(entry->GetDefault());
        }
    }
    ASSERT_GT(words.size(), 1000);
    QStringList differences;
    for (const QString& word : std::as_const(words)) {
        for (const QString& text : QStringList{word, QStringLiteral("请问") + word + QStringLiteral("吗")}) {
            const QString difference = disagreement(m_plain, text);
            if (!difference.isEmpty() && differences.size() < 20)
                differences += difference;
        }
    }
    const QStringList others{QStringLiteral("请问"),
                             QStringLiteral("什么时候"),
                             QStringLiteral("发货"),
                             QStringLiteral("iPhone"),
                             QStringLiteral("ＡＢｃ１２"),
                             QStringLiteral("😊"),
                             QStringLiteral("👍🏻"),
                             QStringLiteral("，"),
                             QStringLiteral("？？"),
                             QStringLiteral(" "),
                             QStringLiteral("　"),
                             QString(1, QChar(u'\0')),
                             stray(0xD83D),
                             stray(0xDE00),
                             QStringLiteral("𠁞"),
                             QStringLiteral("𠀾")};
    std::mt19937 rng(20261215);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int pieces = 1 + int(rng() % 8);
        for (int p = 0; p < pieces; ++p) {
            switch (rng() % 4) {
            case 0:
            case 1:
                text += words.at(qsizetype(rng() % std::uint32_t(words.size())));
                break;
            case 2:
                text += QChar(char16_t(0x4E00 + rng() % (0x9FFF - 0x4E00)));
                break;
            default:
                text += others.at(qsizetype(rng() % std::uint32_t(others.size())));
                break;
            }
        }
        const QString difference = disagreement(m_plain, text);
        if (!difference.isEmpty() && differences.size() < 20)
            differences += difference;
    }
    EXPECT_EQ(differences.join(u'\n').toStdString(), "");
}

// Texts the converter could not change never reach it; texts it may change
// do, and every text does when the shortcut is off.
TEST_F(TextNormaliserShortcutTest, OnlyTextsTheConverterMayChangeReachIt)
{
    const QString nul(1, QChar(u'\0'));
    struct Case
    {
        QString text;
        bool converted;
    };
    const Case cases[] = {
        {QStringLiteral("请问什么时候发货"), false},
        {QStringLiteral("亲，这款连衣裙有L码吗？多少钱"), false},
        {QStringLiteral("你好，我身高165体重110斤穿什么码合适"), false},
        {QStringLiteral("iPhone 15 Pro Max 256GB"), false},
        {QStringLiteral("在吗😊"), false},
        {QStringLiteral("請問什麼時候發貨"), true},
        {QStringLiteral("乾燥"), true},
        {QStringLiteral("沈船"), true},
        {QStringLiteral("发货𠁞"), true},
    };
    for (const Case& c : cases) {
        quint64 calls = TextNormaliser::converterCalls();
        TextNormaliser::normalise(c.text);
        EXPECT_EQ(TextNormaliser::converterCalls() - calls, c.converted ? 1u : 0u) << c.text.toStdString();
        calls = TextNormaliser::converterCalls();
        TextNormaliser::toSimplified(c.text);
        EXPECT_EQ(TextNormaliser::converterCalls() - calls, c.converted ? 1u : 0u) << c.text.toStdString();
        calls = TextNormaliser::converterCalls();
        normalisedThroughConverter(c.text);
        EXPECT_EQ(TextNormaliser::converterCalls() - calls, 1u) << c.text.toStdString();
    }
    // What the normalised form drops cannot reach the converter; what
    // toSimplified keeps can: a stray half comes back as '?', a NUL ends the text.
    const QStringList kept{QStringLiteral("发") + stray(0xD83D),
                           QStringLiteral("发") + nul + QStringLiteral("货")};
    for (const QString& text : kept) {
        quint64 calls = TextNormaliser::converterCalls();
        TextNormaliser::normalise(text);
        EXPECT_EQ(TextNormaliser::converterCalls() - calls, 0u) << printable(text).toStdString();
        calls = TextNormaliser::converterCalls();
        TextNormaliser::toSimplified(text);
        EXPECT_EQ(TextNormaliser::converterCalls() - calls, 1u) << printable(text).toStdString();
    }
}

// Workers normalise questions at once: each gets the form a lone caller gets.
TEST_F(TextNormaliserShortcutTest, SeveralThreadsAtOnce)
{
    const QStringList questions{QStringLiteral("請問什麼時候發貨"), QStringLiteral("请问什么时候发货"),
                                QStringLiteral("天乾物燥"), QStringLiteral("iPhone 15 乾隆")};
    QStringList expected;
    for (const QString& q : questions)
        expected += TextNormaliser::normalise(q);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const qsizetype at = (qsizetype(t) + i) % questions.size();
                if (TextNormaliser::normalise(questions.at(at)) != expected.at(at))
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
