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
    : QExperimentCommand(experimentId, test->experimentList(), parent)
    , m_test(test)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_chosenFit(fit)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Optimize Curve Fit and Outliers"));
}

QAutoFitCurveCommand::~QAutoFitCurveCommand() = default;

void QAutoFitCurveCommand::redo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    if (!m_childrenBuilt) {
        m_childrenBuilt = true;
        m_selectedOutliers.clear();
        CPlates *plates = test->plateList();
        const QSharedPointer<CurveFittingApi> adapter = test->signalProcessor();
        const int plateId = plates->findPlateIdForGroup(m_standardName);
        QMap<int, QList<OutlierWell>> marks;
        const QList<int> analytes = FittingCommandSupport::analyteIds(*test, m_analyteId);
        for (int analyte : analytes) {
            const StandardCurve curve = plates->standardCurve(m_standardName, m_fit.curveFit(analyte), analyte);
            CCurveFit::FitOption chosen = m_fit.curveFit(analyte);
            QList<int> outliers;
            adapter->autoFitStandardCurve(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                          curve.replicateNumHighToLowConc(), chosen, outliers);
            m_chosenFit.setCurveFit(analyte, chosen);
            FittingCommandSupport::addOutliers(curve, outliers, plateId, analyte, marks, m_selectedOutliers);
        }
        FittingCommandSupport::attachFitChange(experimentManager(), experimentId(), m_standardName, m_fit,
                                               m_chosenFit, this);
        new MultiPlateSelectOutliersCommand(marks, plates, this);
    }
    // Children first (fits, then the wells), then the record, whose
    // after-value lists the wells.
    QExperimentCommand::redo();
}

void QAutoFitCurveCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    QExperimentCommand::undo();
}

QVariant QAutoFitCurveCommand::beforeValue() const
{
    return QVariant(m_standardName);
}

QVariant QAutoFitCurveCommand::afterValue() const
{
    return QVariant(FittingCommandSupport::outlierText(m_standardName, m_selectedOutliers));
}
