/*
 * Manages a test's experiments by id through CTestDataManager and is where curve and sample group
 * edits are made and announced. Each edit finds the experiment, changes it through
 * CExperimentData, then emits a signal for the curve or group, followed by dataChanged. Listeners
 * run inside each emit, so later steps look up the experiment and the curve count again instead of
 * keeping a pointer or a count. groupRemovedOnPlate and groupRenamed carry group changes made on
 * plates into every experiment.
 */
#include "CExperiments.h"

#include "CGroupData.h"

CExperiments::CExperiments(QObject *parent)
    : CTestDataManager(parent)
{
}

CExperiments::~CExperiments() = default;

CExperimentData *CExperiments::at(int index) const
{
    return dynamic_cast<CExperimentData *>(CTestDataManager::at(index));
}

CExperimentData *CExperiments::find(int id) const
{
    return at(indexOf(id));
}

QString CExperiments::defaultName() const
{
    return QStringLiteral("Experiment 1");
}

CTestData *CExperiments::createData()
{
    return new CExperimentData;
}

QList<CExperimentData> CExperiments::values() const
{
    QList<CExperimentData> result;
    for (int i = 0; i < size(); ++i) {
        // Entries that are not experiments cast to null and are skipped; the others are copied by
        // value.
        if (const CExperimentData *experiment = at(i))
            result.append(*experiment);
    }
    return result;
}

QStringList CExperiments::names() const
{
    return currentNames();
}

CExperimentData *CExperiments::experimentWithCurve(int experimentId, int curveIndex) const
{
    CExperimentData *experiment = find(experimentId);
    // Returns the experiment only when the curve position exists in it, so callers can treat null
    // as nothing to do.
    if (!experiment || curveIndex < 0 || curveIndex >= experiment->orderedStandards().size())
        return nullptr;
    return experiment;
}

int CExperiments::curveCount(int experimentId) const
{
    const CExperimentData *experiment = find(experimentId);
    return experiment ? int(experiment->orderedStandards().size()) : 0;
}

void CExperiments::emitCurveChanged(int experimentId, int curveIndex)
{
    // Called only right after experimentWithCurve has checked the id and the position. The emitted
    // name and fit are read back from the stored curve.
    const CExperimentCurveItem curve = find(experimentId)->orderedStandards().at(curveIndex);
    emit curveChanged(experimentId, curveIndex, curve.standardName(), curve.fit());
}

bool CExperiments::addStandardCurve(int experimentId, const QString &standardName,
                                    bool addStandardAsSampleGroup)
{
    if (standardName.isEmpty())
        return false;
    // An empty fit map reads as 4PL for every analyte, and an invalid colour makes the experiment
    // take the next palette colour.
    return addStandardCurve(experimentId, standardName, CCurveFitMap(), QColor(),
                            addStandardAsSampleGroup);
}

bool CExperiments::addStandardCurve(int experimentId, const QString &standardName,
                                    const CCurveFitMap &fit, const QColor &color,
                                    bool addStandardAsSampleGroup)
{
    const CExperimentData *experiment = find(experimentId);
    if (!experiment)
        return false;
    // Inserting at the current curve count appends the curve.
    return insertStandardCurve(experimentId, int(experiment->orderedStandards().size()),
                               standardName, fit, color, addStandardAsSampleGroup);
}

bool CExperiments::insertStandardCurve(int experimentId, int curveIndex,
                                       const QString &standardName, const CCurveFitMap &fit,
                                       const QColor &color, bool addStandardAsSampleGroup)
{
    CExperimentData *experiment = find(experimentId);
    if (!experiment || !experiment->insertStandardCurve(curveIndex, standardName, fit, color))
        return false;
    // curveInserted goes out before the standard is added as a sample group, so listeners see the
    // bare curve first and sampleGroupAdded after it.
    emit curveInserted(experimentId, curveIndex, standardName, fit);
    if (addStandardAsSampleGroup) {
        // A listener may have changed the experiment meanwhile: look again.
        experiment = find(experimentId);
        // The standard's sample group gets the colour for the standard-curve group type, not the
        // curve's own colour.
        if (experiment
            && experiment->addSampleGroupToCurve(curveIndex, standardName,
                                                 CGroupData::colorForType(CGroupData::StandardCurve)))
            emit sampleGroupAdded(experimentId, curveIndex, standardName);
    }
    emit dataChanged(experimentId);
    return true;
}

bool CExperiments::replaceStandardCurve(int experimentId, int curveIndex,
                                        const QString &standardName, const CCurveFitMap &fit,
                                        const QColor &color, bool keepStandardAsSampleGroup)
{
    CExperimentData *experiment = find(experimentId);
    if (!experiment)
        return false;
    const int count = int(experiment->orderedStandards().size());
    // This must be computed before the change. replaceStandardCurve appends for these positions,
    // and the new curve's real index is the old count. For example, a count of 3 with index -1 or
    // 7 is announced as an insertion at 3.
    const bool appends = curveIndex < 0 || curveIndex >= count;
    experiment->replaceStandardCurve(curveIndex, standardName, fit, color,
                                     keepStandardAsSampleGroup);
    // Views must learn of an appended curve as an insertion at its real position.
    if (appends)
        emit curveInserted(experimentId, count, standardName, fit);
    else
        emit curveChanged(experimentId, curveIndex, standardName, fit);
    emit dataChanged(experimentId);
    return true;
}

