#pragma once

#include "CCurveFitMap.h"
#include "CExperimentData.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class CExperiments;

// Remembers the curves and sample groups that the experiments manager drops
// while a plate edit removes groups, so that the edit's undo can put them
// back: each with its position, fit map and colour. Plate commands own it.
//
// It records inside the manager's signal emissions (same thread) and
// refreshes its copy of the experiments after every record, so each record
// describes the experiment just before that removal.
class QExperimentGroupRemovalListener : public QObject
{
    Q_OBJECT

public:
    explicit QExperimentGroupRemovalListener(CExperiments *experiments, QObject *parent = nullptr);
    ~QExperimentGroupRemovalListener() override;

    void listenForGroupRemovals();
    void stopListening();
    // Puts everything recorded back, newest first, and forgets the records.
    void restoreExperimentsToBeforeGroupsRemoved();

    void updateCache();
    void curveRemoved(int experimentId, int curveIndex);
    void sampleGroupRemoved(int experimentId, int curveIndex, QString sampleGroupName);

private:
    struct Removal
    {
        int experimentId = -1;
        bool isCurve = false;
        int curveIndex = -1;
        // The standard of a curve, or the sample group's name.
        QString name;
        CCurveFitMap fit;
        QColor color;
    };

    // The cached curve, or false (with a warning) when the cache lacks the
    // experiment or the position.
    bool cachedCurve(int experimentId, int curveIndex, CExperimentCurveItem &curve,
                     const CExperimentData **experiment) const;

    CExperiments *m_experiments;
    QMap<int, CExperimentData> m_cache;
    QList<Removal> m_removals;
};
