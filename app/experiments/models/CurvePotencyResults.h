#pragma once

#include <QHash>
#include <QObject>
#include <QSharedPointer>

#include "SuitabilityTesting.h"

class CTest;

// A cache of the similarity of each curve of one experiment against its
// control curve, per analyte, with a change signal. Owned by its Qt parent;
// holds the test by shared pointer.
class CurvePotencyResults : public QObject
{
    Q_OBJECT

public:
    CurvePotencyResults(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~CurvePotencyResults() override;

    int controlCurveIndex() const;
    // Takes effect at the next recalculatePotencies().
    void setControlCurveIndex(int index);

    // The cached figures whatever the suitable flag says; -1 when nothing is
    // cached for the pair.
    double parallelism(int curveIndex, int analyteId) const;
    double potency(int curveIndex, int analyteId) const;
    double ciLow(int curveIndex, int analyteId) const;
    double ciHigh(int curveIndex, int analyteId) const;

public slots:
    void recalculatePotencies();
    void cacheRelativePotencyForCurve(int curveIndex);

signals:
    void potenciesChanged();

private:
    const SuitabilityTesting *record(int curveIndex, int analyteId) const;

    int m_experimentId;
    QSharedPointer<CTest> m_test;
    int m_controlCurveIndex = -1;
    QHash<int, QHash<int, SuitabilityTesting>> m_cache;
};
