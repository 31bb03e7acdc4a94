#include "TextNormaliser.h"

#include "base/Log.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/Lexicon.hpp>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
std::atomic<quint64> converterCallCount{0};
std::atomic<bool> checkBeforeConverting{true};

// The converter is opened once, on first use, from the data files the OpenCC
// package installs. Conversions share it under a lock: the library does not
// promise that one converter may be used from several threads at once.
//
// Most texts need no conversion, and the converter's dictionaries tell which:
// the converter replaces a run of text that equals a key by that key's value
// and copies every other character as it is. A key whose values are all the
// key itself changes nothing. Any other key can only occur in a text that
// holds each of its characters, so one character of each such key is marked:
// the key itself when it is one character, else a character already marked
// (most phrases hold a traditional character that converts on its own), else
// the one fewest values hold (the least likely in simplified text). A text
// without a marked character holds no key that changes anything, and comes
// back from the converter as it went in, however the converter segments it.
// NUL is marked as well (the converter ends a text there), and the byte-order
// mark (one at the start of what the converter gives back is dropped).
class Converter
{
public:
    static Converter& instance()
    {
        static Converter converter;
        return converter;
    }

    bool loaded() const { return m_converter != nullptr; }

    // Whether the converter may give back a text holding c other than as it
    // is. Without the marks (the dictionaries could not be read) any text may
    // change.
    bool mayChange(char32_t c) const { return m_marked.empty() || ((m_marked[c >> 6] >> (c & 63)) & 1) != 0; }

    bool mayChange(const QString& text) const
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = p[i];
            if (QChar::isSurrogate(c)) {
                if (!QChar::isHighSurrogate(c) || i + 1 == n || !QChar::isLowSurrogate(p[i + 1]))
                    return true; // a stray half is sent as '?' and comes back so
                c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
            }
            if (mayChange(c))
                return true;
        }
        return false;
    }

    QString convert(const QString& text)
    {
        if (!loaded() || text.isEmpty())
            return text;
        converterCallCount.fetch_add(1, std::memory_order_relaxed);
        const QByteArray utf8 = text.toUtf8();
        const std::string in(utf8.constData(), std::size_t(utf8.size()));
        std::string out;
        try {
            std::lock_guard lock(m_mutex);
            out = m_converter->Convert(in);
        } catch (const std::exception& error) {
            logCaught("converting a text to simplified characters", error);
            return text;
        }
        // Up to the first NUL, as the converter's C interface hands it over.
        return QString::fromUtf8(out.c_str());
    }

private:
    Converter()
    {
        // The bare name is looked for in the library's own data folder; the
        // full path covers a library built with another one.
        QString problem;
        for (const char* name : {"t2s.json", "/usr/share/opencc/t2s.json"}) {
            try {
                m_converter = opencc::Config().NewFromFile(name);
                break;
            } catch (const std::exception& error) {
                if (problem.isEmpty())
                    problem = QString::fromUtf8(error.what());
            }
        }
        if (!loaded()) {
            logProblem("loading the traditional-to-simplified converter",
                       QStringLiteral("OpenCC's t2s.json was not found (%1); traditional characters are "
                                      "matched as typed")
                           .arg(problem));
            return;
        }
        try {
            m_marked = markedCharacters();
        } catch (const std::exception& error) {
            logCaught("reading the dictionaries of the traditional-to-simplified converter", error);
        }
        if (m_marked.empty())
            logProblem("reading the dictionaries of the traditional-to-simplified converter",
                       QStringLiteral("every text goes through the converter"));
    }

    // The marks described above, one bit per code point; empty when a
    // dictionary's entries cannot be read.
    std::vector<quint64> markedCharacters() const
    {
        // Only the conversions change text: segmenting splits it and keeps
        // every character. Each conversion leaves an unmarked text as it is,
        // so the next one gets the same text.
        const opencc::ConversionChainPtr chain = m_converter->GetConversionChain();
        if (!chain)
            return {};
        std::vector<quint64> bits(0x110000 / 64);
        auto marked = [&bits](char32_t c) { return ((bits[c >> 6] >> (c & 63)) & 1) != 0; };
        auto mark = [&bits](char32_t c) { bits[c >> 6] |= quint64(1) << (c & 63); };
        mark(0);
        mark(0xFEFF); // a byte-order mark opening the converter's reply is dropped as it is read
        std::unordered_map<char32_t, int> inValues; // how many entries' values hold a character
        std::vector<QList<uint>> phrases;           // keys of several characters that change text
        for (const opencc::ConversionPtr& conversion : chain->GetConversions()) {
            const opencc::DictPtr dict = conversion ? conversion->GetDict() : nullptr;
            const opencc::LexiconPtr lexicon = dict ? dict->GetLexicon() : nullptr;
            if (!lexicon)
                return {};
            for (const auto& entry : *lexicon) {
                const std::string key = entry->Key();
                std::vector<std::string> values = entry->Values();
                values.push_back(entry->GetDefault());
                bool changes = false;
                QList<uint> held;
                for (const std::string& value : values) {
                    changes = changes || value != key;
                    held += QString::fromUtf8(value.data(), qsizetype(value.size())).toUcs4();
                }
                std::sort(held.begin(), held.end());
                held.erase(std::unique(held.begin(), held.end()), held.end());
                for (const uint c : held)
                    ++inValues[c];
                if (!changes)
                    continue;
                const QByteArray bytes(key.data(), qsizetype(key.size()));
                const QString chars = QString::fromUtf8(bytes);
                // A key that is not plain UTF-8 could match part of a character.
                if (chars.isEmpty() || chars.toUtf8() != bytes)
                    return {};
                QList<uint> codePoints = chars.toUcs4();
                if (codePoints.size() == 1)
                    mark(codePoints.front());
                else
                    phrases.push_back(std::move(codePoints));
            }
        }
        for (const QList<uint>& phrase : phrases) {
            if (std::any_of(phrase.begin(), phrase.end(), marked))
                continue;
            const auto rarest = std::min_element(phrase.begin(), phrase.end(),
                                                 [&](uint a, uint b) { return inValues[a] < inValues[b]; });
            mark(*rarest);
        }
        return bits;
    }

    opencc::ConverterPtr m_converter;
    std::vector<quint64> m_marked;
    std::mutex m_mutex;
};

