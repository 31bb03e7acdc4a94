/*
 * Shows phrases from a shared model, either in full or limited to one top-level page by hiding the
 * other rows, and handles dragging between such trees. A press on an entry followed by enough
 * movement starts a drag, and a file-wide pointer names the source tree while it lasts. The
 * receiving tree asks its owner through acceptsDrop and passes the drop on through dropped,
 * changing no data itself.
 */
#include "PhraseTreeView.h"

#include "phrases/PhraseTreeModel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

const QString PhraseTreeView::kMimeType = QStringLiteral("application/x-verbando-phrase-entries");

namespace {
// Guarded, because tabs can be rebuilt and their trees deleted while a drag is still running; it
// then reads as null.
QPointer<PhraseTreeView> g_dragSource;
}

PhraseTreeView::PhraseTreeView(PhraseTreeModel& model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    setModel(&model);
    header()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setStyleSheet(QStringLiteral("QTreeView::item { height: 25px; }"));
    // Drags start here (the model offers none); drops are the owner's.
    setDragDropMode(QAbstractItemView::DropOnly);
    // A new top-level row would otherwise be visible in the tree of each page. Rows further down
    // need nothing, since they are hidden along with their page.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            hideOtherPages();
    });
    connect(&model, &QAbstractItemModel::rowsMoved, this, [this] { hideOtherPages(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { hideOtherPages(); });
}

void PhraseTreeView::showPage(PhraseTreeItem* page)
{
    m_page = page;
    hideOtherPages();
    if (page)
        expand(m_model.indexOf(page));
}

// Pages are compared by item and not by row number, so the right one stays visible when pages are
// inserted or change places.
void PhraseTreeView::hideOtherPages()
{
    if (!m_page)
        return;
    for (int i = 0; i < m_model.pageCount(); ++i)
        setRowHidden(i, {}, m_model.page(i) != m_page);
}

PhraseTreeItem* PhraseTreeView::currentEntry() const
{
    const QModelIndex at = currentIndex();
    return at.isValid() ? m_model.itemAt(at) : nullptr;
}

// Falls back to the current entry when nothing is selected, so the result is empty only if there
// is neither.
std::vector<PhraseTreeItem*> PhraseTreeView::selectedEntries() const
{
    std::vector<PhraseTreeItem*> entries;
    if (!selectionModel())
        return entries;
    for (const QModelIndex& at : selectionModel()->selectedRows()) {
        if (PhraseTreeItem* item = m_model.itemAt(at))
            entries.push_back(item);
    }
    if (entries.empty()) {
        if (PhraseTreeItem* item = currentEntry())
            entries.push_back(item);
    }
    return entries;
}

PhraseTreeItem* PhraseTreeView::entryAt(const QPoint& viewportPos) const
{
    const QModelIndex at = indexAt(viewportPos);
    return at.isValid() ? m_model.itemAt(at) : nullptr;
}

void PhraseTreeView::selectEntry(PhraseTreeItem* item)
{
    const QModelIndex at = m_model.indexOf(item);
    if (!at.isValid())
        return;
    // The ancestors are opened first, since scrollTo can't bring a row inside a closed branch into
    // view.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(at);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

PhraseTreeView* PhraseTreeView::dragSource()
{
    return g_dragSource.data();
}

// exec() returns when the drag is over, so the source is set for just that time. The data is a
// mere marker; a receiving tree gets the entries from the source tree itself.
void PhraseTreeView::startDrag(Qt::DropActions supportedActions)
{
    if (selectedEntries().empty())
        return;
    auto* data = new QMimeData;
    data->setData(kMimeType, QByteArray("1"));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    g_dragSource = this;
    drag->exec(supportedActions, Qt::MoveAction);
    g_dragSource = nullptr;
}

void PhraseTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt = event->position().toPoint();
    // Remembered before the base class acts on the press. Movement that began on empty space or
    // with another button can't start a drag.
    m_pressedOnEntry = event->button() == Qt::LeftButton && entryAt(m_pressedAt) != nullptr;
    QTreeView::mousePressEvent(event);
}

void PhraseTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // With a start distance of 10, moving 6 across and 4 down is enough, as the two are added.
    if (m_draggable && m_pressedOnEntry && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared so that one press starts one drag.
        m_pressedOnEntry = false;
        startDrag(Qt::MoveAction | Qt::CopyAction);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

bool PhraseTreeView::takes(const QMimeData* data) const
{
    if (!data || !acceptsDrop)
        return false;
    // Entries marked as ours need a live source in this program; a marker without one is refused.
    // Other text is put to the owner with a null source.
    if (data->hasFormat(kMimeType))
        return g_dragSource && acceptsDrop(g_dragSource.data());
    return data->hasText() && acceptsDrop(nullptr);
}

void PhraseTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (takes(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PhraseTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (takes(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PhraseTreeView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!takes(data)) {
        event->ignore();
        return;
    }
    // The move is ours: the view must not remove anything itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    PhraseTreeView* source = data->hasFormat(kMimeType) ? g_dragSource.data() : nullptr;
    // The target is null when the drop lands on empty space, so the owner has to allow for that.
    if (dropped)
        dropped(source, entryAt(event->position().toPoint()), data);
}
