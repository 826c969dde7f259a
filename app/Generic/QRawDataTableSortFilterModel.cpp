/*
 * Sorts by display values: when both cells convert to CWellLocation, that type's operator<
 * decides; when either side does not convert, QSortFilterProxyModel's own comparison is used.
 */
#include "QRawDataTableSortFilterModel.h"

#include "CWellLocation.h"

QRawDataTableSortFilterModel::QRawDataTableSortFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool QRawDataTableSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant leftValue = left.data(Qt::DisplayRole);
    const QVariant rightValue = right.data(Qt::DisplayRole);
    if (leftValue.canConvert<CWellLocation>() && rightValue.canConvert<CWellLocation>())
        return leftValue.value<CWellLocation>() < rightValue.value<CWellLocation>();
    return QSortFilterProxyModel::lessThan(left, right);
}
