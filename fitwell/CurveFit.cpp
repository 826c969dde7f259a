/*
 * Implements the shared parts of the calibration-curve fits: seeding and running the logistic
 * least-squares fits, turning responses back into concentrations, and scoring a fitted standard
 * curve. A fit starts in startLogisticFit, which checks the inputs, picks starting values and
 * publishes the standards into the static g_ members through storeFitData; runLogisticFit then
 * hands them to RestartedSimplex and keeps the minimum, which storeGoodnessOfFit later turns into
 * a standard error. Back-calculation inverts the fitted curve between its ends, and beyond them or
 * near the top standard it extrapolates a straight line through the three outermost standard
 * levels, so CacheStandardSamplesInfo must first store standards whose replicate counts add up to
 * their sample lists. CalculatePlateLoDSlope* sets m_xLOD and m_xMDC; CalculateStdGoF* reads
 * m_xLOD to raise the LLOQ and concentrationFlag reads it to label results, so they see whatever
 * m_xLOD holds when they run, -1 after construction.
 */
#include "CurveFit.h"

#include "AlgLog.h"
#include "FitBasics.h"
#include "GroupMedianBases.h"
#include "Utils.h"

#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

using AlgLog::logWith;
using AlgLog::num;

// Static, so every CurveFit instance shares one copy: each storeFitData call overwrites the
// standards' concentrations, responses and mConc left by the previous fit.
QList<double> CurveFit::g_xConc;
QList<double> CurveFit::g_yDEPp;
double CurveFit::g_mConc = 0;
// Read by CalculateFittingWeight and written by storeFitSettings, so a weight mode set by one fit
// stays in force for every instance until the next call.
CF_WeightMode CurveFit::g_weightMode = CF_WeightInverseYSquared;

namespace {

// Single-precision epsilon, used as the tolerance for "same concentration as the top standard" and
// for "slope too close to zero to divide by".
constexpr double kFloatEpsilon = 1.1920928955078125e-7; // 2^-23
// Back-calculated concentrations are clamped to [kMinConc, kMaxConc]; the extrapolations fall back
// to one of these ends when they cannot produce a value.
constexpr double kMinConc = 1e-5;
constexpr double kMaxConc = 1e7;


// Mean and sample standard deviation of values[start, start + count): the
// mean stays 0 without values, the deviation 0 with fewer than two.
void meanAndSd(QList<double> const &values, qsizetype start, int count, double &mean, double &sd)
{
    // Example: values 2, 4, 6 with count 3 give mean 4, squared deviations summing to 8, and sd =
    // sqrt(8 / 2) = 2. With count 1 the mean is that value and sd stays 0.
    mean = 0;
    sd = 0;
    if (count > 0) {
        for (qsizetype j = start; j < start + count; ++j)
            mean += values.at(j);
        mean /= count;
    }
    if (count > 1) {
        double ss = 0;
        for (qsizetype j = start; j < start + count; ++j)
            ss += (values.at(j) - mean) * (values.at(j) - mean);
        // Sample standard deviation (divides by count - 1), which is why it needs at least two
        // values.
        sd = std::sqrt(ss / (count - 1));
    }
}

// One point per level for the first `levels` levels: the level's first
// concentration and its mean response.
void levelMeanPoints(QList<double> const &responses, QList<double> const &concs,
                     QList<unsigned char> const &numReps, int levels, QList<double> &x, QList<double> &y)
{
    // start is the index of the level's first sample: counts {2, 3} make level 0 read samples 0-1
    // and level 1 read samples 2-4. A level with a count of 0 yields 0 / 0, a y that is not a
    // number.
    qsizetype start = 0;
    for (int k = 0; k < levels; ++k) {
        const int count = numReps.at(k);
        double sum = 0;
        for (qsizetype j = start; j < start + count; ++j)
            sum += responses.at(j);
        // The level's concentration is taken from its first replicate; an index past the
        // concentration list gives NaN rather than failing.
        x.append(start < concs.size() ? concs.at(start) : kNaN);
        y.append(sum / static_cast<double>(count));
        start += count;
    }
}

// R squared as 1 - SSres / SStot, with SSres measured against the fitted model at each standard's
// concentration. The 1e-10 keeps identical responses (SStot = 0) from dividing by zero; then any
// residual drives the result far below 0. Without responses the result is 1.
double coefficientOfDetermination(CurveFit &model, QList<double> const &responses, QList<double> const &concs)
{
    const qsizetype n = responses.size();
    if (n < 1)
        return 1;
    double mean = 0;
    for (double y : responses)
        mean += y;
    mean /= static_cast<double>(n);
    double ssTot = 0;
    double ssRes = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const double y = responses.at(j);
        const double f = model.EvaluateFittedModel(concs.at(j));
        ssTot += (y - mean) * (y - mean);
        ssRes += (y - f) * (y - f);
    }
    return 1 - ssRes / (ssTot + 1e-10);
}

// Precision (CV %) and recovery (%) of each level's back-calculated
// concentrations, NaN for a level without samples, and where each level starts.
struct LevelStatistics {
    // One entry per level, in the order of the replicate counts; start holds the index of the
    // level's first sample in the flattened lists.
    QList<double> cv;
    QList<double> recovery;
    QList<qsizetype> start;
};

// For each level the back-calculated concentrations of its replicates give CV = sd * 100 / mean
// and recovery = mean * 100 / nominal, the nominal being the first replicate's concentration.
// Example: back-calculated 9 and 11 at nominal 10 give mean 10, sd 1.414, CV 14.1 % and recovery
// 100 %. One replicate gives CV 0; a mean of 0 makes the CV infinite or not a number.
LevelStatistics levelStatistics(QList<double> const &concs, QList<double> const &backCalcConcs,
                                QList<unsigned char> const &numReps)
{
    const qsizetype levels = numReps.size();
    LevelStatistics stats;
    stats.cv.reserve(levels);
    stats.recovery.reserve(levels);
    stats.start.reserve(levels);
    qsizetype s = 0;
    for (qsizetype k = 0; k < levels; ++k) {
        const int h = numReps.at(k);
        double cv = kNaN;
        double recovery = kNaN;
        if (h > 0) {
            double mean = 0;
            double sd = 0;
            meanAndSd(backCalcConcs, s, h, mean, sd);
            cv = sd * 100 / mean;
            // The 1e-10 keeps a blank with nominal 0 from dividing by zero; its recovery then
            // becomes very large unless the mean is 0.
            recovery = mean * 100 / (concs.at(s) + 1e-10);
        }
        stats.cv.append(cv);
        stats.recovery.append(recovery);
        stats.start.append(s);
        s += h;
    }
    return stats;
}

// The LLoQ of the levels, -1 when none qualifies. Top down: the lowest level
// of the unbroken run of passing levels from the top, at most down to level
// first. Otherwise: the lowest concentration among the non-failing levels
// above the first. A value that is not a number neither passes nor fails.
double lloqOfLevels(LevelStatistics const &stats, QList<double> const &concs, QList<unsigned char> const &numReps,
                    bool topDown, qsizetype first, QuantitativeAnalysisParams const &params)
{
    // With a bias of 20 the recovery window is [80, 120]; the CV must not exceed lloqCvLimit. NaN
    // comparisons are false, so a NaN level makes both passes and fails false.
    const double recLow = 100.0 - params.lloqRecoveryBias;
    const double recHigh = 100.0 + params.lloqRecoveryBias;
    const double cvLimit = params.lloqCvLimit;
    auto passes = [&](qsizetype k) {
        return stats.cv.at(k) <= cvLimit && recLow <= stats.recovery.at(k) && stats.recovery.at(k) <= recHigh;
    };
    auto fails = [&](qsizetype k) {
        return stats.cv.at(k) > cvLimit || stats.recovery.at(k) < recLow || stats.recovery.at(k) > recHigh;
    };

    const qsizetype levels = numReps.size();
    double result = -1;
    bool found = false;
    // Walks levels from the top: i is the level, j the index of its last sample in the flattened
    // lists, moved down by each level's count. The walk stops at the first level that does not
    // pass; the result is the lowest level of the passing run, taken where the next lower level
    // fails or where i reaches first. Example with five levels and first 0: levels 4, 3 and 2 pass
    // and level 1 fails, giving level 2's concentration. If level 1 were NaN instead, the walk
    // would continue to it, stop without a result, and return -1.
    if (topDown) {
        if (levels - 1 >= first) {
            qsizetype i = levels - 1;
            qsizetype j = concs.size() - 1;
            while (j >= 0) {
                if (!passes(i))
                    break;
                if (i == first || fails(i - 1)) {
                    result = concs.at(j);
                    found = true;
                    break;
                }
                j -= numReps.at(i);
                --i;
            }
        }
    } else if (levels >= 2) {
        // Level 0 is never a candidate here, and first is not read. A NaN level counts as not
        // failing and can win, while a level whose start lies past the concentration list is
        // skipped.
        for (qsizetype i = 1; i < levels; ++i) {
            if (fails(i) || stats.start.at(i) >= concs.size())
                continue;
            const double candidate = concs.at(stats.start.at(i));
            if (!found || candidate < result) {
                result = candidate;
                found = true;
            }
        }
    }
    return found ? result : -1;
}

} // namespace

// -1 marks LOD, LLOQ and MDC as not computed; concentrationFlag reports every result as below LLOQ
// while m_xLLOQ is negative. A null m_params makes analysisParams fall back to default settings.
CurveFit::CurveFit()
    : m_scType(static_cast<SCTypes>(0))
    , m_maxTol(0)
    , m_maxIters(0)
    , m_mConc(0)
    , m_mRatio(0)
    , m_mDEP(0)
    , m_lodRespMargin(0)
    , m_xLOD(-1)
    , m_xLLOQ(-1)
    , m_xMDC(-1)
    , m_fitMinValue(0)
    , m_rSquared(0)
    , m_stdError(0)
    , m_params(nullptr)
{
}

CurveFit::~CurveFit() = default;

// Only the pointer is kept, so the caller's parameters must outlive this object or be replaced
// before the next goodness-of-fit or LOD call.
void CurveFit::SetQuantitativeAnalysisParams(QuantitativeAnalysisParams *params)
{
    m_params = params;
}

