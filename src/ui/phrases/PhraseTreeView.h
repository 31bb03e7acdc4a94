#pragma once

#include <QTreeView>

#include <functional>
#include <vector>

class PhraseTreeItem;
class PhraseTreeModel;

// A tree of phrases on a PhraseTreeModel: a page of the quick-phrase window
// (showing one page's root with its subtree) or a phrase file's preview.
// Entries dragged from one such tree carry the tree they come from; what a
// drop does is the owner's business.
class PhraseTreeView : public QTreeView
{
    Q_OBJECT

public:
    static const QString kMimeType;

    PhraseTreeView(PhraseTreeModel& model, QWidget* parent = nullptr);

    PhraseTreeModel& phraseModel() const { return m_model; }
    // Shows only this page of the model (null: every top-level entry).
    void showPage(PhraseTreeItem* page);
    PhraseTreeItem* page() const { return m_page; }
    PhraseTreeItem* currentEntry() const;
    // The selected entries in the order they were selected.
    std::vector<PhraseTreeItem*> selectedEntries() const;
    PhraseTreeItem* entryAt(const QPoint& viewportPos) const;
    void selectEntry(PhraseTreeItem* item);
    // Whether the seller may drag entries out of this tree.
    void setEntriesDraggable(bool on) { m_draggable = on; }
    bool entriesDraggable() const { return m_draggable; }

    // Whether a drop from `source` (null for text from another program) is
    // taken; what it does.
    std::function<bool(PhraseTreeView* source)> acceptsDrop;
    std::function<void(PhraseTreeView* source, PhraseTreeItem* target, const QMimeData* data)> dropped;

    // The tree a drag now running started from (null when none).
    static PhraseTreeView* dragSource();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takes(const QMimeData* data) const;
    void hideOtherPages();

    PhraseTreeModel& m_model;
    PhraseTreeItem* m_page = nullptr;
    bool m_draggable = false;
    QPoint m_pressedAt;
    bool m_pressedOnEntry = false;
};
