/*
 * Works out a question's index row from its text: a phrasing number hashed from the normalised
 * form, the length-limited text, and optionally the encoded terms. Terms can also be added later
 * through `cutTerms`, which must get the same question.
 */
#include "StoredQuestion.h"

#include "matching/AnsiLimitedText.h"
#include "matching/QuestionIndex.h"
#include "matching/TextNormaliser.h"
#include "records/TMyComm.h"

#include <QCryptographicHash>

namespace {
int phraseOfNormalised(const QString& normalised)
{
    const QByteArray digest = QCryptographicHash::hash(normalised.toUtf8(), QCryptographicHash::Md5);
    quint32 id = 0;
    // Takes the first four digest bytes, highest first, and clears the sign bit, keeping the
    // number clear of the -1 that marks nothing to index: F0 00 00 01 gives 0x70000001.
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | quint8(digest.at(i));
    return int(id & 0x7fffffff);
}
} // namespace

int StoredQuestion::phraseOf(const QString& question)
{
    return phraseOfNormalised(TextNormaliser::normalise(question));
}

StoredQuestion StoredQuestion::of(const QString& question, bool withTerms)
{
    StoredQuestion stored;
    const QString normalised = TextNormaliser::normalise(question);
    if (normalised.isEmpty())
        return stored;
    stored.phrase = phraseOfNormalised(normalised);
    stored.text = AnsiLimitedText::cut(question);
    if (withTerms)
        stored.cutTerms(question);
    return stored;
}

std::vector<QuestionTerms::Term> StoredQuestion::termsOf(const QString& question)
{
    // Without the program's shared object the terms are cut with null for both dictionary and
    // synonyms.
    return QuestionTerms::of(question, MyComm ? MyComm->MyDict : nullptr,
                             MyComm ? MyComm->MySynonyms : nullptr);
}

void StoredQuestion::cutTerms(const QString& question)
{
    const std::vector<QuestionTerms::Term> cut = termsOf(question);
    length = QuestionTerms::length(cut);
    terms = QuestionIndex::encode(cut);
    hasTerms = true;
}