QuantitativeAnalysisParams const &CurveFit::analysisParams() const
{
    // One function-local default instance, built on first use and shared by every CurveFit without
    // parameters.
    static const QuantitativeAnalysisParams defaults;
    return m_params ? *m_params : defaults;
}

// Uses m_fitMinValue from the last runLogisticFit, so this must come after the fit. With more than
// five points the minimum is divided by the degrees of freedom: n = 10, parameters = 4 and minimum
// 12 give sqrt(12 / 6) = 1.414. With five or fewer the plain square root is taken, so n -
// parameters is never 0 or negative for up to five parameters.
void CurveFit::storeGoodnessOfFit(double rSquared, qsizetype n, int parameters)
{
    m_rSquared = rSquared;
    m_stdError = n > 5 ? std::sqrt(m_fitMinValue / static_cast<double>(n - parameters)) : std::sqrt(m_fitMinValue);
}

void CurveFit::storeFitSettings(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol)
{
    // Static: changes the weighting of every instance's later fits, not only this one's.
    g_weightMode = weightMode;
    m_scType = scType;
    m_maxIters = maxIters;
    m_maxTol = maxTol;
}

// Builds one weight basis per response, from the level median or the level mean depending on the
// model. Fails with a critical log when there are no responses, the lists differ in length, or the
// basis builder reports that the cached replicate counts do not cover the responses.
bool CurveFit::prepareFitInputs(const char *className, QList<double> const &responses, QList<double> const &concs,
                                WeightBasis basis, QList<double> &bases) const
{
    if (!responses.isEmpty() && concs.size() == responses.size()) {
        // Both builders read m_stdNumReps, so CacheStandardSamplesInfo must have stored this fit's
        // counts before the fit starts.
        const bool covered = basis == WeightBasis::LevelMedian ? groupMedianBases(responses, m_stdNumReps, bases)
                                                               : groupMeanWeightBases(responses, bases);
        if (covered)
            return true;
    }
    logWith(AlgLog::Critical, [&] {
        return QLatin1String(className) + QStringLiteral("::FitLogisticCurves: responses, concentrations ")
            + QStringLiteral("and replicate counts do not match");
    });
    return false;
}

// Copies the fit's data into the members and the static g_ lists, and hands the weight bases to
// the caller's classWeights list.
void CurveFit::storeFitData(QList<double> const &responses, QList<double> const &concs, QList<double> const &bases,
                            QList<double> &classWeights, double mConc, double mRatio, double mDEP)
{
    m_mRatio = mRatio;
    m_mDEP = mDEP;
    m_mConc = mConc;
    g_mConc = mConc;
    g_yDEPp = responses;
    g_xConc = concs;
    classWeights = bases;
}

// The parameter layout the restarted simplex works with: the log offset starts at logOffsetStart,
// span is the range of the responses (max - min), and the asymmetry positions are recorded as
// given. With no responses span keeps its default.
RestartedSimplex::Layout CurveFit::logisticLayout(double logOffsetStart, QList<double> const &responses,
                                                  int asymmetry, int secondAsymmetry)
{
    RestartedSimplex::Layout layout;
    layout.logOffset = 0;
    layout.logOffsetStart = logOffsetStart;
    if (!responses.isEmpty()) {
        const auto [low, high] = std::minmax_element(responses.cbegin(), responses.cend());
        layout.span = *high - *low;
    }
    layout.asymmetry[0] = asymmetry;
    layout.asymmetry[1] = secondAsymmetry;
    return layout;
}

// Returns -1 without touching start.params when the inputs do not line up. Otherwise it seeds the
// curve, publishes the data through storeFitData and fills start.params in the model's parameter
// order: position 0 the log bottom offset, then top, and EC50, slope and, where the component has
// one, asymmetry for each component.
int CurveFit::startLogisticFit(LogisticModel const &model, QList<double> const &responses,
                               QList<double> const &concs, double mConc, double mRatio, double mDEP,
                               LogisticStart &start)
{
    // The objective reads responses, concentrations and weight bases in step.
    QList<double> bases;
    if (!prepareFitInputs(model.className, responses, concs, model.basis, bases))
        return -1;

    LogisticCurve &curve = start.curve;
    int topIndex = 0;
    if (model.falling) {
        // The falling seed starts from -FLT_MAX, so negative responses can still become the top;
        // lowestBottom is written through the model's pointer, and logisticComponent later reads
        // it as the base of the fitted bottom.
        InitializeParameters(responses, topIndex, curve.top, start.yBot, *model.lowestBottom, start.offset);
        curve.bottom = start.yBot;
        // The EC50 seed is the concentration at which a log-log line through the standards reaches
        // the response halfway between top and bottom.
        curve.ec50 = determineMidConcentration(responses, concs, (curve.top + curve.bottom) * 0.5);
        curve.slope = -1;
    } else {
        // The rising seed starts its top at 0 and puts the log offset into curve.bottom; its EC50
        // comes from mConc and the concentration at the highest response.
        CalculateInitialParameters(responses, curve.top, topIndex, start.yBot, start.offset, *model.lowestBottom);
        curve.bottom = start.offset;
        curve.ec50 = initialEc50(mConc, concs.at(topIndex));
        curve.slope = 1;
    }
    curve.asym = 1;

    // Must come before runLogisticFit: it is the call that fills the static lists and the weight
    // bases.
    storeFitData(responses, concs, bases, *model.classWeights, mConc, mRatio, mDEP);

    // Zeroes every slot first, so positions this model does not use start at 0 rather than at
    // leftover values.
    std::fill(std::begin(start.params), std::end(start.params), 0.0);
    start.params[0] = start.offset;
    start.params[model.top] = curve.top;
    for (int k = 0; k < model.components; ++k) {
        start.params[model.ec50[k]] = curve.ec50;
        start.params[model.slope[k]] = curve.slope;
        if (model.asymmetry[k] >= 0)
            start.params[model.asymmetry[k]] = curve.asym;
    }
    return 0;
}

RestartedSimplex::Result CurveFit::runLogisticFit(LogisticModel const &model, QList<double> const &responses,
                                                  LogisticStart &start)
{
    RestartedSimplex::Layout layout = logisticLayout(start.offset, responses, model.asymmetry[0], model.asymmetry[1]);
    layout.companion = model.companion;
    layout.absoluteTerms = model.absoluteTerms;
    // Only a single-component rising model tells the layout where its EC50 and slope sit.
    if (!model.falling && model.components == 1) {
        layout.ec50 = model.ec50[0];
        layout.slope = model.slope[0];
    }
    // From the start values of a falling curve (B = -1, E = 1) the
    // five-parameter least squares can collapse towards E = 0 with a
    // diverging top: its four-parameter optimum is the better seed there.
    layout.stageCompanion = model.falling;
    layout.residuals = model.residuals;
    layout.shortHeldStart = model.components == 1;
    layout.heldByLeastSquares = model.heldByLeastSquares;
    // The least-squares reset applies only to a single component whose asymmetry is absent or held
    // fixed.
    layout.leastSquaresReset = model.components == 1 && (model.asymmetry[0] < 0 || !model.asymmetryFitted);
    const RestartedSimplex::Result fit = RestartedSimplex::RunWithExtraStarts(
        model.parameters, start.params, model.objective, m_maxTol, m_maxIters, layout);
    m_fitMinValue = fit.minimum;
    return fit;
}

// Turns fitted parameters into curve ends and shape: bottom = lowestBottom + 10^params[0], so
// lowestBottom 60 and params[0] = 1 give a bottom of 70. The asymmetry is 1 unless the model fits
// one for component k.
CurveFit::LogisticCurve CurveFit::logisticComponent(LogisticModel const &model, double const *params, int k)
{
    LogisticCurve curve;
    curve.bottom = *model.lowestBottom + std::pow(10.0, params[0]);
    curve.top = params[model.top];
    curve.ec50 = params[model.ec50[k]];
    curve.slope = params[model.slope[k]];
    curve.asym = model.asymmetryFitted && model.asymmetry[k] >= 0 ? params[model.asymmetry[k]] : 1.0;
    return curve;
}

// Fits a rising four- or five-parameter logistic and writes it to curve. Returns -1, leaving curve
// unchanged, when the inputs do not line up; the initial and fitted values are logged around the
// run.
int CurveFit::fitRisingLogistic(RisingLogistic const &rising, QList<double> const &responses,
                                QList<double> const &concs, double mConc, double mRatio, double mDEP,
                                LogisticCurve &curve)
{
    // The model is laid out as log offset 0, top 1, EC50 2, slope 3 and, for five parameters only,
    // asymmetry 4; the second component's positions are -1.
    const bool five = rising.parameters == 5;
    // (log offset, D, C, B[, E])
    const LogisticModel model{rising.className, rising.basis, false, rising.parameters, 1, 1, {2, -1}, {3, -1},
                              {five ? 4 : -1, -1}, rising.asymmetryFitted, rising.objective, rising.companion,
                              rising.classWeights, rising.lowestBottom, rising.residuals,
                              rising.absoluteTerms, rising.heldByLeastSquares};
    LogisticStart start;
    if (startLogisticFit(model, responses, concs, mConc, mRatio, mDEP, start) != 0)
        return -1;
    curve = start.curve;

    logWith(AlgLog::Info, [&] {
        return initialValuesText(model.className, "initial values:", start.yBot)
            + logisticStartText(start.offset, curve.top, curve.ec50, curve.slope)
            + (five ? QStringLiteral(" aDE=") + num(curve.asym) : QString())
            + fitSettingsText(mConc, mRatio, mDEP);
    });

    const RestartedSimplex::Result fit = runLogisticFit(model, responses, start);
    // The curve is rebuilt from the fitted parameters, replacing the seed copied above.
    curve = logisticComponent(model, start.params);

    logWith(AlgLog::Info, [&] {
        return fitOutcomeText(model.className, "fitted min value", fit)
            + logisticEndsText(*model.lowestBottom, std::pow(10.0, start.params[0]), curve.bottom,
            curve.top)
            + QStringLiteral(" EC50DEP=") + num(curve.ec50) + QStringLiteral(" sDEP=")
            + num(curve.slope)
            + (five ? QStringLiteral(" aDEP=") + num(curve.asym) : QString());
    });

    return 0;
}

// Clamps max(5 * mConc, topConc / 3) to at most 2 * topConc / 3. Example with topConc 300: mConc
// 10 gives max(50, 100) = 100; mConc 50 gives 250, which is cut to 200.
double CurveFit::initialEc50(double mConc, double topConc)
{
    return std::min(std::max(5 * mConc, topConc / 3), 2 * (topConc / 3));
}

