/*
 * Holds the experiment id and a share of the test for experiment tree models, and passes changes
 * from the experiments manager to updateCachedData() for this model's experiment only.
 */
#include "QAbstractExperimentItemModel.h"

#include "CExperiments.h"
#include "CTest.h"

QAbstractExperimentItemModel::QAbstractExperimentItemModel(int experimentId, QSharedPointer<CTest> test,
                                                           QObject *parent)
    : QTreeModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

QAbstractExperimentItemModel::~QAbstractExperimentItemModel() = default;

int QAbstractExperimentItemModel::experimentId() const
{
    return m_experimentId;
}

QSharedPointer<CTest> QAbstractExperimentItemModel::test() const
{
    return m_test;
}

CExperimentData *QAbstractExperimentItemModel::experiment() const
{
    // Looked up on each call, so a removed experiment yields null here.
    return m_test ? m_test->experimentList()->find(m_experimentId) : nullptr;
}

void QAbstractExperimentItemModel::defaultUpdateCachedData(int experimentId)
{
    if (experimentId == m_experimentId)
        updateCachedData();
}

void QAbstractExperimentItemModel::listenToTest()
{
    if (!m_test)
        return;
    // Qt::UniqueConnection lets listenToTest() be called again without adding a second connection,
    // which would rebuild twice.
    connect(m_test->experimentList(), &CTestDataManager::dataChanged, this,
            &QAbstractExperimentItemModel::onExperimentDataChanged, Qt::UniqueConnection);
}

void QAbstractExperimentItemModel::unlistenToTest()
{
    // Drops every connection from the experiments manager to this model, including those a
    // subclass made.
    if (m_test)
        disconnect(m_test->experimentList(), nullptr, this, nullptr);
}

void QAbstractExperimentItemModel::onExperimentDataChanged(int experimentId)
{
    defaultUpdateCachedData(experimentId);
}
