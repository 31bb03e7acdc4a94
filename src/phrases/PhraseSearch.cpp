#include "PhraseSearch.h"

#include "PhraseTreeModel.h"
#include "PinyinTable.h"

#include "matching/tNodeData.h"

#include <algorithm>
#include <string>

namespace {
char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool containsAsciiCaseless(const QString& text, const QString& key)
{
    const qsizetype n = text.size();
    const qsizetype m = key.size();
    if (m == 0 || m > n)
        return m == 0;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* k = reinterpret_cast<const char16_t*>(key.utf16());
    const char16_t first = asciiUpper(k[0]);
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (asciiUpper(t[i]) != first)
            continue;
        qsizetype j = 1;
        while (j < m && asciiUpper(t[i + j]) == asciiUpper(k[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether the characters of text from `at` on read as key from `pos` on.
bool readsFrom(const char16_t* text, qsizetype n, qsizetype at, const std::string& key, std::size_t pos)
{
    if (pos == key.size())
        return true;
    if (at >= n)
        return false;
    const char16_t c = text[at];
    if (isLetter(c))
        return char(c | 0x20) == key[pos] && readsFrom(text, n, at + 1, key, pos + 1);
    // Every way on starts with a syllable whose first letter is the next one.
    if (!(PinyinTable::initials(c) & (1u << unsigned(key[pos] - 'a'))))
        return false;
    const std::string_view rest = std::string_view(key).substr(pos);
    for (const std::string_view syllable : PinyinTable::readings(c)) {
        // The whole syllable, then the rest of the key on the next character.
        if (rest.substr(0, syllable.size()) == syllable &&
            readsFrom(text, n, at + 1, key, pos + syllable.size()))
            return true;
        // The key ends in the middle of this syllable: still being typed.
        if (rest.size() < syllable.size() && syllable.substr(0, rest.size()) == rest)
            return true;
        // The initial alone, "zh", "ch" and "sh" as one or two letters.
        if (syllable[0] == rest[0] && readsFrom(text, n, at + 1, key, pos + 1))
            return true;
        if (syllable.size() > 1 && syllable[1] == 'h' && rest.size() > 1 && rest[1] == 'h' &&
            syllable[0] == rest[0] && readsFrom(text, n, at + 1, key, pos + 2))
            return true;
    }
    return false;
}

// The phrase as the search compares it; a phrase of one line is its line,
// without joining (a search walks thousands of phrases per key press).
QString searchText(const tNodeData& phrase)
{
    if (phrase.Name.size() == 1 && !phrase.Name.front().isEmpty())
        return phrase.Name.front();
    return phrase.GetNameText(false);
}

QString normalisedKey(const QString& FKey)
{
    return FKey.trimmed();
}
} // namespace

bool PhraseSearch::matchesPinyin(const QString& text, const QString& key)
{
    if (key.isEmpty() || key.size() > kMaxPinyinKey)
        return false;
    std::string lower;
    lower.reserve(std::size_t(key.size()));
    for (const QChar c : key) {
        if (!isLetter(c.unicode()))
            return false;
        lower.push_back(char(c.unicode() | 0x20));
    }
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const unsigned first = 1u << unsigned(lower[0] - 'a');
    for (qsizetype at = 0; at < n; ++at) {
        // Only a character that can start the reading is worth a walk.
        if (!isLetter(t[at]) && !(PinyinTable::initials(t[at]) & first))
            continue;
        if (readsFrom(t, n, at, lower, 0))
            return true;
    }
    return false;
}

bool PhraseSearch::matches(const QString& text, const QString& key)
{
    return containsAsciiCaseless(text, key) || matchesPinyin(text, key);
}

PhraseTreeItem* PhraseSearch::DoFPage(const PhraseTreeModel& model, Direction direction, const QString& FKey,
                                      const PhraseTreeItem* activePage, const PhraseTreeItem* selected)
{
    const QString key = normalisedKey(FKey);
    if (key.isEmpty())
        return nullptr;
    const std::vector<PhraseTreeItem*> order = model.displayOrder();
    const auto position = [&](const PhraseTreeItem* item) {
        const auto it = std::find(order.begin(), order.end(), item);
        return it == order.end() ? qsizetype(-1) : qsizetype(it - order.begin());
    };
    qsizetype start = 0;
    const qsizetype selectedAt = position(selected);
    if (direction == Direction::Down) {
        start = selectedAt >= 0 ? selectedAt + 1 : std::max<qsizetype>(position(activePage), 0);
    } else if (direction == Direction::Up) {
        if (selectedAt >= 0) {
            start = selectedAt - 1;
        } else {
            // The last entry of the active page.
            start = qsizetype(order.size()) - 1;
            const qsizetype page = position(activePage);
            if (page >= 0) {
                std::vector<PhraseTreeItem*> items;
                PhraseTreeModel::collect(order[std::size_t(page)], items);
                start = page + qsizetype(items.size()) - 1;
            }
        }
    }
    const qsizetype step = direction == Direction::Up ? -1 : 1;
    for (qsizetype i = start; i >= 0 && i < qsizetype(order.size()); i += step) {
        PhraseTreeItem* item = order[std::size_t(i)];
        if (!item->isCategory() && matches(searchText(item->data()), key))
            return item;
    }
    return nullptr;
}

std::vector<PhraseTreeItem*> PhraseSearch::findAll(const PhraseTreeModel& model, const QString& FKey, int max)
{
    std::vector<PhraseTreeItem*> found;
    const QString key = normalisedKey(FKey);
    if (key.isEmpty())
        return found;
    for (PhraseTreeItem* item : model.displayOrder()) {
        if (int(found.size()) >= max)
            break;
        if (!item->isCategory() && matches(searchText(item->data()), key))
            found.push_back(item);
    }
    return found;
}
