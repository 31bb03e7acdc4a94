#pragma once

#include <QString>

// A text that holds at most a fixed number of bytes in the program's ANSI code
// page (GBK): the question of a knowledge-base entry keeps 255 bytes, about
// 127 Chinese characters. A longer text is cut when assigned, always between
// two characters, never inside one.
class AnsiLimitedText
{
public:
    static constexpr int kMaxBytes = 255;

    AnsiLimitedText() = default;
    AnsiLimitedText(const QString& text) : m_text(cut(text)) {} // NOLINT: assigning a text cuts it
    AnsiLimitedText& operator=(const QString& text)
    {
        m_text = cut(text);
        return *this;
    }

    const QString& text() const { return m_text; }
    operator const QString&() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool operator==(const QString& other) const { return m_text == other; }

    // The longest start of `text` that fits in `maxBytes` GBK bytes.
    static QString cut(const QString& text, int maxBytes = kMaxBytes);

private:
    QString m_text;
};