// The log helpers below only build text for AlgLog; they change no state.
QString CurveFit::initialValuesText(const char *className, const char *heading, double yBot)
{
    return QLatin1String(className) + QStringLiteral("::FitLogisticCurves ") + QLatin1String(heading)
        + QStringLiteral(" yBot=") + num(yBot);
}

QString CurveFit::logisticStartText(double bottom, double top, double ec50, double slope)
{
    return QStringLiteral(" Bot=") + num(bottom) + QStringLiteral(" Top=") + num(top) + QStringLiteral(" EC50DE=")
        + num(ec50) + QStringLiteral(" sDE=") + num(slope);
}

QString CurveFit::fitSettingsText(double mConc, double mRatio, double mDEP) const
{
    return QStringLiteral(" Cm=") + num(mConc) + QStringLiteral(" mRatio=") + num(mRatio) + QStringLiteral(" mDEP=")
        + num(mDEP) + QStringLiteral(" maxIters=") + num(m_maxIters) + QStringLiteral(" maxTol=") + num(m_maxTol);
}

QString CurveFit::fitOutcomeText(const char *className, const char *heading, RestartedSimplex::Result const &fit)
{
    return QLatin1String(className) + QStringLiteral("::FitLogisticCurves ") + QLatin1String(heading)
        + QStringLiteral(" ") + num(fit.minimum) + QStringLiteral(" tol ") + num(fit.tolReached)
        + QStringLiteral(" iters ") + num(fit.iterations);
}

QString CurveFit::logisticEndsText(double lowestBottom, double offset, double bottom, double top)
{
    return QStringLiteral(" LowestB=") + num(lowestBottom) + QStringLiteral(" CalBot=") + num(offset)
        + QStringLiteral(" Bot=") + num(bottom) + QStringLiteral(" Top=") + num(top);
}

// Hands out the curve ends as given together with the mixing settings stored by the last
// storeFitData.
void CurveFit::blendParameters(double modelTop, double modelBottom, double &top, double &bottom, double &mConc,
                               double &mDEP, double &mRatio) const
{
    top = modelTop;
    bottom = modelBottom;
    mConc = m_mConc;
    mDEP = m_mDEP;
    mRatio = m_mRatio;
}

void CurveFit::orderCurveEnds(double &bottom, double &top)
{
    if (bottom > top)
        std::swap(bottom, top);
}

// Orders the ends first, so the caller always receives top >= bottom whatever the sign of the
// slope.
void CurveFit::logisticBlendParameters(double modelTop, double modelBottom, double &top, double &bottom,
                                       double &mConc, double &mDEP, double &mRatio) const
{
    orderCurveEnds(modelBottom, modelTop);
    blendParameters(modelTop, modelBottom, top, bottom, mConc, mDEP, mRatio);
}

// Decides whether a response lies at or beyond one of the curve's ends and, if so, gives it the
// fixed concentration of that end. The end reached at concentration 0 is the top for a negative
// slope and the bottom otherwise. Example: slope 1, bottom 10, top 1000 make a rising curve, so
// response 5 gives 1e-5, 1200 gives 1e7 and 500 returns false. With slope -1 the same ends fall,
// and 1200 gives 1e-5.
bool CurveFit::logisticInverseAtEnd(double response, double bottom, double top, double slope, double &conc)
{
    const bool negative = slope < 0;
    const double atZero = negative ? top : bottom;
    const double atInfinity = negative ? bottom : top;
    if (atZero > atInfinity) {
        // A falling curve.
        if (response >= atZero)
            conc = 1e-5;
        else if (response <= atInfinity)
            conc = 1e7;
        else
            return false;
        return true;
    }
    if (response <= atZero)
        conc = 1e-5;
    else if (response >= atInfinity)
        conc = 1e7;
    else
        return false;
    return true;
}

// Gives each response the mean of its level. Counts {2, 0, 3} over responses r0..r4 give [mean(r0,
// r1) twice, mean(r2, r3, r4) three times]. Returns false, leaving bases untouched, unless the
// counts add up to the number of responses; the mean is recomputed for every response of a level.
bool CurveFit::groupMeanWeightBases(QList<double> const &responses, QList<double> &bases) const
{
    if (sumCounts(m_stdNumReps) != responses.size())
        return false;
    bases.clear();
    bases.reserve(responses.size());
    qsizetype level = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < responses.size(); ++i) {
        // Levels without samples own no response.
        while (m_stdNumReps.at(level) == 0)
            ++level;
        const int count = m_stdNumReps.at(level);
        double sum = 0;
        for (qsizetype j = start; j < start + count; ++j)
            sum += responses.at(j);
        bases.append(sum / count);
        // i has reached the level's last response: move start and level on to the next level.
        if (i >= start + count - 1) {
            start += count;
            ++level;
        }
    }
    return true;
}

// True when the replicate counts add up to both the cached responses and the cached
// concentrations; the extrapolations index both by these counts.
bool CurveFit::cachedStandardsConsistent() const
{
    const qint64 total = sumCounts(m_stdNumReps);
    return total == m_stdDEPs.size() && total == m_stdConcs.size();
}

// Replaces each point's y with the fitted curve's value at its x.
int CurveFit::InterpolateStandardCurve(QList<QPointF> &points)
{
    for (QPointF &point : points)
        point.setY(EvaluateFittedModel(point.x()));
    return 0;
}

// Example: w = 10 gives 0.1 under inverse-y weighting and 0.01 otherwise; the 1e-10 keeps w = 0
// from dividing by zero. The mode is the static one set by the last storeFitSettings.
double CurveFit::CalculateFittingWeight(double w)
{
    const double d = w + 1e-10;
    if (g_weightMode == CF_WeightInverseY)
        return 1.0 / d;
    return 1.0 / (d * d);
}

double CurveFit::ApplyConstrainsOnFittedParameters(double value, double bottomOffset)
{
    Q_UNUSED(bottomOffset)
    return value;
}

// Stores copies of the standards; the level counts run from the lowest level up. The
// back-calculation, extrapolation and replicate checks read these, so this must be called before
// them.
int CurveFit::CacheStandardSamplesInfo(QList<double> const &DEs, QList<double> const &EPs,
                                       QList<double> const &DEPs, QList<double> const &concs,
                                       QList<unsigned char> const &numReps)
{
    m_stdDEs = DEs;
    m_stdEPs = EPs;
    m_stdDEPs = DEPs;
    m_stdConcs = concs;
    m_stdNumReps = numReps;
    return 0;
}

// Returns the cached DE responses, not the DEP responses the back-calculation uses.
int CurveFit::GetStandardSamples(QList<double> &DEs, QList<double> &concs, QList<unsigned char> &numReps)
{
    DEs = m_stdDEs;
    concs = m_stdConcs;
    numReps = m_stdNumReps;
    return 0;
}

// An empty list gives 0 / 0, a mean that is not a number.
double CurveFit::ComputeMean(QList<double> values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// Population variance: divides by the number of values, not by one less. Example: 2, 4, 6 give 8 /
// 3.
double CurveFit::ComputeVar(QList<double> values)
{
    const double mean = ComputeMean(values);
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return sum / static_cast<double>(values.size());
}

// top starts at 0, so with only negative responses it stays 0 with topIndex 0; yBot starts at 1e7.
// The bottom is seeded at lowestBottom = 0.6 * yBot plus 10^offset: yBot 100 gives lowestBottom 60
// and offset log10(40) = 1.602, which logisticComponent turns back into a bottom of 100. For yBot
// of 0.3 or less the offset is log10(0.3).
int CurveFit::CalculateInitialParameters(QList<double> const &responses, double &top, int &topIndex,
                                         double &yBot, double &logBottomOffset, double &lowestBottom)
{
    yBot = 1e7;
    top = 0;
    topIndex = 0;
    for (int i = 0; i < responses.size(); ++i) {
        const double r = responses.at(i);
        if (r > top) {
            top = r;
            topIndex = i;
        }
        if (r < yBot)
            yBot = r;
    }
    lowestBottom = 0.6 * yBot;
    logBottomOffset = yBot > 0.3 ? std::log10(yBot - lowestBottom) : std::log10(0.3);
    return 0;
}

// The same seeds as CalculateInitialParameters, except the search starts at -FLT_MAX and FLT_MAX,
// so negative responses can be the top; an empty list leaves those starting values.
int CurveFit::InitializeParameters(QList<double> const &responses, int &topIndex, double &top,
                                   double &yBot, double &lowestBottom, double &logBottomOffset)
{
    yBot = FLT_MAX;
    top = -FLT_MAX;
    topIndex = 0;
    for (int i = 0; i < responses.size(); ++i) {
        const double r = responses.at(i);
        if (r > top) {
            top = r;
            topIndex = i;
        }
        if (r < yBot)
            yBot = r;
    }
    lowestBottom = 0.6 * yBot;
    logBottomOffset = yBot > 0.3 ? std::log10(yBot - lowestBottom) : std::log10(0.3);
    return 0;
}

// Fits a straight line to log10 response against log10 concentration and solves it for
// targetResponse. Concentrations of 0 or less count as log 1e-5 and responses of 0 or less as log
// 0.3. Example: intercept 1, slope 0.5 and target 100 give 10^((2 - 1) / 0.5) = 100. A target of 0
// or less makes the log, and so the result, not a number.
double CurveFit::determineMidConcentration(QList<double> const &responses, QList<double> const &concs,
                                           double targetResponse)
{
    const int n = static_cast<int>(std::min(concs.size(), responses.size()));
    QList<double> u;
    QList<double> v;
    u.reserve(n);
    v.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double c = concs.at(i);
        const double r = responses.at(i);
        u.append(c > 0 ? std::log10(c) : -5.0);
        v.append(r > 0 ? std::log10(r) : std::log10(0.3));
    }
    double intercept = 0;
    double slope = 0;
    FitLSLine(u, v, intercept, slope);
    // A line this flat cannot be solved; the concentration of the response nearest the target is
    // used instead.
    if (std::fabs(slope) >= 0.001)
        return std::pow(10.0, (std::log10(targetResponse) - intercept) / slope);

    int index = -1;
    double best = 1e8;
    for (int i = 0; i < n; ++i) {
        const double distance = std::fabs(responses.at(i) - targetResponse);
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    // Only when no response lies within 1e8 of the target; with no points at all index stays 0 and
    // the result is NaN.
    if (index < 0)
        index = n / 5;
    return index < n ? concs.at(index) : kNaN;
}

// Returns the helper's status; the callers in this file do not check it and use intercept and
// slope as left.
int CurveFit::FitLSLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope)
{
    Utils utils;
    return utils.FitLSLine(x, y, intercept, slope);
}

