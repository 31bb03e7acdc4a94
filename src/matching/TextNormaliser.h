#pragma once

#include <QString>

// The form a question is matched in, so that a buyer who types in traditional
// characters, with full-width letters, in capitals, with emoji or a row of
// question marks still meets the question the seller stored: traditional
// characters become simplified ones, full-width letters, digits and signs
// half-width ones, letters lower case; emoji, stray surrogates and control
// characters go, and punctuation becomes a blank (it still separates words),
// runs of blanks one blank. Only matching sees this form: what the seller and
// the buyer typed is stored and shown as typed.
//
// Almost every text is already simplified Chinese, Latin letters or digits:
// a text that holds no character of a dictionary entry that changes anything
// (one character is marked per such entry) is passed over without converting
// it, as the converter would give it back unchanged.
class TextNormaliser
{
public:
    static QString normalise(const QString& text);

    // Traditional to simplified alone; the text unchanged when the converter's
    // data cannot be loaded (logged once).
    static QString toSimplified(const QString& text);

    // Whether the traditional-to-simplified converter could be loaded.
    static bool converterLoaded();

    // For tests and benchmarks: how many texts were handed to the converter so
    // far, and whether texts are checked before (off: every text goes to the
    // converter, whatever it holds).
    static quint64 converterCalls();
    static void setCheckBeforeConverting(bool check);
};
