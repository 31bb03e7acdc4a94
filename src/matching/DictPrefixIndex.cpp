/*
 * Turns each first-character group of lines into a trie stored in one word array, then looks up
 * the earliest line that begins a given text. build() sorts the group's entries, lays out their
 * nodes, fills in the smallest line below each node from back to front, and finally copies the
 * second-level edges into a hash table. find() starts from the per-group root summary, takes the
 * second character through that table and follows the remaining characters through the node array.
 * Stored lines are one higher than real ones, so zero can mean no word, and find() subtracts the
 * one again.
 */
#include "DictPrefixIndex.h"

#include "TDictH.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// A child without children of its own takes no node record: the parent's edge
// holds its line (plus one) with this bit set. Most nodes are such leaves.
constexpr std::uint32_t kLeaf = 0x80000000u;

// The view points into the string list passed to build(), so entries must not outlive that list.
struct Entry
{
    QStringView text;
    std::int32_t line;
};

// Plain code-unit order, so that the edges of a node come out sorted the same
// way the lookup compares them.
bool entryLess(const Entry& a, const Entry& b)
{
    const auto* pa = a.text.utf16();
    const auto* pb = b.text.utf16();
    const qsizetype n = std::min(a.text.size(), b.text.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return pa[i] < pb[i];
    }
    if (a.text.size() != b.text.size())
        return a.text.size() < b.text.size();
    // Equal words are ordered by line, so the first entry of a run of duplicates carries the
    // smallest line, which is the one a node keeps.
    return a.line < b.line;
}

struct Task
{
    std::size_t begin;
    std::size_t end;
    qsizetype depth;          // every entry of [begin, end) shares its first `depth` characters
    // An index rather than a pointer, because the pool may be reallocated while the task is
    // waiting.
    std::uint32_t parentSlot; // pool word that receives this node's offset, kNone for a root
};

inline const char16_t* edgeChars(const std::uint32_t* node)
{
    return reinterpret_cast<const char16_t*>(node + 3);
}
} // namespace

void DictPrefixIndex::clear()
{
    m_root.clear();
    m_rootNode.clear();
    m_pool.clear();
    m_pairs.clear();
    m_pairShift = 64;
}

namespace {
// The shift keeps only the top bits of the product, so the result always fits the table: a shift
// of 60 leaves 4 bits, slots 0 to 15.
inline std::size_t pairSlot(std::uint32_t key, unsigned shift)
{
    return std::size_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ULL) >> shift);
}
} // namespace

void DictPrefixIndex::buildPairTable()
{
    std::size_t pairs = 0;
    for (int k = 0; k < kDictOrdinals; ++k) {
        if (m_rootNode[k] != kNone)
            pairs += m_pool[m_rootNode[k] + 2];
    }
    // The size is a power of two, so a mask can wrap the probing, and at least twice the number of
    // pairs, so every probe reaches an empty slot. Nine pairs need 18 slots, which gives 5 bits,
    // 32 slots and a shift of 59.
    unsigned bits = 4;
    while ((std::size_t(1) << bits) < pairs * 2)
        ++bits;
    m_pairShift = 64 - bits;
    m_pairs.assign(std::size_t(1) << bits, Pair());
    const std::size_t mask = m_pairs.size() - 1;
    for (int k = 0; k < kDictOrdinals; ++k) {
        if (m_rootNode[k] == kNone)
            continue;
        const std::uint32_t* node = m_pool.data() + m_rootNode[k];
        const std::uint32_t n = node[2];
        const char16_t* chars = edgeChars(node);
        const std::uint32_t* children = node + 3 + (n + 1) / 2;
        // Rebuilds the character from its ordinal. It is never zero, so no real key can look like
        // an empty slot.
        const auto first = std::uint32_t(0x4E00 + k);
        for (std::uint32_t e = 0; e < n; ++e) {
            const std::uint32_t key = (first << 16) | chars[e];
            std::size_t slot = pairSlot(key, m_pairShift);
            // Keys are unique, since each group has its own first character and a node's edges
            // differ, so only a free slot has to be looked for.
            while (m_pairs[slot].key != 0)
                slot = (slot + 1) & mask;
            m_pairs[slot] = {key, children[e]};
        }
    }
}

void DictPrefixIndex::prefetch(char16_t first, char16_t second) const
{
    // An empty table goes with a shift of 64, which is not a valid shift for a 64-bit value, so
    // this must come before the hashing.
    if (m_pairs.empty())
        return;
    const std::uint32_t key = (std::uint32_t(first) << 16) | second;
    __builtin_prefetch(&m_pairs[pairSlot(key, m_pairShift)]);
}