// The order decides the flag: below a computed LOD comes first, then an LLOQ not yet computed
// flags everything as below LLOQ, then the LLOQ comparison, then the upper clamp. Example with LOD
// 0.5 and LLOQ 2: 0.3 is below LOD, 1 below LLOQ and 5 in range. An LLOQ of exactly 0 skips the
// LLOQ test.
FittedConcFlag CurveFit::concentrationFlag(double conc) const
{
    if (m_xLOD > 0 && conc < m_xLOD)
        return FCF_BelowLOD;
    if (m_xLLOQ < 0)
        return FCF_BelowLLOQ;
    if (m_xLLOQ > 0 && conc < m_xLLOQ)
        return FCF_BelowLLOQ;
    if (conc > kMaxConc)
        return FCF_AboveMax;
    return FCF_InRange;
}

int CurveFit::ConcentrationByFittedCurve(QList<double> const &responses, QList<double> &concs)
{
    if (m_scType == SC_Linear || m_scType == SC_CubicSpline)
        return ConcentrationByFittedLine(responses, concs);

    // The top-region decision reads the cached standard of every response.
    if (!cachedStandardsConsistent() || responses.size() != m_stdConcs.size())
        return -1;

    const qsizetype n = responses.size();
    concs.resize(n);
    if (n == 0)
        return 0;

    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    // Concentration of the last cached standard sample, the value that marks a response as
    // belonging to the top standard.
    const double topStd = m_stdConcs.last();
    // With a top of 2000, responses above 1800 count as being in the top region.
    const double respLimit = 0.9 * top;

    for (qsizetype i = 0; i < n; ++i) {
        const double y = responses.at(i);
        const double ref = m_stdConcs.at(i);
        double conc = 0;
        if (std::fabs(ref - topStd) < kFloatEpsilon || y > respLimit) {
            double curveValue = kMaxConc;
            double extrapolated = -1;
            double rrLE = kNaN;
            double rrSC = kNaN;
            // At or above the top the inverse is skipped and curveValue stays at kMaxConc.
            if (y < top)
                ConcentrationByFittedCurve(y, curveValue);
            // When the extrapolation cannot be made, the curve value is taken without comparison.
            if (ConcentrationByOverflowMeasurement(y, extrapolated) != 0) {
                conc = curveValue;
            } else {
                if (ref > 0) {
                    rrLE = 100.0 * extrapolated / ref;
                    rrSC = 100.0 * curveValue / ref;
                } else {
                    // With no usable nominal concentration the fixed recoveries always favour the
                    // extrapolation (|0| against |900|).
                    rrLE = 100;
                    rrSC = 1000;
                }
                conc = std::fabs(rrLE - 100) > std::fabs(rrSC - 100) ? curveValue : extrapolated;
            }
            logWith(AlgLog::Info, [&] {
                return QStringLiteral("CurveFit::ConcentrationByFittedCurve(Internal) LE VS SC for ci=") + num(ref)
                    + QStringLiteral(" bc conc= ") + num(conc)
                    + QStringLiteral(" topBFConc=") + num(curveValue)
                    + QStringLiteral(" topLinearExtrapConc=") + num(extrapolated)
                    + QStringLiteral(" conc_ul=") + num(topStd)
                    + QStringLiteral(" resp_ll=") + num(respLimit)
                    + QStringLiteral(" uDEPp[i]=") + num(y)
                    + QStringLiteral(" top=") + num(top)
                    + QStringLiteral(" bottom=") + num(bottom)
                    + QStringLiteral(" le_rr=") + num(rrLE)
                    + QStringLiteral(" sc_rr=") + num(rrSC);
            });

        } else {
            conc = invertOrExtrapolate(y, bottom, top);
        }
        concs[i] = conc;
    }
    return 0;
}

// Both ends are inclusive, so a response equal to the bottom or top is extrapolated rather than
// inverted; a failed extrapolation gives the matching clamp.
double CurveFit::invertOrExtrapolate(double response, double bottom, double top)
{
    double conc = 0;
    if (response <= bottom) {
        if (ConcentrationByUnderflowMeasurement(response, conc) != 0)
            conc = kMinConc;
    } else if (response >= top) {
        if (ConcentrationByOverflowMeasurement(response, conc) != 0)
            conc = kMaxConc;
    } else {
        ConcentrationByFittedCurve(response, conc);
    }
    return conc;
}

// Back-calculates each response on its own, with no top-region comparison; bottom and top are the
// caller's curve ends.
int CurveFit::concentrationsWithExtrapolation(QList<double> const &responses, QList<double> &concs, double bottom,
                                              double top)
{
    // The extrapolations read the cached standards level by level.
    if (!cachedStandardsConsistent())
        return -1;
    concs.resize(responses.size());
    for (qsizetype i = 0; i < responses.size(); ++i)
        concs[i] = invertOrExtrapolate(responses.at(i), bottom, top);
    return 0;
}

// Competitive back-calculation without intervals or flags; the ends are ordered first, so top is
// the larger response whatever the slope.
int CurveFit::ConcentrationByFittedCurveCIA(QList<double> const &responses, QList<double> &concs)
{
    if (m_scType == SC_Linear || m_scType == SC_CubicSpline)
        return ConcentrationByFittedLine(responses, concs);

    const qsizetype n = responses.size();
    concs.resize(n);
    double top = 0, bottom = 0, ec50 = 0, slope = 0, asym = 0;
    GetCurveParameters(top, bottom, ec50, slope, asym);
    orderCurveEnds(bottom, top);
    for (qsizetype i = 0; i < n; ++i) {
        const double y = responses.at(i);
        double fitted = -1;
        double extrapolated = -1;
        BackCalcFlag flag = BCF_CurveInverse;
        concs[i] = competitiveConcentration(y, top, bottom, fitted, extrapolated, flag);
        logUnresolvedCompetitive(i, y, concs.at(i), fitted, extrapolated);
    }
    return 0;
}

// Only a response strictly between the ends is inverted; fitted is written only on that path and
// extrapolated only on the other two. A failed extrapolation falls back to the clamp on its side:
// kMinConc above the top, kMaxConc below the bottom.
double CurveFit::competitiveConcentration(double response, double top, double bottom, double &fitted,
                                          double &extrapolated, BackCalcFlag &flag)
{
    // On a falling curve a response above the top lies below the lowest
    // standard, one below the bottom above the highest.
    if (bottom < response && response < top) {
        ConcentrationByFittedCurve(response, fitted);
        flag = BCF_CurveInverse;
        return fitted;
    }
    if (response >= top) {
        flag = BCF_Overflow;
        return ConcentrationByOverflowMeasurementCIA(response, extrapolated) == 0 ? extrapolated : kMinConc;
    }
    flag = BCF_Underflow;
    return ConcentrationByUnderflowMeasurementCIA(response, extrapolated) == 0 ? extrapolated : kMaxConc;
}

void CurveFit::logUnresolvedCompetitive(qsizetype index, double response, double conc, double fitted,
                                        double extrapolated) const
{
    // Both extrapolations write their output before anything else, so this logs only on the
    // curve-inverse path and only when the inverse left fitted at -1.
    if (fitted != -1 || extrapolated != -1)
        return;
    if (!AlgLog::isOpen())
        return;
    // The responses need not be the cached standards.
    const double expected = index < m_stdConcs.size() ? m_stdConcs.at(index) : kNaN;
    logWith(AlgLog::Info, [&] {
        return QStringLiteral("CurveFit::ConcentrationByFittedCurveCIA: i=") + num(static_cast<qint64>(index))
            + QStringLiteral(" expected conc=") + num(expected) + QStringLiteral(" Resp=") + num(response)
            + QStringLiteral(" bc conc=") + num(conc) + QStringLiteral(" LinearExtrapConc=")
            + num(extrapolated) + QStringLiteral(" FittedConc=") + num(fitted);
    });
}

