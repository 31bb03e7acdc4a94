#pragma once

#include "AnsiLimitedText.h"
#include "KeywordList.h"
#include "base/Currency.h"

#include <QDomElement>
#include <QString>
#include <QStringList>

// One knowledge-base entry, quick phrase, quick-phrase category or search
// result in memory.
class SynonymTable;
class TMyDict;
class WordCommonness;

class tNodeData
{
public:
    // A new knowledge-base entry for a question and its answer, keyed with the
    // dictionary words of the question (none without a dictionary) that carry
    // meaning: words common in any talk (可以, 不会) by `commonness` and the
    // synonym table's fillers (这件, 请问) are left out when given, else every
    // learned question about anything would add them to its entry and match
    // the next question that has them. What self-learning and every import store.
    static tNodeData LearnedPair(const QString& question, const QString& answer, const TMyDict* dict,
                                 const WordCommonness* commonness, const SynonymTable* synonyms);

    int ID = 0;       // tSmartDb.iSmartId of an entry, tNodeData.ID of a category; 0 until stored
    int PID = 0;      // entry: iClassID (-1 for a knowledge-base entry); category: parent category
    int _Type = 0;    // 0: entry; otherwise a category of that iType
    QStringList Name; // the answer or category name, one item per line
    AnsiLimitedText cAdvisoryMsg; // the question the entry answers (at most 255 GBK bytes)
    KeywordList WordList;         // the entry's keywords, sorted, no repeats
    QString ShortKey;
    QDomElement Node;         // the element of a phrase file the node stands for, or null
    int Sort = 0;             // position among its siblings; in search results the 0-based rank
    Currency fScore;          // search score: -1 exact question, 0 text search, positive keyword score
    void* TreeNode = nullptr; // the visual tree item that shows the node (the windows' business)
    int iCateType = 1;        // 0 knowledge-base entry, 1 quick phrase
    int iFrequency = 1;       // use count
    int AdvisoryKeyCount = 0; // keywords of the question the node was found for
    bool bShow = true;        // the prompt window still lists it

    // The lines joined: with IsNotEnter true they run together; otherwise they
    // are joined by CR LF without a final line break.
    QString GetNameText(bool IsNotEnter) const;
    // GetNameText(false), first 50 characters.
    QString GetShortNameText() const;
    // The lines run together, cut to 100 characters plus "..." when longer, and
    // "[ShortKey]" in front when there is a short key.
    QString GetTreeText() const;
    // The numbered line of a search result with its similarity, match degree
    // and use count.
    QString GetTreeTextAndId(int ID) const;
    // Match degree in percent: whole matched keywords against AdvisoryKeyCount.
    int GetPP() const;
    // A quick phrase placed in a category.
    bool IsShort() const { return iCateType == 1 && PID >= 0; }

    // Sets Sort, and the "Sort" attribute of Node when there is one.
    void SetSort(int Value);
    // The "SubSort" attribute of Node; 0 without Node or attribute.
    int SubSort() const;
    // SubSort + 1, written back to Node; 0 without Node.
    int GetNewSubSort();
    // Removes Node from its parent element; false without Node or parent.
    bool DeleteNode();

    // Replaces Name by the lines of `text`.
    void SetNameText(const QString& text);

private:
    // Lines run together, cut to 100 characters plus "...".
    QString treeTextWithoutKey() const;
};
