/*
 * A table model bound to one experiment and test that always reports zero rows, zero columns and
 * empty data. The control curve index is only stored and returned; it changes neither the data nor
 * any signal.
 */
#include "MultiAnalyteCurvePotencyModel.h"

#include "CTest.h"

MultiAnalyteCurvePotencyModel::MultiAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                             QObject *parent)
    : QAbstractTableModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

MultiAnalyteCurvePotencyModel::~MultiAnalyteCurvePotencyModel() = default;

void MultiAnalyteCurvePotencyModel::setControlCurveIndex(int index)
{
    // Stored without a bounds check and without emitting anything, so views are not refreshed.
    m_controlCurveIndex = index;
}

int MultiAnalyteCurvePotencyModel::controlCurveIndex() const
{
    return m_controlCurveIndex;
}

int MultiAnalyteCurvePotencyModel::experimentId() const
{
    return m_experimentId;
}

int MultiAnalyteCurvePotencyModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int MultiAnalyteCurvePotencyModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant MultiAnalyteCurvePotencyModel::data(const QModelIndex &, int) const
{
    return QVariant();
}
