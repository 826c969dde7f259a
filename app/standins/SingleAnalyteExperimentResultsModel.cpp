/*
 * Results table model bound to one experiment id and test. Every count is zero and every index
 * yields an empty value; experimentId returns the id fixed at construction.
 */
#include "SingleAnalyteExperimentResultsModel.h"

#include "CTest.h"

SingleAnalyteExperimentResultsModel::SingleAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test,
                                                                         QObject *parent)
    : QAbstractTableModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

SingleAnalyteExperimentResultsModel::~SingleAnalyteExperimentResultsModel() = default;

int SingleAnalyteExperimentResultsModel::experimentId() const
{
    return m_experimentId;
}

// The parent is ignored, so nested queries also see no rows.
int SingleAnalyteExperimentResultsModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int SingleAnalyteExperimentResultsModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant SingleAnalyteExperimentResultsModel::data(const QModelIndex &, int) const
{
    return QVariant();
}
