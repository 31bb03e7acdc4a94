#include "AnswerRanking.h"

#include <algorithm>

namespace {
bool byId(const AnswerRanking::EntrySum& a, const AnswerRanking::EntrySum& b)
{
    return a.iSmartId < b.iSmartId;
}

bool before(const AnswerRanking::Candidate& a, const AnswerRanking::Candidate& b)
{
    if (a.iCateType != b.iCateType)
        return a.iCateType > b.iCateType;
    if (a.sum.f != b.sum.f)
        return a.sum.f > b.sum.f;
    if (a.iKeyCount != b.iKeyCount)
        return a.iKeyCount < b.iKeyCount;
    return a.sum.iSmartId < b.sum.iSmartId;
}
} // namespace

void AnswerRanking::sumByEntry(const std::vector<KeywordRow>& rows, int MinScore)
{
    m_passing.clear();
    m_candidates.clear();
    m_passing.reserve(rows.size());
    for (const KeywordRow& row : rows)
        m_passing.push_back({row.iSmartId, row.score + row.frequency, row.score});
    sortById();
    // The sums are written over the rows already summed, so the one vector
    // serves for both. Sums are exact (ten-thousandths).
    const Currency threshold = Currency::fromInt(MinScore);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_passing.size();) {
        EntrySum sum = m_passing[i];
        std::size_t j = i + 1;
        for (; j < m_passing.size() && m_passing[j].iSmartId == sum.iSmartId; ++j) {
            sum.s = sum.s + m_passing[j].s;
            sum.f = sum.f + m_passing[j].f;
        }
        if (MinScore <= 0 || sum.s > threshold)
            m_passing[kept++] = sum;
        i = j;
    }
    m_passing.resize(kept);
    m_candidates.reserve(kept);
}

// The rows come keyword by keyword, each keyword's in entry order as its
// index holds them, so merging those runs is cheaper than a sort from scratch;
// any other order still comes out sorted, only slower.
void AnswerRanking::sortById()
{
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 1; i < m_passing.size(); ++i) {
        if (m_passing[i].iSmartId < m_passing[i - 1].iSmartId)
            bounds.push_back(i);
    }
    bounds.push_back(m_passing.size());
    const auto at = [this](std::size_t i) { return m_passing.begin() + std::ptrdiff_t(i); };
    // Pairs of neighbouring runs merge pass by pass; the bounds of the merged
    // runs are written over those already used.
    while (bounds.size() > 2) {
        std::size_t merged = 1;
        std::size_t k = 0;
        for (; k + 2 < bounds.size(); k += 2) {
            std::inplace_merge(at(bounds[k]), at(bounds[k + 1]), at(bounds[k + 2]), byId);
            bounds[merged++] = bounds[k + 2];
        }
        if (k + 1 < bounds.size())
            bounds[merged++] = bounds.back(); // an odd run left over
        bounds.resize(merged);
    }
}

bool AnswerRanking::addCandidate(qint64 iSmartId, int iCateType, qint64 iKeyCount)
{
    const auto it = std::lower_bound(m_passing.cbegin(), m_passing.cend(), iSmartId,
                                     [](const EntrySum& m, qint64 id) { return m.iSmartId < id; });
    if (it == m_passing.cend() || it->iSmartId != iSmartId)
        return false;
    m_candidates.push_back({*it, iCateType, iKeyCount, m_candidates.size()});
    return true;
}

const std::vector<AnswerRanking::Candidate>& AnswerRanking::keepBest(std::size_t room)
{
    const std::size_t taken = std::min(room, m_candidates.size());
    std::partial_sort(m_candidates.begin(), m_candidates.begin() + std::ptrdiff_t(taken), m_candidates.end(),
                      before);
    m_candidates.resize(taken);
    return m_candidates;
}
