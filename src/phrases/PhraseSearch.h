#pragma once

#include <QString>

#include <vector>

class PhraseTreeItem;
class PhraseTreeModel;

// Finding phrases as Chinese typists expect: by text (ASCII letters without
// regard to case, other characters exactly, anywhere in the phrase), and by
// pinyin when the search text is letters: whole syllables ("fahuo"), initials
// ("fh"), or both mixed ("fahuo", "fhuo", "fah"), every reading of a
// character with several ("hang" and "xing" for 行). Only phrases are
// searched, never categories.
class PhraseSearch
{
public:
    enum class Direction {
        Restart, // from the first entry of the first page, forwards
        Down,    // from the entry after the selected one (or the page's first), forwards
        Up,      // from the entry before the selected one (or the page's last), backwards
    };

    // Longer search texts are not tried as pinyin.
    static constexpr int kMaxPinyinKey = 32;

    // Whether a phrase text matches the search text (already trimmed, not empty).
    static bool matches(const QString& text, const QString& key);
    // Whether some run of characters of text reads as key in pinyin.
    static bool matchesPinyin(const QString& text, const QString& key);

    // The next matching phrase in display order (depth first, page after
    // page, never wrapping around), or null. `selected` is the selected item
    // of `activePage`, or null.
    static PhraseTreeItem* DoFPage(const PhraseTreeModel& model, Direction direction, const QString& FKey,
                                   const PhraseTreeItem* activePage, const PhraseTreeItem* selected);
    // Every matching phrase in display order, at most `max`.
    static std::vector<PhraseTreeItem*> findAll(const PhraseTreeModel& model, const QString& FKey, int max);
};
