/*
 * Compares each standard curve of one experiment with the control curve, per analyte, and caches
 * the outcome. A plate data change calls recalculatePotencies. It clears the cache, checks the
 * control index and calls cacheRelativePotencyForCurve for every other curve, which asks the
 * signal processor to assess each curve pair. The getters then read the cache through record and
 * fall back to -1. A control index must be set before a recalculation can fill anything.
 */
#include "CurvePotencyResults.h"

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CurveFittingApi.h"
#include "StandardCurve.h"

CurvePotencyResults::CurvePotencyResults(int experimentId, QSharedPointer<CTest> test, QObject *parent)
    : QObject(parent)
    , m_experimentId(experimentId)
    , m_test(test)
{
    // Without a test nothing is connected, so recalculation happens only through explicit calls.
    if (m_test)
        connect(m_test->plateList(), &CTestDataManager::dataChanged, this,
                &CurvePotencyResults::recalculatePotencies);
}

CurvePotencyResults::~CurvePotencyResults() = default;

int CurvePotencyResults::controlCurveIndex() const
{
    return m_controlCurveIndex;
}

void CurvePotencyResults::setControlCurveIndex(int index)
{
    m_controlCurveIndex = index;
}

void CurvePotencyResults::recalculatePotencies()
{
    m_cache.clear();
    // The experiment is looked up by id on every pass, so one removed from the test simply leaves
    // the cache empty.
    const CExperimentData *experiment = m_test ? m_test->experimentList()->find(m_experimentId) : nullptr;
    if (!experiment)
        return;
    const int curves = experiment->orderedStandards().size();
    // With the default control index of -1, or an index past the last curve, the early return
    // leaves the cache cleared and emits no change signal.
    if (m_controlCurveIndex < 0 || m_controlCurveIndex >= curves)
        return;
    // The control curve gets no entry of its own, so its figures always read -1.
    for (int c = 0; c < curves; ++c) {
        if (c != m_controlCurveIndex)
            cacheRelativePotencyForCurve(c);
    }
    emit potenciesChanged();
}

void CurvePotencyResults::cacheRelativePotencyForCurve(int curveIndex)
{
    const CExperimentData *experiment = m_test ? m_test->experimentList()->find(m_experimentId) : nullptr;
    // These guards repeat the caller's checks because this is also a public slot that can be
    // called on its own.
    if (!experiment || !m_test->signalProcessor())
        return;
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    if (curveIndex < 0 || curveIndex >= curves.size() || m_controlCurveIndex < 0 ||
        m_controlCurveIndex >= curves.size())
        return;
    const CExperimentCurveItem &control = curves.at(m_controlCurveIndex);
    const CExperimentCurveItem &curve = curves.at(curveIndex);
    CPlates *plates = m_test->plateList();
    // Each pass looks up the curve id of both standards using each curve's own fit for that
    // analyte, so analytes can use different fits on the same curve.
    for (int analyteId : m_test->analyteList()->ids()) {
        const QString referenceId =
            plates->standardCurve(control.standardName(), control.fit().curveFit(analyteId), analyteId).curveId();
        const QString testId =
            plates->standardCurve(curve.standardName(), curve.fit().curveFit(analyteId), analyteId).curveId();
        SuitabilityTesting result;
        double potency = -1.0;
        m_test->signalProcessor()->assessCurvesSimilarity(referenceId, testId, potency, result);
        // The insert replaces any earlier entry for this curve and analyte; other curves' entries
        // are left as they are.
        m_cache[analyteId].insert(curveIndex, result);
    }
}

// The pointer points into the cache, so it stays valid only until the next clear or insert.
const SuitabilityTesting *CurvePotencyResults::record(int curveIndex, int analyteId) const
{
    auto analyte = m_cache.constFind(analyteId);
    if (analyte == m_cache.constEnd())
        return nullptr;
    auto found = analyte->constFind(curveIndex);
    return found == analyte->constEnd() ? nullptr : &*found;
}

double CurvePotencyResults::parallelism(int curveIndex, int analyteId) const
{
    const SuitabilityTesting *found = record(curveIndex, analyteId);
    return found ? found->parallelism : -1.0;
}

double CurvePotencyResults::potency(int curveIndex, int analyteId) const
{
    const SuitabilityTesting *found = record(curveIndex, analyteId);
    return found ? found->relativePotency : -1.0;
}

double CurvePotencyResults::ciLow(int curveIndex, int analyteId) const
{
    const SuitabilityTesting *found = record(curveIndex, analyteId);
    return found ? found->potencyLowerLimit : -1.0;
}

double CurvePotencyResults::ciHigh(int curveIndex, int analyteId) const
{
    const SuitabilityTesting *found = record(curveIndex, analyteId);
    return found ? found->potencyUpperLimit : -1.0;
}
