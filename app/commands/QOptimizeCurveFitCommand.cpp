/*
 * Builds the single child of the fit optimisation. For each analyte chosen, it reads the standard
 * curve under its given fit and asks the adapter for a fit option, which is stored in m_chosenFit.
 * The whole map change is then attached as one child, and outlier marks are left alone.
 */
#include "QOptimizeCurveFitCommand.h"

#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "FittingCommandSupport.h"
#include "StandardCurve.h"

QOptimizeCurveFitCommand::QOptimizeCurveFitCommand(int experimentId, QSharedPointer<CTest> test,
                                                   const QString &standardName, const CCurveFitMap &fit,
                                                   int analyteId, QUndoCommand *parent)
    : QFittingCommand(experimentId, test, standardName, fit, analyteId, QStringLiteral("Optimize Curve Fit"), parent)
    , m_chosenFit(fit)
{
}

QOptimizeCurveFitCommand::~QOptimizeCurveFitCommand() = default;

void QOptimizeCurveFitCommand::buildChildren(CTest &test)
{
    CPlates *plates = test.plateList();
    const QSharedPointer<CurveFittingApi> adapter = test.signalProcessor();
    const CCurveFitMap fit = givenFit();
    const QList<int> analytes = FittingCommandSupport::analyteIds(test, analyteId());
    for (int analyte : analytes) {
        // The curve data is read under the analyte's given fit option.
        const StandardCurve curve = plates->standardCurve(standardName(), fit.curveFit(analyte), analyte);
        // m_chosenFit starts as a copy of the given map, so analytes outside the list keep their
        // given fits.
        m_chosenFit.setCurveFit(analyte,
                                adapter->optimizeCurveFit(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                                          curve.replicateNumHighToLowConc()));
    }
    // Attached once, after every analyte has been chosen, so a single child covers the whole map
    // change.
    FittingCommandSupport::attachFitChange(experimentManager(), experimentId(), standardName(), fit, m_chosenFit,
                                           this);
}

QVariant QOptimizeCurveFitCommand::afterValue() const
{
    return QVariant(standardName());
}
