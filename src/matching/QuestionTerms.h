#pragma once

#include <QString>

#include <utility>
#include <vector>

class SynonymTable;
class TMyDict;

// The terms by which the similar-question search compares a buyer's question
// with the stored ones: every Chinese character and every pair of neighbouring
// ones, the dictionary words of three or more characters, and each run of
// letters or of digits. Pairs of characters survive a paraphrase
// far better than whole words do (a buyer who writes 发货时间 still shares
// 发货 with 什么时候发货), and need no dictionary to be right.
class QuestionTerms
{
public:
    struct Term
    {
        QString text;
        int count = 0;
        bool operator==(const Term&) const = default;
    };

    // The terms of a question, sorted by text, with how often each occurs.
    // The question is normalised here; synonyms and fillers come from `synonyms`
    // when given (a question of fillers alone keeps them, so 你好 still
    // finds 你好); dictionary words from `dict` when given.
    static std::vector<Term> of(const QString& question, const TMyDict* dict, const SynonymTable* synonyms);

    // The number of terms counted with repeats: a question's length in terms.
    static int length(const std::vector<Term>& terms);

    // The form the terms are cut from: normalised, synonyms applied, fillers
    // out (as `of` decides).
    static QString matchedForm(const QString& question, const SynonymTable* synonyms);
};
