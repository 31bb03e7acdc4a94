#pragma once

#include <QString>

#include <functional>

class IMyDbClsInt;

// Expands short keys in what the seller types into a chat input box: "&",
// the key and a blank become the text of the quick phrase with that short
// key; "&" and a single digit take the text of that row (counted from 0) of
// the prompt window when it shows one.
//
// Main thread only: the phrase look-up reads the store and the row look-up
// the prompt window.
class ShortKeyExpander
{
public:
    // The answer text of the prompt window's row on the page shown; empty
    // when there is no such row.
    using PromptRow = std::function<QString(int row)>;

    // Keys are at most this long; a longer run after "&" is ordinary text.
    static constexpr int kMaxKeyLength = 6;

    ShortKeyExpander(IMyDbClsInt* db, PromptRow promptRow);

    // One pass from left to right over EditStr. Only what the seller typed is
    // expanded: a phrase that itself holds "&x " is put in as it stands. A
    // key without a phrase, and one still being typed at the end of the
    // text, stay as typed.
    QString RepShortKey(const QString& EditStr) const;

private:
    QString lookUp(const QString& key) const;

    IMyDbClsInt* m_db;
    PromptRow m_promptRow;
};
