/*
 * Wraps the QuantitativeAnalysis fitting library for the rest of the program. It fits standard
 * curves, picks models and outliers, compares curves, and turns well responses into concentrations
 * and replicate statistics. Each fit gets a fresh numeric curve id from a process-wide counter.
 * The sets of fitted and competitive ids decide which library routine later estimates against a
 * curve, and whether to call it at all. Library calls, and changes to the parameter block whose
 * address goes to the library at initialize, run under one process-wide mutex. No fit or estimate
 * runs when initialize failed.
 */
#include "CurveFittingApi.h"

#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "CWellData.h"
#include "MeasuredValue.h"
#include "QuantitativeAnalysis.h"
#include "SuitabilityTesting.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Passed to every fit and search call as the curve point count.
constexpr int CURVE_POINTS = 50;
constexpr double CONFIDENCE_LEVEL = 0.05;
// What a search leaves in the model code when it reports no model.
constexpr SCTypes NO_MODEL = static_cast<SCTypes>(-1);

// libFitwell hands the data of a fit to its objective functions through
// class-wide storage: no two calls may overlap anywhere in the process.
// Not recursive: only the library boundary takes it.
QMutex &libraryMutex()
{
    // A function-local static is constructed on first use, and that construction is thread-safe in
    // C++11 and later.
    static QMutex mutex;
    return mutex;
}

int libraryFitCompetitive(QuantitativeAnalysis &analysis, const QString &curveId, const QList<double> &responses,
                          const QList<double> &concentrations, const QList<unsigned char> &replicateCounts,
                          SCTypes code, QList<QPointF> &curvePoints, double &rSquared, double &lloq, double &slope,
                          double &lod)
{
    // The library fills these per-point outputs; callers of this wrapper do not receive them.
    QList<double> backCalculated;
    QList<double> cvs;
    QList<double> recoveries;
    // Returns the library's status; generateStandardCurve reads 0 as success.
    return analysis.fitStandardCurveCIA(curveId, responses, concentrations, replicateCounts, code, CURVE_POINTS,
                                        backCalculated, curvePoints, rSquared, lloq, slope, lod, cvs, recoveries);
}

// The searches fit curves of their own; only the model code they report
// (and the outliers) are used, their curves and figures are dropped.
int libraryBestFit(QuantitativeAnalysis &analysis, const QString &curveId, const QList<double> &responses,
                   const QList<double> &concentrations, const QList<unsigned char> &replicateCounts, SCTypes &code)
{
    QList<QPointF> curvePoints;
    double rSquared = 0;
    double lloq = 0;
    double slope = 0;
    double lod = 0;
    return analysis.bestCurveFit(curveId, responses, concentrations, replicateCounts, CURVE_POINTS, code, curvePoints,
                                 rSquared, lloq, slope, lod);
}

// Also returns the outliers the search marks, in the caller's list.
int libraryAutoFit(QuantitativeAnalysis &analysis, const QString &curveId, const QList<double> &responses,
                   const QList<double> &concentrations, const QList<unsigned char> &replicateCounts, SCTypes &code,
                   QList<int> &outliers)
{
    QList<QPointF> curvePoints;
    double rSquared = 0;
    double lloq = 0;
    double slope = 0;
    double lod = 0;
    return analysis.autoFitStandardCurve(curveId, responses, concentrations, replicateCounts, CURVE_POINTS, code,
                                         curvePoints, outliers, rSquared, lloq, slope, lod);
}

int libraryIdentifyOutliers(QuantitativeAnalysis &analysis, const QList<double> &responses,
                            const QList<double> &concentrations, const QList<unsigned char> &replicateCounts,
                            SCTypes code, QList<int> &outliers)
{
    return analysis.identifyCurveOutliers(responses, concentrations, replicateCounts, code, outliers);
}

bool isNotANumber(const QPointF &point)
{
    // A point with NaN in either coordinate is dropped from the drawn curve.
    return std::isnan(point.x()) || std::isnan(point.y());
}

} // namespace

// Estimates at or below this value are treated as no result by resultIsValid.
const double CurveFittingApi::BOTTOM_CONC = 1e-05;
// Shared by every instance and thread, so ids never repeat within a run: fetchAndAddOrdered hands
// out 100, 101, 102 and so on in turn.
QAtomicInt CurveFittingApi::m_curveIdCount(100);

