#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// Builds a "Dict.dat" from a plain word list.
//
// Words are grouped by their first character and each group is written
// longest word first, so that the dictionary's first-match lookup is a
// longest-match lookup. Only words whose first character the index covers
// (U+4E00..U+9FBF) can ever be found; others are left out.
class DictBuilder
{
public:
    // Words shorter than minLength or (when maxLength > 0) longer than
    // maxLength characters are left out.
    void setLengthLimits(int minLength, int maxLength);

    // One word per line, or "word freq tag" lines of which the first field is
    // the word. Returns the number of words taken.
    int addWordListText(const QString& text);
    // False when the word is left out (empty, repeated, outside the index or
    // the length limits).
    bool addWord(const QString& word);

    int wordCount() const { return int(m_words.size()); }
    QStringList words() const { return m_words; }

    // The decompressed content: header, index and word list (UTF-8 with
    // byte-order mark, CR LF line ends).
    QByteArray content() const;
    // The file itself: the content as one zlib stream.
    QByteArray build() const;
    // Writes build() to `path` (replacing it only once completely written).
    // False with a message in `error` when the file cannot be written.
    bool writeFile(const QString& path, QString* error = nullptr) const;

    // Reads a word list file: UTF-8 (with or without byte-order mark), UTF-16
    // with byte-order mark, or else code page 936. False when it cannot be read.
    static bool readWordListFile(const QString& path, QString& text, QString* error = nullptr);

private:
    int m_minLength = 1;
    int m_maxLength = 0;
    QStringList m_words;
    QSet<QString> m_seen;
};
