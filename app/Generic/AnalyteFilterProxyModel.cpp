#include "AnalyteFilterProxyModel.h"

#include "CUserRoles.h"
#include "CWellLocation.h"

AnalyteFilterProxyModel::AnalyteFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

int AnalyteFilterProxyModel::analyteKeyColumn() const
{
    return m_analyteKeyColumn;
}

void AnalyteFilterProxyModel::setAnalyteKeyColumn(int column)
{
    m_analyteKeyColumn = column;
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
    m_analyteFilter = analyte;
    invalidateFilter();
}

void AnalyteFilterProxyModel::setStatisticRowFilter(QString statistic)
{
    m_statisticFilter = statistic;
    invalidateFilter();
}

void AnalyteFilterProxyModel::setGroupTypeRowFilter(CGroupData::GroupType type)
{
    m_groupTypeFilter = type;
    invalidateFilter();
}

bool AnalyteFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const QAbstractItemModel *model = sourceModel();
    if (!m_analyteFilter.isEmpty()) {
        const QModelIndex cell = model->index(sourceRow, m_analyteKeyColumn, sourceParent);
        if (cell.data(CUserRoles::AnalyteNameRole).toString() != m_analyteFilter)
            return false;
    }
    if (!m_statisticFilter.isEmpty()) {
        const QModelIndex cell = model->index(sourceRow, m_statisticKeyColumn, sourceParent);
        if (cell.data(CUserRoles::StatisticRole).toString() != m_statisticFilter)
            return false;
    }
    if (m_groupTypeFilter == CGroupData::Blank)
        return true;
    // A cell without a group reads as a Blank group.
    const QModelIndex cell = model->index(sourceRow, m_groupDataKeyColumn, sourceParent);
    return cell.data(CUserRoles::GroupDataRole).value<CGroupData>().type() == m_groupTypeFilter;
}

bool AnalyteFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant leftValue = left.data(Qt::DisplayRole);
    const QVariant rightValue = right.data(Qt::DisplayRole);
    const QString leftText = leftValue.toString();
    const QString rightText = rightValue.toString();

    // Well ids by row, then column: A2 < A10 < B1.
    if (CWellLocation::isValidLocation(leftText) && CWellLocation::isValidLocation(rightText))
        return CWellLocation(leftText) < CWellLocation(rightText);

    bool leftIsNumber = false;
    bool rightIsNumber = false;
    const double leftNumber = leftValue.toDouble(&leftIsNumber);
    const double rightNumber = rightValue.toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return leftNumber < rightNumber;

    if (leftText.isEmpty() && rightText.isEmpty()) {
        const QVariant leftCheck = left.data(Qt::CheckStateRole);
        const QVariant rightCheck = right.data(Qt::CheckStateRole);
        if (leftCheck.isValid() && rightCheck.isValid())
            return leftCheck.toInt() < rightCheck.toInt();
    }

    // Status icons show no number; an absent key counts as 0.
    const QVariant leftKey = left.data(CUserRoles::SortKeyRole);
    const QVariant rightKey = right.data(CUserRoles::SortKeyRole);
    if (leftKey.isValid() || rightKey.isValid())
        return leftKey.toInt() < rightKey.toInt();

    return QSortFilterProxyModel::lessThan(left, right);
}