// Blends the DE and EP responses into one response per well, then back-calculates it with an
// interval, a range flag and a method flag. Returns -1 when the EP or expected-concentration lists
// are shorter than the DE list, or when there are wells but the cache is inconsistent or empty.
// blendedDEPs is appended to, while the other outputs are resized to the number of wells.
int CurveFit::ConcentrationByFittedCurve(QList<double> const &dePs, QList<double> const &epPs,
                                         QList<double> const &expectedConcs, double alpha,
                                         QList<double> &blendedDEPs, QList<double> &xCEs,
                                         QList<std::pair<double, double>> &intervals,
                                         QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags)
{
    if (m_scType == SC_Linear || m_scType == SC_CubicSpline)
        return ConcentrationByFittedLine(dePs, epPs, expectedConcs, alpha, blendedDEPs, xCEs, intervals,
                                         FCFlags, BCFlags);

    const qsizetype n = dePs.size();
    if (epPs.size() < n || expectedConcs.size() < n)
        return -1;
    if (n > 0 && (!cachedStandardsConsistent() || m_stdConcs.isEmpty()))
        return -1;

    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    GetBlendParameters(top, bottom, mConc, mDEP, mRatio);

    // The two-component models keep the mid level itself on the EP side.
    const bool strictBelow = m_scType == SC_TwoComponent4PL || m_scType == SC_TwoComponent5PL;
    // The program asks for one well at a time: no heap for a few.
    QVarLengthArray<double, 4> blended;
    QVarLengthArray<double, 4> lower;
    QVarLengthArray<double, 4> upper;
    blended.reserve(n);
    lower.reserve(n);
    upper.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double de = dePs.at(i);
        const double ep = epPs.at(i);
        const double c = expectedConcs.at(i);
        bool deRange;
        // Standards and controls (expected concentration of 0 or more) choose their side by
        // concentration against mConc; unknowns (negative) by their EP response against mDEP.
        if (c >= 0)
            deRange = strictBelow ? c < mConc : c <= mConc;
        else
            deRange = strictBelow ? ep < mDEP : ep <= mDEP;
        // On the DE side the response is scaled by mRatio: mRatio 2.5 turns DE 100 into 250.
        const double y = deRange ? de * mRatio : ep;
        blended.append(y);
        // The interval bounds are the responses y - sqrt(y) and y + sqrt(y): y = 100 gives 90 and
        // 110, each inverted below. A negative y gives bounds that are not a number.
        lower.append(y - std::sqrt(y));
        upper.append(y + std::sqrt(y));
    }
    for (double y : blended)
        blendedDEPs.append(y);

    intervals.resize(n);
    xCEs.resize(n);
    FCFlags.resize(n);
    BCFlags.resize(n);
    if (n == 0)
        return 0;

    const double topStd = m_stdConcs.last();
    const double respLimit = 0.9 * top;
    // Index of the last cached sample; CheckWellResponseStdReplicates finds the level holding it,
    // the highest level.
    const int lastStandard = static_cast<int>(m_stdDEPs.size()) - 1;

    for (qsizetype i = 0; i < n; ++i) {
        const double y = blended.at(i);
        const double c = expectedConcs.at(i);
        BCFlags[i] = BCF_CurveInverse;
        FCFlags[i] = FCF_InRange;
        double lowConc = 0;
        double highConc = 0;
        ConcentrationByFittedCurve(lower.at(i), lowConc);
        ConcentrationByFittedCurve(upper.at(i), highConc);
        intervals[i] = std::make_pair(lowConc, highConc);

        double curveValue = kMaxConc;
        double extrapolated = -1;
        // Only unknowns are tested: true when the response equals a replicate of the highest
        // standard to within 1e-4, which also sends the well into the top region.
        const bool sameAsTop = c < 0 ? CheckWellResponseStdReplicates(y, lastStandard) : false;
        double conc = 0;
        if (std::fabs(c - topStd) < kFloatEpsilon || sameAsTop || y > respLimit) {
            double rrLE = kNaN;
            double rrSC = kNaN;
            if (y < top)
                ConcentrationByFittedCurve(y, curveValue);
            if (ConcentrationByOverflowMeasurement(y, extrapolated) != 0) {
                conc = curveValue;
            } else {
                if (c > 0) {
                    rrLE = 100.0 * extrapolated / c;
                    rrSC = 100.0 * curveValue / c;
                } else if (sameAsTop) {
                    // An unknown matching the top standard has its recoveries measured against the
                    // top standard's concentration.
                    rrLE = 100.0 * extrapolated / topStd;
                    rrSC = 100.0 * curveValue / topStd;
                } else {
                    rrLE = 100;
                    rrSC = 1000;
                }
                if (std::fabs(rrLE - 100) > std::fabs(rrSC - 100)) {
                    conc = curveValue;
                } else {
                    conc = extrapolated;
                    // The flag records which of the two values was kept.
                    BCFlags[i] = BCF_TopExtrapolation;
                }
            }
            // A response at or above the top is flagged as overflow whichever value was chosen.
            if (y >= top)
                BCFlags[i] = BCF_Overflow;
            logWith(AlgLog::Info, [&] {
                return QStringLiteral("CurveFit::ConcentrationByFittedCurve(FROM UI) LE VS SC for ci=") + num(c)
                    + QStringLiteral(" bc conc= ") + num(conc)
                    + QStringLiteral(" topBFConc=") + num(curveValue)
                    + QStringLiteral(" topLinearExtrapConc=") + num(extrapolated)
                    + QStringLiteral(" conc_ul=") + num(topStd)
                    + QStringLiteral(" resp_ll=") + num(respLimit)
                    + QStringLiteral(" uDEPp[i]=") + num(y)
                    + QStringLiteral(" top=") + num(top)
                    + QStringLiteral(" bottom=") + num(bottom)
                    + QStringLiteral(" le_rr=") + num(rrLE)
                    + QStringLiteral(" sc_rr=") + num(rrSC)
                    + QStringLiteral(" bUnknownSameAsStandard=") + num(sameAsTop ? 1 : 0);
            });

        } else {
            conc = invertOrExtrapolate(y, bottom, top);
            // The flags mirror invertOrExtrapolate's inclusive ends.
            if (y <= bottom)
                BCFlags[i] = BCF_Underflow;
            else if (y >= top)
                BCFlags[i] = BCF_Overflow;
        }
        xCEs[i] = conc;
        FCFlags[i] = concentrationFlag(conc);
    }
    return 0;
}

// Competitive version of the blended back-calculation, taking the responses directly. The linear
// and spline models reuse the line path with the responses passed as both DE and EP, and the
// blended list it produces is discarded.
int CurveFit::ConcentrationByFittedCurveCIA(QList<double> const &responses, QList<double> const &expectedConcs,
                                            double alpha, QList<double> &concs,
                                            QList<std::pair<double, double>> &intervals,
                                            QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags)
{
    if (m_scType == SC_Linear || m_scType == SC_CubicSpline) {
        QList<double> blended;
        return ConcentrationByFittedLine(responses, responses, expectedConcs, alpha, blended, concs, intervals,
                                         FCFlags, BCFlags);
    }

    const qsizetype n = responses.size();
    QList<double> lower;
    QList<double> upper;
    lower.reserve(n);
    upper.reserve(n);
    // Same interval rule as the non-competitive path: the responses y - sqrt(y) and y + sqrt(y).
    for (double y : responses) {
        lower.append(y - std::sqrt(y));
        upper.append(y + std::sqrt(y));
    }
    double top = 0, bottom = 0, ec50 = 0, slope = 0, asym = 0;
    GetCurveParameters(top, bottom, ec50, slope, asym);
    orderCurveEnds(bottom, top);

    intervals.resize(n);
    concs.resize(n);
    FCFlags.resize(n);
    BCFlags.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double y = responses.at(i);
        BCFlags[i] = BCF_CurveInverse;
        FCFlags[i] = FCF_InRange;
        // On a falling curve the lower response gives the larger concentration.
        double fromLower = 0;
        double fromUpper = 0;
        ConcentrationByFittedCurve(lower.at(i), fromLower);
        ConcentrationByFittedCurve(upper.at(i), fromUpper);
        intervals[i] = std::make_pair(fromLower, fromUpper);

        double fitted = -1;
        double extrapolated = -1;
        BackCalcFlag flag = BCF_CurveInverse;
        concs[i] = competitiveConcentration(y, top, bottom, fitted, extrapolated, flag);
        BCFlags[i] = flag;
        logUnresolvedCompetitive(i, y, concs.at(i), fitted, extrapolated);
        FCFlags[i] = concentrationFlag(concs.at(i));
    }
    return 0;
}

// Every response goes straight through the single-response inverse; there is no extrapolation and
// no top-region handling.
int CurveFit::ConcentrationByFittedLine(QList<double> const &responses, QList<double> &concs)
{
    concs.resize(responses.size());
    for (qsizetype i = 0; i < responses.size(); ++i) {
        double conc = 0;
        ConcentrationByFittedCurve(responses.at(i), conc);
        concs[i] = conc;
    }
    return 0;
}

// The line path ignores the EP responses, expected concentrations and alpha: the DE response is
// appended as the blended value, the interval is (0, 0) and the flag is always the curve inverse.
int CurveFit::ConcentrationByFittedLine(QList<double> const &dePs, QList<double> const &epPs,
                                        QList<double> const &expectedConcs, double alpha,
                                        QList<double> &blendedDEPs, QList<double> &xCEs,
                                        QList<std::pair<double, double>> &intervals,
                                        QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags)
{
    Q_UNUSED(epPs)
    Q_UNUSED(expectedConcs)
    Q_UNUSED(alpha)
    const qsizetype n = dePs.size();
    intervals.resize(n);
    xCEs.resize(n);
    FCFlags.resize(n);
    BCFlags.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double de = dePs.at(i);
        blendedDEPs.append(de);
        BCFlags[i] = BCF_CurveInverse;
        intervals[i] = std::make_pair(0.0, 0.0);
        double conc = 0;
        ConcentrationByFittedCurve(de, conc);
        xCEs[i] = conc;
        FCFlags[i] = concentrationFlag(conc);
    }
    return 0;
}

// Finds the level that holds sampleIndex by adding up the counts, then tests the response against
// each of that level's cached responses to within 1e-4. Example: counts {2, 3, 2} and sampleIndex
// 6 reach offsets 0, 2 and 5, so samples 5 and 6 are tested. An index beyond all levels gives
// false.
bool CurveFit::CheckWellResponseStdReplicates(double response, int sampleIndex)
{
    qsizetype offset = 0;
    for (unsigned char count : std::as_const(m_stdNumReps)) {
        if (offset + count > sampleIndex) {
            for (int j = 0; j < count; ++j) {
                const qsizetype index = offset + j;
                if (index >= m_stdDEPs.size())
                    return false;
                if (std::fabs(response - m_stdDEPs.at(index)) < 1e-4)
                    return true;
            }
            return false;
        }
        offset += count;
    }
    return false;
}

// Every extrapolation needs at least four levels and a consistent cache; this logs why it refuses
// and the caller returns -1.
bool CurveFit::canExtrapolate(const char *operation) const
{
    const qsizetype levels = m_stdNumReps.size();
    if (levels <= 3) {
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("CurveFit::") + QLatin1String(operation)
                + QStringLiteral(" not enough points: ") + num(levels)
                + QStringLiteral(" less than required ") + QStringLiteral("4");
        });
        return false;
    }
    if (!cachedStandardsConsistent()) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::") + QLatin1String(operation)
                + QStringLiteral(" replicate counts do not match the cached standards");
        });
        return false;
    }
    return true;
}

