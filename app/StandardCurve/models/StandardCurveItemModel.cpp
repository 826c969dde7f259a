/*
 * Shared base of the curve editor's table models: it connects the experiments manager's curve
 * signals and turns each of them, through defaultUpdateCachedData, into the subclass's update.
 * Rebuilds run through a RebuildScheduler that this model owns and that calls the subclass's
 * rebuild. The class also lets subclasses check curve positions and turn a fit change into an undo
 * command given to the test.
 */
#include "StandardCurveItemModel.h"

#include "CAnalytes.h"
#include "CCurveFitMap.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "QReplaceStandardCurveCommand.h"
#include "RebuildScheduler.h"

StandardCurveItemModel::StandardCurveItemModel(int experimentId, QSharedPointer<CTest> test, QObject *parent)
    : QAbstractExperimentItemModel(experimentId, test, parent)
    , m_scheduler(new RebuildScheduler([this] { rebuild(); }, this))
{
}

StandardCurveItemModel::~StandardCurveItemModel() = default;

RebuildScheduler *StandardCurveItemModel::rebuildScheduler() const
{
    return m_scheduler;
}

void StandardCurveItemModel::listenToTest()
{
    // Without a test nothing is connected, and the subclasses' listenToTest returns early in the
    // same case.
    const QSharedPointer<CTest> owner = test();
    if (!owner)
        return;
    CExperiments *experiments = owner->experimentList();
    connect(experiments, &CExperiments::curveInserted, this, &StandardCurveItemModel::onCurveInserted,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::curveChanged, this, &StandardCurveItemModel::onCurveChanged,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::curveRemoved, this, &StandardCurveItemModel::onCurveRemoved,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::sampleGroupAdded, this, &StandardCurveItemModel::onSampleGroupAdded,
            Qt::UniqueConnection);
    connect(experiments, &CExperiments::sampleGroupRemoved, this, &StandardCurveItemModel::onSampleGroupRemoved,
            Qt::UniqueConnection);
}

void StandardCurveItemModel::onCurveInserted(int experimentId, int, const QString &, const CCurveFitMap &)
{
    // Each of the five handlers passes on only the experiment id; curve position, name and fit are
    // not used here.
    defaultUpdateCachedData(experimentId);
}

void StandardCurveItemModel::onCurveRemoved(int experimentId, int)
{
    defaultUpdateCachedData(experimentId);
}

void StandardCurveItemModel::onCurveChanged(int experimentId, int, const QString &, const CCurveFitMap &)
{
    defaultUpdateCachedData(experimentId);
}

void StandardCurveItemModel::onSampleGroupAdded(int experimentId, int, const QString &)
{
    defaultUpdateCachedData(experimentId);
}

void StandardCurveItemModel::onSampleGroupRemoved(int experimentId, int, const QString &)
{
    defaultUpdateCachedData(experimentId);
}

void StandardCurveItemModel::requestRebuild()
{
    m_scheduler->request();
}

void StandardCurveItemModel::rebuildNow()
{
    // The request marks the model dirty in every state (off: it rebuilds
    // right there); flush serves it now, also while suspended, and a turn
    // already posted then finds nothing to do.
    m_scheduler->request();
    m_scheduler->flush();
}

bool StandardCurveItemModel::isCurveIndex(int curveIndex) const
{
    const CExperimentData *data = experiment();
    // A missing experiment gives false for any position, and so do negative positions, matching
    // "an experiment without curves".
    return data && curveIndex >= 0 && curveIndex < data->orderedStandards().size();
}

bool StandardCurveItemModel::replaceFit(int curveIndex, int analyteId, const QString &fitText)
{
    const QSharedPointer<CTest> owner = test();
    if (!owner || !isCurveIndex(curveIndex))
        return false;
    // A fit for an analyte the test does not have would be stored with the
    // curve and never shown: refuse it.
    if (!owner->analyteList()->ids().contains(analyteId))
        return false;
    const CExperimentData *data = experiment();
    const CExperimentCurveItem curve = data->orderedStandards().at(curveIndex);
    // A copy of the curve's whole fit map: only this analyte's entry changes, so the fits of the
    // other analytes go into the command unchanged.
    CCurveFitMap fit = curve.fit();
    fit.setCurveFit(analyteId, CCurveFit::curveFitStringToEnum(fitText));
    const QString standardName = curve.standardName();
    // Whether any plate has a group with the standard's name; findPlateIdForGroup gives a negative
    // id when none does.
    const bool onPlate = owner->plateList()->findPlateIdForGroup(standardName) >= 0;
    // The curve's current colour and name go into the command, so only the fit differs from the
    // stored curve.
    return owner->doCommand(new QReplaceStandardCurveCommand(experimentId(), owner->experimentList(), curveIndex,
                                                             standardName, fit,
                                                             data->colorForStandardCurve(curveIndex), onPlate));
}
