#pragma once

#include "store/PagedTable.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QDialog;
class QLabel;
class QSqlRecord;
class QStandardItem;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolBar;
class TMyDbCls;

// A window that pages through one table's rows by key: the toolbar with the
// page buttons, the multi-row grid with every other row tinted, and the
// status bar's page and selection panes. Subclasses say what a row shows.
class PagedGridWindow : public QWidget
{
public:
    // `pageText` is the page pane's format with the rows shown, the count,
    // the page and the page count.
    PagedGridWindow(TMyDbCls& store, PagedTable table, int pageSize, QString pageText, QWidget* parent);

    TMyDbCls& store() const { return m_store; }
    QTableView* grid() const { return m_grid; }
    QStandardItemModel* model() const { return m_model; }
    QToolBar* toolBar() const { return m_toolBar; }
    const PageCursor& cursor() const { return m_cursor; }
    QLabel* pagePane() const { return m_pagePane; }
    QLabel* selectionPane() const { return m_selectionPane; }
    // The toolbar action with this caption.
    QAction* action(const QString& caption) const { return m_actions.value(caption); }

    // Counts the rows the filter finds and shows the first page; false (and
    // the message) when there is none.
    bool applyFilter(BrowseFilter filter);
    // What the window shows when it opens: the first page of every row, or
    // the empty line when there is none yet (no message box).
    void showAll();
    // The line above the grid that says why it is empty; hidden while rows show.
    QLabel* emptyLine() const { return m_emptyLine; }
    // Loads the page after (forward) or before `fromKey`.
    void fillPage(int fromKey, bool forward);
    void nextPage();
    void priorPage();
    void firstPage();
    // Shows the current page again (after an edit or delete).
    void reloadPage();

    // Keys of the selected rows, in grid order.
    QList<int> selectedKeys() const;
    int currentKey() const;

    // How the window's modal dialogs run: exec() unless a test answers them.
    void setDialogRunner(std::function<int(QDialog&)> runner) { m_dialogRunner = std::move(runner); }
    int runDialog(QDialog& dialog);

protected:
    QAction* addButton(const QString& caption, std::function<void()> slot, bool enabled,
                       const QString& hint = {});
    // The row's cells, the key column first.
    virtual QList<QStandardItem*> rowItems(const QSqlRecord& record) const = 0;
    // Buttons that need rows ("修改", "删除", ...), enabled once a page shows.
    virtual QStringList recordButtons() const = 0;
    // The empty line's text when there is no row at all yet.
    virtual QString noRowsText() const = 0;
    void setRecordButtonsEnabled(bool enabled);
    void updatePanes();
    void selectionChanged();

private:
    void updatePageButtons();
    bool countAndShow(BrowseFilter filter, bool askedFor);
    void updateEmptyLine(bool filtered);

    TMyDbCls& m_store;
    PagedTable m_table;
    PageCursor m_cursor;
    QString m_pageText;
    QToolBar* m_toolBar;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QStatusBar* m_statusBar;
    QLabel* m_pagePane;
    QLabel* m_selectionPane;
    QLabel* m_emptyLine;
    QHash<QString, QAction*> m_actions;
    bool m_pageOpen = false;
    std::function<int(QDialog&)> m_dialogRunner;
};

// The trimmed text of a record's column, empty for NULL.
QString recordText(const QSqlRecord& record, const QString& column);
// A date-time column as "yyyy-MM-dd hh:mm:ss".
QString recordTime(const QSqlRecord& record, const QString& column);
