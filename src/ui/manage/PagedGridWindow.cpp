/*
 * Browses a filtered table one page at a time in a grid with a tool bar and status panes. A new
 * filter goes through countAndShow, which counts the rows, resets m_cursor and loads the first
 * page; the paging methods ask m_cursor for the key to start from and leave the loading to
 * fillPage. fillPage reports the loaded keys back to m_cursor, from which the page buttons and
 * panes are then updated. Column 0 of the grid holds the record key, and the selection methods
 * depend on that.
 */
#include "PagedGridWindow.h"

#include "base/MessageBoxes.h"
#include "store/DbDialect.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"
#include "ui/common/StoreCall.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

PagedGridWindow::PagedGridWindow(TMyDbCls& store, PagedTable table, int pageSize, QString pageText,
                                 QWidget* parent)
    : QWidget(parent), m_store(store), m_table(std::move(table)), m_cursor(pageSize),
      m_pageText(std::move(pageText))
{
    // The window deletes itself when closed, so it must be created with new, and pointers to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolBar);
    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgrdh1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #eef4ff; }"));
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_emptyLine = new QLabel(this);
    m_emptyLine->setObjectName(QStringLiteral("lblEmpty"));
    m_emptyLine->setContentsMargins(8, 6, 8, 6);
    m_emptyLine->setStyleSheet(QStringLiteral("QLabel { color: #606060; }"));
    m_emptyLine->hide();
    layout->addWidget(m_emptyLine);
    layout->addWidget(m_grid, 1);
    m_statusBar = new QStatusBar(this);
    m_pagePane = new QLabel(this);
    m_selectionPane = new QLabel(this);
    m_statusBar->addWidget(m_pagePane, 1);
    m_statusBar->addWidget(m_selectionPane);
    layout->addWidget(m_statusBar);
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the former one would go silent.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
}

