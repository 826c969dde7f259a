#pragma once

#include "QAbstractExperimentItemModel.h"

#include <QString>

class CCurveFitMap;
class RebuildScheduler;

// Base of the curve editor's table models: one standard curve of one
// experiment, rebuilt when the experiments manager reports a change of that
// experiment's curves. Rebuilds go through a RebuildScheduler (at once unless
// the page showing the model asks for coalescing or suspends it); explicit
// changes of what the model shows (setCurveIndex, setAnalyteId) rebuild at
// once in any state. A missing experiment reads as one without curves.
// Owned by its Qt parent (the curve editor page).
class StandardCurveItemModel : public QAbstractExperimentItemModel
{
    Q_OBJECT

public:
    StandardCurveItemModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~StandardCurveItemModel() override;

    // Owned by the model; off (rebuild at once) until a page says otherwise.
    RebuildScheduler *rebuildScheduler() const;

public slots:
    // The curve signals only; the manager's dataChanged is not connected.
    void listenToTest() override;
    virtual void onCurveInserted(int experimentId, int curveIndex, const QString &standardName,
                                 const CCurveFitMap &fit);
    virtual void onCurveRemoved(int experimentId, int curveIndex);
    virtual void onCurveChanged(int experimentId, int curveIndex, const QString &standardName,
                                const CCurveFitMap &fit);
    virtual void onSampleGroupAdded(int experimentId, int curveIndex, const QString &groupName);
    virtual void onSampleGroupRemoved(int experimentId, int curveIndex, const QString &groupName);

protected:
    // Asks the scheduler for a rebuild (subclasses' updateCachedData).
    void requestRebuild();
    // Rebuilds now, whatever the scheduler's state; a rebuild it still owes
    // is served by this one.
    void rebuildNow();
    // Reads the test and refills the rows; run only by the scheduler.
    virtual void rebuild() = 0;
    // True when the experiment exists and holds a curve at the position.
    bool isCurveIndex(int curveIndex) const;
    // Builds the command that gives the curve at the position the fit text
    // for one analyte, and hands it to the test; false when no command ran.
    bool replaceFit(int curveIndex, int analyteId, const QString &fitText);

private:
    RebuildScheduler *m_scheduler;
};
