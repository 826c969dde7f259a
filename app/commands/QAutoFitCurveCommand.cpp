/*
 * Builds the children of the auto fit. For each analyte chosen, it reads the standard curve under
 * its given fit. The curve-fitting adapter then returns a fit option and outlier positions for
 * that curve. The options collect into m_chosenFit and the positions into per-plate marks and
 * m_selectedOutliers. The fit-change child is attached before the outlier child, so each replay
 * applies them in that order.
 */
#include "QAutoFitCurveCommand.h"

#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "FittingCommandSupport.h"
#include "MultiPlateSelectOutliersCommand.h"
#include "StandardCurve.h"

QAutoFitCurveCommand::QAutoFitCurveCommand(int experimentId, QSharedPointer<CTest> test,
                                           const QString &standardName, const CCurveFitMap &fit, int analyteId,
                                           QUndoCommand *parent)
    : QFittingCommand(experimentId, test, standardName, fit, analyteId,
                      QStringLiteral("Optimize Curve Fit and Outliers"), parent)
    , m_chosenFit(fit)
{
}

QAutoFitCurveCommand::~QAutoFitCurveCommand() = default;

void QAutoFitCurveCommand::buildChildren(CTest &test)
{
    // The curve's new fits, then the exclusion of the wells.
    CPlates *plates = test.plateList();
    const QSharedPointer<CurveFittingApi> adapter = test.signalProcessor();
    // A single plate id, found from the standard's group, serves the outlier marks of every
    // analyte.
    const int plateId = plates->findPlateIdForGroup(standardName());
    const CCurveFitMap fit = givenFit();
    QMap<int, QList<OutlierWell>> marks;
    const QList<int> analytes = FittingCommandSupport::analyteIds(test, analyteId());
    for (int analyte : analytes) {
        const StandardCurve curve = plates->standardCurve(standardName(), fit.curveFit(analyte), analyte);
        // Starts as the given option and is stored back after the call, so whatever the adapter
        // leaves in it becomes this analyte's fit.
        CCurveFit::FitOption chosen = fit.curveFit(analyte);
        QList<int> outliers;
        adapter->autoFitStandardCurve(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                      curve.replicateNumHighToLowConc(), chosen, outliers);
        m_chosenFit.setCurveFit(analyte, chosen);
        FittingCommandSupport::addOutliers(curve, outliers, plateId, analyte, marks, m_selectedOutliers);
    }
    FittingCommandSupport::attachFitChange(experimentManager(), experimentId(), standardName(), fit, m_chosenFit,
                                           this);
    // Built with this as parent, so it becomes the second child, after the fit change.
    new MultiPlateSelectOutliersCommand(marks, plates, this);
}

QVariant QAutoFitCurveCommand::afterValue() const
{
    return QVariant(FittingCommandSupport::outlierText(standardName(), m_selectedOutliers));
}