CurveFittingApi::CurveFittingApi(QSharedPointer<CInstrumentConfigurationFile> instrumentSettings,
                                 QSharedPointer<CUserConfigurationFile> userSettings)
    : m_analysis(std::make_unique<QuantitativeAnalysis>())
    , m_instrumentSettings(std::move(instrumentSettings))
    , m_userSettings(std::move(userSettings))
{
    // These defaults are overwritten from the user settings below, before initialize reads the
    // block.
    m_params.reserved = 0;
    m_params.mddCoefficient = 2.5;
    m_params.lodCoefficient = 2.5;
    m_params.lloqRecoveryBias = 20;
    m_params.lloqCvLimit = 20;

    // Several library codes map to one FitOption; for example the standard-formula and competitive
    // 4PL codes both map to FourPL. The reverse lookup in codeForFitOption therefore returns the
    // code with the lowest key for such an option.
    m_modelCodes.insert(SC_Linear, CCurveFit::Linear);
    m_modelCodes.insert(SC_CubicSpline, CCurveFit::CubicSpline);
    m_modelCodes.insert(SC_Uni4PL, CCurveFit::FourPL);
    m_modelCodes.insert(SC_Uni5PL, CCurveFit::FivePL);
    m_modelCodes.insert(SC_TwoComponent4PL, CCurveFit::TwoComponent4PL);
    m_modelCodes.insert(SC_TwoComponent5PL, CCurveFit::TwoComponent5PL);
    m_modelCodes.insert(SC_Robust4PL, CCurveFit::Robust4PL);
    m_modelCodes.insert(SC_Robust5PL, CCurveFit::Robust5PL);
    m_modelCodes.insert(SC_StdFormula4PL, CCurveFit::FourPL);
    m_modelCodes.insert(SC_StdFormula5PL, CCurveFit::FivePL);
    m_modelCodes.insert(SC_CIA4PL, CCurveFit::FourPL);
    m_modelCodes.insert(SC_CIA5PL, CCurveFit::FivePL);
    m_modelCodes.insert(SC_CIARobust4PL, CCurveFit::Robust4PL);
    m_modelCodes.insert(SC_CIARobust5PL, CCurveFit::Robust5PL);

    // A null pointer means no shared settings were given. A private object is then created and
    // loaded from its file.
    if (!m_instrumentSettings) {
        m_instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create();
        m_instrumentSettings->readSettings();
    }
    if (!m_userSettings) {
        m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
        m_userSettings->readSettings();
    }

    m_params.lodCoefficient = m_userSettings->getLodCoefficient();
    m_params.mddCoefficient = m_userSettings->getMddCoefficient();
    m_params.lloqRecoveryBias = m_userSettings->getDefaultLLoQRecoveryBias();
    m_params.lloqCvLimit = m_userSettings->getDefaultLLoQCVLimit();

    // The configuration path comes from the instrument settings. The peakwise-log switch passed
    // below is the active one, not the pending one.
    const QString configPath = m_instrumentSettings->algorithmConfigFileLocation();
    {
        QMutexLocker locker(&libraryMutex());
        // The library gets the address of m_params. The parameter setters below change that block
        // while holding the same mutex as the library calls.
        m_initialized = m_analysis->initialize(configPath, &m_params, m_userSettings->getPeakwiseLogEnabled());
    }
    qDebug().noquote() << QStringLiteral("CSignalProcessing::CSignalProcessing - initiated   ")
            + (m_initialized ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", ")
            + configPath;
}

CurveFittingApi::~CurveFittingApi()
{
    // The library's destructor deletes its models: a library call too.
    QMutexLocker locker(&libraryMutex());
    m_analysis.reset();
}

bool CurveFittingApi::algorithmsInitialized() const
{
    return m_initialized;
}

void CurveFittingApi::setLLoqParameters(int recoveryBias, int cvLimit)
{
    // Holding the mutex keeps the parameter block from changing during a library call.
    QMutexLocker locker(&libraryMutex());
    m_params.lloqRecoveryBias = recoveryBias;
    m_params.lloqCvLimit = cvLimit;
}

