/*
 * Keeps a copy of every experiment by id. While connected, it turns each curve or sample-group
 * removal signal into a Removal built from the copy taken before that removal, then copies again.
 * Restoring walks the records newest first: curves are reinserted and sample groups are added back
 * at the positions they had when removed.
 */
#include "QExperimentGroupRemovalListener.h"

#include "CExperiments.h"

#include <QDebug>

QExperimentGroupRemovalListener::QExperimentGroupRemovalListener(CExperiments *experiments, QObject *parent)
    : QObject(parent)
    , m_experiments(experiments)
{
}

QExperimentGroupRemovalListener::~QExperimentGroupRemovalListener() = default;

void QExperimentGroupRemovalListener::listenForGroupRemovals()
{
    // The cache is filled before connecting, so the first removal finds the experiment's state
    // from before it.
    updateCache();
    connect(m_experiments, &CExperiments::curveRemoved, this, &QExperimentGroupRemovalListener::curveRemoved);
    connect(m_experiments, &CExperiments::sampleGroupRemoved, this,
            &QExperimentGroupRemovalListener::sampleGroupRemoved);
}

void QExperimentGroupRemovalListener::stopListening()
{
    // Drops every connection from the manager to this listener, whatever the signal.
    disconnect(m_experiments, nullptr, this, nullptr);
}

void QExperimentGroupRemovalListener::updateCache()
{
    m_cache.clear();
    for (int i = 0; i < m_experiments->size(); ++i) {
        if (const CExperimentData *experiment = m_experiments->at(i))
            m_cache.insert(m_experiments->idAt(i), *experiment);
    }
}

bool QExperimentGroupRemovalListener::cachedCurve(int experimentId, int curveIndex, CExperimentCurveItem &curve,
                                                  const CExperimentData **experiment) const
{
    const auto cached = m_cache.constFind(experimentId);
    if (cached == m_cache.constEnd()) {
        qWarning().noquote() << QStringLiteral("Group removal in an experiment that was not cached: ")
                                    + QString::number(experimentId);
        return false;
    }
    // The curve index is taken as a position in the cached experiment's ordered standards.
    const QList<CExperimentCurveItem> curves = cached->orderedStandards();
    if (curveIndex < 0 || curveIndex >= curves.size()) {
        qWarning().noquote() << QStringLiteral("Group removal at a curve the cached experiment does not have: ")
                                    + QString::number(curveIndex);
        return false;
    }
    curve = curves.at(curveIndex);
    *experiment = &cached.value();
    return true;
}

void QExperimentGroupRemovalListener::curveRemoved(int experimentId, int curveIndex)
{
    CExperimentCurveItem curve;
    const CExperimentData *experiment = nullptr;
    if (cachedCurve(experimentId, curveIndex, curve, &experiment)) {
        Removal removal;
        removal.experimentId = experimentId;
        removal.isCurve = true;
        removal.curveIndex = curveIndex;
        removal.name = curve.standardName();
        removal.fit = curve.fit();
        removal.color = experiment->colorForStandardCurve(curveIndex);
        m_removals.append(removal);
    }
    // Refreshed even when nothing was recorded, so the next removal is compared with the state
    // after this one.
    updateCache();
}

void QExperimentGroupRemovalListener::sampleGroupRemoved(int experimentId, int curveIndex, QString sampleGroupName)
{
    CExperimentCurveItem curve;
    const CExperimentData *experiment = nullptr;
    if (cachedCurve(experimentId, curveIndex, curve, &experiment)) {
        Removal removal;
        removal.experimentId = experimentId;
        removal.curveIndex = curveIndex;
        removal.name = sampleGroupName;
        // Invalid when the cached curve does not list the group.
        const qsizetype position = curve.sampleGroups().indexOf(sampleGroupName);
        // QList::value gives a default colour when the colour list is shorter than the group list.
        removal.color = position >= 0 ? curve.sampleGroupColors().value(position) : QColor();
        m_removals.append(removal);
    }
    updateCache();
}

void QExperimentGroupRemovalListener::restoreExperimentsToBeforeGroupsRemoved()
{
    while (!m_removals.isEmpty()) {
        // Newest first keeps the positions right. For example, with curves A, B, C, removing the
        // curve at 1 (B) and then the one at 1 (C) leaves A. Reinserting C at 1 gives A, C, and
        // then B at 1 gives A, B, C.
        const Removal removal = m_removals.takeLast();
        if (removal.isCurve)
            m_experiments->insertStandardCurve(removal.experimentId, removal.curveIndex, removal.name, removal.fit,
                                               removal.color, false);
        else
            m_experiments->addSampleGroupToCurve(removal.experimentId, removal.curveIndex, removal.name,
                                                 removal.color);
    }
}