void CExperiments::removeStandardCurve(int experimentId, int curveIndex)
{
    CExperimentData *experiment = experimentWithCurve(experimentId, curveIndex);
    if (!experiment)
        return;
    // The group names are copied first and removed from last to first, each with its own signal,
    // so earlier positions stay put while listeners react. The curve is checked again before every
    // step.
    const QList<QString> groups = experiment->sampleGroups(curveIndex);
    for (qsizetype i = groups.size() - 1; i >= 0; --i) {
        experiment = experimentWithCurve(experimentId, curveIndex);
        if (experiment && experiment->removeSampleGroup(curveIndex, groups.at(i)))
            emit sampleGroupRemoved(experimentId, curveIndex, groups.at(i));
    }
    // A listener may have removed the curve or the whole experiment during the group signals.
    experiment = experimentWithCurve(experimentId, curveIndex);
    if (!experiment)
        return;
    experiment->removeStandardCurve(curveIndex);
    emit curveRemoved(experimentId, curveIndex);
    emit dataChanged(experimentId);
}

void CExperiments::addSampleGroupToCurve(int experimentId, int curveIndex, const QString &name,
                                         const QColor &color)
{
    CExperimentData *experiment = experimentWithCurve(experimentId, curveIndex);
    if (!experiment || !experiment->addSampleGroupToCurve(curveIndex, name, color))
        return;
    emit sampleGroupAdded(experimentId, curveIndex, name);
    emit dataChanged(experimentId);
}

void CExperiments::addSampleGroupToCurve(int experimentId, const QString &name,
                                         const QColor &color)
{
    // curveCount is read on every pass, so a curve removed by a listener shortens the loop.
    for (int i = 0; i < curveCount(experimentId); ++i)
        addSampleGroupToCurve(experimentId, i, name, color);
}

void CExperiments::removeSampleGroup(int experimentId, int curveIndex, const QString &name)
{
    CExperimentData *experiment = experimentWithCurve(experimentId, curveIndex);
    if (!experiment || !experiment->removeSampleGroup(curveIndex, name))
        return;
    emit sampleGroupRemoved(experimentId, curveIndex, name);
    emit dataChanged(experimentId);
}

void CExperiments::removeSampleGroup(int experimentId, const QString &name)
{
    for (int i = 0; i < curveCount(experimentId); ++i)
        removeSampleGroup(experimentId, i, name);
}

void CExperiments::setColorForCurve(int experimentId, int curveIndex, const QColor &color)
{
    CExperimentData *experiment = experimentWithCurve(experimentId, curveIndex);
    if (!experiment)
        return;
    experiment->setColorForStandardCurve(curveIndex, color);
    emitCurveChanged(experimentId, curveIndex);
    emit dataChanged(experimentId);
}

void CExperiments::setColorForSampleGroup(int experimentId, int curveIndex, const QString &name,
                                          const QColor &color)
{
    CExperimentData *experiment = experimentWithCurve(experimentId, curveIndex);
    // An unknown group name changes nothing and emits nothing.
    if (!experiment || !experiment->sampleGroups(curveIndex).contains(name))
        return;
    experiment->setColorForSampleGroup(curveIndex, name, color);
    emitCurveChanged(experimentId, curveIndex);
    emit dataChanged(experimentId);
}

void CExperiments::setExperimentType(int experimentId, CExperimentData::ExperimentType type)
{
    // Only the type changes; no signal is emitted.
    if (CExperimentData *experiment = find(experimentId))
        experiment->setType(type);
}

void CExperiments::groupRemovedOnPlate(int plateId, QString groupName)
{
    Q_UNUSED(plateId);
    // Ids and curves are looked up afresh after every removal: listeners
    // run in between.
    const QList<int> experimentIds = ids();
    for (int experimentId : experimentIds) {
        // After a removal the next curve moves up into the freed position
        // and is examined there.
        for (int index = 0; index < curveCount(experimentId);) {
            const int countBefore = curveCount(experimentId);
            if (find(experimentId)->orderedStandards().at(index).standardName() == groupName)
                removeStandardCurve(experimentId, index);
            // The index advances only when the count did not drop. For example, with curves [A, X,
            // A] and A removed: index 0 goes, X moves up to 0 and is checked there, then index 1
            // removes the last A, leaving [X].
            if (curveCount(experimentId) >= countBefore)
                ++index;
        }
        // Once the curves whose standard is this group are gone, the name is also dropped from the
        // sample groups of every remaining curve.
        removeSampleGroup(experimentId, groupName);
    }
}

void CExperiments::groupRenamed(int plateId, QString oldName, QString newName)
{
    Q_UNUSED(plateId);
    const QList<int> experimentIds = ids();
    for (int experimentId : experimentIds) {
        CExperimentData *experiment = find(experimentId);
        // Renames are applied in place and announced only by dataChanged; no curve or sample group
        // signal is emitted.
        if (experiment && experiment->renameGroup(oldName, newName))
            emit dataChanged(experimentId);
    }
}
