#pragma once

#include "MenuTreeItem.h"
#include "TMenuNodeList.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

class TMenuNode;
class tMenuDState;

// One reply menu: its XML document, the flat list of its entries with their
// position tags, and its name (the file name without ".xml").
class TMenuInfo
{
public:
    // Largest menu file read, and deepest entry nesting accepted; anything
    // beyond is not a menu anyone edits by hand and is refused as a failed load.
    static constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

    explicit TMenuInfo(const QString& cMenuName = {});
    ~TMenuInfo();
    TMenuInfo(const TMenuInfo&) = delete;
    TMenuInfo& operator=(const TMenuInfo&) = delete;

    QString MenuName;
    QString Remark;
    bool LoadSucc = false;

    const QDomElement& FirstNode() const { return FFirstNode; }
    TMenuNode* FirstMenuNode() const { return FFirstMenuNode; }
    TMenuNodeList& MenuNodeList() { return FMenuNodeList; }
    const TMenuNodeList& MenuNodeList() const { return FMenuNodeList; }
    const QDomDocument& document() const { return FXMLDocument; }

    // Loads a document from a path; false when the file is missing, too large,
    // not XML, lacks NodeList or nests entries too deeply. Sets LoadSucc.
    bool LoadXmlFile(const QString& Xmlfile);
    // Sets MenuName, releases the entries and loads MyMenuPath + name + ".xml";
    // a name that is not a plain file name loads nothing.
    bool LoadMenu(const QString& cMenuName);
    // Reads Remark from NodeList; true when NodeList is present.
    bool GetMenuInfo();
    // Makes sure the named menu is loaded with its entry list:
    //  1 already loaded, 0 loaded now, -1 no menu ("-", empty, or no root
    //  entry), -2 the file could not be loaded.
    int InitMenu(const QString& cMenuName);

    TMenuNode* GetMenuNode(const tMenuDState& MenuDState) const;
    TMenuNode* GetFirstMenuNode() const;
    QString GetDefAnswers() const;

    // Builds the display tree from the document (and the entry list with it).
    void FillAllTreeNodes(MenuTree& TreeNodes, bool ShowTag);
    // Writes Remark into NodeList; false when there is none.
    bool GetRootNode();
    // Rebuilds the whole document from the first top-level item of the tree;
    // tags are renumbered from the structure. False for an empty tree.
    bool ReWriteXml(const MenuTree& TreeNodes);
    // A new entry owned by the entry list, not yet in the document.
    TMenuNode* AddNode();
    bool SaveXmlFile(const QString& Xmlfile) const;
    void FreeNodeList();

    // The menu file's path for a name in the menu folder; empty for an unsafe name.
    static QString menuPath(const QString& cMenuName);

private:
    void newDocument();
    void FillRootTree(MenuTree& TreeNodes, bool ShowTag);
    void FillTreeNodes(MenuTreeItem& parentItem, const QDomElement& PNode, const QString& tag, bool ShowTag);
    MenuTreeItem AddTreeNode(TMenuNode* node, bool ShowTag);
    void AddXmlNode(TMenuNode* node, QDomElement& parent);
    bool GetTreeNode(const MenuTreeItem& PTreeNode, QDomElement& PNode, const QString& tag);

    QDomDocument FXMLDocument;
    QDomElement FRootNode;
    QDomElement FFirstNode;
    TMenuNode* FFirstMenuNode = nullptr;
    TMenuNodeList FMenuNodeList;
};
