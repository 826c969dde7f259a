/*
 * Filters source rows on exact text matches in several columns at once. Every setter and clear
 * re-runs the filter, and filterAcceptsRow keeps a row only when each column with a non-empty text
 * matches it under that column's role.
 */
#include "QMultiColumnFilterModel.h"

QMultiColumnFilterModel::QMultiColumnFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

QMultiColumnFilterModel::~QMultiColumnFilterModel() = default;

void QMultiColumnFilterModel::setFilterStringForColumn(int column, const QString &text)
{
    // A later text for a column replaces the earlier one; an empty text stays stored but filters
    // nothing.
    m_filterTexts.insert(column, text);
    invalidateFilter();
}

void QMultiColumnFilterModel::setFilterRoleForColumn(int column, int role)
{
    m_filterRoles.insert(column, role);
    invalidateFilter();
}

int QMultiColumnFilterModel::filterRoleForColumn(int column) const
{
    return m_filterRoles.value(column, Qt::DisplayRole);
}

void QMultiColumnFilterModel::clearPatternForColumn(int column)
{
    m_filterTexts.remove(column);
    invalidateFilter();
}

void QMultiColumnFilterModel::clearAll()
{
    m_filterTexts.clear();
    invalidateFilter();
}

bool QMultiColumnFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    for (auto it = m_filterTexts.cbegin(); it != m_filterTexts.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const QModelIndex cell = sourceModel()->index(sourceRow, it.key(), sourceParent);
        // The comparison is of strings, exact and case-sensitive: a filter "5" rejects a cell
        // showing "5.0".
        if (cell.data(filterRoleForColumn(it.key())).toString() != it.value())
            return false;
    }
    // With no texts, or only empty ones, every row is kept.
    return true;
}
