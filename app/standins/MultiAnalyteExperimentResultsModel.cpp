/*
 * A table model that keeps its experiment id and test but always reports zero rows and zero
 * columns. Every data call returns an empty QVariant, whatever the index or role.
 */
#include "MultiAnalyteExperimentResultsModel.h"

#include "CTest.h"

MultiAnalyteExperimentResultsModel::MultiAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test,
                                                                       QObject *parent)
    : QAbstractTableModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

MultiAnalyteExperimentResultsModel::~MultiAnalyteExperimentResultsModel() = default;

int MultiAnalyteExperimentResultsModel::experimentId() const
{
    return m_experimentId;
}

int MultiAnalyteExperimentResultsModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int MultiAnalyteExperimentResultsModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant MultiAnalyteExperimentResultsModel::data(const QModelIndex &, int) const
{
    return QVariant();
}