// Probes from the hashed slot until the key or an empty slot turns up; null means no word of the
// group continues with that second character. The table must not be empty, which find() ensures by
// asking only when the root has something below it.
const DictPrefixIndex::Pair* DictPrefixIndex::secondNode(char16_t first, char16_t second) const
{
    const std::uint32_t key = (std::uint32_t(first) << 16) | second;
    const std::size_t mask = m_pairs.size() - 1;
    std::size_t slot = pairSlot(key, m_pairShift);
    for (;;) {
        const Pair& entry = m_pairs[slot];
        if (entry.key == key)
            return &entry;
        if (entry.key == 0)
            return nullptr;
        slot = (slot + 1) & mask;
    }
}

void DictPrefixIndex::build(const QStringList& lines, const std::vector<qint32>& index)
{
    clear();
    m_root.assign(kDictOrdinals, Root());
    m_rootNode.assign(kDictOrdinals, kNone);
    // The roots are already filled with empty values here, so find() reports no match for any
    // text.
    if (index.size() < std::size_t(kDictIndexSlots))
        return;
    const qsizetype lineCount = lines.size();

    // Lines bucketed by the ordinal of their first character, in file order.
    std::vector<std::int32_t> bucketStart(kDictOrdinals + 1, 0);
    // Counts go one place up so that the running sum below turns them into start positions: counts
    // 2, 0, 3 become starts 0, 2, 2 and the end 5.
    for (const QString& line : lines) {
        const int k = line.isEmpty() ? -1 : dictCharOrdinal(line.at(0).unicode());
        if (k >= 0)
            ++bucketStart[k + 1];
    }
    for (int k = 0; k < kDictOrdinals; ++k)
        bucketStart[k + 1] += bucketStart[k];
    std::vector<std::int32_t> bucketLines(bucketStart[kDictOrdinals]);
    {
        std::vector<std::int32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (qsizetype i = 0; i < lineCount; ++i) {
            const QString& line = lines.at(i);
            const int k = line.isEmpty() ? -1 : dictCharOrdinal(line.at(0).unicode());
            if (k >= 0)
                bucketLines[fill[k]++] = std::int32_t(i);
        }
    }

    std::vector<Entry> entries;
    std::vector<Task> tasks;
    std::vector<std::pair<char16_t, std::pair<std::size_t, std::size_t>>> groups;
    for (int k = 0; k < kDictOrdinals; ++k) {
        const qint32 s = index[k];
        const qint32 e = index[k + 1];
        if (s < 0 || e < 0 || s >= lineCount || e >= lineCount || e < s)
            continue;
        // Only lines that start with character k can begin a text starting with it.
        const auto first = bucketLines.begin() + bucketStart[k];
        const auto last = bucketLines.begin() + bucketStart[k + 1];
        // Each bucket is in ascending line order, so binary search can cut it to the group's
        // range. Both bounds are inclusive, hence upper_bound for e.
        const auto lo = std::lower_bound(first, last, s);
        const auto hi = std::upper_bound(lo, last, e);
        if (lo == hi)
            continue;
        entries.clear();
        for (auto it = lo; it != hi; ++it)
            entries.push_back({QStringView(lines.at(*it)), *it});
        std::sort(entries.begin(), entries.end(), entryLess);

        // Depth-first, first child first: a node's first child follows it directly.
        tasks.push_back({0, entries.size(), 1, kNone});
        while (!tasks.empty()) {
            const Task task = tasks.back();
            tasks.pop_back();
            std::size_t i = task.begin;
            std::uint32_t line = 0;
            // Entries that end here come first in the order; the first has the smallest line.
            if (entries[i].text.size() == task.depth) {
                line = std::uint32_t(entries[i].line) + 1;
                while (i < task.end && entries[i].text.size() == task.depth)
                    ++i;
            }
            groups.clear();
            while (i < task.end) {
                const char16_t c = entries[i].text.at(task.depth).unicode();
                std::size_t j = i + 1;
                while (j < task.end && entries[j].text.at(task.depth).unicode() == c)
                    ++j;
                groups.push_back({c, {i, j}});
                i = j;
            }
            const auto n = std::uint32_t(groups.size());
            // With no longer entries left, all entries of the task end here and line is not zero.
            // A root gets a record even without edges, because m_rootNode has to hold an offset.
            if (n == 0 && task.parentSlot != kNone) {
                m_pool[task.parentSlot] = kLeaf | line;
                continue;
            }
            const auto offset = std::uint32_t(m_pool.size());
            m_pool.push_back(line);
            m_pool.push_back(0);
            m_pool.push_back(n);
            const std::size_t charsAt = m_pool.size();
            // Reserves the edge characters, two to a word, and the child words: three edges take 2
            // + 3 words after the three-word header. The character pointer is taken only
            // afterwards, since resizing can move the pool.
            m_pool.resize(m_pool.size() + (n + 1) / 2 + n, 0);
            auto* chars = reinterpret_cast<char16_t*>(m_pool.data() + charsAt);
            for (std::uint32_t g = 0; g < n; ++g)
                chars[g] = groups[g].first;
            const std::size_t childrenAt = charsAt + (n + 1) / 2;
            // Pushed in reverse because the stack is emptied from its end, which makes the first
            // edge the next task.
            for (std::uint32_t g = n; g-- > 0;)
                tasks.push_back({groups[g].second.first, groups[g].second.second, task.depth + 1,
                                 std::uint32_t(childrenAt + g)});
            if (task.parentSlot == kNone)
                m_rootNode[k] = offset;
            else
                m_pool[task.parentSlot] = offset;
        }
    }

    // Children always lie behind their parent, so one backward pass over the
    // nodes settles the smallest line below each. Collect the node offsets first.
    std::vector<std::uint32_t> nodes;
    for (std::size_t o = 0; o < m_pool.size();) {
        nodes.push_back(std::uint32_t(o));
        const std::uint32_t n = m_pool[o + 2];
        o += 3 + (n + 1) / 2 + n;
    }
    for (std::size_t i = nodes.size(); i-- > 0;) {
        std::uint32_t* node = m_pool.data() + nodes[i];
        const std::uint32_t n = node[2];
        const std::uint32_t* children = node + 3 + (n + 1) / 2;
        // Takes the minimum over each child's own line and the smallest line below it, ignoring
        // zeros. A leaf holding 5 and a child record with 0 and 3 give 3.
        std::uint32_t best = 0;
        for (std::uint32_t c = 0; c < n; ++c) {
            std::uint32_t own = children[c] & ~kLeaf;
            std::uint32_t deeper = 0;
            if (!(children[c] & kLeaf)) {
                own = m_pool[children[c]];
                deeper = m_pool[children[c] + 1];
            }
            for (const std::uint32_t candidate : {own, deeper}) {
                if (candidate != 0 && (best == 0 || candidate < best))
                    best = candidate;
            }
        }
        node[1] = best;
    }
    for (int k = 0; k < kDictOrdinals; ++k) {
        if (m_rootNode[k] != kNone)
            m_root[k] = {m_pool[m_rootNode[k]], m_pool[m_rootNode[k] + 1]};
    }
    // Comes last because the table copies child words, which are final only once every node has
    // been placed.
    buildPairTable();
}

