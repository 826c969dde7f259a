#pragma once

#include "QuantitativeAnalysisRecords.h"
#include "SuitabilityTesting.h"
#include "fitwell_export.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

class AlgConfig;
class AlgLogger;
class CurveFit;

// The best fit found so far by an automatic-fit or outlier search. The LLOQ
// starts at the largest single-precision value so that any real LLOQ beats a
// fresh candidate; the searches fill every other field before reading it.
struct CurveFitCandidate {
    QString curveId;
    SCTypes type = static_cast<SCTypes>(0);
    QList<QPointF> curvePoints;
    QList<int> outliers;
    double lloq = 3.4028234663852886e+38;
    double slope = -1;
    double lod = -1;
    double rSquared = -1;
};

// libFitwell's facade: fits standard curves under caller-chosen identifiers,
// keeps the fitted models, and evaluates and inverts them. The program's
// curve-fitting adapter owns one; the facade owns every model in
// m_curveFits. Not reentrant: fits hand their data to the objective functions
// through class-wide data, so the library serves one call at a time in the
// process; the caller holds the lock.
class FITWELL_EXPORT QuantitativeAnalysis
{
public:
    QuantitativeAnalysis();
    virtual ~QuantitativeAnalysis();

    // Loads the algorithm configuration and, when enableLog is set, opens the
    // library's hourly log. Runs once: later calls return true and ignore
    // their arguments. The caller keeps params alive as long as the facade.
    bool initialize(QString configPath, QuantitativeAnalysisParams *params, bool enableLog);
    // Destroys every kept model.
    void cleanUp();

    // Blends the standards (given from the highest concentration down), fits a
    // model of scType and keeps it under scID, replacing the one kept there.
    // 0 on success, -1 when a step fails (nothing kept changes), -2 for an
    // unsupported type.
    int fitStandardCurve(QString scID, QList<double> const &stdDEs, QList<double> const &stdEPs,
                         QList<double> stdConcs, QList<unsigned char> numReps, SCTypes scType, int numPoints,
                         QList<double> &sortedDEs, QList<double> &sortedEPs, QList<double> &sortedConcs,
                         QList<double> &blendedDEPs, QList<double> &backCalcConcs, QList<QPointF> &curvePoints,
                         double &rSquared, double &lloq, double &slope, double &lod, QList<double> &cvList,
                         QList<double> &recoveryList);

    // Back-calculates concentrations on the model kept under scID, with
    // counting intervals and both flags per response. -2 for an unknown scID.
    // Called once per well: a caller that keeps its lists between calls
    // makes a warm call allocate nothing.
    int estimateConcentration(QString const &scID, QList<double> const &dePs, QList<double> const &epPs,
                              QList<double> const &expectedConcs, double alpha, QList<double> &blendedDEPs,
                              QList<double> &xCEs, QList<std::pair<double, double>> &intervals,
                              QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags);
    // The responses of the model kept under scID at each concentration.
    int evaluateFittedModel(QString scID, QList<double> const &concs, QList<double> &responses);

    int getFittedCurveParameters(QString scID, int &count, QList<QList<double>> &params);

    // Competitive assays: standard curves whose response falls as the
    // concentration rises (types 16 to 19, also 2).

    // Sorts the standards (given from the highest concentration down) and
    // fits a competitive model of scType under scID, replacing the one kept
    // there. Back-calculated standards come in ascending-concentration
    // order; CVs and recoveries are appended per level. 0 on success, -1
    // when a step fails (nothing kept changes), -2 for an unsupported type.
    int fitStandardCurveCIA(QString scID, QList<double> const &responses, QList<double> concs,
                            QList<unsigned char> numReps, SCTypes scType, int numPoints,
                            QList<double> &backCalcConcs, QList<QPointF> &curvePoints, double &rSquared,
                            double &lloq, double &slope, double &lod, QList<double> &cvList,
                            QList<double> &recoveryList);
    // Appends the standards in ascending-concentration order, the counts
    // reversed to match (callers pass them highest level first), blanks at a
    // small positive concentration; firstNonblankConc receives the smallest
    // positive concentration (at most 100000). -1, appending nothing, when
    // the response and concentration lists differ in length.
    static int DetectFirstNonBlankConc(QList<double> const &responses, QList<double> const &concs,
                                       QList<unsigned char> const &numReps, QList<double> &sortedResponses,
                                       QList<double> &sortedConcs, QList<unsigned char> &sortedNumReps,
                                       double &firstNonblankConc);
    // Back-calculates concentrations on the competitive curve kept under
    // scID, with counting intervals and both flags. Refreshes m_fitDetails
    // from that curve. -2 for an unknown scID.
    int estimateConcentrationCIA(QString const &scID, QList<double> const &responses,
                                 QList<double> const &expectedConcs, double alpha, QList<double> &concs,
                                 QList<std::pair<double, double>> &intervals, QList<FittedConcFlag> &FCFlags,
                                 QList<BackCalcFlag> &BCFlags);
    // One trial robust competitive fit, kept under "checkCompetitativeAssay_18":
    // true when it succeeds and both the Hill slope and the standards' slope
    // are negative.
    bool checkCompetitativeAssay(QList<double> const &responses, QList<double> concs,
                                 QList<unsigned char> numReps);
    // Appends keys in ascending order and their companions alongside; the
    // outputs are not cleared. -1, appending nothing, for lists of
    // different lengths.
    static int sortConsResps(QList<double> const &keys, QList<double> const &companions, QList<double> &sortedKeys,
                             QList<double> &sortedCompanions);
    // Fits every type of AutoFitCurvesCIA and keeps the one with the lowest
    // LLOQ under its candidate identifier (optScID); the others are removed.
    int optFitWLSCIA(QString scID, QList<double> const &responses, QList<double> const &concs,
                     QList<unsigned char> const &numReps, int numPoints, QString &optScID, SCTypes &optType,
                     QList<QPointF> &curvePoints, double &rSquared, double &lloq, double &slope, double &lod);
    // The same choice over BestFitCurvesCIA; the chosen model ends under scID.
    int bestCurveFitCIA(QString scID, QList<double> const &responses, QList<double> concs,
                        QList<unsigned char> numReps, int numPoints, SCTypes &type, QList<QPointF> &curvePoints,
                        double &rSquared, double &lloq, double &slope, double &lod);