// Fits a line to the three highest levels, each as the concentration of its last sample and its
// mean response, and solves it for the response. Example: points (25, 300), (50, 550) and (100,
// 1050) give slope 10 and intercept 50, so response 1250 gives about 120. The result is clamped to
// [kMinConc, kMaxConc] and the call still returns 0; only a value that is not finite returns -1,
// with conc left at kMaxConc.
int CurveFit::ConcentrationByOverflowMeasurement(double response, double &conc)
{
    conc = kMaxConc;
    if (!canExtrapolate("ConcentrationByOverflowMeasurement"))
        return -1;
    const qsizetype levels = m_stdNumReps.size();

    // The three highest levels, top level first, each at its last entry.
    // Wells above the curve's top take this path one at a time: the two
    // lists are kept per thread instead of allocated for every well.
    thread_local QList<double> x;
    thread_local QList<double> y;
    x.clear();
    y.clear();
    // end is one past the current level's last sample; it starts past the last sample and moves
    // down one level per pass. canExtrapolate has ensured at least four levels, so the three
    // levels read all exist.
    qsizetype end = m_stdDEPs.size();
    for (qsizetype k = levels - 1; k >= levels - 3; --k) {
        const int count = m_stdNumReps.at(k);
        const qsizetype start = end - count;
        double sum = 0;
        for (qsizetype j = start; j < end; ++j)
            sum += m_stdDEPs.at(j);
        x.append(end - 1 >= 0 ? m_stdConcs.at(end - 1) : kNaN);
        y.append(sum / static_cast<double>(count));
        end = start;
    }
    double intercept = 0;
    double slope = 0;
    FitLSLine(x, y, intercept, slope);
    // The nudge takes the slope's own sign, pushing it away from zero rather than across it.
    const double d = slope < 0 ? -1e-7 : 1e-7;
    const double value = (response - intercept) / (slope + d);

    auto details = [&]() {
        return num(value) + QStringLiteral(" for yDEP: ") + num(response) + QStringLiteral(" with slope: ")
            + num(slope) + QStringLiteral(" intercept: ") + num(intercept);
    };
    // A level without samples makes the line undefined: report a failure so
    // that callers take their fallback instead of a value that is not a number.
    if (!std::isfinite(value)) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement over max: ") + details();
        });
        return -1;
    }
    if (value > kMaxConc) {
        conc = kMaxConc;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement over max: ") + details();
        });
    } else if (value < kMinConc) {
        conc = kMinConc;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement under min: ") + details();
        });
    } else {
        conc = value;
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement extrop: ") + details();
        });
    }
    return 0;
}

// On a falling curve responses above the top lie below the lowest standards, so the line runs
// through every sample of the three lowest levels. A near-flat slope or a result outside
// [kMinConc, kMaxConc] gives kMinConc while still returning 0; only canExtrapolate's refusal
// returns -1.
int CurveFit::ConcentrationByOverflowMeasurementCIA(double response, double &conc)
{
    conc = kMinConc;
    if (!canExtrapolate("ConcentrationByOverflowMeasurementCIA"))
        return -1;

    // Every sample of the three lowest levels.
    const qsizetype points = qsizetype(m_stdNumReps.at(0)) + m_stdNumReps.at(1) + m_stdNumReps.at(2);
    double intercept = 0;
    double slope = 0;
    // mid takes at most points samples from the start; fewer are used if the lists are shorter.
    FitLSLine(m_stdConcs.mid(0, points), m_stdDEPs.mid(0, points), intercept, slope);
    const double value = std::fabs(slope) > kFloatEpsilon ? (response - intercept) / slope : kMinConc;

    // Built only for the log.
    auto details = [&] {
        return num(value) + QStringLiteral(" for yDEP: ") + num(response) + QStringLiteral(" with slope: ")
            + num(slope) + QStringLiteral(" intercept: ") + num(intercept);
    };
    if (value >= kMinConc && value <= kMaxConc) {
        conc = value;
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement extrop: ") + details();
        });
    } else {
        conc = kMinConc;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByOverflowMeasurement over max: ") + details();
        });
    }
    return 0;
}

// Fits a line to the three lowest levels' mean responses at their first concentrations and solves
// it for the response. Only a rising slope above epsilon is solved; a flat or falling one gives
// kMinConc. A result below kMinConc or at least kMaxConc also gives kMinConc, and the call still
// returns 0.
int CurveFit::ConcentrationByUnderflowMeasurement(double response, double &conc)
{
    conc = kMinConc;
    if (!canExtrapolate("ConcentrationByUnderflowMeasurement"))
        return -1;

    // The three lowest levels.
    QList<double> x;
    QList<double> y;
    levelMeanPoints(m_stdDEPs, m_stdConcs, m_stdNumReps, 3, x, y);
    double intercept = 0;
    double slope = 0;
    FitLSLine(x, y, intercept, slope);
    const double value = slope > kFloatEpsilon ? (response - intercept) / slope : kMinConc;

    // Built only for the log.
    auto details = [&] {
        return num(value) + QStringLiteral(" for yDEP: ") + num(response) + QStringLiteral(" with slope: ")
            + num(slope) + QStringLiteral(" intercept: ") + num(intercept);
    };
    if (value < kMinConc || value >= kMaxConc) {
        conc = kMinConc;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByUnderflowMeasurement under min or over max: ") + details();
        });
    } else {
        conc = value;
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("ConcentrationByUnderflowMeasurement extrop: ") + details();
        });
    }
    return 0;
}

// On a falling curve responses below the bottom lie above the highest standards, so the line runs
// through every sample of the three highest levels, read backwards from the last cached sample. A
// near-flat slope or a result outside [kMinConc, kMaxConc) gives kMaxConc while still returning 0.
int CurveFit::ConcentrationByUnderflowMeasurementCIA(double response, double &conc)
{
    conc = kMinConc;
    if (!canExtrapolate("ConcentrationByUnderflowMeasurementCIA"))
        return -1;
    const qsizetype levels = m_stdNumReps.size();

    // Every sample of the three highest levels, taken from the end.
    QList<double> x;
    QList<double> y;
    const qsizetype last = m_stdDEPs.size() - 1;
    qsizetype taken = 0;
    for (qsizetype g = levels - 1; g >= levels - 3; --g) {
        const int count = m_stdNumReps.at(g);
        for (int j = 0; j < count; ++j) {
            x.append(m_stdConcs.at(last - (taken + j)));
            y.append(m_stdDEPs.at(last - (taken + j)));
        }
        taken += count;
    }
    double intercept = 0;
    double slope = 0;
    FitLSLine(x, y, intercept, slope);
    const bool sloped = std::fabs(slope) > kFloatEpsilon;
    const double value = sloped ? (response - intercept) / slope : kMaxConc;

    // Built only for the log.
    auto details = [&] {
        return num(value) + QStringLiteral(" for yDEP: ") + num(response) + QStringLiteral(" with slope: ")
            + num(slope) + QStringLiteral(" intercept: ") + num(intercept);
    };
    if (sloped && value >= kMinConc && value < kMaxConc) {
        conc = value;
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("ConcentrationByUnderflowMeasurementCIA extrop: ") + details();
        });
    } else {
        conc = kMaxConc;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("ConcentrationByUnderflowMeasurementCIA under min or over max: ") + details();
        });
    }
    return 0;
}

// Reports one parameter set. resize(1) keeps the first entry if there was one, or a 0 otherwise,
// and top, bottom, EC50, slope and asymmetry are appended after it, so the list holds six values.
int CurveFit::GetFittedCurveParameters(int &count, QList<QList<double>> &params)
{
    count = 1;
    if (params.isEmpty())
        params.append(QList<double>());
    params.resize(1);
    QList<double> &values = params[0];
    values.resize(1);
    double top = 0, bottom = 0, ec50 = 0, slope = 0, asym = 0;
    GetCurveParameters(top, bottom, ec50, slope, asym);
    values << top << bottom << ec50 << slope << asym;
    return 0;
}

// Scores the standard curve: R squared against the fitted model, the standard error with 5
// parameters for the 5PL types and 4 otherwise, per-level CV and recovery appended to the caller's
// lists, and the LLOQ. Returns -1 when the concentrations are fewer than the responses or the
// counts add up to more than the concentration or back-calculated lists hold.
int CurveFit::CalculateStdGoF(QList<double> const &responses, QList<double> const &concs,
                              QList<double> const &backCalcConcs, QList<unsigned char> const &numReps,
                              bool lloqTopDown, double firstNonblankConc, double &rSquared, double &lloq,
                              QList<double> &cvList, QList<double> &recoveryList)
{
    const qsizetype n = responses.size();
    const qint64 total = sumCounts(numReps);
    if (concs.size() < n || total > concs.size() || total > backCalcConcs.size())
        return -1;

    rSquared = coefficientOfDetermination(*this, responses, concs);
    const bool fivePL = m_scType == SC_Uni5PL || m_scType == SC_TwoComponent5PL || m_scType == SC_Robust5PL
        || m_scType == SC_StdFormula5PL;
    storeGoodnessOfFit(rSquared, n, fivePL ? 5 : 4);

    const LevelStatistics stats = levelStatistics(concs, backCalcConcs, numReps);
    for (qsizetype k = 0; k < stats.cv.size(); ++k) {
        cvList.append(stats.cv.at(k));
        recoveryList.append(stats.recovery.at(k));
    }

    // The first standard may serve as the LLoQ only when its concentration reaches
    // firstNonblankConc; otherwise it is treated as a blank and the search stops at level 1.
    const qsizetype first = (!concs.isEmpty() && concs.at(0) >= firstNonblankConc) ? 0 : 1;
    lloq = lloqOfLevels(stats, concs, numReps, lloqTopDown, first, analysisParams());
    m_xLLOQ = lloq;

    // An LLoQ below the limit of detection moves up to the first standard at
    // or above it.
    if (m_xLOD > 0 && lloq > 0 && m_xLOD > lloq) {
        // Example: LOD 3 and LLoQ 2 with concentrations 0, 0, 1, 1, 5, 5 move the LLoQ to 5. When
        // no standard reaches the LOD, the LLoQ is left as it was.
        const double previous = lloq;
        qsizetype i = 0;
        while (i < concs.size() && !(concs.at(i) >= m_xLOD))
            ++i;
        if (i < concs.size())
            lloq = concs.at(i);
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculateStdGoF with LLOQ < LOD: ") + QStringLiteral(" pre LLOQ=")
                + num(previous) + QStringLiteral(" m_xLOD=") + num(m_xLOD)
                + QStringLiteral(" new LLOQ=") + num(lloq) + QStringLiteral(" at i=") + num(i);
        });
        m_xLLOQ = lloq;
    }
    return 0;
}

