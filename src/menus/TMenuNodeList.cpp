/*
 * Keeps a menu's entries in one flat, owning list and finds them by position tag. A tag is the
 * parent's tag plus "-" and the child's number from 1, so moving down the menu is a text join and
 * an exact match, while moving up goes through the XML parent. Filling appends without clearing,
 * so FreeNodeList has to run before a menu is read anew, or old entries with the same tags are
 * found first.
 */
#include "TMenuNodeList.h"

#include "TMenuNode.h"
#include "tMenuDState.h"

#include <algorithm>

TMenuNodeList::TMenuNodeList() = default;
TMenuNodeList::~TMenuNodeList() = default;

std::vector<QDomElement> menuChildElements(const QDomElement& PNode)
{
    std::vector<QDomElement> children;
    if (PNode.isNull())
        return children;
    for (QDomElement e = PNode.firstChildElement(QStringLiteral("Node")); !e.isNull();
         e = e.nextSiblingElement())
        children.push_back(e);
    return children;
}

TMenuNode* TMenuNodeList::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

TMenuNode* TMenuNodeList::Add(std::unique_ptr<TMenuNode> node)
{
    // The vector may reallocate, but that moves only the owning pointers, so entry addresses
    // returned earlier still hold.
    m_items.push_back(std::move(node));
    return m_items.back().get();
}

std::unique_ptr<TMenuNode> TMenuNodeList::Take(TMenuNode* node)
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [node](const auto& p) { return p.get() == node; });
    if (it == m_items.end())
        return nullptr;
    std::unique_ptr<TMenuNode> result = std::move(*it);
    m_items.erase(it);
    return result;
}

void TMenuNodeList::FillNodeList(const QDomElement& PNode, const QString& tag)
{
    // Depth-first without recursion; the stack holds the remaining siblings
    // of every open level.
    struct Level
    {
        std::vector<QDomElement> children;
        size_t next = 0;
        QString tag;
    };
    std::vector<Level> stack;
    stack.push_back({menuChildElements(PNode), 0, tag});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.children.size()) {
            stack.pop_back();
            continue;
        }
        // Advances before the push below, which may reallocate the stack and leave level dangling;
        // k counts from 1.
        const size_t k = ++level.next;
        auto node = std::make_unique<TMenuNode>();
        node->Node = level.children[k - 1];
        node->GetSubNode();
        // Replaces the tag read from the XML. With tag "1", an entry holding one child and then a
        // sibling come out as 1-1, 1-1-1, 1-2.
        node->cTag = level.tag + u'-' + QString::number(k);
        TMenuNode* added = Add(std::move(node));
        stack.push_back({menuChildElements(added->Node), 0, added->cTag});
    }
}

std::vector<TMenuNode*> TMenuNodeList::GetNodeList(const QDomElement& PNode, const QString& tag)
{
    std::vector<TMenuNode*> result;
    int k = 0;
    for (const QDomElement& element : menuChildElements(PNode)) {
        auto node = std::make_unique<TMenuNode>();
        node->Node = element;
        node->GetSubNode();
        node->cTag = tag + u'-' + QString::number(++k);
        result.push_back(Add(std::move(node)));
    }
    return result;
}

TMenuNode* TMenuNodeList::GetMenuNode(const QString& MStateStr) const
{
    for (const auto& node : m_items) {
        if (node->cTag == MStateStr)
            return node.get();
    }
    return nullptr;
}

TMenuNode* TMenuNodeList::GetMenuNode(const tMenuDState& MenuDState) const
{
    return GetMenuNode(MenuDState.MStateStr());
}

TMenuNode* TMenuNodeList::GetMenuNode(const QString& MStateStr, const QString& AnswersMsgStr) const
{
    // Tag "1-2" and answer "3" look up "1-2-3".
    return GetMenuNode(MStateStr + u'-' + AnswersMsgStr);
}

TMenuNode* TMenuNodeList::GetParentNode(const TMenuNode* MenuNode) const
{
    if (!MenuNode || MenuNode->Node.isNull())
        return nullptr;
    const QDomElement parent = MenuNode->Node.parentNode().toElement();
    if (parent.isNull())
        return nullptr;
    // The stored cTag is the key here, while filled entries carry computed tags; the parent is
    // found only where the two agree.
    const QDomElement tag = parent.firstChildElement(QStringLiteral("cTag"));
    if (tag.isNull())
        return nullptr;
    return GetMenuNode(tag.text().trimmed());
}

void TMenuNodeList::FreeNodeList()
{
    m_items.clear();
}
