/*
 * A sort-filter proxy that adds three exact-match row filters (analyte, statistic, group type) to
 * the base filter, and sorts by cell meaning. filterAcceptsRow reads custom roles from
 * configurable key columns. lessThan compares cached SortKeys of the sorted column in a fixed
 * order: well locations, numbers, check states, the sort-key role, then the base comparison. The
 * cache is indexed by source row and emptied by forgetSortKeys on every data, row, column, layout
 * or reset change of the source. setSourceModel connects those signals before the base class
 * connects its own.
 */
#include "AnalyteFilterProxyModel.h"

#include "CUserRoles.h"
#include "CWellLocation.h"

#include <algorithm>

AnalyteFilterProxyModel::AnalyteFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // With a dynamic sort filter, the base class re-sorts and refilters after source changes; the
    // earlier connections have cleared the cache by then.
    setDynamicSortFilter(true);
}

int AnalyteFilterProxyModel::analyteKeyColumn() const
{
    return m_analyteKeyColumn;
}

void AnalyteFilterProxyModel::setAnalyteKeyColumn(int column)
{
    m_analyteKeyColumn = column;
    // Re-runs filterAcceptsRow over every source row, because the analyte is now read from another
    // column.
    invalidateFilter();
}

int AnalyteFilterProxyModel::statisticKeyColumn() const
{
    return m_statisticKeyColumn;
}

void AnalyteFilterProxyModel::setStatisticKeyColumn(int column)
{
    m_statisticKeyColumn = column;
    invalidateFilter();
}

int AnalyteFilterProxyModel::groupDataKeyColumn() const
{
    return m_groupDataKeyColumn;
}

void AnalyteFilterProxyModel::setGroupDataKeyColumn(int column)
{
    // Unlike the other column setters, this one does not refilter.
    m_groupDataKeyColumn = column;
}

QString AnalyteFilterProxyModel::analyteFilter() const
{
    return m_analyteFilter;
}

QString AnalyteFilterProxyModel::statisticFilter() const
{
    return m_statisticFilter;
}

void AnalyteFilterProxyModel::setAnalyteRowFilter(QString analyte)
{
    if (m_analyteFilter == analyte)
        return;
    m_analyteFilter = analyte;
    invalidateFilter();
}

void AnalyteFilterProxyModel::setStatisticRowFilter(QString statistic)
{
    if (m_statisticFilter == statistic)
        return;
    m_statisticFilter = statistic;
    invalidateFilter();
}

void AnalyteFilterProxyModel::setGroupTypeRowFilter(CGroupData::GroupType type)
{
    if (m_groupTypeFilter == type)
        return;
    m_groupTypeFilter = type;
    invalidateFilter();
}

bool AnalyteFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The base filter, such as a regular expression on the filter key column, must pass first.
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const QAbstractItemModel *model = sourceModel();
    if (!m_analyteFilter.isEmpty()) {
        const QModelIndex cell = model->index(sourceRow, m_analyteKeyColumn, sourceParent);
        // The match is on AnalyteNameRole of the key column, not on its displayed text.
        if (cell.data(CUserRoles::AnalyteNameRole).toString() != m_analyteFilter)
            return false;
    }
    if (!m_statisticFilter.isEmpty()) {
        const QModelIndex cell = model->index(sourceRow, m_statisticKeyColumn, sourceParent);
        if (cell.data(CUserRoles::StatisticRole).toString() != m_statisticFilter)
            return false;
    }
    // Blank is the "no filter" value, so the group column is not read at all.
    if (m_groupTypeFilter == CGroupData::Blank)
        return true;
    // A cell without a group reads as a Blank group.
    const QModelIndex cell = model->index(sourceRow, m_groupDataKeyColumn, sourceParent);
    // With any filter other than Blank, rows with no group in this column are therefore rejected.
    return cell.data(CUserRoles::GroupDataRole).value<CGroupData>().type() == m_groupTypeFilter;
}

void AnalyteFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Drops every connection from the old model to this proxy, so a replaced model no longer
    // clears the cache.
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    // Keys cached from the old model's rows would be wrong for the new one.
    forgetSortKeys();
    // Connected before the base class connects its own handlers, so the keys
    // are gone before it sorts again after a change.
    if (model) {
        connect(model, &QAbstractItemModel::dataChanged, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsInserted, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::rowsMoved, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::columnsInserted, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::columnsMoved, this, &AnalyteFilterProxyModel::forgetSortKeys);
        // Both the about-to and done forms of layout and reset signals clear the cache, since rows
        // may be reordered or renumbered in between.
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::layoutChanged, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &AnalyteFilterProxyModel::forgetSortKeys);
        connect(model, &QAbstractItemModel::modelReset, this, &AnalyteFilterProxyModel::forgetSortKeys);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void AnalyteFilterProxyModel::forgetSortKeys()
{
    m_sortKeys.clear();
    // -1 matches no column, so the next cached comparison starts a fresh cache.
    m_sortKeyColumn = -1;
}

AnalyteFilterProxyModel::SortKey AnalyteFilterProxyModel::readSortKey(const QModelIndex &index)
{
    SortKey key;
    const QVariant value = index.data(Qt::DisplayRole);
    key.text = value.toString();
    // location is set only when the text parses as a well id; otherwise it stays default.
    key.isLocation = CWellLocation::isValidLocation(key.text);
    if (key.isLocation)
        key.location = CWellLocation(key.text);
    key.number = value.toDouble(&key.isNumber);
    const QVariant check = index.data(Qt::CheckStateRole);
    // hasCheck separates a cell with no check role from an unchecked one, which reads 0.
    key.hasCheck = check.isValid();
    key.check = check.toInt();
    const QVariant sortKey = index.data(CUserRoles::SortKeyRole);
    key.hasSortKey = sortKey.isValid();
    key.sortKey = sortKey.toInt();
    // known tells a filled entry from the default ones created by resize.
    key.known = true;
    return key;
}

bool AnalyteFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    SortKey leftCopy;
    SortKey rightCopy;
    const SortKey *leftKey = &leftCopy;
    const SortKey *rightKey = &rightCopy;
    // The cache holds only top-level cells of one column. Child rows, or a comparison across
    // columns, read fresh keys every time.
    if (left.parent().isValid() || right.parent().isValid() || left.column() != right.column()) {
        leftCopy = readSortKey(left);
        rightCopy = readSortKey(right);
    } else {
        // A different sort column makes every cached key stale.
        if (left.column() != m_sortKeyColumn) {
            m_sortKeys.clear();
            m_sortKeyColumn = left.column();
        }
        // Sized before either key is taken, so neither moves.
        const int rows = std::max(left.row(), right.row()) + 1;
        // Comparing rows 7 and 3 needs at least 8 entries.
        if (m_sortKeys.size() < rows)
            m_sortKeys.resize(rows);
        SortKey &leftCached = m_sortKeys[left.row()];
        // Each row's key is read once per cache lifetime, however many comparisons use it.
        if (!leftCached.known)
            leftCached = readSortKey(left);
        SortKey &rightCached = m_sortKeys[right.row()];
        if (!rightCached.known)
            rightCached = readSortKey(right);
        leftKey = &leftCached;
        rightKey = &rightCached;
    }

    // Well ids by row, then column: A2 < A10 < B1.
    if (leftKey->isLocation && rightKey->isLocation)
        return leftKey->location < rightKey->location;

    // Mixed pairs fall through to the later rules. For example, a well id against a number never
    // compares as a location, and "A1" is not a number.
    if (leftKey->isNumber && rightKey->isNumber)
        return leftKey->number < rightKey->number;

    // Only two text-less check cells compare by state, e.g. unchecked (0) before checked (2).
    if (leftKey->text.isEmpty() && rightKey->text.isEmpty() && leftKey->hasCheck && rightKey->hasCheck)
        return leftKey->check < rightKey->check;

    // Status icons show no number; an absent key counts as 0.
    if (leftKey->hasSortKey || rightKey->hasSortKey)
        return leftKey->sortKey < rightKey->sortKey;

    // With none of the typed rules applying, the base class compares by the sort role.
    return QSortFilterProxyModel::lessThan(left, right);
}