// Competitive counterpart of CalculateStdGoF with stricter input checks: the counts must add up to
// exactly the number of responses, and every list must match. Inputs that fail this set R squared
// and LLoQ to -1 in both the outputs and the members, and still return 0.
int CurveFit::CalculateStdGoFCIA(QList<double> const &responses, QList<double> const &concs,
                                 QList<double> const &backCalcConcs, QList<unsigned char> const &numReps,
                                 bool lloqTopDown, double firstNonblankConc, double &rSquared, double &lloq,
                                 QList<double> &cvList, QList<double> &recoveryList)
{
    const qsizetype n = responses.size();
    const qsizetype levels = numReps.size();
    // Empty lists (counts of 0 add up to them) leave nothing to search.
    if (levels == 0 || n == 0 || sumCounts(numReps) != n || concs.size() != n || backCalcConcs.size() != n) {
        rSquared = -1;
        lloq = -1;
        m_rSquared = -1;
        m_xLLOQ = -1;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculateStdGoFCIA: replicate counts do not cover the standards, levels=")
                + num(static_cast<qint64>(levels)) + QStringLiteral(" standards=")
                + num(static_cast<qint64>(n));
        });
        return 0;
    }

    rSquared = coefficientOfDetermination(*this, responses, concs);
    // 5 parameters for the two competitive 5PL types, 4 otherwise.
    storeGoodnessOfFit(rSquared, n, m_scType == SC_CIA5PL || m_scType == SC_CIARobust5PL ? 5 : 4);

    // The search below reads these rather than the caller's lists, which are
    // only appended to.
    const LevelStatistics stats = levelStatistics(concs, backCalcConcs, numReps);
    cvList.append(stats.cv);
    recoveryList.append(stats.recovery);

    // The top-down search may end at the first level only when it is no blank.
    qsizetype first = 1;
    if (lloqTopDown) {
        // Safe to read: the check above guarantees at least one standard. Only the top-down search
        // reads first; the bottom-up one always skips level 0.
        first = concs.at(0) >= firstNonblankConc ? 0 : 1;
        logWith(AlgLog::Info, [&] {
            QString message = QStringLiteral("CurveFit::CalculateStdGoFCIA: nonBlankIdx=") + num(static_cast<qint64>(first))
                + QStringLiteral(", nbc=") + num(firstNonblankConc) + QStringLiteral("\n");
            // The log mirrors the top-down walk: j is the index of each level's last sample, moved
            // down by the level's count.
            qsizetype j = n - 1;
            for (qsizetype i = levels - 1; i >= first; --i) {
                message += QStringLiteral("i=") + num(static_cast<qint64>(i)) + QStringLiteral(" rsp=")
                    + num(static_cast<qint64>(j)) + QStringLiteral(" xConc[rsp]=")
                    + num(j >= 0 ? concs.at(j) : kNaN) + QStringLiteral(" xFitedc[rsp]=")
                    + num(j >= 0 ? backCalcConcs.at(j) : kNaN) + QStringLiteral(" CV=") + num(stats.cv.at(i))
                    + QStringLiteral(" StdRecv=") + num(stats.recovery.at(i)) + QStringLiteral(" numReps[i]=")
                    + num(int(numReps.at(i))) + QStringLiteral("\n");
                j -= numReps.at(i);
            }
            return message;
        });
    }
    lloq = lloqOfLevels(stats, concs, numReps, lloqTopDown, first, analysisParams());
    m_xLLOQ = lloq;

    // An LLoQ below the limit of detection moves up to the first standard at
    // or above it.
    if (m_xLOD > 0 && lloq > 0 && m_xLOD > lloq) {
        qsizetype i = 0;
        while (i < n && !(concs.at(i) >= m_xLOD))
            ++i;
        if (i < n)
            lloq = concs.at(i);
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculateStdGoF with LLOQ < LOD: ") + QStringLiteral(" pre LLOQ=")
                + num(m_xLLOQ) + QStringLiteral(" m_xLOD=") + num(m_xLOD)
                + QStringLiteral(" new LLOQ=") + num(lloq) + QStringLiteral(" at i=")
                + num(static_cast<qint64>(i));
        });
    } else {
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("CurveFit::CalculateStdGoFCIA with LLOQ >= LOD: ") + QStringLiteral(" pre LLOQ=")
                + num(m_xLLOQ) + QStringLiteral(" m_xLOD=") + num(m_xLOD)
                + QStringLiteral(" new LLOQ=") + num(lloq);
        });
    }
    // The LLoQ as possibly raised to the LOD; the earlier store only served the log messages,
    // which print the value before the raise.
    m_xLLOQ = lloq;
    return 0;
}

// CV is computed per level from the measured concentrations, while recovery is computed per sample
// against its own expected concentration. Example: measured 9 and 11 at expected 10 give one CV of
// 14.1 % and recoveries 90 % and 110 %. Returns -1 when the counts or the expected list need more
// measured values than there are.
int CurveFit::CalculateCtrlGoF(QList<double> const &expectedConcs, QList<double> const &measuredConcs,
                               QList<unsigned char> const &numReps, QList<double> &cvList,
                               QList<double> &recoveryList)
{
    if (sumCounts(numReps) > measuredConcs.size() || measuredConcs.size() < expectedConcs.size())
        return -1;

    qsizetype s = 0;
    for (unsigned char count : numReps) {
        const int h = count;
        double cv = kNaN;
        if (h > 0) {
            double mean = 0;
            double sd = 0;
            meanAndSd(measuredConcs, s, h, mean, sd);
            cv = sd * 100 / mean;
        }
        cvList.append(cv);
        s += h;
    }
    for (qsizetype i = 0; i < expectedConcs.size(); ++i)
        recoveryList.append(measuredConcs.at(i) * 100 / (expectedConcs.at(i) + 1e-10));
    return 0;
}

// Resets LOD, MDC, margin and slope to their unset values, then derives them from the DE standards
// in stages, returning 0 early when a stage lacks data: MDC needs a blank level, LOD at least four
// levels, and the DE slope at least three qualified levels. The counts may not add up to more than
// the response or concentration lists hold, or -1 is returned.
int CurveFit::CalculatePlateLoDSlope(QList<double> const &deResps, QList<double> const &concs,
                                     QList<unsigned char> const &numReps, double firstNonblankConc,
                                     int thresholdDEs, double &lod, double &slopeDEs)
{
    lod = -1;
    m_xLOD = -1;
    m_xMDC = -1;
    m_lodRespMargin = 0;
    slopeDEs = -1;
    const qsizetype levels = numReps.size();
    const qint64 total = sumCounts(numReps);
    if (total > deResps.size() || total > concs.size())
        return -1;

    // Without standards there is no blank to take statistics from.
    if (levels == 0 || concs.isEmpty()) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough standard points=") + num(levels);
        });
        return 0;
    }

    int qualified = 0;
    QList<double> x;
    QList<double> y;
    qint64 lowestThree = 0;
    qsizetype s = 0;
    for (qsizetype k = 0; k < levels; ++k) {
        const int h = numReps.at(k);
        double sum = 0;
        for (qsizetype j = s; j < s + h; ++j) {
            sum += deResps.at(j);
            x.append(concs.at(j));
            y.append(deResps.at(j));
        }
        const double mean = sum / static_cast<double>(h);
        // A level qualifies when no threshold is set or its mean response does not exceed it; a
        // level with no samples has a mean that is not a number and so also qualifies.
        if (thresholdDEs <= 0 || !(mean > thresholdDEs))
            ++qualified;
        if (k < 3)
            lowestThree += h;
        s += h;
    }

    const int blankCount = numReps.at(0);
    double meanBlank = 0;
    double sdBlank = 0;
    meanAndSd(deResps, 0, blankCount, meanBlank, sdBlank);

    const QuantitativeAnalysisParams &params = analysisParams();
    double mdc = -1;
    // The MDC is the concentration of the blank mean plus mddCoefficient standard deviations. It
    // is discarded at or beyond either clamp, or when the first standard is not a blank.
    ConcentrationByFittedCurve(meanBlank + params.mddCoefficient * sdBlank, mdc);
    if (mdc >= kMaxConc || mdc <= kMinConc || concs.at(0) >= firstNonblankConc)
        mdc = -1;
    m_xMDC = mdc;

    if (levels <= 3) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough standard points=") + num(levels);
        });
        return 0;
    }

    // The LOD line runs through every sample of the three lowest levels.
    const qsizetype lodPoints = std::min<qsizetype>(lowestThree, x.size());
    double lodInt = 0;
    double lodSlope = 0;
    FitLSLine(x.mid(0, lodPoints), y.mid(0, lodPoints), lodInt, lodSlope);
    if (lodSlope < 0) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlope: LOD Slope is negative=") + num(lodSlope)
                + QStringLiteral(" intercept=") + num(lodInt);
        });
    } else {
        // Example: blank mean 50, sd 5, coefficient 3, intercept 40 and slope 10 give (65 - 40) /
        // 10 = 2.5. The 1e-7 keeps a slope of 0 from dividing by zero.
        lod = (meanBlank + params.lodCoefficient * sdBlank - lodInt) / (1e-7 + lodSlope);
    }
    // The LOD is rejected when the first standard is not a blank, the blank has fewer than two
    // replicates, or the result is negative, as it is after a negative slope.
    if (concs.at(0) >= firstNonblankConc || blankCount < 2 || lod < 0) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("The blank standard has nonzero concentration ") + num(concs.at(0))
                + QStringLiteral(" and/or the blank group has ") + num(blankCount)
                + QStringLiteral(" replicates less than required ") + QStringLiteral("2");
        });
        lod = -1;
    }
    m_xLOD = lod;
    // The response margin is set even when the LOD was rejected.
    m_lodRespMargin = params.lodCoefficient * sdBlank;

    if (qualified < 3) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough qualified pts=") + num(qualified)
                + QStringLiteral(" out of standards=") + num(levels);
        });
        return 0;
    }

    // The DE slope runs over the non-blank levels up to the qualified count.
    qsizetype firstNonblankLevel = levels;
    s = 0;
    for (qsizetype k = 0; k < levels; ++k) {
        if (s < concs.size() && concs.at(s) >= firstNonblankConc) {
            firstNonblankLevel = k;
            break;
        }
        s += numReps.at(k);
    }
    qint64 slopeSamples = 0;
    for (qsizetype k = firstNonblankLevel; k < qualified; ++k)
        slopeSamples += numReps.at(k);
    qsizetype firstNonblankSample = 0;
    while (firstNonblankSample < x.size() && !(x.at(firstNonblankSample) >= firstNonblankConc))
        ++firstNonblankSample;
    const qsizetype slopePoints = std::min<qsizetype>(x.size() - firstNonblankSample, slopeSamples);
    double slopeInt = 0;
    FitLSLine(x.mid(firstNonblankSample, slopePoints), y.mid(firstNonblankSample, slopePoints), slopeInt, slopeDEs);

    logWith(AlgLog::Info, [&] {
        return QStringLiteral(" CurveFit::CalculatePlateLoDSlope: tol_stds=") + num(levels)
            + QStringLiteral(" eff Stds=") + num(qualified)
            + QStringLiteral(" thresholdDEs=") + num(thresholdDEs)
            + QStringLiteral(" lod_slope_pts=") + num(x.size())
            + QStringLiteral(" lod_pts=") + num(lowestThree)
            + QStringLiteral(" slope_std_pts=") + num(qualified)
            + QStringLiteral(" slope_rep_pts=") + num(slopeSamples)
            + QStringLiteral(" meanBlank=") + num(meanBlank)
            + QStringLiteral(" stdBlank=") + num(sdBlank)
            + QStringLiteral(" anchor or blank conc=") + num(concs.at(0))
            + QStringLiteral(" slopeDEs=") + num(slopeDEs)
            + QStringLiteral(" slope_int=") + num(slopeInt)
            + QStringLiteral("\n")
            + QStringLiteral(" lodSlope=") + num(lodSlope)
            + QStringLiteral(" lod_int=") + num(lodInt)
            + QStringLiteral(" LOD=") + num(lod)
            + QStringLiteral(" m_xLOD=") + num(m_xLOD)
            + QStringLiteral(" m_xMDC=") + num(m_xMDC);
    });

    return 0;
}

