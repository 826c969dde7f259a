#pragma once

#include "CCurveFitMap.h"
#include "CExperimentData.h"
#include "CTestDataManager.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// The test's manager of experiments. Offers the edits of curves, sample
// groups, colours and type by experiment id and curve position, each
// announced by signals whose order is part of the contract (the group-removal
// listener records them), and keeps experiments in step with group removals
// and renames on the plates.
//
// An experiment id the manager does not hold, a curve position outside the
// curves and an edit that changes nothing all do nothing and emit nothing.
class CExperiments : public CTestDataManager
{
    Q_OBJECT

public:
    explicit CExperiments(QObject *parent = nullptr);
    ~CExperiments() override;

    // Null outside the list, or for an item that is no experiment.
    CExperimentData *at(int index) const override;
    CExperimentData *find(int id) const override;
    QString defaultName() const override;
    CTestData *createData() override;

    QList<CExperimentData> values() const;
    QStringList names() const;

    // False for an empty standard name; otherwise every analyte 4PL and a
    // palette colour.
    bool addStandardCurve(int experimentId, const QString &standardName,
                          bool addStandardAsSampleGroup);
    bool addStandardCurve(int experimentId, const QString &standardName, const CCurveFitMap &fit,
                          const QColor &color, bool addStandardAsSampleGroup);
    // curveInserted, then sampleGroupAdded (with the flag), then dataChanged.
    bool insertStandardCurve(int experimentId, int curveIndex, const QString &standardName,
                             const CCurveFitMap &fit, const QColor &color,
                             bool addStandardAsSampleGroup);
    // A position outside the curves appends, announced as curveInserted at
    // the new curve's position; otherwise curveChanged. Then dataChanged.
    bool replaceStandardCurve(int experimentId, int curveIndex, const QString &standardName,
                              const CCurveFitMap &fit, const QColor &color,
                              bool keepStandardAsSampleGroup);
    // sampleGroupRemoved for each sample group from the last, then
    // curveRemoved, then dataChanged.
    void removeStandardCurve(int experimentId, int curveIndex);
    void addSampleGroupToCurve(int experimentId, int curveIndex, const QString &name,
                               const QColor &color);
    void addSampleGroupToCurve(int experimentId, const QString &name, const QColor &color);
    void removeSampleGroup(int experimentId, int curveIndex, const QString &name);
    void removeSampleGroup(int experimentId, const QString &name);
    void setColorForCurve(int experimentId, int curveIndex, const QColor &color);
    void setColorForSampleGroup(int experimentId, int curveIndex, const QString &name,
                                const QColor &color);
    // Emits nothing.
    void setExperimentType(int experimentId, CExperimentData::ExperimentType type);

public slots:
    void groupRemovedOnPlate(int plateId, QString groupName);
    // Emits only dataChanged, once per experiment that changed.
    void groupRenamed(int plateId, QString oldName, QString newName);

signals:
    void curveInserted(int experimentId, int curveIndex, QString standardName, CCurveFitMap fit);
    void curveChanged(int experimentId, int curveIndex, QString standardName, CCurveFitMap fit);
    void curveRemoved(int experimentId, int curveIndex);
    void sampleGroupAdded(int experimentId, int curveIndex, QString sampleGroupName);
    void sampleGroupRemoved(int experimentId, int curveIndex, QString sampleGroupName);

private:
    // The experiment and curve, or null when either is not there.
    CExperimentData *experimentWithCurve(int experimentId, int curveIndex) const;
    // 0 for an experiment the manager does not hold.
    int curveCount(int experimentId) const;
    void emitCurveChanged(int experimentId, int curveIndex);
};
