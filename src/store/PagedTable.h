#pragma once

#include "BrowseFilter.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class DbConnection;

// Pages through the rows of one table by their integer key: a page is the
// next (or previous) `max` rows whose key is above (below) a given key, so
// each page costs an index range read however far into the table it lies.
// `baseCondition` always applies (for example "iCateType = 0"); the filter
// adds the seller's conditions. Throws DbError.
class PagedTable
{
public:
    PagedTable(DbConnection& connection, QString table, QString keyColumn, QStringList columns,
               QString baseCondition = QStringLiteral("1 = 1"));

    void setFilter(BrowseFilter filter) { m_filter = std::move(filter); }
    const BrowseFilter& filter() const { return m_filter; }

    // Rows matching the base condition and the filter.
    int count();
    // Up to `max` rows with keys above `fromKey` in ascending order (forward)
    // or below it in descending order (backward); `fromKey` 0: from the start
    // (forward) or the end (backward).
    QList<QSqlRecord> page(int fromKey, bool forward, int max);

private:
    QString where() const;

    DbConnection& m_connection;
    QString m_table;
    QString m_key;
    QStringList m_columns;
    QString m_base;
    BrowseFilter m_filter;
};

// The page a browser shows: which page of how many, its smallest and largest
// key, and which of the page buttons can be pressed. Widget-free, so paging
// is tested without a window.
class PageCursor
{
public:
    explicit PageCursor(int pageSize) : m_pageSize(pageSize > 0 ? pageSize : 1) {}

    // A new count: back before the first page.
    void reset(int recCount);
    // A page was loaded (rows in the order shown, their keys).
    void loaded(const QList<int>& keys, bool forward);
    // "最前页": the next forward load is page 1 again.
    void toStart() { m_pageNo = 0; }
    // The next forward load shows page `pageNo` (a page read again).
    void reloadAt(int pageNo) { m_pageNo = pageNo > 0 ? pageNo - 1 : 0; }
    // Rows deleted from the shown page.
    void removed(int rows);

    int pageSize() const { return m_pageSize; }
    int RecCount() const { return m_recCount; }
    int SumPage() const { return m_sumPage; }
    int PageNo() const { return m_pageNo; }
    int MinId() const { return m_minId; }
    int MaxId() const { return m_maxId; }
    int rowsShown() const { return m_rowsShown; }

    bool canNext() const { return m_pageNo > 0 && m_pageNo < m_sumPage; }
    bool canPrior() const { return m_pageNo > 1; }
    bool canFirst() const { return m_pageNo > 1; }
    // The arguments of the next, previous and first page's load.
    int nextFrom() const { return m_maxId; }
    int priorFrom() const { return m_minId; }
    // For rows held in memory, whose keys are their indexes: the indexes that
    // a step forward (to page 1 when none is shown) or backward shows.
    QList<int> stepIndexes(bool forward) const;

private:
    int m_pageSize;
    int m_recCount = 0;
    int m_sumPage = 0;
    int m_pageNo = 0;
    int m_minId = 0;
    int m_maxId = 0;
    int m_rowsShown = 0;
};