void CurveFittingApi::setMddCoefficient(double coefficient)
{
    QMutexLocker locker(&libraryMutex());
    m_params.mddCoefficient = coefficient;
}

void CurveFittingApi::setLodCoefficient(double coefficient)
{
    QMutexLocker locker(&libraryMutex());
    m_params.lodCoefficient = coefficient;
}

void CurveFittingApi::generateStandardCurve(QList<double> responses, QList<double> concentrations,
                                            QList<unsigned char> replicateCounts, CCurveFit::FitOption fit,
                                            QList<CWellLocation> locations, QString &curveId, double &lloq,
                                            double &rSquared, double &slope, double &lod, double &mdd,
                                            QList<double> &parameters, QList<QPointF> &curvePoints,
                                            QList<QPointF> &plotPoints, QList<CWellLocation> &plotLocations,
                                            bool &competitive)
{
    // Decided from the data, not from the requested fit. competitive is set even when the fit is
    // skipped below; curveId, the figures and parameters are then left as the caller passed them.
    competitive = isCompetitive(responses, replicateCounts);
    const SCTypes code = convertUICurveFit(fit, competitive);

    if (!m_initialized)
        return;
    // The spline needs more than five replicate groups.
    if (code == SC_CubicSpline && replicateCounts.size() <= 5)
        return;
    // Needs at least one positive response; an empty, zero or negative set returns without
    // fitting.
    if (responses.isEmpty() || !(*std::max_element(responses.cbegin(), responses.cend()) > 0))
        return;

    // A new id is taken for every attempt, failed fits included, so an id never names two
    // different curves.
    curveId = takeCurveId();

    int status = -1;
    FittedCurveDetails details;
    int knots = -1;
    QList<QList<double>> splineSets;
    {
        // The details describe the library's last fit: read them before
        // another thread can fit.
        QMutexLocker locker(&libraryMutex());
        // Competitive curves use the CIA routine, which takes one response list. The others use
        // the general routine.
        if (competitive) {
            status = libraryFitCompetitive(*m_analysis, curveId, responses, concentrations, replicateCounts, code,
                                           curvePoints, rSquared, lloq, slope, lod);
        } else {
            QList<double> sortedResponses;
            QList<double> sortedSecond;
            QList<double> sortedConcentrations;
            QList<double> blended;
            QList<double> backCalculated;
            QList<double> cvs;
            QList<double> recoveries;
            // The same responses are passed as both response lists. The sorted and blended outputs
            // are discarded.
            status = m_analysis->fitStandardCurve(curveId, responses, responses, concentrations, replicateCounts,
                                                  code, CURVE_POINTS, sortedResponses, sortedSecond,
                                                  sortedConcentrations, blended, backCalculated, curvePoints,
                                                  rSquared, lloq, slope, lod, cvs, recoveries);
        }
        // Only a successful fit is recorded. estimateConcentration and assessCurvesSimilarity
        // refuse ids missing from m_fittedCurves.
        if (status == 0) {
            m_fittedCurves.insert(curveId);
            details = m_analysis->m_fitDetails;
            // Knot data is requested only for the spline. A nonzero status resets knots to -1, so
            // the parameters stay empty below.
            if (fit == CCurveFit::CubicSpline && m_analysis->getFittedCurveParameters(curveId, knots, splineSets) != 0)
                knots = -1;
        }
    }
    // Recorded whatever the status, so isCompetitive(curveId) also answers for failed fits.
    if (competitive)
        m_competitiveCurves.insert(curveId);

    parameters.clear();
    if (status == 0) {
        mdd = details.mdc;
        if (fit == CCurveFit::CubicSpline) {
            // Each of the three spline lists must hold knots + 1 values. For example, knots = 4
            // needs three lists of 5, and parameters then holds 1 + 15 = 16 values: the knot count
            // followed by the three lists in order.
            const bool complete = knots >= 0 && splineSets.size() == 3
                && std::all_of(splineSets.cbegin(), splineSets.cend(),
                               [knots](const QList<double> &set) { return set.size() == knots + 1; });
            if (complete) {
                parameters.append(double(knots));
                for (const QList<double> &set : std::as_const(splineSets))
                    parameters.append(set);
            }
        } else {
            // The order is fixed: bottom, Hill slope, IC50, top, then asymmetry for the three 5PL
            // kinds.
            parameters << details.bottom << details.hillSlope << details.ic50 << details.top;
            if (fit == CCurveFit::FivePL || fit == CCurveFit::TwoComponent5PL || fit == CCurveFit::Robust5PL)
                parameters << details.asymmetry;
        }
    } else {
        // A failed fit leaves the library's details on the previous curve.
        mdd = -1;
    }

    curvePoints.removeIf(isNotANumber);

    // Pairs are taken only up to the shortest of the three lists, and only where both
    // concentration and response are positive, so plotLocations stays index-aligned with
    // plotPoints. Both lists are appended to, not cleared.
    const qsizetype count = std::min({concentrations.size(), responses.size(), locations.size()});
    for (qsizetype i = 0; i < count; ++i) {
        if (concentrations.at(i) > 0 && responses.at(i) > 0) {
            plotPoints.append(QPointF(concentrations.at(i), responses.at(i)));
            plotLocations.append(locations.at(i));
        }
    }
}

