#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// How common a word is in the language at large, from the word counts of the
// word list the shipped dictionary is built from ("WordFreq.txt" beside it).
// A small shop's knowledge base holds too few questions to tell by itself
// that 不会, 可以 or 什么 are said about everything; the counts of a large
// text collection know it from the first day. The similar-question search
// answers only by a match that shares a word that is not that common, and
// learning keeps such words out of an entry's keywords.
//
// The file is plain UTF-8: "# total N" (the words counted in all), then one
// "word<TAB>count" line per word.
class WordCommonness
{
public:
    // Replaces the table by the file's; false (the table empty) when the file
    // cannot be read or holds no word.
    bool loadFromFile(const QString& path);
    // Replaces the table by the text's lines.
    bool loadFromText(const QString& text);

    bool isEmpty() const { return m_perMillion.isEmpty(); }
    int wordCount() const { return int(m_perMillion.size()); }

    // Occurrences per million words; 0 for a word the table does not hold.
    double perMillion(const QString& word) const { return m_perMillion.value(word, 0.0f); }

    // How often a term of a question is used a million words: a character or
    // a word by its own count, a pair of characters that is no word by the
    // rarer of the two, marked down by `kPairFactor`.
    double termPerMillion(const QString& term) const;

    // Whether a word or term says something of its own: used less than
    // `kMeaningfulBelow` times a million (a word the table does not hold is).
    bool carriesMeaning(const QString& term) const { return termPerMillion(term) < kMeaningfulBelow; }

    // Changes whenever the table's content does.
    QByteArray digest() const { return m_digest; }

    // Path of the shipped table, or "" when none is found.
    static QString shippedPath();
    // Loads the shipped table into `table`. False, with a log line, when
    // there is none: similar questions and learning then go without the prior.
    static bool loadShipped(WordCommonness& table);

    // 不会 (325 a million), 应该 (350) and 这个 (1020) are above; 质量 (133),
    // 价格 (196) and 颜色 (52), which a shop is asked about, are below.
    static constexpr double kMeaningfulBelow = 300.0;
    static constexpr double kPairFactor = 0.1;

private:
    QHash<QString, float> m_perMillion;
    QByteArray m_digest;
};
