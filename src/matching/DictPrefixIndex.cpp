#include "DictPrefixIndex.h"

#include "TDictH.h"

#include <algorithm>
#include <utility>

namespace {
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
    return a.line < b.line;
}

struct Task
{
    std::uint32_t node;
    std::size_t begin;
    std::size_t end;
    qsizetype depth; // every entry of [begin, end) shares its first `depth` characters
};
} // namespace

void DictPrefixIndex::clear()
{
    m_root.clear();
    m_nodes.clear();
    m_edgeChar.clear();
    m_edgeNode.clear();
}

void DictPrefixIndex::build(const QStringList& lines, const std::vector<qint32>& index)
{
    clear();
    m_root.assign(kDictOrdinals, -1);
    if (index.size() < std::size_t(kDictIndexSlots))
        return;
    const qsizetype lineCount = lines.size();

    // Lines bucketed by the ordinal of their first character, in file order.
    std::vector<std::int32_t> bucketStart(kDictOrdinals + 1, 0);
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
    for (int k = 0; k < kDictOrdinals; ++k) {
        const qint32 s = index[k];
        const qint32 e = index[k + 1];
        if (s < 0 || e < 0 || s >= lineCount || e >= lineCount || e < s)
            continue;
        // Only lines that start with character k can begin a text starting with it.
        const auto first = bucketLines.begin() + bucketStart[k];
        const auto last = bucketLines.begin() + bucketStart[k + 1];
        const auto lo = std::lower_bound(first, last, s);
        const auto hi = std::upper_bound(lo, last, e);
        if (lo == hi)
            continue;
        entries.clear();
        for (auto it = lo; it != hi; ++it)
            entries.push_back({QStringView(lines.at(*it)), *it});
        std::sort(entries.begin(), entries.end(), entryLess);

        const auto root = std::uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        m_root[k] = std::int32_t(root);
        tasks.push_back({root, 0, entries.size(), 1});
        while (!tasks.empty()) {
            const Task task = tasks.back();
            tasks.pop_back();
            std::size_t i = task.begin;
            // Entries that end here come first in the order; the first has the smallest line.
            if (entries[i].text.size() == task.depth) {
                m_nodes[task.node].line = entries[i].line;
                while (i < task.end && entries[i].text.size() == task.depth)
                    ++i;
            }
            if (i == task.end)
                continue;
            const auto firstEdge = std::uint32_t(m_edgeChar.size());
            std::uint32_t edgeCount = 0;
            while (i < task.end) {
                const char16_t c = entries[i].text.at(task.depth).unicode();
                std::size_t j = i + 1;
                while (j < task.end && entries[j].text.at(task.depth).unicode() == c)
                    ++j;
                const auto node = std::uint32_t(m_nodes.size());
                m_nodes.emplace_back();
                m_edgeChar.push_back(c);
                m_edgeNode.push_back(node);
                tasks.push_back({node, i, j, task.depth + 1});
                ++edgeCount;
                i = j;
            }
            m_nodes[task.node].firstEdge = firstEdge;
            m_nodes[task.node].edgeCount = edgeCount;
        }
    }

    // Children always come after their parent, so one backward pass settles minBelow.
    for (std::size_t n = m_nodes.size(); n-- > 0;) {
        Node& node = m_nodes[n];
        std::int32_t best = -1;
        for (std::uint32_t e = node.firstEdge; e < node.firstEdge + node.edgeCount; ++e) {
            const Node& c = m_nodes[m_edgeNode[e]];
            for (const std::int32_t candidate : {c.line, c.minBelow}) {
                if (candidate >= 0 && (best < 0 || candidate < best))
                    best = candidate;
            }
        }
        node.minBelow = best;
    }
}

int DictPrefixIndex::child(const Node& node, char16_t c) const
{
    const char16_t* keys = m_edgeChar.data() + node.firstEdge;
    const std::uint32_t n = node.edgeCount;
    if (n <= 8) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (keys[i] == c)
                return int(m_edgeNode[node.firstEdge + i]);
        }
        return -1;
    }
    const char16_t* it = std::lower_bound(keys, keys + n, c);
    if (it == keys + n || *it != c)
        return -1;
    return int(m_edgeNode[node.firstEdge + std::uint32_t(it - keys)]);
}

int DictPrefixIndex::find(QStringView rest) const
{
    if (rest.isEmpty() || m_root.empty())
        return -1;
    const int k = dictCharOrdinal(rest.at(0).unicode());
    if (k < 0 || m_root[k] < 0)
        return -1;
    const char16_t* text = reinterpret_cast<const char16_t*>(rest.utf16());
    const Node* node = &m_nodes[m_root[k]];
    std::int32_t best = node->line;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        // Nothing further down can beat the line already found.
        if (node->minBelow < 0 || (best >= 0 && node->minBelow > best))
            break;
        const int next = child(*node, text[i]);
        if (next < 0)
            break;
        node = &m_nodes[next];
        if (node->line >= 0 && (best < 0 || node->line < best))
            best = node->line;
    }
    return best;
}
