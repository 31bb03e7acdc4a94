#pragma once

#include <QDomElement>
#include <QString>

#include <memory>
#include <vector>

class TMenuNode;
class tMenuDState;

// The flat list of a menu's entries in pre-order (an entry, its descendants,
// then its next sibling). The list owns the entries.
class TMenuNodeList
{
public:
    TMenuNodeList();
    ~TMenuNodeList();
    TMenuNodeList(const TMenuNodeList&) = delete;
    TMenuNodeList& operator=(const TMenuNodeList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuNode* Item(int index) const;
    TMenuNode* First() const { return m_items.empty() ? nullptr : m_items.front().get(); }

    // Takes ownership and appends.
    TMenuNode* Add(std::unique_ptr<TMenuNode> node);
    // Removes an entry from the list and hands it back to the caller.
    std::unique_ptr<TMenuNode> Take(TMenuNode* node);

    // Appends every entry below PNode, each child tagged tag + "-" + k and
    // followed by its own descendants.
    void FillNodeList(const QDomElement& PNode, const QString& tag);
    // Appends only the direct child entries of PNode; returns them in order.
    std::vector<TMenuNode*> GetNodeList(const QDomElement& PNode, const QString& tag);

    // The first entry whose tag equals the text exactly.
    TMenuNode* GetMenuNode(const QString& MStateStr) const;
    TMenuNode* GetMenuNode(const tMenuDState& MenuDState) const;
    // The entry tagged MStateStr + "-" + AnswersMsgStr.
    TMenuNode* GetMenuNode(const QString& MStateStr, const QString& AnswersMsgStr) const;
    // The entry whose tag equals the stored cTag of the XML parent of the
    // entry's element; none for the root entry or when nothing matches.
    TMenuNode* GetParentNode(const TMenuNode* MenuNode) const;

    void FreeNodeList();

private:
    std::vector<std::unique_ptr<TMenuNode>> m_items;
};

// The child entry elements of an entry element: its first Node child element
// and every sibling element after it.
std::vector<QDomElement> menuChildElements(const QDomElement& PNode);