    // Tests the curves kept under refId and testId for parallelism on the
    // standards each cached at its last fit and, for a parallel pair, gives
    // the potency of the test against the reference with confidence limits.
    // 0 when the test ran (see result.suitable), -1 when the pair cannot be
    // tested, -2 when an identifier names no model.
    int assessCurvesSimilarity(QString refId, QString testId, double &relativePotency, SuitabilityTesting &result);

    // Steps of the similarity test. 0 when the parallelism decision was made,
    // -1 when the pair cannot be tested.
    static int testEquivalenceSimilarity(CurveFit *reference, CurveFit *test, SuitabilityTesting &result);
    // Trims both segments to the run of groups on which their log-log slopes
    // differ least (differences apart by no more than rounding are ties: fewer
    // end groups win, then fewer front groups); always 0.
    static int SelectLinearRange(int minGroups, QList<unsigned char> &refCounts, QList<double> &refX,
                                 QList<double> &refY, QList<unsigned char> &testCounts, QList<double> &testX,
                                 QList<double> &testY);
    // Interval for |slope1 - slope2|, centred on it; always 0.
    static int FindConfIntervalSlopeDiff(QList<double> const &x1, QList<double> const &y1, double slope1,
                                         QList<double> const &x2, QList<double> const &y2, double slope2,
                                         double &lower, double &upper);
    // Variances of the intercepts and slopes of two fitted lines; always 0.
    static int CalculateVarianceOfEstimators(QList<double> const &x1, QList<double> const &y1, double a1, double b1,
                                             QList<double> const &x2, QList<double> const &y2, double a2, double b2,
                                             double &varA1, double &varB1, double &varA2, double &varB2);

    static AlgConfig *GetAlgConfig();
    static AlgLogger *GetAlgLogger();

    // Positions 0 ... n-1 ordered so that their values descend, not-a-number
    // values last; not stable.
    static std::vector<std::size_t> SortIndexesByValueDescending(std::vector<double> const &values);

    // Candidate model types of the model-choice operations; writable, so a
    // program that loads the library can change the candidates.
    static SCTypes BestFitCurves[4];
    static int BestFitCurvesNum;
    static SCTypes AutoFitCurves[2];
    static int AutoFitCurvesNum;

    // Automatic fit, outlier search and model choice. Standards come highest
    // concentration first, the blank last, one replicate count per level.
    // Working curves live in m_curveFits under identifiers that end their
    // prefix with "$@!" and are gone again when a call returns.

    // Chooses the model type and the outliers that bring the LLOQ down to the
    // lowest non-blank level; the chosen model ends up under scID.
    int autoFitStandardCurve(QString scID, QList<double> const &yResps, QList<double> xCs,
                             QList<unsigned char> reps, int nPoints, SCTypes &scFittedType, QList<QPointF> &curve,
                             QList<int> &outliers, double &RSquared, double &LLOQ, double &slopeCurve, double &LOD);
    // The competitive twins of the automatic fit and the outlier search take
    // falling standards; they select among AutoFitCurvesCIA (the automatic
    // fit) or refit the caller's type (the outlier search).
    int autoFitStandardCurveCIA(QString scID, QList<double> const &yResps, QList<double> xCs,
                                QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                QList<QPointF> &curve, QList<int> &outliers, double &RSquared, double &LLOQ,
                                double &slopeCurve, double &LOD);
    // Fits every type of AutoFitCurves under scID + "_" + i + "_type_" + t and
    // keeps only the one with the lowest LLOQ, under fittedID.
    int optFitWLS(QString scID, QList<double> const &yResps, QList<double> const &xCs,
                  QList<unsigned char> const &reps, int nPoints, QString &fittedID, SCTypes &scFittedType,
                  QList<QPointF> &curve, double &RSquared, double &LLOQ, double &slopeCurve, double &LOD);
    // The input positions of the standards to exclude for a curve of type.
    int identifyCurveOutliers(QList<double> const &yResps, QList<double> xCs, QList<unsigned char> reps,
                              SCTypes type, QList<int> &outliers);
    int identifyCurveOutliersCIA(QList<double> const &yResps, QList<double> xCs, QList<unsigned char> reps,
                                 SCTypes type, QList<int> &outliers);
    // Fits every type of BestFitCurves and keeps the one with the lowest LLOQ
    // under scID.
    int bestCurveFit(QString scID, QList<double> const &yResps, QList<double> xCs, QList<unsigned char> reps,
                     int nPoints, SCTypes &scFittedType, QList<QPointF> &curve, double &RSquared, double &LLOQ,
                     double &slopeCurve, double &LOD);

