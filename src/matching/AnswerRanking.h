#pragma once

#include "KeywordRow.h"
#include "base/Currency.h"

#include <QtGlobal>

#include <cstddef>
#include <vector>

// Ranks the entries that share keywords with a question. The keyword rows are
// summed per entry and those whose sum does not pass the threshold are dropped
// before anything else is read of them (most entries share a common keyword
// or two and never pass); the columns the order needs are then added for the
// entries that are still there, and the best are kept in order:
// quick phrases first, then more matched keyword score, then the more
// specific entry (fewer keywords), then the older one.
//
// The store reads the rows and the columns; nothing here touches a database.
class AnswerRanking
{
public:
    // The keyword rows of one entry summed.
    struct EntrySum
    {
        qint64 iSmartId = 0;
        Currency s; // score plus frequency of the matched rows: what the threshold and fScore use
        Currency f; // score of the matched rows: what the order uses

        bool operator==(const EntrySum&) const = default;
    };

    // An entry that passed, with what the order needs of it.
    struct Candidate
    {
        EntrySum sum;
        int iCateType = 0;     // 1 quick phrase, 0 knowledge-base entry
        qint64 iKeyCount = 0;  // the entry's own keyword count; a null one counts 0
        std::size_t added = 0; // how many candidates were added before this one
    };

    // Sums `rows` per entry and keeps the entries whose sum s exceeds
    // `MinScore` (all of them when `MinScore` is 0 or less). Forgets the
    // entries and candidates of an earlier call.
    void sumByEntry(const std::vector<KeywordRow>& rows, int MinScore);

    // The entries that passed, by iSmartId ascending.
    const std::vector<EntrySum>& passing() const { return m_passing; }

    // Adds the ranking columns of a passing entry; false, adding nothing, when
    // `iSmartId` did not pass.
    bool addCandidate(qint64 iSmartId, int iCateType, qint64 iKeyCount);

    // Orders the candidates and keeps the first `room` of them.
    const std::vector<Candidate>& keepBest(std::size_t room);

    const std::vector<Candidate>& candidates() const { return m_candidates; }

private:
    // Sorts m_passing (still one item per row) by entry.
    void sortById();

    std::vector<EntrySum> m_passing;
    std::vector<Candidate> m_candidates;
};
