#pragma once

#include "matching/QuestionTerms.h"

#include <QString>

#include <vector>

// A question's row in the similar-question index, worked out from its text
// alone, with the program's dictionary and synonyms. Nothing here reads the
// store, so a reading thread can prepare the rows of a batch while the batch
// before it is being saved.
struct StoredQuestion
{
    int phrase = -1; // questions that read the same once normalised share it; -1: nothing to index
    QString text;    // the question as the row keeps it
    int length = 0;  // its terms, repeats counted
    QString terms;   // QuestionIndex::encode of its terms
    bool hasTerms = false;

    bool indexable() const { return phrase >= 0; }

    // The phrasing and the row's text; the terms only when asked for, as
    // cutting them costs more than the rest, and a phrasing the entry holds
    // already needs none.
    static StoredQuestion of(const QString& question, bool withTerms);
    // Cuts the terms of `question`, the text this was made of.
    void cutTerms(const QString& question);
    // The phrasing of a question.
    static int phraseOf(const QString& question);
    // The terms of a question, cut with the program's dictionary and synonyms.
    static std::vector<QuestionTerms::Term> termsOf(const QString& question);
};