bool CurveFittingApi::isCompetitive(const QList<double> &responses, const QList<unsigned char> &replicateCounts) const
{
    const qsizetype n = responses.size();
    // An empty response or count list gives false.
    if (replicateCounts.isEmpty() || n == 0)
        return false;
    const int first = replicateCounts.first();
    const int last = replicateCounts.last();
    // Too few responses for either end group gives false rather than reading past the list.
    if (n < first || n < last)
        return false;
    // Example: responses 10, 12, 50, 54 with counts 2 and 2 give end means 11 and 52; 52 > 11, so
    // the result is true.
    double firstSum = 0;
    for (int i = 0; i < first; ++i)
        firstSum += responses.at(i);
    double lastSum = 0;
    for (qsizetype i = n - last; i < n; ++i)
        lastSum += responses.at(i);
    // A count of 0 gives a mean that is not a number, which compares false.
    return lastSum / last > firstSum / first;
}

bool CurveFittingApi::isCompetitive(const QString &curveId) const
{
    return m_competitiveCurves.contains(curveId);
}

SCTypes CurveFittingApi::convertUICurveFit(const CCurveFit::FitOption &fit, bool competitive) const
{
    const SCTypes code = codeForFitOption(fit);
    if (!competitive)
        return code;
    // Only the 4PL and 5PL kinds, plain and robust, have competitive variants. Every other code,
    // spline and linear included, is used unchanged.
    switch (code) {
    case SC_Uni4PL:
        return SC_CIA4PL;
    case SC_Uni5PL:
        return SC_CIA5PL;
    case SC_Robust4PL:
        return SC_CIARobust4PL;
    case SC_Robust5PL:
        return SC_CIARobust5PL;
    default:
        return code;
    }
}

CCurveFit::FitOption CurveFittingApi::optimizeCurveFit(const QList<double> &responses, QList<double> concentrations,
                                                       QList<unsigned char> replicateCounts)
{
    // Without the library, the answer defaults to 4PL.
    if (!m_initialized)
        return CCurveFit::FourPL;
    const QString curveId = takeCurveId();
    // Preset to NO_MODEL so that a search which leaves the code untouched is detected. The
    // search's return status itself is ignored.
    SCTypes code = NO_MODEL;
    {
        QMutexLocker locker(&libraryMutex());
        libraryBestFit(*m_analysis, curveId, responses, concentrations, replicateCounts, code);
    }
    if (code == NO_MODEL) {
        qWarning().noquote() << QStringLiteral("No model found for the standards of curve ") + curveId
                + QStringLiteral("; using 4PL");
        return CCurveFit::FourPL;
    }
    return fitOptionForCode(code);
}

void CurveFittingApi::autoFitStandardCurve(const QList<double> &responses, QList<double> concentrations,
                                           QList<unsigned char> replicateCounts, CCurveFit::FitOption &fit,
                                           QList<int> &outliers)
{
    // Cleared first, so the uninitialized return leaves an empty list. After a search, the
    // library's outliers are kept even when it found no model.
    outliers.clear();
    if (!m_initialized) {
        fit = CCurveFit::FourPL;
        return;
    }
    const QString curveId = takeCurveId();
    SCTypes code = NO_MODEL;
    {
        QMutexLocker locker(&libraryMutex());
        libraryAutoFit(*m_analysis, curveId, responses, concentrations, replicateCounts, code, outliers);
    }
    if (code == NO_MODEL) {
        qWarning().noquote() << QStringLiteral("No model found for the standards of curve ") + curveId
                + QStringLiteral("; using 4PL");
        fit = CCurveFit::FourPL;
        return;
    }
    fit = fitOptionForCode(code);
}