DictPrefixIndex::Match DictPrefixIndex::find(QStringView rest) const
{
    Match match;
    if (rest.isEmpty() || m_root.empty())
        return match;
    const int k = dictCharOrdinal(rest.at(0).unicode());
    if (k < 0)
        return match;
    const char16_t* text = reinterpret_cast<const char16_t*>(rest.utf16());
    const qsizetype size = rest.size();
    const Root root = m_root[k];
    std::uint32_t best = root.line; // line + 1, 0: none yet
    int bestLength = 1;
    // Nothing further down can beat the line already found.
    if (size >= 2 && root.below != 0 && (best == 0 || root.below < best)) {
        const Pair* second = secondNode(text[0], text[1]);
        if (second && (second->ref & kLeaf)) {
            const std::uint32_t leafLine = second->ref & ~kLeaf;
            if (best == 0 || leafLine < best) {
                best = leafLine;
                bestLength = 2;
            }
        } else if (second) {
            const std::uint32_t* pool = m_pool.data();
            const std::uint32_t* node = pool + second->ref;
            if (node[0] != 0 && (best == 0 || node[0] < best)) {
                best = node[0];
                bestLength = 2;
            }
            for (qsizetype i = 2; i < size; ++i) {
                const std::uint32_t below = node[1];
                // The smallest line below already comes after the best one, so no deeper word can
                // replace it.
                if (below == 0 || (best != 0 && below > best))
                    break;
                const std::uint32_t n = node[2];
                const char16_t* chars = edgeChars(node);
                const char16_t c = text[i];
                std::uint32_t at = n;
                // Both searches leave at equal to n when the character has no edge. The binary one
                // depends on the edges being sorted by code unit, as entryLess orders them.
                if (n <= 8) {
                    for (std::uint32_t e = 0; e < n; ++e) {
                        if (chars[e] == c) {
                            at = e;
                            break;
                        }
                    }
                } else {
                    const char16_t* it = std::lower_bound(chars, chars + n, c);
                    if (it != chars + n && *it == c)
                        at = std::uint32_t(it - chars);
                }
                if (at == n)
                    break;
                // Skips the three header words and the packed characters to reach the child word
                // with the same position as the matched edge.
                const std::uint32_t next = node[3 + (n + 1) / 2 + at];
                if (next & kLeaf) {
                    const std::uint32_t leafLine = next & ~kLeaf;
                    if (best == 0 || leafLine < best) {
                        best = leafLine;
                        bestLength = int(i + 1);
                    }
                    break;
                }
                node = pool + next;
                if (node[0] != 0 && (best == 0 || node[0] < best)) {
                    best = node[0];
                    bestLength = int(i + 1);
                }
            }
        }
    }
    if (best != 0) {
        match.line = int(best - 1);
        match.length = bestLength;
    }
    return match;
}
