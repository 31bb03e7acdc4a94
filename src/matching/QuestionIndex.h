#pragma once

#include "QuestionTerms.h"

#include <QByteArray>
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
class WordCommonness;

class QuestionIndex
{
public:
    struct Scored
    {
        int entry;
        double score; // 0 to 1: how much of both questions the shared terms weigh
        // The match rests on a term that tells something (a word or pair of
        // characters that is not common in the language), or both questions
        // hold none (a greeting matched with a greeting). A match of 这件 and
        // 会不会 alone is not one.
        bool meaningful = true;
    };

    // Which terms may carry a match: a pair of characters, a dictionary word
    // or a run of letters or digits that is not common in the language at
    // large (by the table; without one every term but a lone character).
    void setCommonness(const WordCommonness* table);
    // Whether the index weighs by this table as it stands.
    bool weighsBy(const WordCommonness* table) const;

    void add(int entry, int phrase, int length, const std::vector<QuestionTerms::Term>& terms);
    // The entry's answer, whose terms take part in the search too: a buyer
    // often names what only the answer says (可以发顺丰吗 for an answer about
    // 顺丰 and 圆通). It counts by how much of the question's weight it holds,
    // times kAnswerWeight, and only through a telling term. Replaces the
    // entry's answer; an entry without stored questions keeps none.
    void setAnswer(int entry, const std::vector<QuestionTerms::Term>& terms);
    static constexpr double kAnswerWeight = 0.5;
    // A match is marked down by the share of the question's telling weight it
    // leaves out, to this power: 数据线是编织的吗 shares 数据线 with
    // 数据线是什么接口的 and much else, but not 编织, which is what it asks.
    // Chosen on the shop evaluation's tuning questions (bench/quality).
    static constexpr double kCoverageExponent = 0.3;
    void removeEntry(int entry);
    void clear();

    // The entries whose stored questions are most like a question with these
    // terms (QuestionTerms::of), best first, at most `max`, each with its best
    // phrasing's similarity.
    std::vector<Scored> search(const std::vector<QuestionTerms::Term>& terms, int max) const;
    // The similarity of each of `entries` that has a stored question (its
    // best phrasing's, measured as search measures it), in the order given.
    std::vector<Scored> similarityTo(const std::vector<QuestionTerms::Term>& terms,
                                     const std::vector<int>& entries) const;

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
    bool informative(const QString& text) const;
    // A question as every stored question is measured against it.
    struct Query
    {
        double questions = 0, averageLength = 1, perfect = 0;
        double tellingPerfect = 0;     // of perfect, what the telling terms weigh
        int length = 0;                // of the question, in terms
        std::vector<int> ids;          // by the question's terms; -1 where no stored question holds it
        std::vector<char> informative; // by the question's terms
        std::unordered_map<int, int> askedCount; // term id -> count in the question
        bool anyInformative = false;             // any term that may carry a match
        // What a match keeps of its similarity for holding `sharedTelling` of
        // the question's telling weight.
        double coverage(double sharedTelling) const;
    };
    Query query(const std::vector<QuestionTerms::Term>& terms) const;
    Scored measure(const Query& query, std::uint32_t slot) const;
    Scored measureAnswer(const Query& query, int entry, const std::vector<Posting>& answer) const;
    void removeAnswer(int entry);
    static void keepBest(std::vector<Scored>& byEntry, const Scored& scored);
    qint64 dfOf(int id) const { return id < 0 ? 0 : qint64(m_postings[std::size_t(id)].size()); }
    qint64 keyOf(const Phrasing& p) const { return (qint64(p.entry) << 31) | qint64(p.phrase); }

    const WordCommonness* m_commonness = nullptr;
    const WordCommonness* m_commonSource = nullptr;
    QByteArray m_commonDigest;
    QHash<QString, int> m_termIds;
    std::vector<char> m_informative;              // by term id
    std::vector<std::vector<Posting>> m_postings; // by term id
    std::vector<Phrasing> m_phrasings;
    std::vector<std::uint32_t> m_freeSlots;
    std::unordered_map<int, std::vector<std::uint32_t>> m_slotsOfEntry;
    std::unordered_map<int, std::vector<Posting>> m_answers; // entry -> its answer's terms (slot: term id)
    std::vector<std::vector<int>> m_answerPostings;          // by term id: the entries whose answer holds it
    int m_phrasingCount = 0;
    qint64 m_totalLength = 0;
};