QList<int> CurveFittingApi::optimizeOutliers(const QList<double> &responses, QList<double> concentrations,
                                             const QList<unsigned char> &replicateCounts,
                                             const CCurveFit::FitOption &fit, bool competitive)
{
    QList<int> outliers;
    if (!m_initialized)
        return outliers;
    // Uses the caller's competitive flag rather than recomputing it from the data.
    const SCTypes code = convertUICurveFit(fit, competitive);
    QMutexLocker locker(&libraryMutex());
    // The status is ignored, so after a failed call the list holds whatever the library left in
    // it.
    libraryIdentifyOutliers(*m_analysis, responses, concentrations, replicateCounts, code, outliers);
    return outliers;
}

bool CurveFittingApi::assessCurvesSimilarity(const QString &referenceId, const QString &testId,
                                             double &relativePotency, SuitabilityTesting &result)
{
    if (!m_initialized)
        return false;
    // m_fittedCurves is checked under the lock, because fits insert into it while holding the
    // lock.
    QMutexLocker locker(&libraryMutex());
    // The library would refuse a curve it does not hold (-2), outputs untouched.
    if (!m_fittedCurves.contains(referenceId) || !m_fittedCurves.contains(testId))
        return false;
    // Counts as success only when the library returns 0.
    return m_analysis->assessCurvesSimilarity(referenceId, testId, relativePotency, result) == 0;
}

ConcentrationEstimate CurveFittingApi::estimateConcentration(const CWellData &well, const QString &curveId,
                                                             int analyte, bool applyDilution)
{
    ConcentrationEstimate result;
    // Without a measured response there is nothing to estimate, and no flag.
    const double response = well.response(analyte);
    if (!m_initialized || MeasuredValue::isAbsent(response)) {
        result.valid = false;
        return result;
    }

    const CGroupData::GroupType type = well.group().type();
    const double expected = well.expectedConcentration(analyte);

    // Stays 0 when no curve id is given or no concentration comes back. resultIsValid then rejects
    // it, since 0 is not above BOTTOM_CONC.
    double raw = 0.0;
    if (!curveId.isEmpty()) {
        QMutexLocker locker(&libraryMutex());
        // The member scratch lists are reused between calls and are touched only while the mutex
        // is held.
        EstimateScratch &scratch = m_estimateScratch;
        scratch.responses.resize(1);
        scratch.responses[0] = response;
        scratch.expected.resize(1);
        // Only standard-curve wells pass their expected concentration; other wells pass -1.
        scratch.expected[0] = type == CGroupData::StandardCurve ? expected : -1.0;
        scratch.concentrations.clear();
        scratch.intervals.clear();
        scratch.fittedFlags.clear();
        scratch.backCalcFlags.clear();
        if (!m_fittedCurves.contains(curveId)) {
            // The library would answer -2 and leave every output empty: no
            // estimate and no flag, and no message for what is no fault.
        } else if (m_competitiveCurves.contains(curveId)) {
            // Curves recorded as competitive go to the CIA estimator, matching the routine that
            // fitted them.
            m_analysis->estimateConcentrationCIA(curveId, scratch.responses, scratch.expected, CONFIDENCE_LEVEL,
                                                 scratch.concentrations, scratch.intervals, scratch.fittedFlags,
                                                 scratch.backCalcFlags);
        } else {
            scratch.blended.clear();
            m_analysis->estimateConcentration(curveId, scratch.responses, scratch.responses, scratch.expected,
                                              CONFIDENCE_LEVEL, scratch.blended, scratch.concentrations,
                                              scratch.intervals, scratch.fittedFlags, scratch.backCalcFlags);
        }
        if (!scratch.concentrations.isEmpty())
            raw = scratch.concentrations.first();
        // Flags are copied whenever a curve id was given, whether or not a concentration came
        // back.
        result.fittedConcFlags = scratch.fittedFlags;
        result.backCalcFlags = scratch.backCalcFlags;
    }

    result.value = applyDilution ? raw * well.dilutionFactor(analyte) : raw;
    // Validity is judged on the undiluted value, so the dilution factor never turns an invalid
    // estimate into a valid one.
    result.valid = resultIsValid(type, expected, raw, result.fittedConcFlags, result.backCalcFlags);
    return result;
}

