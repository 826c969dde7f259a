/*
 * Decides whether a test standard curve runs parallel to a reference curve and, for a parallel
 * pair, estimates the relative potency with Fieller limits. Both models must share a curve type.
 * Their standards become log-log points without the first two concentration groups, and
 * SelectLinearRange trims both to the same window of groups where their straight-line slopes agree
 * best. An interval on the slope difference, held against margins derived from ParallelEquivForRP,
 * settles parallelism; the potency comes from the horizontal distance between the two fitted
 * lines. assessCurvesSimilarity looks both models up by identifier and wraps
 * testEquivalenceSimilarity.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "CurveFit.h"
#include "AlgLog.h"
#include "StudentT.h"
#include "SuitabilityTesting.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// Threshold below which a reference slope counts as flat and an f2 as too small to bound the
// potency.
constexpr double kFloatEps = 1.1920928955078125e-07; // 2^-23
// Two windows' slope differences closer than this are a tie: far above the
// rounding of a line fit, far below any difference the data can show.
constexpr double kSlopeTieRelative = 1e-9;
constexpr double kSlopeTieFloor = 1e-12; // for flat lines

// One curve's part of the test: log concentrations, log responses and the
// replicate count of each concentration group.
struct Segment {
    // Natural logs of each well's concentration and response, in well order; x and y always have
    // the same length.
    QList<double> x;
    QList<double> y;
    // The sum of counts equals x.size(); windowSlope and dropGroups rely on this to find each
    // group's wells.
    QList<unsigned char> counts;
};

// Sums the wells of groups from up to, not including, to: counts {2,3,3} give 5 for 0..2 and 0
// when from equals to.
qsizetype countSum(QList<unsigned char> const &counts, qsizetype from, qsizetype to)
{
    qsizetype sum = 0;
    for (qsizetype g = from; g < to; ++g)
        sum += counts.at(g);
    return sum;
}

// Compares raw bytes, so 0.0 and -0.0 differ, identical NaN bits compare equal, and two empty
// lists match.
bool sameDoubles(QList<double> const &a, QList<double> const &b)
{
    return a.size() == b.size()
        && (a.isEmpty() || std::memcmp(a.constData(), b.constData(), sizeof(double) * size_t(a.size())) == 0);
}

enum class SegmentStatus { Ok, CountsExceedStandards, NotPositiveFinite };

// Groups 2 to groups - 1 of one curve, its wells located by its own counts.
SegmentStatus buildSegment(QList<double> const &responses, QList<double> const &concs,
                           QList<unsigned char> const &counts, int groups, Segment &segment)
{
    // Starts after the wells of groups 0 and 1: counts {2,2,3,...} begin reading at well 4.
    qsizetype well = countSum(counts, 0, 2);
    for (int g = 2; g < groups; ++g) {
        const int reps = counts.at(g);
        // Returns before reading past either list; the partly filled segment is then abandoned by
        // the caller.
        if (well + reps > concs.size() || well + reps > responses.size())
            return SegmentStatus::CountsExceedStandards;
        for (int r = 0; r < reps; ++r, ++well) {
            const double conc = concs.at(well);
            const double response = responses.at(well);
            // The logarithm needs positive finite input, so one bad well rejects the whole curve.
            if (!(std::isfinite(conc) && conc > 0.0) || !(std::isfinite(response) && response > 0.0))
                return SegmentStatus::NotPositiveFinite;
            segment.x.append(std::log(conc));
            segment.y.append(std::log(response));
        }
        segment.counts.append(counts.at(g));
    }
    return SegmentStatus::Ok;
}

void fitLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope)
{
    Utils utils;
    utils.FitLSLine(x, y, intercept, slope);
}

// Slope of the points of groups first..last (inclusive) of one segment.
double windowSlope(QList<unsigned char> const &counts, QList<double> const &x, QList<double> const &y,
                   qsizetype first, qsizetype last)
{
    // begin skips the wells of the groups before first, and length covers groups first..last:
    // counts {2,3,2} with first 1, last 2 give begin 2 and length 5.
    const qsizetype begin = countSum(counts, 0, first);
    const qsizetype length = countSum(counts, first, last + 1);
    double intercept = 0;
    double slope = 0;
    fitLine(x.mid(begin, length), y.mid(begin, length), intercept, slope);
    return slope;
}

// One segment's spread about its fitted line y = a + b x, where a puts the
// line through the segment's means.
struct LineSpread {
    // s2 divides by n - 2, so a segment needs at least three points for a usable residual
    // variance.
    double n = 0;
    double meanX = 0;
    double meanY = 0;
    double sxx = 0;
    double s2 = 0; // residual variance, SSE / (n - 2)
};

LineSpread lineSpread(QList<double> const &x, QList<double> const &y, double slope)
{
    LineSpread spread;
    const qsizetype n = y.size();
    double sumX = 0, sumY = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sumX += x.at(i);
        sumY += y.at(i);
    }
    spread.n = double(n);
    spread.meanX = sumX / spread.n;
    spread.meanY = sumY / spread.n;
    double sse = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double dx = x.at(i) - spread.meanX;
        // Residuals are measured from the line through the means with the given slope, so no
        // intercept is needed.
        const double residual = (y.at(i) - spread.meanY) - slope * dx;
        spread.sxx += dx * dx;
        sse += residual * residual;
    }
    spread.s2 = sse / (spread.n - 2.0);
    return spread;
}

// The end groups go first, their wells counted while counts still holds them; then the front
// groups go. counts {2,3,3,2} with front 1 and end 1 drop 2 wells at each end and keep {3,3}.
void dropGroups(QList<unsigned char> &counts, QList<double> &x, QList<double> &y, qsizetype front, qsizetype end)
{
    const qsizetype endWells = countSum(counts, counts.size() - end, counts.size());
    x.resize(x.size() - endWells);
    y.resize(y.size() - endWells);
    counts.resize(counts.size() - end);

    const qsizetype frontWells = countSum(counts, 0, front);
    x.remove(0, frontWells);
    y.remove(0, frontWells);
    counts.remove(0, front);
}

} // namespace

int QuantitativeAnalysis::assessCurvesSimilarity(QString refId, QString testId, double &relativePotency,
                                                 SuitabilityTesting &result)
{
    // Both lookups come before the outputs are reset, so an unknown identifier returns -2 with
    // relativePotency and result as the caller left them.
    CurveFit *reference = m_curveFits.value(refId, nullptr);
    if (!reference) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("accessCurvesSimilarity:: No standard curve object found for scID=") + refId;
        });
        return -2;
    }
    CurveFit *test = m_curveFits.value(testId, nullptr);
    if (!test) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("accessCurvesSimilarity:: No standard curve object found for scID=") + testId;
        });
        return -2;
    }

    // These values stand when the test returns -1; a pair found not parallel returns 0 with
    // suitable false and relativePotency -1.
    result.suitable = false;
    result.parallelism = -1.0;
    relativePotency = -1.0;

    if (testEquivalenceSimilarity(reference, test, result) != 0) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("accessCurvesSimilarity:: Failed to test for similarity between refID=") + refId
                + QStringLiteral(" testID=") + testId;
        });
        return -1;
    }
    relativePotency = result.relativePotency;
    return 0;
}

// Returns -1 when the pair cannot be tested and 0 once it has been tested, parallel or not; only a
// parallel pair whose reference slope is clearly nonzero gets suitable set to true.
int QuantitativeAnalysis::testEquivalenceSimilarity(CurveFit *reference, CurveFit *test, SuitabilityTesting &result)
{
    result.suitable = false;
    AlgConfig *config = AlgConfig::GetAlgConfig();
    // Without a configuration the coefficient is 0, which counts every pair as parallel further
    // down.
    const double equivCoef = config ? config->ParallelEquivForRP : 0.0;

    if (reference->GetCurveType() != test->GetCurveType()) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: Not suitable due to different curve types: ref=")
                + num(int(reference->GetCurveType())) + QStringLiteral(" test=")
                + num(int(test->GetCurveType()));
        });
        return -1;
    }

    QList<double> refResponses, refConcs, testResponses, testConcs;
    QList<unsigned char> refReps, testReps;
    reference->GetStandardSamples(refResponses, refConcs, refReps);
    test->GetStandardSamples(testResponses, testConcs, testReps);

    // A different dilution sequence only warns; the groups are then matched by position, whatever
    // their concentrations.
    if (!sameDoubles(refConcs, testConcs))
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: different dilution sequence or replicate pattern.\n")
                + QStringLiteral("ref samples=") + num(int(refConcs.size()))
                + QStringLiteral(",test samples=") + num(int(testConcs.size())) + QStringLiteral("\n");
        });

    const int groups = int(std::min(refReps.size(), testReps.size()));
    // 5 groups give minGroups 3 and 3 usable groups, just enough; 4 groups leave 2 < 3 and fail;
    // 11 give 4; 12 to 14 use 4; more than 14 fail.
    const int minGroups = groups <= 11 ? std::max(3, groups / 3 + 1) : 4;
    if (groups > 14 || groups - 2 < minGroups) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: Not suitable because no. of parallel groups from two curves is too low.\n")
                + QStringLiteral("ei_rep=") + num(groups) + QStringLiteral(",si_rep=") + num(2)
                + QStringLiteral(" shorterGrps=") + num(groups) + QStringLiteral(" Min groups=") + num(minGroups)
                + QStringLiteral(" para groups=") + num(groups - 2);
        });
        return -1;
    }

    Segment ref;
    Segment tst;
    SegmentStatus status = buildSegment(refResponses, refConcs, refReps, groups, ref);
    if (status == SegmentStatus::Ok)
        status = buildSegment(testResponses, testConcs, testReps, groups, tst);
    if (status == SegmentStatus::CountsExceedStandards) {
        // A model's counts always describe its own standards; never read past them.
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: Not suitable because the replicate counts do not match the standards");
        });
        return -1;
    }
    const QString notPositiveFinite =
        QStringLiteral("testEquivalenceSimilarity:: Not suitable due to non-positive or non-finite concentration or response");
    if (status == SegmentStatus::NotPositiveFinite) {
        logWith(AlgLog::Warning, [&] { return notPositiveFinite; });
        return -1;
    }

    // Trims both segments to the same groups; its return value is not checked, since it always
    // returns 0.
    SelectLinearRange(minGroups, ref.counts, ref.x, ref.y, tst.counts, tst.x, tst.y);

    double refA = 0, refB = 0, testA = 0, testB = 0;
    fitLine(ref.x, ref.y, refA, refB);
    fitLine(tst.x, tst.y, testA, testB);
    // Non-finite line fits share the positive-finite message.
    if (!std::isfinite(refA) || !std::isfinite(refB) || !std::isfinite(testA) || !std::isfinite(testB)) {
        logWith(AlgLog::Warning, [&] { return notPositiveFinite; });
        return -1;
    }

    // refB divides the relative interval, M and relSlopeDiff below, so a near-zero reference slope
    // ends the test here.
    if (std::fabs(refB) < kFloatEps) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: flat reference sample slope ref_a1=") + num(refB);
        });
        return -1;
    }

    double ciLower = 0, ciUpper = 0;
    FindConfIntervalSlopeDiff(ref.x, ref.y, refB, tst.x, tst.y, testB, ciLower, ciUpper);
    // Scaling by |refB| lets the same margins judge a relative difference: an interval 0.01..0.03
    // with refB 0.5 becomes 0.02..0.06.
    const double relCiLower = ciLower / std::fabs(refB);
    const double relCiUpper = ciUpper / std::fabs(refB);

    double marginLower = 0;
    double marginUpper = 0;
    bool compare = true;
    // A coefficient of 0.9 gives margins of plus or minus 0.06 and 0.5 gives 0.3; 1 or more fixes
    // 0.006. A value within 2^-23 below 1 skips the comparison, as does any value at or below 0 or
    // NaN, which falls to the last branch.
    if (equivCoef >= 1.0) {
        marginLower = -0.006;
        marginUpper = 0.006;
    } else if (equivCoef > 0.0) {
        const double d = 1.0 - equivCoef;
        marginLower = -0.6 * d;
        marginUpper = 0.6 * d;
        if (d < kFloatEps)
            compare = false;
    } else {
        marginLower = -0.0;
        marginUpper = 0.0;
        compare = false;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("testEquivalenceSimilarity:: parallelEquivCoef=") + num(equivCoef)
                + QStringLiteral(" <= 0, pair counted as parallel without comparison");
        });
    }
    // Either interval, absolute or relative, lying strictly inside the margins is enough:
    // -0.01..0.03 inside plus or minus 0.06 passes.
    const bool parallel = !compare
        || (marginLower < ciLower && ciUpper < marginUpper)
        || (marginLower < relCiLower && relCiUpper < marginUpper);
    const double relSlopeDiff = std::fabs((refB - testB) / refB);

    // Interval quantities stay 0 in the summary of a pair that is not parallel.
    double D = 0, v11 = 0, v12 = 0, v22 = 0, theta1 = 0, theta2 = 0;
    double f0 = 0, f1 = 0, f2 = 0, r1 = 0, r2 = 0, tc = 0, p = 0;
    int df = 0;
    double altParallelism = 0;

    // A non-parallel pair keeps whatever potency limits result already held and still returns 0.
    if (!parallel) {
        result.parallelism = 0.0;
        result.relativePotency = -1.0;
    } else {
        // The horizontal distance of the two lines is taken at the test
        // segment's means, inside the data: with slopes that differ at all, a
        // distance taken elsewhere (as at ln c = 0) would move with the
        // concentration unit. theta1 = mean y_t - (a_r + b_r mean x_t).
        const LineSpread refSpread = lineSpread(ref.x, ref.y, refB);
        const LineSpread testSpread = lineSpread(tst.x, tst.y, testB);
        const double dx = testSpread.meanX - refSpread.meanX;
        theta1 = (testSpread.meanY - refSpread.meanY) - refB * dx;
        theta2 = refB;
        // M is the log-concentration distance between the two lines at the test segment's mean
        // response; theta1 0.2 with refB 1 gives M 0.2 and a relative potency of e^0.2, about
        // 1.22.
        const double M = theta1 / refB;

        // Fieller limits of theta1 / b_r, each line with its own residual
        // variance; the two lines' intercepts and slopes cost four degrees
        // of freedom.
        v22 = refSpread.s2 / refSpread.sxx;
        // v11 is the variance of theta1 (each mean's s2/n plus dx squared times the slope
        // variance), v12 its covariance with refB and v22 refB's variance; a line's mean and slope
        // are uncorrelated, which removes other cross terms.
        v11 = testSpread.s2 / testSpread.n + refSpread.s2 / refSpread.n + dx * dx * v22;
        v12 = -dx * v22;
        p = 0.975;
        // Two segments of 9 points each give df 14 and tc of about 2.145.
        df = int(ref.y.size() + tst.y.size()) - 4;
        tc = StudentTQuantile(p, df);
        const double t2 = tc * tc;
        f0 = theta1 * theta1 - t2 * v11;
        f1 = theta1 * theta2 - t2 * v12;
        f2 = theta2 * theta2 - t2 * v22;
        // The limits of ln potency are the roots of f2 r^2 - 2 f1 r + f0 = 0, namely (f1 plus or
        // minus sqrt(D)) / f2.
        D = f1 * f1 - f0 * f2;

        // A small f2 means the reference slope cannot be told from zero at
        // the 95 % level: there is no dose response to read a potency from.
        // Not-a-number spreads (too few points) end here as well.
        if (!(f2 >= kFloatEps)) {
            logWith(AlgLog::Warning, [&] {
                return QStringLiteral("testEquivalenceSimilarity:: numerical error with discrim=") + num(D)
                    + QStringLiteral(" f2=") + num(f2);
            });
            return -1;
        }

        result.suitable = true;
        // The exponential of the slope difference: refB 1.0 and testB 0.9 give about 1.105, and
        // equal slopes give 1.
        result.parallelism = std::exp(refB - testB);
        result.relativePotency = std::exp(M);
        // A D just below zero is taken as rounding, and both limits collapse to the double root f1
        // / f2.
        if (D < 0 && std::fabs(D) < 0.0001) {
            result.potencyLowerLimit = std::exp(f1 / f2);
            result.potencyUpperLimit = std::exp(f1 / f2);
            logWith(AlgLog::Warning, [&] {
                return QStringLiteral("testEquivalenceSimilarity:: negative D and f2 >= 0 with D=") + num(D)
                    + QStringLiteral(" f2=") + num(f2);
            });
        } else if (D >= 0) {
            r1 = (f1 - std::sqrt(D)) / f2;
            r2 = (f1 + std::sqrt(D)) / f2;
            result.potencyLowerLimit = std::exp(r1);
            result.potencyUpperLimit = std::exp(r2);
        }

        // Only logged: a relSlopeDiff of 0.1 gives 0.9, 1.5 gives 0.5, and anything above 2 leaves
        // 0.
        if (relSlopeDiff <= 1.0)
            altParallelism = 1.0 - relSlopeDiff;
        else if (relSlopeDiff <= 2.0)
            altParallelism = 2.0 - relSlopeDiff;
    }

    logWith(AlgLog::Info, [&] {
        QString summary = QStringLiteral("testEquivalenceSimilarity:: ci_ll=") + num(ciLower)
            + QStringLiteral(" rci_ll=") + num(relCiLower) + QStringLiteral(" ci_ul=") + num(ciUpper)
            + QStringLiteral(" rci_ul=") + num(relCiUpper) + QStringLiteral(" rdiff_slope=") + num(relSlopeDiff)
            + QStringLiteral(" parallelEquivCoef=") + num(equivCoef) + QStringLiteral(" adjustedLL=") + num(marginLower)
            + QStringLiteral(" adjustedUL=") + num(marginUpper) + QStringLiteral("\nparallel segment len=")
            + num(int(ref.y.size())) + QStringLiteral("\n");
        // Test responses print beside the reference points by index, wherever the test segment
        // reaches that far.
        for (int i = 0; i < ref.y.size(); ++i) {
            summary += QStringLiteral(" rc[") + num(i) + QStringLiteral("]=") + num(ref.x.at(i)) + QStringLiteral(", rr[")
                + num(i) + QStringLiteral("]=") + num(ref.y.at(i));
            if (i < tst.y.size())
                summary += QStringLiteral(" tr[") + num(i) + QStringLiteral("]=") + num(tst.y.at(i));
        }
        summary += QStringLiteral("\ntest_a0=") + num(testA) + QStringLiteral(" test_a1=") + num(testB)
            + QStringLiteral(" ref_a0=") + num(refA) + QStringLiteral(" ref_a1=") + num(refB)
            + QStringLiteral(" parallelism=") + num(result.parallelism) + QStringLiteral(" altParallelism=")
            + num(altParallelism) + QStringLiteral(" suitable=") + num(result.suitable ? 1 : 0)
            + QStringLiteral("\nrelativePotency=") + num(result.relativePotency) + QStringLiteral(" rp_ll=")
            + num(result.potencyLowerLimit) + QStringLiteral(" rp_ul=") + num(result.potencyUpperLimit)
            + QStringLiteral("\nD=") + num(D) + QStringLiteral(" v11=") + num(v11) + QStringLiteral(" v12=") + num(v12)
            + QStringLiteral(" v22=") + num(v22) + QStringLiteral(" theta1=") + num(theta1)
            + QStringLiteral(" theta2=") + num(theta2) + QStringLiteral(" f0=") + num(f0) + QStringLiteral(" f1=")
            + num(f1) + QStringLiteral(" f2=") + num(f2) + QStringLiteral(" r1=") + num(r1) + QStringLiteral(" r2=")
            + num(r2) + QStringLiteral(" tc=") + num(tc) + QStringLiteral(" p=") + num(p) + QStringLiteral(", df=")
            + num(df);
        return summary;
    });
    return 0;
}

// Always returns 0; both segments stay untouched when there are fewer groups than the window or no
// window qualifies.
int QuantitativeAnalysis::SelectLinearRange(int minGroups, QList<unsigned char> &refCounts, QList<double> &refX,
                                            QList<double> &refY, QList<unsigned char> &testCounts,
                                            QList<double> &testX, QList<double> &testY)
{
    const qsizetype groups = std::min(refCounts.size(), testCounts.size());
    const qsizetype window = minGroups;
    if (groups < window)
        return 0;

    // e groups left out at the end, s at the front; the first of equal
    // minima wins, so fewer end groups, then fewer front groups. Exactly
    // parallel curves tie in every window; their differences are rounding
    // noise, which moves with the concentration unit, so a difference counts
    // as smaller only by more than that noise.
    double best = 100000.0;
    qsizetype bestEnd = -1;
    qsizetype bestFront = -1;
    // e and s range so that at least window groups remain: 6 groups with a window of 3 give e from
    // 0 to 3 and s up to 3 - e, 10 windows in all, the full range first.
    for (qsizetype e = 0; e <= groups - window; ++e) {
        for (qsizetype s = 0; s + e <= groups - window; ++s) {
            // The last group is counted from each segment's own size; from
            // testEquivalenceSimilarity both segments carry groups - 2 entries, so the two windows
            // coincide.
            const double refSlope = windowSlope(refCounts, refX, refY, s, refCounts.size() - 1 - e);
            const double testSlope = windowSlope(testCounts, testX, testY, s, testCounts.size() - 1 - e);
            const double d = std::fabs(refSlope - testSlope);
            const double tie = kSlopeTieRelative * std::max(std::fabs(refSlope), std::fabs(testSlope))
                + kSlopeTieFloor;
            // best starts at 100000, so the full range is taken unless its difference is NaN or
            // huge; a later window must beat the best by more than tie to replace it.
            if (d < best - tie) {
                best = d;
                bestEnd = e;
                bestFront = s;
            }
        }
    }
    // Reached only when every window's difference was NaN or no smaller than about 100000.
    if (bestEnd < 0)
        return 0;

    dropGroups(refCounts, refX, refY, bestFront, bestEnd);
    dropGroups(testCounts, testX, testY, bestFront, bestEnd);
    return 0;
}

int QuantitativeAnalysis::FindConfIntervalSlopeDiff(QList<double> const &x1, QList<double> const &y1,
                                                    double slope1, QList<double> const &x2, QList<double> const &y2,
                                                    double slope2, double &lower, double &upper)
{
    // The variance of each fitted slope, from the points' spread about their
    // own line: points exactly on their lines give h = 0.
    auto q = [](QList<double> const &x, QList<double> const &y, double slope) {
        const LineSpread spread = lineSpread(x, y, slope);
        return spread.s2 / spread.sxx;
    };
    // h is twice the standard error of the slope difference, a fixed factor of 2: slope variances
    // of 0.0001 each give h of about 0.028.
    const double h = 2.0 * std::sqrt(q(x1, y1, slope1) + q(x2, y2, slope2));
    const double delta = std::fabs(slope1 - slope2);
    // The interval is centred on the absolute difference, so lower can be negative while the
    // centre never is.
    lower = delta - h;
    upper = delta + h;
    return 0;
}

// Residuals come from the given intercept and slope, not from the line through the means; varA is
// s2 times the sum of x squared over n Sxx. Fewer than three points, or all x equal, give
// non-finite variances.
int QuantitativeAnalysis::CalculateVarianceOfEstimators(QList<double> const &x1, QList<double> const &y1,
                                                        double a1, double b1, QList<double> const &x2,
                                                        QList<double> const &y2, double a2, double b2, double &varA1,
                                                        double &varB1, double &varA2, double &varB2)
{
    auto variances = [](QList<double> const &x, QList<double> const &y, double a, double b, double &varA,
                        double &varB) {
        const qsizetype n = y.size();
        double sse = 0, sumX = 0, sumX2 = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double residual = y.at(i) - (a + b * x.at(i));
            sse += residual * residual;
            sumX += x.at(i);
            sumX2 += x.at(i) * x.at(i);
        }
        const double s2 = sse / double(n - 2);
        const double meanX = sumX / double(n);
        double sxx = 0;
        for (qsizetype i = 0; i < n; ++i)
            sxx += (x.at(i) - meanX) * (x.at(i) - meanX);
        varB = s2 / sxx;
        varA = varB * sumX2 / double(n);
    };
    variances(x1, y1, a1, b1, varA1, varB1);
    variances(x2, y2, a2, b2, varA2, varB2);
    return 0;
}