    // Divide each residual by its level's mean or median value, or by the
    // sample's own value (floored at 2^-23). -1, nothing changed, when the
    // counts do not cover the values or the lists differ in length.
    int ApplyWeigtingMean(QList<double> const &values, QList<unsigned char> const &reps, QList<double> &residuals);
    int ApplyWeigtingRobust(QList<double> const &values, QList<unsigned char> const &reps,
                            QList<double> &residuals);
    int ApplyWeigting(QList<double> const &values, QList<unsigned char> const &reps, QList<double> &residuals);

    // The outlier map takes (concentration, response) back to the input
    // position; note the responses-first argument order.
    int GetOutlierIndex(QList<double> const &yResps, QList<double> const &xCs, int idx,
                        QMap<std::pair<double, double>, int> &olMap);
    int UpdateOutlierIndex(QList<double> const &yResps, QList<double> const &xCs, int idx,
                           QMap<std::pair<double, double>, int> &olMap, QList<int> &outliers);
    bool IsOutlierVisited(QList<double> const &yResps, QList<double> const &xCs, int idx, QList<int> &visited,
                          QMap<std::pair<double, double>, int> &olMap);
    int FindRepsIndexFromLinearIndex(QList<unsigned char> const &reps, int numSamples, int idx);
    int FindLinearIndexFromRepIndex(QList<unsigned char> const &reps, int numSamples, int repIdx);
    int FindLinearIndexFromConc(QList<double> const &xCs, double conc);
    int findNextOutlier(QList<double> const &residuals, QList<unsigned char> const &reps,
                        QList<unsigned char> const &curReps, QList<int> const &visited, int idx, int numCandidates);

    // The lists reversed (increasing concentration) by front insertion, with
    // the input position of each reversed entry.
    void ReverseXConsYRespsReps(QList<double> const &xCs, QList<double> const &yResps,
                                QList<unsigned char> const &reps, QList<double> &incXCs, QList<double> &incYResps,
                                QList<unsigned char> &incReps, QList<int> &origIdx);
    // The concentration of the second-lowest level; -1 without one.
    int FindAcceptableLLOQ(QList<double> const &xCs, QList<unsigned char> const &reps, int stdPts,
                           double &acceptableLLOQ);
    bool CheckCurLLOQForAcceptance(double curLLOQ, double acceptableLLOQ);
    // Remove one replicate next to the LLOQ level (or at the top of the
    // curve) and return its input position; -1, outputs untouched, when
    // none can go.
    int pruneReplicatesAroundCurrentLLOQ(QList<double> const &yResps, QList<double> const &xCs,
                                         QList<unsigned char> const &reps, double curLLOQ,
                                         QList<double> &prunedYResps, QList<double> &prunedXCs,
                                         QList<unsigned char> &prunedReps);
    int pruneReplicatesAtTOC(QList<double> const &yResps, QList<double> const &xCs,
                             QList<unsigned char> const &reps, double curLLOQ, QList<double> &prunedYResps,
                             QList<double> &prunedXCs, QList<unsigned char> &prunedReps);

    // The program reads m_fitDetails directly after each fit.
    QuantitativeAnalysisParams *m_params;
    FittedCurveDetails m_fitDetails;
    bool m_initialized;
    QMap<QString, CurveFit *> m_curveFits;

private:
    // The Fatal line (or, when stdErrFallback is set and no log exists, the
    // standard-error line) for an identifier without a model.
    static void reportMissingModel(QString const &scID, bool stdErrFallback);

    Q_DISABLE_COPY(QuantitativeAnalysis)
};

// Candidate model types of the competitive-assay model choice.
extern FITWELL_EXPORT SCTypes AutoFitCurvesCIA[2];
extern FITWELL_EXPORT int AutoFitCurvesCIANum;
extern FITWELL_EXPORT SCTypes BestFitCurvesCIA[4];
extern FITWELL_EXPORT int BestFitCurvesCIANum;
