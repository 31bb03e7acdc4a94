#pragma once

#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// Answers "which is the first line of this first-character group, in file
// order, that the text begins with" without walking the group line by line.
//
// The biggest groups of a real dictionary hold thousands of words, so a linear
// scan per text position is far too slow. Each group becomes a trie over the
// lines it may return; every trie node remembers the smallest line number that
// spells it, and the smallest line number below it, so one walk along the text
// finds the same line a scan of the group would find.
class DictPrefixIndex
{
public:
    // `lines` are the words in file order, `index` the first-character index
    // (kDictIndexSlots entries). A group k covers lines index[k]..index[k+1];
    // groups whose bounds are unusable are left out, as a lookup never searches them.
    void build(const QStringList& lines, const std::vector<qint32>& index);
    void clear();

    // The line number of the first line of the group of rest's first character
    // that is a non-empty prefix of `rest`, or -1.
    int find(QStringView rest) const;

    // Nodes and edges held, for the curious (tests, statistics).
    std::size_t nodeCount() const { return m_nodes.size(); }

private:
    struct Node
    {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        std::int32_t line = -1;     // smallest line spelling exactly this node, -1 none
        std::int32_t minBelow = -1; // smallest such line among the descendants, -1 none
    };

    int child(const Node& node, char16_t c) const;

    std::vector<std::int32_t> m_root; // per ordinal: node of the group's first character, -1 none
    std::vector<Node> m_nodes;
    std::vector<char16_t> m_edgeChar; // per node, its edges sorted by character
    std::vector<std::uint32_t> m_edgeNode;
};
