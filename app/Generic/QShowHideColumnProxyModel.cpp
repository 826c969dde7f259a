/*
 * Keeps a list of source column numbers and leaves those columns out of the proxy; rows are
 * filtered as QSortFilterProxyModel does.
 */
#include "QShowHideColumnProxyModel.h"

QShowHideColumnProxyModel::QShowHideColumnProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

QShowHideColumnProxyModel::~QShowHideColumnProxyModel() = default;

void QShowHideColumnProxyModel::setSourceColumnsHidden(const QList<int> &columns)
{
    m_hiddenColumns = columns;
}

bool QShowHideColumnProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // Numbers the source does not have never match, so they have no effect.
    return !m_hiddenColumns.contains(sourceColumn);
}
