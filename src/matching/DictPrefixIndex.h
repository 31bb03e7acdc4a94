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
//
// The trie is laid out depth first in one array, a node's edges inline behind
// it, so that a walk mostly reads memory it has just fetched.
class DictPrefixIndex
{
public:
    struct Match
    {
        int line = -1;  // -1: no word
        int length = 0; // characters of the word
    };

    // `lines` are the words in file order, `index` the first-character index
    // (kDictIndexSlots entries). A group k covers lines index[k]..index[k+1];
    // groups whose bounds are unusable are left out, as a lookup never searches them.
    void build(const QStringList& lines, const std::vector<qint32>& index);
    void clear();

    // The first line of the group of rest's first character that is a
    // non-empty prefix of `rest`, with its length.
    Match find(QStringView rest) const;

    // Asks the processor to fetch what a lookup of a text starting with these
    // two characters will read first. Segmentation calls it for the positions
    // the next word may start at, so that those memory reads overlap.
    void prefetch(char16_t first, char16_t second) const;

    std::size_t memoryBytes() const
    {
        return m_pool.size() * sizeof(std::uint32_t) + m_pairs.size() * sizeof(Pair) +
               m_root.size() * sizeof(Root) + m_rootNode.size() * sizeof(std::uint32_t);
    }

private:
    // Node record at offset o of m_pool:
    //   [o]     smallest line spelling exactly this node, plus one (0: none)
    //   [o + 1] smallest such line among the descendants, plus one (0: none)
    //   [o + 2] number of edges n
    //   then (n + 1) / 2 words holding the n edge characters (sorted, 16 bits each)
    //   then n words holding the children's offsets; a child without children
    //   has no record, its word holds its line plus one with the top bit set
    struct Root
    {
        std::uint32_t line = 0;  // smallest line of the one-character word, plus one (0: none)
        std::uint32_t below = 0; // smallest line of a longer word of the group, plus one (0: none)
    };

    // The node of a group's first two characters, found by hashing them: the
    // first step is where the big groups fan out into thousands of edges.
    // Eight bytes, so that the table stays small enough to be mostly cached.
    struct Pair
    {
        std::uint32_t key = 0; // first << 16 | second; 0: empty slot
        std::uint32_t ref = 0; // the node's offset, or a leaf's line (as on an edge)
    };
    const Pair* secondNode(char16_t first, char16_t second) const;
    void buildPairTable();

    std::vector<Root> m_root;              // per ordinal
    std::vector<std::uint32_t> m_rootNode; // per ordinal: offset of the group's node, or kNone
    std::vector<std::uint32_t> m_pool;
    std::vector<Pair> m_pairs; // open addressing, linear probing
    unsigned m_pairShift = 64;
};
