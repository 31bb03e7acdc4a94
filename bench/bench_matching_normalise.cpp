// What putting one question into its matched form costs (TextNormaliser::
// normalise), side by side in one run:
//   before  the earlier way, kept below as the yardstick: every text through
//           the converter's C interface, whatever it holds;
//   always  today's code with every text handed to the converter;
//   after   today's code: texts none of whose characters the converter's
//           dictionaries know skip it.
// On typical simplified questions of about 20 characters, and on the same
// questions in traditional characters (which still need the converter).
#include "matching/TextNormaliser.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <opencc.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace before {
class Converter
{
public:
    static Converter& instance()
    {
        static Converter converter;
        return converter;
    }
    bool loaded() const { return m_handle != reinterpret_cast<opencc_t>(-1); }
    QString convert(const QString& text)
    {
        if (!loaded() || text.isEmpty())
            return text;
        const QByteArray utf8 = text.toUtf8();
        std::lock_guard lock(m_mutex);
        char* out = opencc_convert_utf8(m_handle, utf8.constData(), std::size_t(utf8.size()));
        if (!out)
            return text;
        const QString result = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    Converter()
    {
        m_handle = opencc_open("t2s.json");
        if (!loaded())
            m_handle = opencc_open("/usr/share/opencc/t2s.json");
    }
    ~Converter()
    {
        if (loaded())
            opencc_close(m_handle);
    }
    opencc_t m_handle = reinterpret_cast<opencc_t>(-1);
    std::mutex m_mutex;
};

bool isEmojiOrSymbol(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE007F) || c == 0x200D || c == 0x20E3;
}

bool isFiller(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

QString normalise(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    bool blank = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            } else {
                continue;
            }
        } else if (QChar::isLowSurrogate(c)) {
            continue;
        }
        if (c == 0x3000)
            c = u' ';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        if (isEmojiOrSymbol(c))
            continue;
        if (isFiller(c) || c == u' ') {
            if (!blank)
                cleaned += u' ';
            blank = true;
            continue;
        }
        blank = false;
        if (QChar::requiresSurrogates(c)) {
            cleaned += QChar(QChar::highSurrogate(c));
            cleaned += QChar(QChar::lowSurrogate(c));
        } else {
            cleaned += QChar(char16_t(c)).toLower();
        }
    }
    if (cleaned.endsWith(u' '))
        cleaned.chop(1);
    return Converter::instance().convert(cleaned);
}
} // namespace before

const QStringList simplifiedQuestions{
    QStringLiteral("亲，请问这件连衣裙什么时候能发货呀？"),
    QStringLiteral("你好，我身高165体重110斤穿什么码合适"),
    QStringLiteral("这款有没有优惠券？可以再便宜一点吗"),
    QStringLiteral("请问买两件包邮吗，发的是什么快递呢？"),
    QStringLiteral("衣服收到了有点大，可以换小一号的吗"),
    QStringLiteral("iPhone 15 Pro的手机壳有现货吗？谢谢"),
    QStringLiteral("我昨天下的单，物流怎么还没有更新啊"),
    QStringLiteral("颜色和图片上的一样吗？洗了会不会掉色"),
};

const QStringList traditionalQuestions{
    QStringLiteral("親，請問這件連衣裙什麼時候能發貨呀？"),
    QStringLiteral("你好，我身高165體重110斤穿什麼碼合適"),
    QStringLiteral("這款有沒有優惠券？可以再便宜一點嗎"),
    QStringLiteral("請問買兩件包郵嗎，發的是什麼快遞呢？"),
    QStringLiteral("衣服收到了有點大，可以換小一號的嗎"),
    QStringLiteral("iPhone 15 Pro的手機殼有現貨嗎？謝謝"),
    QStringLiteral("我昨天下的單，物流怎麼還沒有更新啊"),
    QStringLiteral("顏色和圖片上的一樣嗎？洗了會不會掉色"),
};

enum class Way { Before, Always, After };

// One normalise call per iteration, the questions in turn.
void normaliseQuestions(benchmark::State& state, Way way, const QStringList& questions)
{
    TextNormaliser::setCheckBeforeConverting(way == Way::After);
    qsizetype at = 0;
    for (auto _ : state) {
        const QString& question = questions.at(at);
        at = at + 1 == questions.size() ? 0 : at + 1;
        QString form = way == Way::Before ? before::normalise(question) : TextNormaliser::normalise(question);
        benchmark::DoNotOptimize(form);
    }
    TextNormaliser::setCheckBeforeConverting(true);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Loading the converter and reading its dictionaries' entries happens once, on first use.
    const auto loadStart = std::chrono::steady_clock::now();
    const bool loaded = TextNormaliser::converterLoaded();
    std::printf(
        "converter loaded in %.1f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count());
    if (!loaded) {
        std::fprintf(stderr, "OpenCC's t2s.json could not be loaded\n");
        return 1;
    }
    // The yardstick must give the same forms, or the comparison means nothing:
    // on the questions, and on every code point alone (stray surrogate halves
    // included).
    QStringList texts = simplifiedQuestions + traditionalQuestions;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        texts += QChar::requiresSurrogates(c) ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
    qsizetype differing = 0;
    for (const QString& text : std::as_const(texts)) {
        if (before::normalise(text) != TextNormaliser::normalise(text) && ++differing <= 5)
            std::fprintf(stderr, "forms differ for a text opening with U+%04X\n",
                         unsigned(text.at(0).unicode()));
    }
    std::printf("texts normalised both ways: %lld, differing: %lld\n", static_cast<long long>(texts.size()),
                static_cast<long long>(differing));
    if (differing > 0)
        return 1;
    const quint64 callsBefore = TextNormaliser::converterCalls();
    for (const QString& question : simplifiedQuestions)
        TextNormaliser::normalise(question);
    std::printf("simplified questions handed to the converter: %llu of %lld\n",
                static_cast<unsigned long long>(TextNormaliser::converterCalls() - callsBefore),
                static_cast<long long>(simplifiedQuestions.size()));

    struct Run
    {
        const char* name;
        Way way;
        const QStringList* questions;
    };
    const Run runs[] = {
        {"before/simplified", Way::Before, &simplifiedQuestions},
        {"always/simplified", Way::Always, &simplifiedQuestions},
        {"after/simplified", Way::After, &simplifiedQuestions},
        {"before/traditional", Way::Before, &traditionalQuestions},
        {"always/traditional", Way::Always, &traditionalQuestions},
        {"after/traditional", Way::After, &traditionalQuestions},
    };
    for (const Run& run : runs)
        benchmark::RegisterBenchmark(run.name, normaliseQuestions, run.way, *run.questions);
    // The machine may be shared: repeated runs in random order, compared by
    // their medians. Options given on the command line come after these and win.
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    for (std::string* option : {&repetitions, &interleaving, &aggregates})
        args.push_back(option->data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    // Processor time: the machine may be shared.
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* suffix : {"_median", ""}) {
        const auto ratio = [&](const std::string& a, const std::string& b) {
            reporter.printRatio(a + suffix, b + suffix);
        };
        ratio("before/simplified", "after/simplified");
        ratio("always/simplified", "after/simplified");
        ratio("before/simplified", "always/simplified");
        ratio("before/traditional", "after/traditional");
    }
    benchmark::Shutdown();
    return 0;
}
