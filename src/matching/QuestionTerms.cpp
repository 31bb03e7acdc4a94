#include "QuestionTerms.h"

#include "SynonymTable.h"
#include "TDictH.h"
#include "TMyDict.h"
#include "TextNormaliser.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {
// More terms than this say nothing more about a question; the rest of a very
// long text is not looked at.
constexpr int kMaxTerms = 256;

std::vector<QuestionTerms::Term> cut(const QString& text, const TMyDict* dict)
{
    QHash<QString, int> counts;
    int total = 0;
    auto add = [&](const QString& term) {
        if (total >= kMaxTerms)
            return;
        ++counts[term];
        ++total;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && total < kMaxTerms;) {
        const QChar c = text.at(i);
        qsizetype end = i + 1;
        if (isCommonIdeograph(c.unicode())) {
            while (end < n && isCommonIdeograph(text.at(end).unicode()))
                ++end;
            const QStringView run = QStringView(text).mid(i, end - i);
            // Single characters too: one character written otherwise costs a
            // short question both of its pairs, not everything it shares.
            for (qsizetype k = 0; k < run.size(); ++k) {
                add(run.mid(k, 1).toString());
                if (k + 1 < run.size())
                    add(run.mid(k, 2).toString());
            }
            if (dict && run.size() >= 3) {
                QStringList words;
                dict->GetMaxWordList(run, words);
                for (const QString& w : words) {
                    if (w.size() >= 3)
                        add(w);
                }
            }
        } else if (c.isLetter() || c.isDigit()) {
            // Letters and digits apart: "mate60" and "mate 60" are the same.
            const bool digit = c.isDigit();
            while (end < n && !isCommonIdeograph(text.at(end).unicode()) &&
                   (digit ? text.at(end).isDigit() : (text.at(end).isLetter() && !text.at(end).isDigit())))
                ++end;
            add(text.mid(i, end - i));
        }
        i = end;
    }
    std::vector<QuestionTerms::Term> terms;
    terms.reserve(std::size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        terms.push_back({it.key(), it.value()});
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.text < b.text; });
    return terms;
}
} // namespace

QString QuestionTerms::matchedForm(const QString& question, const SynonymTable* synonyms)
{
    QString text = TextNormaliser::normalise(question);
    if (!synonyms)
        return text;
    text = synonyms->canonical(text);
    // A question of fillers alone (a greeting) is matched on the greeting,
    // less its particles.
    QString withoutFillers = synonyms->dropFillers(text);
    if (withoutFillers.isEmpty())
        withoutFillers = synonyms->dropFillers(text, true);
    return withoutFillers.isEmpty() ? text : withoutFillers;
}

std::vector<QuestionTerms::Term> QuestionTerms::of(const QString& question, const TMyDict* dict,
                                                   const SynonymTable* synonyms)
{
    return cut(matchedForm(question, synonyms), dict);
}

int QuestionTerms::length(const std::vector<Term>& terms)
{
    int total = 0;
    for (const Term& t : terms)
        total += t.count;
    return total;
}
