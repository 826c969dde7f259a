/*
 * Builds the single child of the outlier optimisation. For each analyte chosen, it reads the
 * standard curve under its given fit option and asks the adapter for outlier positions under that
 * same option. It records them as marks on the standard's plate and in m_selectedOutliers. One
 * child then applies all the marks, and the fit map is left unchanged.
 */
#include "QOptimizeOutliersCommand.h"

#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "FittingCommandSupport.h"
#include "MultiPlateSelectOutliersCommand.h"
#include "StandardCurve.h"

QOptimizeOutliersCommand::QOptimizeOutliersCommand(int experimentId, QSharedPointer<CTest> test,
                                                   const QString &standardName, const CCurveFitMap &fit,
                                                   int analyteId, QUndoCommand *parent)
    : QFittingCommand(experimentId, test, standardName, fit, analyteId, QStringLiteral("Optimize Outliers"), parent)
{
}

QOptimizeOutliersCommand::~QOptimizeOutliersCommand() = default;

void QOptimizeOutliersCommand::buildChildren(CTest &test)
{
    CPlates *plates = test.plateList();
    const QSharedPointer<CurveFittingApi> adapter = test.signalProcessor();
    // A single plate id, found from the standard's group, serves the marks of every analyte.
    const int plateId = plates->findPlateIdForGroup(standardName());
    const CCurveFitMap given = givenFit();
    QMap<int, QList<OutlierWell>> marks;
    const QList<int> analytes = FittingCommandSupport::analyteIds(test, analyteId());
    for (int analyte : analytes) {
        // The same option is used both to read the curve and to judge its outliers, so the
        // outliers match the present fit.
        const CCurveFit::FitOption fit = given.curveFit(analyte);
        const StandardCurve curve = plates->standardCurve(standardName(), fit, analyte);
        const QList<int> outliers =
            adapter->optimizeOutliers(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                      curve.replicateNumHighToLowConc(), fit, curve.isCompetitive());
        // Turns the returned positions into wells of the curve, filling both the per-plate marks
        // and the set reported by afterValue.
        FittingCommandSupport::addOutliers(curve, outliers, plateId, analyte, marks, m_selectedOutliers);
    }
    // Built with this as parent, so it is the only child and is replayed on every later redo.
    new MultiPlateSelectOutliersCommand(marks, plates, this);
}

QVariant QOptimizeOutliersCommand::afterValue() const
{
    return QVariant(FittingCommandSupport::outlierText(standardName(), m_selectedOutliers));
}
