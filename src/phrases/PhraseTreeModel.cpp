/*
 * Presents a tree of PhraseTreeItem nodes to Qt views as a single column. An index carries its
 * item's pointer; itemAt and indexOf translate between the two, with the hidden root standing for
 * the invalid index. addItem, removeItem, moveItem and clear wrap their edits of the child lists
 * in Qt's begin and end calls, so that views stay in step. Look-ups by ID walk the tree in display
 * order.
 */
#include "PhraseTreeModel.h"

PhraseTreeModel::PhraseTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<PhraseTreeItem>(nullptr, nullptr))
{
}

PhraseTreeModel::~PhraseTreeModel() = default;

PhraseTreeItem* PhraseTreeModel::itemAt(const QModelIndex& index) const
{
    // An index of another model yields the root too, because its internal pointer need not be one
    // of these items.
    if (!index.isValid() || index.model() != this)
        return m_root.get();
    return static_cast<PhraseTreeItem*>(index.internalPointer());
}

QModelIndex PhraseTreeModel::indexOf(const PhraseTreeItem* item) const
{
    if (!item || item == m_root.get() || !item->parent())
        return {};
    return createIndex(item->row(), 0, const_cast<PhraseTreeItem*>(item));
}

QModelIndex PhraseTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0)
        return {};
    PhraseTreeItem* child = itemAt(parent)->child(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex PhraseTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(itemAt(child)->parent());
}

int PhraseTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return itemAt(parent)->childCount();
}

int PhraseTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PhraseTreeModel::data(const QModelIndex& index, int role) const
{
    // An invalid index leads to the root, which has no entry, so data() would dereference null.
    if (!index.isValid())
        return {};
    const tNodeData& node = itemAt(index)->data();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node.GetTreeText();
    case TypeRole:
        return node._Type != 0 ? 1 : 0;
    case IdRole:
        return node.ID;
    case TextRole:
        return node.GetNameText(false);
    case ShortKeyRole:
        return node.ShortKey;
    default:
        return {};
    }
}

Qt::ItemFlags PhraseTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

PhraseTreeItem* PhraseTreeModel::addItem(PhraseTreeItem* parent, int row, std::shared_ptr<tNodeData> data)
{
    if (!parent)
        parent = m_root.get();
    // The row is settled before beginInsertRows because views are told the exact place.
    // insertChild's own clamp would come too late and would turn -1 into the first place, not the
    // last.
    if (row < 0 || row > parent->childCount())
        row = parent->childCount();
    beginInsertRows(indexOf(parent), row, row);
    PhraseTreeItem* item =
        parent->insertChild(row, std::make_unique<PhraseTreeItem>(std::move(data), parent));
    endInsertRows();
    return item;
}

void PhraseTreeModel::removeItem(PhraseTreeItem* item)
{
    if (!item || !item->parent())
        return;
    PhraseTreeItem* parent = item->parent();
    const int row = item->row();
    beginRemoveRows(indexOf(parent), row, row);
    // Holding the subtree here delays its destruction until the views have been told that the rows
    // are gone.
    std::unique_ptr<PhraseTreeItem> gone = parent->takeChild(row);
    endRemoveRows();
}

void PhraseTreeModel::moveItem(PhraseTreeItem* item, PhraseTreeItem* newParent, int row)
{
    if (!item || !item->parent())
        return;
    if (!newParent)
        newParent = m_root.get();
    PhraseTreeItem* oldParent = item->parent();
    const int oldRow = item->row();
    // Views see a removal followed by an insertion, so persistent indexes into the subtree do not
    // survive, while item pointers do. newParent must lie outside the moved subtree.
    beginRemoveRows(indexOf(oldParent), oldRow, oldRow);
    std::unique_ptr<PhraseTreeItem> taken = oldParent->takeChild(oldRow);
    endRemoveRows();
    // Checked after the removal, when the item no longer counts: with three siblings, moving row 0
    // to row 2 leaves two children and puts the item last.
    if (row < 0 || row > newParent->childCount())
        row = newParent->childCount();
    beginInsertRows(indexOf(newParent), row, row);
    newParent->insertChild(row, std::move(taken));
    endInsertRows();
}

void PhraseTreeModel::itemChanged(PhraseTreeItem* item)
{
    // Null and the root both give an invalid index, and nothing is emitted for them.
    const QModelIndex at = indexOf(item);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}

void PhraseTreeModel::clear()
{
    beginResetModel();
    // Each returned pointer is dropped at once, which destroys that page and its subtree; going
    // from the end avoids shifting the rest.
    while (m_root->childCount() > 0)
        m_root->takeChild(m_root->childCount() - 1);
    endResetModel();
}

void PhraseTreeModel::collect(PhraseTreeItem* item, std::vector<PhraseTreeItem*>& out)
{
    out.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

std::vector<PhraseTreeItem*> PhraseTreeModel::displayOrder() const
{
    std::vector<PhraseTreeItem*> out;
    for (int i = 0; i < m_root->childCount(); ++i)
        collect(m_root->child(i), out);
    return out;
}

PhraseTreeItem* PhraseTreeModel::findItem(int ID, bool category) const
{
    // The list starts below the root, whose missing entry could not be read here. The kind is
    // compared as well, so a phrase and a category with the same ID are told apart.
    for (PhraseTreeItem* item : displayOrder()) {
        if (item->data().ID == ID && item->isCategory() == category)
            return item;
    }
    return nullptr;
}
