/*
 * Table model bound to one experiment id and test. It reports zero rows and zero columns for any
 * parent and an empty value for every index, so attached views show nothing.
 */
#include "QStandardCurveTreeModel.h"

#include "CTest.h"

QStandardCurveTreeModel::QStandardCurveTreeModel(int experimentId, QSharedPointer<CTest> test, QObject *parent)
    : QAbstractTableModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

QStandardCurveTreeModel::~QStandardCurveTreeModel() = default;

int QStandardCurveTreeModel::experimentId() const
{
    return m_experimentId;
}

int QStandardCurveTreeModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int QStandardCurveTreeModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant QStandardCurveTreeModel::data(const QModelIndex &, int) const
{
    return QVariant();
}
