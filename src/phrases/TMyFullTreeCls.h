#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class PhraseTreeItem;
class PhraseTreeModel;
class tNodeData;
class tNodeDataList;

// Reads an XML phrase file ("Shortword") as a tree of entries that are not
// stored: IDs are 0 (the file's numbers are not used), so whatever is taken
// over from it becomes new rows. The whole file is checked when it is loaded;
// a file with a damaged field is refused as a whole.
class TMyFullTreeCls
{
public:
    static constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;
    // Pages, categories and phrases nest a few levels; far deeper is hostile.
    static constexpr int kMaxDepth = 64;

    bool LoadXmlFile(const QString& Xmlfile);
    bool LoadXml(const QByteArray& bytes);
    // Why the last load failed.
    QString errorString() const { return m_error; }

    // The entries of the top level / below a category of the file, each
    // level ordered by Sort among entries of the same kind.
    bool GetRootNodeList(tNodeDataList& list) const;
    bool GetSubNodeList(const tNodeData& PNode, tNodeDataList& list) const;
    // Shows the entries below PNodeData (the top level when null) under
    // PTreeNode (the model's root when null), each category with its subtree.
    void FillTreeNodes(PhraseTreeModel& model, PhraseTreeItem* PTreeNode, const tNodeData* PNodeData) const;
    // How many entries the file holds, at every level.
    int entryCount() const { return m_entries; }

private:
    bool fail(const QString& error);
    bool check(const QDomElement& parent, int depth);
    void readLevel(const QDomElement& parent, tNodeDataList& list) const;

    QDomDocument m_doc;
    QDomElement m_root;
    QString m_error;
    int m_entries = 0;
};
