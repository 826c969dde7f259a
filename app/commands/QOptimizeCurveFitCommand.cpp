#include "QOptimizeCurveFitCommand.h"

#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "FittingCommandSupport.h"
#include "StandardCurve.h"

QOptimizeCurveFitCommand::QOptimizeCurveFitCommand(int experimentId, QSharedPointer<CTest> test,
                                                   const QString &standardName, const CCurveFitMap &fit,
                                                   int analyteId, QUndoCommand *parent)
    : QExperimentCommand(experimentId, test->experimentList(), parent)
    , m_test(test)
    , m_standardName(standardName)
    , m_fit(fit)
    , m_chosenFit(fit)
    , m_analyteId(analyteId)
{
    setText(QStringLiteral("Optimize Curve Fit"));
}

QOptimizeCurveFitCommand::~QOptimizeCurveFitCommand() = default;

void QOptimizeCurveFitCommand::redo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    if (!m_childrenBuilt) {
        m_childrenBuilt = true;
        CPlates *plates = test->plateList();
        const QSharedPointer<CurveFittingApi> adapter = test->signalProcessor();
        const QList<int> analytes = FittingCommandSupport::analyteIds(*test, m_analyteId);
        for (int analyte : analytes) {
            const StandardCurve curve = plates->standardCurve(m_standardName, m_fit.curveFit(analyte), analyte);
            m_chosenFit.setCurveFit(analyte,
                                    adapter->optimizeCurveFit(curve.responseHighToLowConc(),
                                                              curve.expectedHighToLowConc(),
                                                              curve.replicateNumHighToLowConc()));
        }
        FittingCommandSupport::attachFitChange(experimentManager(), experimentId(), m_standardName, m_fit,
                                               m_chosenFit, this);
    }
    QExperimentCommand::redo();
}

void QOptimizeCurveFitCommand::undo()
{
    const QSharedPointer<CTest> test = m_test.toStrongRef();
    if (!test)
        return;
    QExperimentCommand::undo();
}

QVariant QOptimizeCurveFitCommand::beforeValue() const
{
    return QVariant(m_standardName);
}

QVariant QOptimizeCurveFitCommand::afterValue() const
{
    return QVariant(m_standardName);
}