// Competitive LOD: the curve falls, so the detectable response lies coefficient standard
// deviations below the blank and the LOD line must slope downwards. Example: blank mean 1000, sd
// 20 and coefficient 3 give 940; intercept 1010 and slope -20 give (940 - 1010) / -20 = 3.5.
// slopeDEs starts at infinity and, once there are at least four levels, is the slope of a line
// through every standard.
int CurveFit::CalculatePlateLoDSlopeCIA(QList<double> const &responses, QList<double> const &concs,
                                        QList<unsigned char> const &numReps, double firstNonblankConc,
                                        double &lod, double &slopeDEs)
{
    lod = -1;
    m_xLOD = -1;
    m_xMDC = -1;
    m_lodRespMargin = 0;
    slopeDEs = std::numeric_limits<double>::infinity();

    const qsizetype levels = numReps.size();
    const qsizetype n = responses.size();
    // Unlike the DE version, the counts must cover the standards exactly, and a mismatch returns 0
    // rather than -1.
    if (levels == 0 || n == 0 || sumCounts(numReps) != n || concs.size() != n) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlopeCIA: replicate counts do not cover the standards, levels=")
                + num(static_cast<qint64>(levels)) + QStringLiteral(" standards=")
                + num(static_cast<qint64>(n));
        });
        return 0;
    }

    const int blankCount = numReps.at(0);
    qsizetype lowPoints = 0;
    // Samples of up to the three lowest levels; with the four levels required below, exactly
    // three.
    for (qsizetype k = 0; k < std::min<qsizetype>(levels, 3); ++k)
        lowPoints += numReps.at(k);
    double meanBlank = 0;
    double stdBlank = 0;
    meanAndSd(responses, 0, blankCount, meanBlank, stdBlank);

    // Falling curve: the detectable response lies below the blank.
    const QuantitativeAnalysisParams &params = analysisParams();
    double mdc = -1;
    ConcentrationByFittedCurve(meanBlank - params.mddCoefficient * stdBlank, mdc);
    if (!(mdc < kMaxConc && mdc > kMinConc) || concs.at(0) >= firstNonblankConc)
        mdc = -1;
    m_xMDC = mdc;

    if (levels <= 3) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlopeCIA: not enough standard points=")
                + num(static_cast<qint64>(levels));
        });
        return 0;
    }

    const double allowedStdBlank = params.lodCoefficient * stdBlank;
    double lodInt = 0;
    double lodSlope = 0;
    FitLSLine(concs.mid(0, lowPoints), responses.mid(0, lowPoints), lodInt, lodSlope);
    if (lodSlope >= 0) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlopeCIA: LOD Slope is non-negative=")
                + num(lodSlope) + QStringLiteral(" intercept=") + num(lodInt);
        });
    } else {
        // Subtracting 1e-7 keeps a slope near 0 away from zero on the negative side.
        lod = (meanBlank - allowedStdBlank - lodInt) / (lodSlope - 1e-7);
        if (concs.at(0) >= firstNonblankConc || lod < 0 || blankCount < 2) {
            logWith(AlgLog::Warning, [&] {
                return QStringLiteral("The blank standard has nonzero concentration ") + num(concs.at(0))
                    + QStringLiteral(" and/or the blank group has ") + num(blankCount)
                    + QStringLiteral(" replicates less than required ") + QStringLiteral("2")
                    + QStringLiteral(" computed LOD=") + num(lod);
            });
            lod = -1;
            m_xLOD = -1;
        } else {
            m_xLOD = lod;
        }
    }

    double slopeInt = 0;
    FitLSLine(concs, responses, slopeInt, slopeDEs);

    logWith(AlgLog::Info, [&] {
        return QStringLiteral("CurveFit::CalculatePlateLoDSlopeCIA for tol_stds=") + num(static_cast<qint64>(levels))
            + QStringLiteral(" lod_slope_pts=") + num(static_cast<qint64>(n))
            + QStringLiteral(" lod_pts=") + num(static_cast<qint64>(lowPoints))
            + QStringLiteral(" meanBlank=") + num(meanBlank)
            + QStringLiteral(" stdBlank=") + num(stdBlank)
            + QStringLiteral(" slopeDEs=") + num(slopeDEs)
            + QStringLiteral(" slope_intercept=") + num(slopeInt)
            + QStringLiteral("\n")
            + QStringLiteral(" lodSlope=") + num(lodSlope)
            + QStringLiteral(" lod_int=") + num(lodInt)
            + QStringLiteral(" allowedStdBlank=") + num(allowedStdBlank)
            + QStringLiteral(" LOD=") + num(lod)
            + QStringLiteral(" m_xLOD=") + num(m_xLOD)
            + QStringLiteral(" m_xMDC=") + num(m_xMDC);
    });

    return 0;
}

// Fits a line to the four lowest levels' mean responses and, when the first standard is a blank
// (concentration at most 0.001) with at least two replicates, sets lod = (blank mean - intercept +
// 2 sd) / slope. Example: mean 50, sd 5, intercept 40 and slope 10 give 2. Returns 0 on each early
// exit, with lowSlope possibly set and curveSlope untouched.
int CurveFit::CalculatePlateLoDSlope(QList<double> const &responses, QList<double> const &concs,
                                     QList<unsigned char> const &numReps, double &lod, double &lowSlope,
                                     double &curveSlope)
{
    lod = -1;
    lowSlope = -1;
    const qsizetype levels = numReps.size();
    if (levels <= 3) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("CurveFit::CalculatePlateLoDSlope: not enough standard points=") + num(levels);
        });
        return 0;
    }
    const qint64 total = sumCounts(numReps);
    if (total > responses.size() || total > concs.size())
        return -1;

    QList<double> x;
    QList<double> y;
    levelMeanPoints(responses, concs, numReps, 4, x, y);
    double intercept = 0;
    FitLSLine(x, y, intercept, lowSlope);

    const int blankCount = numReps.at(0);
    if (concs.isEmpty() || concs.at(0) > 0.001) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral(" The first anchor standard pt is not blank with concentration ")
                + num(concs.isEmpty() ? kNaN : concs.at(0));
        });
        return 0;
    }
    if (blankCount < 2) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral(" The first anchor standard pt has  ") + num(blankCount)
                + QStringLiteral(" replicates less than required ") + QStringLiteral("2");
        });
        return 0;
    }
    double meanBlank = 0;
    double sdBlank = 0;
    meanAndSd(responses, 0, blankCount, meanBlank, sdBlank);
    // The nudge takes the slope's own sign so it never crosses zero.
    const double d = lowSlope < 0 ? -1e-7 : 1e-7;
    lod = (meanBlank - intercept + 2 * sdBlank) / (lowSlope + d);
    CalculateStandardCurveSlope(curveSlope);
    return 0;
}

// The four-parameter slope at the EC50, (top - bottom) * hill / (4 * EC50): top 1000, bottom 0,
// hill 1 and EC50 50 give 5. The asymmetric types with an asymmetry other than 1 multiply this by
// a power-law factor.
int CurveFit::CalculateStandardCurveSlope(double &slope)
{
    double top = 0, bottom = 0, ec50 = 0, hill = 0, asym = 0;
    GetCurveParameters(top, bottom, ec50, hill, asym);
    double value = (top - bottom) * hill / (4 * ec50);
    const bool asymmetric = m_scType == SC_Uni5PL || m_scType == SC_TwoComponent5PL || m_scType == SC_Robust5PL;
    if (asymmetric && asym != 1) {
        const double e = asym + 1e-7;
        const double b = hill + 1e-7;
        // The floating-point flags are cleared before and tested after the powers, so any domain,
        // overflow or underflow error leaves the four-parameter value in place.
        std::feclearexcept(FE_ALL_EXCEPT);
        const double factor = std::pow(2.0, -1 - 1 / e) * std::pow(std::pow(2.0, 1 / e) - 1, 1 - 1 / b);
        const bool powerError = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW) != 0;
        if (!powerError && std::isfinite(factor) && factor >= 0)
            value *= factor;
    }
    slope = value;
    return 0;
}

// Copies the curve parameters together with the values from the last goodness-of-fit and LOD
// calls; anything not computed reads as the -1 or 0 set by the constructor or the last reset.
int CurveFit::FillCurveFittingDetails(FittedCurveDetails &details)
{
    GetCurveParameters(details.top, details.bottom, details.ic50, details.hillSlope, details.asymmetry);
    details.rSquared = m_rSquared;
    details.fitStdError = m_stdError;
    details.lod = m_xLOD;
    details.lloq = m_xLLOQ;
    details.mdc = m_xMDC;
    return 0;
}
