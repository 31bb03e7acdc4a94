/*
 * Reads a table in pages along its integer key and works out which page a browser shows.
 * PagedTable joins the base condition, the filter and the key bound into SQL, which run()
 * prepares, binds and executes. PageCursor does no database work; the caller links the two by
 * passing count() to reset(), a key from nextFrom() or priorFrom() to page(), and the keys of the
 * loaded rows to loaded().
 */
#include "PagedTable.h"

#include "DbConnection.h"
#include "DbError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {
QSqlQuery run(DbConnection& connection, const QString& sql, const BrowseFilter& filter,
              const QList<std::pair<QString, QVariant>>& extra = {})
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    for (const auto& [name, value] : filter.params()) {
        query.bindValue(u':' + name, value.typeId() == QMetaType::QString
                                         ? connection.dialect().textParam(value.toString())
                                         : value);
    }
    for (const auto& [name, value] : extra)
        query.bindValue(u':' + name, value);
    if (!query.exec())
        throw DbError(query.lastError().text());
    return query;
}
} // namespace

PagedTable::PagedTable(DbConnection& connection, QString table, QString keyColumn, QStringList columns,
                       QString baseCondition)
    : m_connection(connection), m_table(std::move(table)), m_key(std::move(keyColumn)),
      m_columns(std::move(columns)), m_base(std::move(baseCondition))
{
}

QString PagedTable::where() const
{
    // The parentheses keep an "or" in the base condition from reaching into the filter. The
    // filter's SQL follows directly, so it must bring its own leading "and".
    return QStringLiteral(" WHERE (%1)%2").arg(m_base, m_filter.sql());
}

int PagedTable::count()
{
    QSqlQuery query =
        run(m_connection, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(m_table, where()), m_filter);
    return query.next() ? query.value(0).toInt() : 0;
}

QList<QSqlRecord> PagedTable::page(int fromKey, bool forward, int max)
{
    QString sql =
        QStringLiteral("SELECT %1 FROM %2%3").arg(m_columns.join(QStringLiteral(", ")), m_table, where());
    QList<std::pair<QString, QVariant>> extra;
    if (fromKey > 0) {
        sql += QStringLiteral(" and %1 %2 :pageFrom")
                   .arg(m_key, forward ? QStringLiteral(">") : QStringLiteral("<"));
        extra.append({QStringLiteral("pageFrom"), fromKey});
    }
    // A backward page comes in descending order, nearest key first, since LIMIT would otherwise
    // take the rows at the far start of the table. At least one row is asked for, even when `max`
    // is 0 or negative.
    sql += QStringLiteral(" ORDER BY %1 %2 LIMIT %3")
               .arg(m_key, forward ? QStringLiteral("ASC") : QStringLiteral("DESC"))
               .arg(std::max(max, 1));
    QSqlQuery query = run(m_connection, sql, m_filter, extra);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    return rows;
}

void PageCursor::reset(int recCount)
{
    m_recCount = std::max(recCount, 0);
    // Rounds up: 41 rows at 20 a page give (41 + 19) / 20 = 3 pages. The constructor keeps the
    // page size above 0.
    m_sumPage = (m_recCount + m_pageSize - 1) / m_pageSize;
    m_pageNo = 0;
    m_minId = 0;
    m_maxId = 0;
    m_rowsShown = 0;
}

void PageCursor::loaded(const QList<int>& keys, bool forward)
{
    // A load past either end leaves the page and its keys as they were.
    if (keys.isEmpty())
        return;
    m_rowsShown = int(keys.size());
    // The keys ascend or descend depending on the direction of the load, so both ends are searched
    // for.
    m_minId = *std::min_element(keys.begin(), keys.end());
    m_maxId = *std::max_element(keys.begin(), keys.end());
    m_pageNo = std::clamp(m_pageNo + (forward ? 1 : -1), 1, std::max(m_sumPage, 1));
}

QList<int> PageCursor::stepIndexes(bool forward) const
{
    int first = 0;
    int last = -1;
    if (forward) {
        // With 25 rows and 10 a page, forward from indexes 10 to 19 starts at 20 and ends at
        // min(30, 25) - 1 = 24. Backward from 20 shows 10 to 19. When no step is possible `last`
        // stays below `first` and the list is empty.
        first = m_pageNo == 0 ? 0 : m_maxId + 1;
        last = std::min(first + m_pageSize, m_recCount) - 1;
    } else if (m_pageNo > 1) {
        last = std::min(m_minId, m_recCount) - 1;
        first = std::max(last - m_pageSize + 1, 0);
    }
    QList<int> indexes;
    for (int i = first; i <= last; ++i)
        indexes << i;
    return indexes;
}

void PageCursor::removed(int rows)
{
    m_recCount = std::max(m_recCount - rows, 0);
    m_rowsShown = std::max(m_rowsShown - rows, 0);
    m_sumPage = (m_recCount + m_pageSize - 1) / m_pageSize;
    // Deleting the only row of page 3 moves the cursor to page 2; with no rows left it becomes 0.
    // The smallest and largest key are not touched.
    m_pageNo = std::min(m_pageNo, std::max(m_sumPage, m_recCount > 0 ? 1 : 0));
}
