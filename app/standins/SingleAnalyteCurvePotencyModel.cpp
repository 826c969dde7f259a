/*
 * Relative-potency table model for one experiment that reports no rows, no columns and no data. It
 * keeps the experiment id fixed at construction and a control curve index, starting at 0, that
 * callers set and read back.
 */
#include "SingleAnalyteCurvePotencyModel.h"

#include "CTest.h"

SingleAnalyteCurvePotencyModel::SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test,
                                                               QObject *parent)
    : QAbstractTableModel(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
}

SingleAnalyteCurvePotencyModel::~SingleAnalyteCurvePotencyModel() = default;

void SingleAnalyteCurvePotencyModel::setControlCurveIndex(int index)
{
    // Stored as given, with no check against any curve count; a negative value is kept too.
    m_controlCurveIndex = index;
}

int SingleAnalyteCurvePotencyModel::controlCurveIndex() const
{
    return m_controlCurveIndex;
}

int SingleAnalyteCurvePotencyModel::experimentId() const
{
    return m_experimentId;
}

// The parent is ignored, so no index ever exists.
int SingleAnalyteCurvePotencyModel::rowCount(const QModelIndex &) const
{
    return 0;
}

int SingleAnalyteCurvePotencyModel::columnCount(const QModelIndex &) const
{
    return 0;
}

QVariant SingleAnalyteCurvePotencyModel::data(const QModelIndex &, int) const
{
    return QVariant();
}
