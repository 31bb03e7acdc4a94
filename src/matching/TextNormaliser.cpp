#include "TextNormaliser.h"

#include "base/Log.h"

#include <opencc.h>

#include <QByteArray>

#include <mutex>

namespace {
// The converter is opened once, on first use, from the data files the OpenCC
// package installs. Conversions share it under a lock: the library does not
// promise that one converter may be used from several threads at once.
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
        // The bare name is looked for in the library's own data folder; the
        // full path covers a library built with another one.
        m_handle = opencc_open("t2s.json");
        if (!loaded())
            m_handle = opencc_open("/usr/share/opencc/t2s.json");
        if (!loaded())
            logProblem("loading the traditional-to-simplified converter",
                       QStringLiteral("OpenCC's t2s.json was not found (%1); traditional characters are "
                                      "matched as typed")
                           .arg(QString::fromUtf8(opencc_error())));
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
    return Converter::instance().convert(text);
}

bool TextNormaliser::converterLoaded()
{
    return Converter::instance().loaded();
}

QString TextNormaliser::normalise(const QString& text)
{
    // Emoji and stray surrogates go first: the converter wants valid UTF-8.
    QString cleaned;
    cleaned.reserve(text.size());
    bool blank = true; // no blank at the start
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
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
    return toSimplified(cleaned);
}
