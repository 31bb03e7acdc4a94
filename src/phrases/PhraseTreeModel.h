#pragma once

#include "PhraseTreeItem.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

// The phrase library (or a phrase file's preview) as a tree the window shows:
// the top-level items are the pages (the top-level categories), each with its
// categories and phrases below it in display order. It knows nothing of the
// store; TMyFullTreeDbCls keeps it and the store in step.
class PhraseTreeModel : public QAbstractItemModel
{
public:
    enum Role {
        TypeRole = Qt::UserRole + 1, // _Type: 0 phrase, 1 category
        IdRole,                      // ID
        TextRole,                    // the phrase text or category name with its line breaks
        ShortKeyRole,
    };

    explicit PhraseTreeModel(QObject* parent = nullptr);
    ~PhraseTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The invisible item above the pages.
    PhraseTreeItem* rootItem() const { return m_root.get(); }
    int pageCount() const { return m_root->childCount(); }
    PhraseTreeItem* page(int i) const { return m_root->child(i); }
    PhraseTreeItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const PhraseTreeItem* item) const;

    // Adds an item for `data` under `parent` (the root for a page) at `row`
    // (-1: as the last child).
    PhraseTreeItem* addItem(PhraseTreeItem* parent, int row, std::shared_ptr<tNodeData> data);
    // Removes the item with its subtree.
    void removeItem(PhraseTreeItem* item);
    // Takes the item with its subtree to `row` of `newParent` (-1: last);
    // `row` counts the new parent's children without the item.
    void moveItem(PhraseTreeItem* item, PhraseTreeItem* newParent, int row);
    // The entry's text or place among its siblings changed.
    void itemChanged(PhraseTreeItem* item);
    void clear();

    // Every item in display order (depth first), pages in order.
    std::vector<PhraseTreeItem*> displayOrder() const;
    // The items of one page in display order, its root first.
    static void collect(PhraseTreeItem* item, std::vector<PhraseTreeItem*>& out);
    // The first item whose entry has that ID and kind (category or phrase).
    PhraseTreeItem* findItem(int ID, bool category) const;

private:
    std::unique_ptr<PhraseTreeItem> m_root;
};
