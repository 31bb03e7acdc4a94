#pragma once

#include "TDictH.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <mutex>
#include <vector>

class KeywordList;

// The word dictionary ("Dict.dat") used to cut questions into keywords.
//
// Loaded once at start-up; afterwards any number of threads segment at the
// same time. A load builds a complete new content and swaps it in, so a
// reader always works on one whole dictionary, old or new.
class TMyDict
{
public:
    TMyDict();
    ~TMyDict();
    TMyDict(const TMyDict&) = delete;
    TMyDict& operator=(const TMyDict&) = delete;

    // Inflated dictionaries larger than this are refused: a real word list
    // is a few megabytes, anything near this is a broken or hostile file.
    static constexpr qint64 kMaxInflatedBytes = 256LL * 1024 * 1024;

    // Loads the program folder's `FileName`. False when the file is missing
    // (the dictionary stays as it was), when it cannot be read as a dictionary
    // (the dictionary becomes empty) or when its header count differs from the
    // number of words read (the words are used all the same).
    bool LoadDictFromDat(const QString& FileName);
    // The same for a full path.
    bool LoadDictFromFile(const QString& path);

    // Ordinal of the first character of `str` in the first-character index
    // (U+4E00..U+9FBF give 0..20927), -1 for any other character or "".
    static int GetStrOrd(QStringView str);

    // Appends the dictionary words of `instr` in text order: at each common
    // CJK ideograph the first word in file order that the rest of the text
    // begins with is taken and scanning resumes behind it; every other
    // character is skipped.
    void GetMaxWordList(QStringView instr, QStringList& WordList) const;
    // The same into a sorted keyword list, which drops repeated words.
    void GetMaxWordList(QStringView instr, KeywordList& WordList) const;

    // The dictionary word at the start of `rest`, or "" when there is none.
    // Finds words of every indexed first character (up to U+9FBF), also those
    // segmentation never starts at.
    QString FindWord(QStringView rest) const;
    // The same answer found by walking the group's lines one by one; kept as
    // the plain reading of the index rules to check the fast lookup against.
    QString FindWordByScan(QStringView rest) const;

    // What the last load read.
    QStringList DictList() const;          // FDictList: the words in file order
    std::vector<qint32> DictIndex() const; // FDictIndex: kDictIndexSlots entries, or none
    TDictH DictH() const;                  // FDictH: the header
    int DictLen() const;                   // FDictLen: the number of words loaded

private:
    struct Content;

    std::shared_ptr<const Content> snapshot() const;
    void install(std::shared_ptr<const Content> content);

    template <class Sink> void segment(QStringView instr, Sink&& sink) const;

    mutable std::mutex m_mutex;
    std::shared_ptr<const Content> m_content;
};