bool CurveFittingApi::resultIsValid(CGroupData::GroupType type, double expected, double estimate,
                                    QList<FittedConcFlag> &fittedFlags, QList<BackCalcFlag> &backCalcFlags) const
{
    Q_UNUSED(backCalcFlags);
    // Written as a negated comparison so that a NaN estimate is also invalid.
    if (!(estimate > BOTTOM_CONC))
        return false;
    // A standard-curve well expected at exactly 0 is a blank and never yields a concentration.
    if (isBlank(type, expected))
        return false;
    // A below-LoD estimate is valid only if the user setting shows such results.
    if (fittedFlags.contains(FCF_BelowLOD))
        return m_userSettings->getShowResultsBelowLod();
    return true;
}

bool CurveFittingApi::isBlank(CGroupData::GroupType type, double expected) const
{
    return type == CGroupData::StandardCurve && expected == 0.0;
}

ConcentrationEstimate CurveFittingApi::recovery(const CWellData &well, const QString &curveId, int analyte)
{
    ConcentrationEstimate result;
    const double expected = well.expectedConcentration(analyte);
    const ConcentrationEstimate estimate =
        estimateConcentration(well, curveId, analyte, well.group().type() == CGroupData::Unknown);
    // A non-positive expected value or an invalid estimate gives an invalid result. Example: an
    // estimate of 9.5 for an expected 10 gives 0.95, a fraction rather than a percent.
    if (!(expected > 0) || !estimate.valid) {
        result.valid = false;
        return result;
    }
    result.value = estimate.value / expected;
    return result;
}

ConcentrationEstimate CurveFittingApi::averageRecovery(const QList<CWellData> &wells, const QString &curveId,
                                                       int analyte)
{
    ConcentrationEstimate result;
    if (!m_initialized) {
        result.valid = false;
        return result;
    }
    QList<double> recoveries;
    for (const CWellData &well : wells) {
        if (!counted(well, analyte))
            continue;
        const ConcentrationEstimate wellRecovery = recovery(well, curveId, analyte);
        // One counted well with an invalid recovery makes the whole average invalid; outliers and
        // wells without a response were skipped above.
        if (!wellRecovery.valid) {
            result.valid = false;
            return result;
        }
        recoveries.append(wellRecovery.value);
    }
    // With no counted wells the average is 0.
    result.value = average(recoveries);
    return result;
}

bool CurveFittingApi::counted(const CWellData &well, int analyte)
{
    // Replicate statistics run over the wells that have a value.
    return !well.isOutlier(analyte) && !MeasuredValue::isAbsent(well.response(analyte));
}

double CurveFittingApi::averageResponse(const QList<CWellData> &wells, int analyte) const
{
    // Only counted wells contribute. No initialization check is needed, because the library is not
    // called.
    QList<double> responses;
    for (const CWellData &well : wells) {
        if (counted(well, analyte))
            responses.append(well.response(analyte));
    }
    return average(responses);
}

double CurveFittingApi::stdDevResponse(const QList<CWellData> &wells, int analyte) const
{
    QList<double> responses;
    for (const CWellData &well : wells) {
        if (counted(well, analyte))
            responses.append(well.response(analyte));
    }
    // An empty list gives a deviation of 0.
    return stdDev(average(responses), responses);
}

double CurveFittingApi::coeffVariancePercentResponse(const QList<CWellData> &wells, int analyte) const
{
    const double mean = averageResponse(wells, analyte);
    // A zero, negative or NaN mean gives 0. The ratio is not scaled by 100: an SD of 2 over a mean
    // of 20 gives 0.1.
    if (!(mean > 0))
        return 0.0;
    return stdDevResponse(wells, analyte) / mean;
}

