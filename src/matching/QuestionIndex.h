#pragma once

#include "QuestionTerms.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The similar-question search's index, held in memory: the terms of every
// question an entry was stored for ("phrasings"), which stored questions hold
// each term, and the sums BM25 weighs them with. The store keeps each
// phrasing's terms in its row and tells the index what changed; a search reads
// nothing from the disk.
//
// A stored question is one entry's phrasing, keyed by (entry, phrase); the
// same key added twice counts once.
class QuestionIndex
{
public:
    struct Scored
    {
        int entry;
        double score; // 0 to 1: how much of both questions the shared terms weigh
    };

    void add(int entry, int phrase, int length, const std::vector<QuestionTerms::Term>& terms);
    void removeEntry(int entry);
    void clear();

    // The entries whose stored questions are most like a question with these
    // terms (QuestionTerms::of), best first, at most `max`, each with its best
    // phrasing's similarity.
    std::vector<Scored> search(const std::vector<QuestionTerms::Term>& terms, int max) const;

    // Stored questions indexed, and how many of them hold a term.
    int phrasings() const { return m_phrasingCount; }
    int documentFrequency(const QString& term) const;

    // A phrasing's terms as the store keeps them in one text column:
    // "count:size:text" for each term, one after the other, in the order
    // QuestionTerms::of gives them (by text, each once). decode() is false
    // for a text that is not in that form.
    static QString encode(const std::vector<QuestionTerms::Term>& terms);
    static bool decode(QStringView text, std::vector<QuestionTerms::Term>& terms);

private:
    struct Posting
    {
        std::uint32_t slot; // into m_phrasings
        std::uint32_t count;
    };
    struct Phrasing
    {
        int entry = 0;
        int phrase = 0;
        int length = 0;             // in terms, repeats counted
        std::vector<Posting> terms; // here: slot is the term's id
        bool live = false;
    };

    int termId(const QString& text);
    qint64 keyOf(const Phrasing& p) const { return (qint64(p.entry) << 31) | qint64(p.phrase); }

    QHash<QString, int> m_termIds;
    std::vector<std::vector<Posting>> m_postings; // by term id
    std::vector<Phrasing> m_phrasings;
    std::vector<std::uint32_t> m_freeSlots;
    std::unordered_map<int, std::vector<std::uint32_t>> m_slotsOfEntry;
    int m_phrasingCount = 0;
    qint64 m_totalLength = 0;
};
