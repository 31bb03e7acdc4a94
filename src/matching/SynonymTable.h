#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The shop's synonym table: groups of words that buyers use for the same
// thing (快递/物流, 咋/怎么, 啥时候/什么时候), each group read to its first
// word before questions are compared, and the greetings and particles that
// say nothing about what is asked (亲, 请问, 吗). It is a plain text file in
// the home folder ("Synonyms.txt", copied from the shipped one at first
// start) that the seller may edit:
//
//   # a comment
//   快递 物流 快件          a group: the first word, then the words read as it
//   ! 亲 请问 吗            filler words
//
// Words are compared in the matched form of questions (simplified, lower case).
class SynonymTable
{
public:
    // Replaces the table by the file's; false (the table empty) when the
    // file cannot be read.
    bool loadFromFile(const QString& path);
    // Replaces the table by the text's lines.
    void loadFromText(const QString& text);

    // Every word of a group replaced by the group's first word, the longest
    // word at each position first.
    QString canonical(const QString& text) const;
    // The filler words taken out: words of two or more characters wherever
    // they stand, single characters only at the start or end of a clause (a
    // 的 or 了 inside a word means something). With `particlesOnly` only the
    // single characters go: what is left of a greeting like 你好呀.
    QString dropFillers(const QString& text, bool particlesOnly = false) const;

    // Whether a word, read as its group's first word, is one of the fillers.
    bool isFiller(const QString& word) const;

    bool isEmpty() const { return m_variants.isEmpty() && m_fillers.isEmpty(); }
    // Changes whenever the table's meaning does: stored questions are indexed
    // with the table, and a changed table has them indexed again.
    QByteArray digest() const;

    // Path of the shipped table, or "" when none is found.
    static QString shippedPath();
    // Loads the home folder's table, copying the shipped one there first when
    // the home has none. False, with a log line, when no table could be read.
    static bool loadHome(SynonymTable& table, const QString& home);

private:
    QHash<QString, QString> m_variants; // word -> the group's first word
    QHash<QChar, int> m_longestFrom;    // first character -> longest word starting with it
    QSet<QString> m_fillers;
    int m_longestFiller = 0;
    QStringList m_lines; // what the digest is made of
};