QAction* PagedGridWindow::addButton(const QString& caption, std::function<void()> slot, bool enabled,
                                    const QString& hint)
{
    QAction* act = m_toolBar->addAction(caption);
    act->setEnabled(enabled);
    if (!hint.isEmpty())
        act->setToolTip(hint);
    connect(act, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    // The caption is the key for later lookups, so paging buttons need exactly the captions used
    // in updatePageButtons, and the delete button the one in selectionChanged.
    m_actions.insert(caption, act);
    return act;
}

int PagedGridWindow::runDialog(QDialog& dialog)
{
    return m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec();
}

bool PagedGridWindow::applyFilter(BrowseFilter filter)
{
    // Passing true means a message box appears when nothing matches; showAll leaves it to the line
    // above the grid.
    return countAndShow(std::move(filter), true);
}

void PagedGridWindow::showAll()
{
    countAndShow({}, false);
}

void PagedGridWindow::updateEmptyLine(bool filtered)
{
    const bool empty = m_cursor.RecCount() == 0;
    m_emptyLine->setText(filtered ? QStringLiteral("没有符合条件的记录。") : noRowsText());
    m_emptyLine->setVisible(empty);
}

// Returns true only when there are rows to show; false means either a failed count or an empty
// result.
bool PagedGridWindow::countAndShow(BrowseFilter filter, bool askedFor)
{
    // Read before the move below, after which filter no longer has a dependable content.
    const bool filtered = !filter.isEmpty();
    m_table.setFilter(std::move(filter));
    int count = 0;
    if (!storeCall("counting the rows", [&] { count = m_table.count(); }))
        return false;
    m_cursor.reset(count);
    if (count == 0) {
        // Removes the rows and not the whole model: clear() would take the column headers along.
        m_model->removeRows(0, m_model->rowCount());
        m_pageOpen = false;
        for (const QString& caption :
             {QStringLiteral("最前页"), QStringLiteral("上一页"), QStringLiteral("下一页")})
            if (QAction* a = action(caption))
                a->setEnabled(false);
        setRecordButtonsEnabled(false);
        updatePanes();
        updateEmptyLine(filtered);
        // The box comes last, so the grid, buttons and panes already show the empty result while
        // it is open.
        if (askedFor)
            ShowMeg(kMegError, QStringLiteral("未找到符合条件的记录！"));
        return false;
    }
    // Set before fillPage, whose updatePageButtons keeps all paging buttons off while this is
    // false.
    m_pageOpen = true;
    fillPage(0, true);
    setRecordButtonsEnabled(true);
    updateEmptyLine(filtered);
    return true;
}

void PagedGridWindow::fillPage(int fromKey, bool forward)
{
    QList<QSqlRecord> rows;
    // Nothing has been removed yet, so a failed read leaves the old page on screen.
    if (!storeCall("reading a page of rows",
                   [&] { rows = m_table.page(fromKey, forward, m_cursor.pageSize()); }))
        return;
    // No rows in that direction: the shown page and the cursor's position are kept.
    if (rows.isEmpty()) {
        updatePageButtons();
        return;
    }
    m_model->removeRows(0, m_model->rowCount());
    QList<int> keys;
    for (const QSqlRecord& record : rows) {
        QList<QStandardItem*> items = rowItems(record);
        // rowItems must return at least one item, with the integer key as the display data of the
        // first. The keys are collected in display order for the cursor.
        keys << items.first()->data(Qt::DisplayRole).toInt();
        m_model->appendRow(items);
    }
    m_cursor.loaded(keys, forward);
    updatePageButtons();
    updatePanes();
}

void PagedGridWindow::nextPage()
{
    if (m_cursor.canNext())
        fillPage(m_cursor.nextFrom(), true);
    // Repeated here because fillPage returns early, without touching the buttons, when the read
    // fails.
    updatePageButtons();
}

void PagedGridWindow::priorPage()
{
    if (m_cursor.canPrior())
        fillPage(m_cursor.priorFrom(), false);
    updatePageButtons();
}

void PagedGridWindow::firstPage()
{
    m_cursor.toStart();
    // With no pages there is nothing to read, and the grid is left alone.
    if (m_cursor.SumPage() > 0)
        fillPage(0, true);
    updatePageButtons();
}

void PagedGridWindow::reloadPage()
{
    // The page starting where the shown one started, with a fresh count.
    const int from = m_cursor.MinId();
    const int pageNo = m_cursor.PageNo();
    int count = 0;
    if (!storeCall("counting the rows", [&] { count = m_table.count(); }))
        return;
    m_cursor.reset(count);
    if (count == 0) {
        m_model->removeRows(0, m_model->rowCount());
        setRecordButtonsEnabled(false);
        updatePageButtons();
        updatePanes();
        updateEmptyLine(false);
        return;
    }
    m_emptyLine->hide();
    // Emptied before the read, so that a row count of 0 further down reveals that fillPage loaded
    // nothing.
    m_model->removeRows(0, m_model->rowCount());
    // Deleted rows can leave fewer pages than before: page 5 with 4 remaining becomes 4.
    m_cursor.reloadAt(std::clamp(pageNo, 1, m_cursor.SumPage()));
    // Pages begin after the key given, so starting again at key 41 means passing 40. Without a
    // former key it starts from 0.
    fillPage(from > 0 ? from - 1 : 0, true);
    // Nothing was left from that key on, for example after the last page's rows were deleted, so
    // the first page is shown.
    if (m_model->rowCount() == 0 || m_cursor.PageNo() == 0)
        firstPage();
}

void PagedGridWindow::updatePageButtons()
{
    if (QAction* a = action(QStringLiteral("下一页")))
        a->setEnabled(m_pageOpen && m_cursor.canNext());
    if (QAction* a = action(QStringLiteral("上一页")))
        a->setEnabled(m_pageOpen && m_cursor.canPrior());
    if (QAction* a = action(QStringLiteral("最前页")))
        a->setEnabled(m_pageOpen && m_cursor.canFirst());
}

void PagedGridWindow::setRecordButtonsEnabled(bool enabled)
{
    // Captions without a button in this window are skipped.
    for (const QString& caption : recordButtons())
        if (QAction* a = action(caption))
            a->setEnabled(enabled);
}

void PagedGridWindow::updatePanes()
{
    // Chained arg calls fill the lowest-numbered marker left, so m_pageText needs its markers in
    // this order: rows shown, total rows, page number, page count.
    m_pagePane->setText(m_pageText.arg(m_model->rowCount())
                            .arg(m_cursor.RecCount())
                            .arg(m_cursor.PageNo())
                            .arg(m_cursor.SumPage()));
    // A new page changes what is selected, so the selection pane and the delete button are
    // recounted with it.
    selectionChanged();
}

void PagedGridWindow::selectionChanged()
{
    const int selected = int(selectedKeys().size());
    m_selectionPane->setText(QStringLiteral("选定%1条记录").arg(selected));
    if (QAction* a = action(QStringLiteral("删除")))
        a->setEnabled(selected > 0);
}

QList<int> PagedGridWindow::selectedKeys() const
{
    QList<int> keys;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows(0))
        keys << index.data().toInt();
    // Sorted by key, because the order of selectedRows is not the order on screen.
    std::sort(keys.begin(), keys.end());
    return keys;
}

int PagedGridWindow::currentKey() const
{
    const QModelIndex current = m_grid->currentIndex();
    // The current row is the one with the grid's cursor and need not be selected; 0 means there is
    // none.
    return current.isValid() ? m_model->index(current.row(), 0).data().toInt() : 0;
}

QString recordText(const QSqlRecord& record, const QString& column)
{
    const QVariant value = record.value(column);
    // A column the record does not have also yields an empty string, as QSqlRecord then returns an
    // invalid value.
    return value.isNull() ? QString() : value.toString().trimmed();
}

QString recordTime(const QSqlRecord& record, const QString& column)
{
    const QDateTime when = DbDialect::dateFromDb(record.value(column));
    // A value that does not convert to a valid time shows as an empty cell.
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}
