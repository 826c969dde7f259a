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
    : QExperimentCommand(experimentId, test->experimentList(), parent)
    , m_test(test)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Optimize Outliers"));
}

QOptimizeOutliersCommand::~QOptimizeOutliersCommand() = default;

void QOptimizeOutliersCommand::redo()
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
            const CCurveFit::FitOption fit = m_fit.curveFit(analyte);
            const StandardCurve curve = plates->standardCurve(m_standardName, fit, analyte);
            const QList<int> outliers =
                adapter->optimizeOutliers(curve.responseHighToLowConc(), curve.expectedHighToLowConc(),
                                          curve.replicateNumHighToLowConc(), fit, curve.isCompetitive());
            FittingCommandSupport::addOutliers(curve, outliers, plateId, analyte, marks, m_selectedOutliers);
        }
        new MultiPlateSelectOutliersCommand(marks, plates, this);
    }
    QExperimentCommand::redo();
}

void QOptimizeOutliersCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    QExperimentCommand::undo();
}

QVariant QOptimizeOutliersCommand::beforeValue() const
{
    return QVariant(m_standardName);
}

QVariant QOptimizeOutliersCommand::afterValue() const
{
    return QVariant(FittingCommandSupport::outlierText(m_standardName, m_selectedOutliers));
}