bool isEmojiOrSymbol(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || // emoji, pictographs, flags, cards
           (c >= 0x2600 && c <= 0x27BF) ||   // weather, dingbats
           (c >= 0x2B00 && c <= 0x2BFF) ||   // arrows and stars
           (c >= 0xFE00 && c <= 0xFE0F) ||   // variation selectors
           (c >= 0xE0000 && c <= 0xE007F) || // tags
           c == 0x200D || c == 0x20E3;       // joiner, keycap
}

bool isFiller(char32_t c)
{
    // Punctuation, symbols and blanks of every script; letters, digits and
    // the ideographs are what a question is matched on.
    const QChar::Category category = QChar::category(c);
    switch (category) {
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
} // namespace

QString TextNormaliser::toSimplified(const QString& text)
{
    Converter& converter = Converter::instance();
    if (checkBeforeConverting.load(std::memory_order_relaxed) && !converter.mayChange(text))
        return text;
    return converter.convert(text);
}

bool TextNormaliser::converterLoaded()
{
    return Converter::instance().loaded();
}

quint64 TextNormaliser::converterCalls()
{
    return converterCallCount.load(std::memory_order_relaxed);
}

void TextNormaliser::setCheckBeforeConverting(bool check)
{
    checkBeforeConverting.store(check, std::memory_order_relaxed);
}

QString TextNormaliser::normalise(const QString& text)
{
    Converter& converter = Converter::instance();
    // Emoji and stray surrogates go first: the converter wants valid UTF-8.
    // Each character gives one character or none, so the result fits.
    const qsizetype n = text.size();
    QString cleaned(n, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(cleaned.data());
    qsizetype length = 0;
    bool blank = true; // no blank at the start
    bool mayChange = !checkBeforeConverting.load(std::memory_order_relaxed);
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = in[i];
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), in[i + 1]);
                ++i;
            } else {
                continue; // unpaired
            }
        } else if (QChar::isLowSurrogate(c)) {
            continue;
        }
        if (c == 0x3000)
            c = u' ';
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0; // full-width forms of the ASCII signs, digits and letters
        if (isEmojiOrSymbol(c))
            continue;
        if (isFiller(c) || c == u' ') {
            if (!blank) {
                out[length++] = u' ';
                mayChange = mayChange || converter.mayChange(u' ');
            }
            blank = true;
            continue;
        }
        blank = false;
        if (QChar::requiresSurrogates(c)) {
            out[length++] = QChar::highSurrogate(c);
            out[length++] = QChar::lowSurrogate(c);
        } else {
            c = QChar(char16_t(c)).toLower().unicode();
            out[length++] = char16_t(c);
        }
        mayChange = mayChange || converter.mayChange(c);
    }
    if (length > 0 && out[length - 1] == u' ')
        --length;
    cleaned.truncate(length);
    return mayChange ? converter.convert(cleaned) : cleaned;
}
