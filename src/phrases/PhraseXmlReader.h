#pragma once

#include <QString>

#include <functional>
#include <vector>

class tNodeData;

// Reads an XML phrase file ("Shortword") as a stream, a block at a time,
// without building its document: an import of a file with a hundred thousand
// entries holds one entry and one number per entry, not the file's tree.
//
// check() reads the whole file once and refuses it as a whole (damaged XML,
// a field that is not Base64 text, a "Sort" that is no number, nesting deeper
// than kMaxDepth, a text field after the entry's sub-entries); it also works
// out where each entry goes among the entries of its kind at its level (the
// order TMyFullTreeCls shows). read() then hands over the entries in file
// order, a category before its sub-entries, each with that place.
class PhraseXmlReader
{
public:
    static constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    // entry: IDs and PID 0, Sort as in the file; depth: 1 for the file's top
    // level; place: 0-based position among the entries of the same kind
    // (categories or phrases) of its level. May throw to stop the reading.
    using Visit = std::function<void(tNodeData& entry, int depth, int place)>;

    bool check(const QString& path);
    // Only after a successful check() of the same file.
    bool read(const QString& path, const Visit& visit);

    QString errorString() const { return m_error; }
    int entryCount() const { return m_entries; }
    // Whether the file's top level holds phrases (a new page needs categories).
    bool topLevelHasPhrases() const { return m_topLevelPhrases; }

private:
    bool parse(const QString& path, const Visit* visit);
    bool fail(const QString& error);

    std::vector<int> m_places; // by entry, in file order
    QString m_error;
    int m_entries = 0;
    bool m_topLevelPhrases = false;
};
