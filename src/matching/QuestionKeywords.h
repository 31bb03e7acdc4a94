#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Finding the stored keywords a buyer's question contains. The question is not
// cut with the dictionary: every fragment of two to five Chinese characters,
// and every run of other characters, is looked up among the keywords already
// stored, and the fragments that exist become the question's keywords.
namespace QuestionKeywords {

// Looks a piece of the question up and appends the stored keywords found to
// the list (the store's AddExKey; the worker hands each call to the main thread).
using Lookup = std::function<bool(const QString& Str, QStringList& KeyList)>;

// The keywords of `question` in the order found, without repeats. One lookup
// per window of up to five Chinese characters starting at each position, and
// one per run of other characters (Latin words, digits, punctuation), ended by
// a Chinese character or a blank. Stops early when `exitFlag` becomes true.
QStringList extract(const QString& question, const Lookup& addExKey,
                    const std::atomic<bool>* exitFlag = nullptr);

// What one lookup of `Str` asks the store for: `Str` itself and, when it is
// all Chinese, its prefixes of two characters up to one less than its length.
// Empty when `Str` trimmed has fewer than two characters: nothing is looked up.
QStringList candidates(const QString& Str);

// Appends each found word (trimmed) that the list does not hold yet (compared
// ignoring case, as the store compares keywords). True when `found` is not empty.
bool appendFound(const QStringList& found, QStringList& KeyList);

} // namespace QuestionKeywords