bool CurveFittingApi::countedEstimates(const QList<CWellData> &wells, const QString &curveId, int analyte,
                                       QList<double> &values, ConcentrationEstimate *joined)
{
    // Stops at the first counted well with an invalid estimate and returns false; values and
    // joined may already hold entries from earlier wells.
    for (const CWellData &well : wells) {
        if (!counted(well, analyte))
            continue;
        const ConcentrationEstimate estimate =
            estimateConcentration(well, curveId, analyte, well.group().type() == CGroupData::Unknown);
        if (!estimate.valid)
            return false;
        values.append(estimate.value);
        if (joined) {
            joined->fittedConcFlags.append(estimate.fittedConcFlags);
            joined->backCalcFlags.append(estimate.backCalcFlags);
        }
    }
    return true;
}

ConcentrationEstimate CurveFittingApi::averageInterpolatedConcentration(const QList<CWellData> &wells,
                                                                        const QString &curveId, int analyte)
{
    ConcentrationEstimate result;
    QList<double> values;
    // A fresh invalid estimate is returned, so flags gathered before the failure are not passed
    // back.
    if (!m_initialized || !countedEstimates(wells, curveId, analyte, values, &result)) {
        ConcentrationEstimate invalid;
        invalid.valid = false;
        return invalid;
    }
    result.value = average(values);
    return result;
}

ConcentrationEstimate CurveFittingApi::stdDevConcentration(const QList<CWellData> &wells, const QString &curveId,
                                                           int analyte)
{
    ConcentrationEstimate result;
    QList<double> values;
    if (!m_initialized || !countedEstimates(wells, curveId, analyte, values, nullptr)) {
        result.valid = false;
        return result;
    }
    result.value = stdDev(average(values), values);
    return result;
}

ConcentrationEstimate CurveFittingApi::coeffVariancePercentConcentration(const QList<CWellData> &wells,
                                                                         const QString &curveId, int analyte)
{
    ConcentrationEstimate result;
    QList<double> values;
    if (!m_initialized || !countedEstimates(wells, curveId, analyte, values, nullptr)) {
        result.valid = false;
        return result;
    }
    const double mean = average(values);
    // A zero or NaN mean marks the result invalid, unlike the response CV, which returns 0 in that
    // case.
    if (!(mean > 0)) {
        result.valid = false;
        return result;
    }
    result.value = stdDev(mean, values) / mean;
    return result;
}

double CurveFittingApi::averageDefects(const QList<CWellData> &wells, int analyte) const
{
    QList<double> defects;
    for (const CWellData &well : wells) {
        // Only outliers are excluded; wells without a response still count here.
        if (!well.isOutlier(analyte))
            defects.append(well.getDefectsPerDe());
    }
    return average(defects);
}

double CurveFittingApi::average(const QList<double> &values)
{
    // Empty input gives 0 rather than dividing by zero.
    if (values.isEmpty())
        return 0.0;
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / double(values.size());
}

double CurveFittingApi::stdDev(double mean, QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    double sum = 0;
    for (double value : std::as_const(values))
        sum += (value - mean) * (value - mean);
    // Sample deviation with n - 1. A single value gives 0/0, which is NaN and is returned as 0.
    // Example: 2, 4, 6 have mean 4; the squares sum to 8, 8 / 2 = 4, and the result is 2.
    const double result = std::sqrt(sum / double(values.size() - 1));
    return std::isnan(result) ? 0.0 : result;
}

QString CurveFittingApi::takeCurveId()
{
    return QString::number(m_curveIdCount.fetchAndAddOrdered(1));
}

CCurveFit::FitOption CurveFittingApi::fitOptionForCode(SCTypes code) const
{
    // Any code not in the map falls back to FourPL.
    return m_modelCodes.value(code, CCurveFit::FourPL);
}

SCTypes CurveFittingApi::codeForFitOption(CCurveFit::FitOption fit) const
{
    // Linear search in ascending key order: the first key whose option matches wins, and an option
    // not in the map gives SC_Uni4PL.
    for (auto it = m_modelCodes.cbegin(); it != m_modelCodes.cend(); ++it) {
        if (it.value() == fit)
            return it.key();
    }
    return SC_Uni4PL;
}
