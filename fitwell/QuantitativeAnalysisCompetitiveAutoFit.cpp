/*
 * Searches for outliers that can be dropped to lower a calibration curve's LLOQ, in two modes. The
 * automatic fit lets model selection choose the type and hands the best model to the caller's
 * identifier; the outlier search keeps the caller's type and returns only outlier indices. Both
 * fit all points first and stop if that LLOQ is acceptable. Otherwise CompetitiveSearch removes
 * global outliers by a weighted-residual test and refits, then, unless that refit was accepted,
 * prunes one replicate at a time around the current LLOQ. Every intermediate model sits in the
 * analysis's curve map under the search's base prefix, and every exit destroys them.
 */
#include "QuantitativeAnalysis.h"

#include "AlgLogger.h"
#include "CurveFit.h"
#include "FitLog.h"
#include "WeightedResiduals.h"

#include <QSet>

#include <limits>

using FitLog::num;

namespace {

using FitLog::num;

// Log form of a curve type: the enumerator's integer value, so messages print a number rather than
// a name.
QString num(SCTypes type)
{
    return QString::number(static_cast<int>(type));
}

// Messages are built only when the library's log exists: the residual dump
// alone costs more than the bookkeeping around it.
template<typename Make>
void logWith(int level, Make &&make)
{
    if (AlgLogger *log = FitLog::logger())
        log->LogMessage(make(), level);
}

// The number of curves, then every identifier, each followed by a blank.
QString mapListing(QMap<QString, CurveFit *> const &curveFits)
{
    // Keys come in QMap's sorted order. Example: keys A and B give "2: A B ", and an empty map
    // gives "0: ".
    QString text = num(curveFits.size()) + QStringLiteral(": ");
    for (auto it = curveFits.cbegin(); it != curveFits.cend(); ++it)
        text += it.key() + QLatin1Char(' ');
    return text;
}

// Destroys every working curve of a search; also the ones an earlier search
// under the same base left behind.
void destroyWorkingCurves(QMap<QString, CurveFit *> &curveFits, QString const &base)
{
    // Erasing returns the next iterator, so the loop advances by hand only when nothing was
    // removed. Matching by prefix also removes working curves whose identifiers extend the base,
    // such as "-firstFit", "-gOLs=3" or "-locOLs7".
    for (auto it = curveFits.begin(); it != curveFits.end();) {
        if (it.key().startsWith(base)) {
            delete it.value();
            it = curveFits.erase(it);
        } else {
            ++it;
        }
    }
}

// Puts a working model under the caller's identifier. Its working entry goes
// without destroying it; a model the caller kept there is destroyed.
void handOver(QMap<QString, CurveFit *> &curveFits, QString const &workingID, QString const &scID)
{
    // Both entries are taken out before the insert, so the insert never meets an existing key. For
    // a missing key, take yields a default-constructed value, a null pointer here. That is why
    // callers check that the model exists before handing it over.
    CurveFit *model = curveFits.take(workingID);
    CurveFit *old = curveFits.take(scID);
    // Guards the case where both identifiers name the same model, which would otherwise be deleted
    // and then reinserted.
    if (old != model)
        delete old;
    curveFits.insert(scID, model);
}

QString banner(QString const &words)
{
    // Example: "X" becomes a newline, 21 asterisks, X, 57 asterisks and a newline.
    return QStringLiteral("\n") + QString(21, QLatin1Char('*')) + words + QString(57, QLatin1Char('*'))
        + QStringLiteral("\n");
}

// The figures of one fit, in the order the fits return them.
struct Figures {
    // All four start at -1, which the searches below treat as "no result". An LLOQ of -1 in
    // particular marks a fit that produced none.
    double rSquared = -1;
    double lloq = -1;
    double slope = -1;
    double lod = -1;
};

QString outlierLines(QList<int> const &outliers, QList<double> const &xCs, QList<double> const &yResps)
{
    // Each index is printed with its concentration and response. Using value() with a NaN default
    // keeps an index beyond either list from reading out of range.
    QString text = QStringLiteral(" final outliers number=") + num(static_cast<qint64>(outliers.size()))
        + QStringLiteral("\n");
    for (int index : outliers) {
        text += QStringLiteral(" ol=") + num(index) + QStringLiteral(" xC=") + num(xCs.value(index, qQNaN()))
            + QStringLiteral(" yR=") + num(yResps.value(index, qQNaN())) + QStringLiteral("\n");
    }
    return text;
}

// The automatic fit's messages, in the order the fit writes them.
namespace AutoFitMsg {

QString start()
{
    // Only the first two entries of AutoFitCurvesCIA are printed, whatever AutoFitCurvesCIANum
    // says.
    return banner(QStringLiteral("autoFitStandardCurveCIA: STARTING")) + QStringLiteral(" AutoFitCurvesCIANum=")
        + num(AutoFitCurvesCIANum) + QStringLiteral(" curvetype[0]=") + num(AutoFitCurvesCIA[0])
        + QStringLiteral(" curvetype[1]=") + num(AutoFitCurvesCIA[1]);
}

QString firstSelectionFailed(QString const &scID)
{
    return QStringLiteral("autoFitStandardCurveCIA: failed to do first optFitWLS for sanity check and locating "
                          "global outliers of ")
        + scID;
}

QString afterFirstSelection(QString const &firstFittedID, SCTypes type, double rSquared, double lloq, double slope,
                            double lod)
{
    return QStringLiteral("autoFitStandardCurveCIA: after very first optFitWLSCIA call with firstFittedID")
        + firstFittedID + QStringLiteral(" scFittedType=") + num(type) + QStringLiteral(" RSquared=") + num(rSquared)
        + QStringLiteral(" LLOQ=") + num(lloq) + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral(" LOD=")
        + num(lod);
}

QString firstModelMissing(QString const &firstFitID)
{
    return QStringLiteral("autoFitStandardCurveCIA: Internal state is wrong with firstCFObj object not found in the "
                          "map with name ")
        + firstFitID;
}

QString acceptedAtOnce(SCTypes type, qsizetype mapLen, double lloq, double rSquared, double lod, double slope,
                       int levels)
{
    return QStringLiteral("autoFitStandardCurveCIA: without removing any points, found optimal curve with "
                          "curveType=")
        + num(type) + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen)) + QStringLiteral(" with LLOQ=")
        + num(lloq) + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LOD=") + num(lod)
        + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral(" std-pts=") + num(levels);
}

QString redoFailed(QString const &firstFitID, int levels, qsizetype mapLen)
{
    return QStringLiteral("autoFitStandardCurveCIA: Failed to do the first fit for: ") + firstFitID
        + QStringLiteral(" with std-pts=") + num(levels) + QStringLiteral(" mapLen=")
        + num(static_cast<qint64>(mapLen));
}

QString redone(QString const &firstFitID, SCTypes type, qsizetype mapLen, double lloq, double rSquared, double lod,
               double slope, int levels)
{
    return QStringLiteral("autoFitStandardCurveCIA: Redo the first fit for: ") + firstFitID
        + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen))
        + QStringLiteral(" with LLOQ=") + num(lloq) + QStringLiteral(" RSquared=") + num(rSquared)
        + QStringLiteral(" LOD=") + num(lod) + QStringLiteral(" slopeCurve=") + num(slope)
        + QStringLiteral(" std-pts=") + num(levels);
}

QString evaluationFailed(QString const &scID)
{
    return QStringLiteral("autoFitStandardCurve: failed to evalute the fitted model with ID ") + scID;
}

QString budgets(Figures const &first, int nonblank, int levels, WeightedResiduals::Budgets const &b,
                double median)
{
    return QStringLiteral("autoFitStandardCurveCIA after first OptFit: LLOQ=") + num(first.lloq)
        + QStringLiteral(" RSquared=") + num(first.rSquared) + QStringLiteral(" LOD=") + num(first.lod)
        + QStringLiteral(" slopeCurve=") + num(first.slope) + QStringLiteral(" nonblank_pts=") + num(nonblank)
        + QStringLiteral(" tot std pts=") + num(levels) + QStringLiteral(" max_removals=") + num(b.maxRemovals)
        + QStringLiteral(" global_ols_rem=") + num(b.global) + QStringLiteral(" local_ols=") + num(b.local)
        + QStringLiteral(" resid-med=") + num(median);
}

QString afterFirstFit(QMap<QString, CurveFit *> const &curveFits, QString const &firstFittedID, SCTypes type,
                      Figures const &first)
{
    return QStringLiteral("********autoFitStandardCurveCIA debug output I after firstOptFit with objMap-len=")
        + mapListing(curveFits) + QStringLiteral(", firstFittedID=") + firstFittedID + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" with LLOQ=") + num(first.lloq) + QStringLiteral(" RSquared=")
        + num(first.rSquared) + QStringLiteral(" LOD=") + num(first.lod) + QStringLiteral(" slopeCurve=")
        + num(first.slope);
}

QString globalRefitFailed(QString const &globalID)
{
    return QStringLiteral("autoFitStandardCurveCIA: failed to optFitWLS with globally removed outliers of ")
        + globalID;
}

QString globalAccepted(int levels, QString const &, Figures const &cur)
{
    return QStringLiteral("autoFitStandardCurveCIA: found opt: std_pts=") + num(levels)
        + QStringLiteral(" optLLOQ=") + num(cur.lloq) + QStringLiteral(" optRSquared=") + num(cur.rSquared)
        + QStringLiteral(" optLOD=") + num(cur.lod) + QStringLiteral(" optSlopeDEs=") + num(cur.slope);
}

QString globalSingleFitFailed(QString const &globalFittedID)
{
    return QStringLiteral("autoFitStandardCurveCIA: Failed to single fit with GOL removed for golSCID: ")
        + globalFittedID;
}

// The reports after the global phase and after pruning share their tail.
QString currentTail(QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID, SCTypes type,
                    Figures const &cur)
{
    // The identifier printed is whichever model was last adopted; it is empty when nothing beat
    // the starting fit.
    return mapListing(curveFits) + QStringLiteral(",with golopt ID=") + acceptedID + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" with optLLOQ=") + num(cur.lloq) + QStringLiteral(" optRSquared=")
        + num(cur.rSquared) + QStringLiteral(" optLOD=") + num(cur.lod) + QStringLiteral(" optSlopeDEs=")
        + num(cur.slope);
}

QString afterGlobalPhase(QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID, SCTypes type,
                         Figures const &cur, int localBudget)
{
    return QStringLiteral("********autoFitStandardCurveCIA debug output 2 after global OL removal OptFit with "
                          "objMap-len=")
        + currentTail(curveFits, acceptedID, type, cur) + QStringLiteral("\n local_ols=") + num(localBudget);
}

QString pruneFailed(int l, double lloq)
{
    return QStringLiteral("autoFitStandardCurveCIA: failed to prune next replicate at i=") + num(l)
        + QStringLiteral(", for optLLOQ=") + num(lloq);
}

QString pruned(int l, int p, int o, double xc, double yr, qsizetype nextXL, qsizetype nextYL, qsizetype xCsL,
               qsizetype yRespsL, double nextLLOQ, double optLLOQ)
{
    return QStringLiteral("********autoFitStandardCurveCIA debug output 3 local OL i=") + num(l)
        + QStringLiteral(",with prunedIdx=") + num(p) + QStringLiteral(" with origOLIdx=") + num(o)
        + QStringLiteral(" xc=") + num(xc) + QStringLiteral(" yR=") + num(yr) + QStringLiteral(" nextXL=")
        + num(static_cast<qint64>(nextXL)) + QStringLiteral(" nextYL=") + num(static_cast<qint64>(nextYL))
        + QStringLiteral(" xCsL=") + num(static_cast<qint64>(xCsL)) + QStringLiteral(" yRespsL=")
        + num(static_cast<qint64>(yRespsL)) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" optLLOQ=") + num(optLLOQ);
}

QString pruningRefitFailed(int status, double nextLLOQ)
{
    return QStringLiteral("autoFitStandardCurveCIA: Prouning of local ols is NOT improving the LLOQ, res=")
        + num(status) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ);
}

QString pruningAccepted(int l, double optLLOQ, double nextLLOQ, int olIdx, QString const &acceptedID)
{
    return QStringLiteral("autoFitStandardCurveCIA: found opt aft iters=") + num(l) + QStringLiteral(",optLLOQ")
        + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ) + QStringLiteral(" with outlier ")
        + num(olIdx) + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningBetter(int l, double optLLOQ, double nextLLOQ, int olIdx, QString const &acceptedID)
{
    return QStringLiteral("autoFitStandardCurveCIA: found a better LLOQ after iters=") + num(l)
        + QStringLiteral(",optLLOQ") + num(optLLOQ) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(olIdx) + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningNoBetter(int l, double optLLOQ, double nextLLOQ, int olIdx)
{
    return QStringLiteral("autoFitStandardCurveCIA: No improvelment with LLOQ after iters=") + num(l)
        + QStringLiteral(",optLLOQ=") + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(olIdx);
}

QString afterPruning(QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID, SCTypes type,
                     Figures const &cur)
{
    return QStringLiteral("autoFitStandardCurveCIA debug output 4 after local OLs removal OptFit with objMap-len=")
        + currentTail(curveFits, acceptedID, type, cur);
}

QString neverBetter(SCTypes type, double lloq, double lod, double slope, double rSquared)
{
    return QStringLiteral("autoFitStandardCurveCIA: Never found better SC by removing any outliers, so "
                          "scFittedType=")
        + num(type) + QStringLiteral(",LLOQ=") + num(lloq) + QStringLiteral(",LOD=") + num(lod)
        + QStringLiteral(",slope=") + num(slope) + QStringLiteral(",RSquared=") + num(rSquared);
}

QString bestModelMissing(QString const &acceptedID)
{
    return QStringLiteral("autoFitStandardCurveCIA: Internal state is wrong with optSC object not found in the map "
                          "with name ")
        + acceptedID;
}

QString summary(QMap<QString, CurveFit *> const &curveFits, QString const &scID, SCTypes type, double lloq,
                double rSquared, double lod, double slope, QList<int> const &outliers, QList<double> const &xCs,
                QList<double> const &yResps)
{
    return QStringLiteral("autoFitStandardCurveCIA debug before return objMap-len=") + mapListing(curveFits)
        + QStringLiteral(",final scID=") + scID + QStringLiteral(" curveType=") + num(type)
        + QStringLiteral(" with LLOQ=") + num(lloq) + QStringLiteral(" RSquared=") + num(rSquared)
        + QStringLiteral(" LOD=") + num(lod) + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral("\n")
        + outlierLines(outliers, xCs, yResps);
}

} // namespace AutoFitMsg

// The outlier search's messages, in the order the search writes them. Some
// name the automatic fit or drop "CIA": the texts stay as the logs have
// always read.
namespace OutlierMsg {

QString start()
{
    return banner(QStringLiteral("autoFitStandardCurve: STARTING"));
}

QString firstFitFailed(QString const &firstFitID, Figures const &first)
{
    return firstFitID + QStringLiteral(" identifyCurveOutliersCIA: rsq=") + num(first.rSquared)
        + QStringLiteral(",lloq=") + num(first.lloq) + QStringLiteral(",slope=") + num(first.slope)
        + QStringLiteral(",lod=") + num(first.lod);
}

QString firstFit(QString const &firstFitID, SCTypes type, qsizetype mapLen, Figures const &first, int levels)
{
    return QStringLiteral("identifyCurveOutliers: Redo the first fit for: ") + firstFitID
        + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen))
        + QStringLiteral(" with LLOQ=") + num(first.lloq) + QStringLiteral(" RSquared=") + num(first.rSquared)
        + QStringLiteral(" LOD=") + num(first.lod) + QStringLiteral(" slopeCurve=") + num(first.slope)
        + QStringLiteral(" std-pts=") + num(levels);
}

QString firstModelMissing(QString const &firstFitID)
{
    return QStringLiteral("identifyCurveOutliersCIA: Internal state is wrong with firstCFObj object not found in "
                          "the map with name ")
        + firstFitID;
}

QString acceptedAtOnce(SCTypes type, qsizetype mapLen, Figures const &first, int levels)
{
    return QStringLiteral("autoFitStandardCurve: found optimal curve with curveType=") + num(type)
        + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen)) + QStringLiteral(" with LLOQ=")
        + num(first.lloq) + QStringLiteral(" RSquared=") + num(first.rSquared) + QStringLiteral(" LOD=")
        + num(first.lod) + QStringLiteral(" slopeCurve=") + num(first.slope) + QStringLiteral(" std-pts=")
        + num(levels);
}

QString evaluationFailed(QString const &firstFitID)
{
    return QStringLiteral("autoFitStandardCurve: failed to evalute the fitted model with ID ") + firstFitID;
}

QString budgets(Figures const &first, int nonblank, int levels, WeightedResiduals::Budgets const &b,
                double median)
{
    return QStringLiteral("identifyCurveOutliersCIA after first fitStandardCurveCIA: LLOQ=") + num(first.lloq)
        + QStringLiteral(" RSquared=") + num(first.rSquared) + QStringLiteral(" LOD=") + num(first.lod)
        + QStringLiteral(" slopeCurve=") + num(first.slope) + QStringLiteral(" nonblank_pts=") + num(nonblank)
        + QStringLiteral(" tot std pts=") + num(levels) + QStringLiteral(" max_removals=") + num(b.maxRemovals)
        + QStringLiteral(" global_ols_rem=") + num(b.global) + QStringLiteral(" local_ols=") + num(b.local)
        + QStringLiteral(" resid-med=") + num(median);
}

QString globalRefitFailed(QString const &globalID)
{
    return QStringLiteral("identifyCurveOutliersCIA: failed to optFitWLS with globally removed outliers of ")
        + globalID;
}

QString globalAccepted(int levels, QString const &acceptedID, Figures const &cur)
{
    return QStringLiteral("identifyCurveOutliersCIA: found opt: std_pts=") + num(levels)
        + QStringLiteral(" optSCID=") + acceptedID + QStringLiteral(" optLLOQ=") + num(cur.lloq)
        + QStringLiteral(" optRSquared=") + num(cur.rSquared) + QStringLiteral(" optLOD=") + num(cur.lod)
        + QStringLiteral(" optSlopeDEs=") + num(cur.slope);
}

QString pruneFailed(int l, double lloq)
{
    return QStringLiteral("identifyCurveOutliersCIA: failed to prune next replicate at i=") + num(l)
        + QStringLiteral(", for optLLOQ=") + num(lloq);
}

QString pruningRefitFailed(int status, double nextLLOQ)
{
    return QStringLiteral("identifyCurveOutliersCIA: Prouning of local ols failed to fit with, res=") + num(status)
        + QStringLiteral(",nextLLOQ=") + num(nextLLOQ);
}

QString pruningAccepted(int l, double optLLOQ, double nextLLOQ, int olIdx, QString const &acceptedID)
{
    return QStringLiteral("identifyCurveOutliersCIA: found opt aft iters=") + num(l) + QStringLiteral(",optLLOQ")
        + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ) + QStringLiteral(" with outlier ")
        + num(olIdx) + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningBetter(int l, double optLLOQ, double nextLLOQ, int olIdx, QString const &acceptedID)
{
    return QStringLiteral("identifyCurveOutliers: found a better LLOQ after iters=") + num(l)
        + QStringLiteral(",optLLOQ") + num(optLLOQ) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(olIdx) + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningNoBetter(int l, double optLLOQ, double nextLLOQ, int olIdx)
{
    return QStringLiteral("identifyCurveOutliersCIA: No improvelment with LLOQ after iters=") + num(l)
        + QStringLiteral(",optLLOQ=") + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(olIdx);
}

QString neverBetter(SCTypes type, CurveFitCandidate const &best)
{
    return QStringLiteral("identifyCurveOutliersCIA: Never found better SC by removing any outliers, so "
                          "scFittedType=")
        + num(type) + QStringLiteral(",LLOQ=") + num(best.lloq) + QStringLiteral(",LOD=") + num(best.lod)
        + QStringLiteral(",slope=") + num(best.slope) + QStringLiteral(",RSquared=") + num(best.rSquared);
}

QString summary(QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID, SCTypes type,
                CurveFitCandidate const &best, QList<int> const &outliers, QList<double> const &xCs,
                QList<double> const &yResps)
{
    return QStringLiteral("identifyCurveOutliersCIA debug before return objMap-len=") + mapListing(curveFits)
        + QStringLiteral(",final scID=") + acceptedID + QStringLiteral(" curveType=") + num(type)
        + QStringLiteral(" with LLOQ=") + num(best.lloq) + QStringLiteral(" RSquared=") + num(best.rSquared)
        + QStringLiteral(" LOD=") + num(best.lod) + QStringLiteral(" slopeCurve=") + num(best.slope)
        + QStringLiteral("\n") + outlierLines(outliers, xCs, yResps);
}

} // namespace OutlierMsg

// The outlier search's base is fixed rather than derived from the caller's data. Each outlier
// search's cleanup therefore also removes any working curve an earlier search left under this
// base.
const QString kOutlierBase = QStringLiteral("identifyCurveOutliersCIA$autoInternalTemp$@!");

// The two phases that the competitive automatic fit and outlier search
// share: the weighted-residual test with its global removal, then pruning
// one replicate at a time around the current LLOQ. They differ in how they
// refit (a model selection of nPoints against one fit of the caller's type
// with 50 points), in what their best candidate keeps (type and curve only
// for the automatic fit), in the automatic fit's repeat of a refit without
// LLOQ and in their messages; every such place asks `selecting`.
struct CompetitiveSearch {
    // Holds references to the caller's lists, so a search must not outlive them. Both entry points
    // construct it as a local variable.
    CompetitiveSearch(QuantitativeAnalysis &analysis, bool selects, QList<double> const &responses,
                      QList<double> const &concs, QList<unsigned char> const &counts, QList<int> &outlierList)
        : qa(analysis)
        , selecting(selects)
        , yResps(responses)
        , xCs(concs)
        , reps(counts)
        , outliers(outlierList)
    {
        // Each entry of reps is the replicate count of one concentration level.
        levels = static_cast<int>(reps.size());
        // Sums the counts of every level except the last. Example: counts {3, 3, 2} give nonblank
        // 6.
        for (qsizetype g = 0; g + 1 < reps.size(); ++g)
            nonblank += reps.at(g);
        // Maps each (concentration, response) pair to its index in the caller's lists, so a pruned
        // point can be traced back after the working lists have shrunk. A pair that occurs twice
        // keeps the later index, because insert overwrites. The loop stops at the shorter list.
        for (qsizetype i = 0; i < xCs.size() && i < yResps.size(); ++i)
            olMap.insert(std::make_pair(xCs.at(i), yResps.at(i)), static_cast<int>(i));
    }

    QuantitativeAnalysis &qa;
    const bool selecting;
    QList<double> const &yResps;
    QList<double> const &xCs;
    QList<unsigned char> const &reps;
    QList<int> &outliers;

    // Point count for the selection's refits and for the single fallback fit in the global phase.
    // The non-selecting refit passes 50 instead.
    int nPoints = 50;
    SCTypes callerType = SC_CIA4PL;
    // Prefix of every working identifier. It is set by the entry point before any fit and is also
    // the key destroyWorkingCurves matches.
    QString base;
    int levels = 0;
    int nonblank = 0;
    // Acceptance target filled in by FindAcceptableLLOQ and passed with each LLOQ to
    // CheckCurLLOQForAcceptance.
    double target = -1;
    QMap<std::pair<double, double>, int> olMap;
    // Lowest-LLOQ candidate seen so far, seeded from the first fit. At the end of the automatic
    // fit, its curveId must still name a model in the map.
    CurveFitCandidate best;

    // Data the next pruning round starts from. The global phase sets it to the points left after
    // removing global outliers. A round replaces it whenever that round's pruned data is carried
    // forward.
    QList<double> workY;
    QList<double> workX;
    QList<unsigned char> workReps;
    // Type, curve and figures of the model the search currently stands on. The selecting refit
    // writes its type and curve straight into these.
    SCTypes curType = SC_CIA4PL;
    QList<QPointF> curCurve;
    Figures cur;
    // Identifier of an accepted or improving refit. Empty means nothing has beaten the starting
    // point; both entry points test this to decide whether to prune and which final message to
    // log.
    QString acceptedID;
    // Maximum number of pruning rounds, taken from the residual test's local budget.
    int localBudget = 0;
    // Local identifiers given out in this call: the selection names its
    // candidates after them, so a repeated one would refit over a model that
    // the best candidate names.
    QSet<QString> usedLocalIDs;

    bool acceptable(double lloq) const { return qa.CheckCurLLOQForAcceptance(lloq, target); }

    // One refit under id. The selection reports the identifier of its
    // winner in fittedID (untouched when none qualifies); a single fit is
    // kept under id itself.
    int refit(QString const &id, QList<double> const &y, QList<double> const &x, QList<unsigned char> const &r,
              QString &fittedID, Figures &f)
    {
        // Reset first, so a fit that yields no LLOQ leaves -1 rather than a value left over from
        // an earlier use of f.
        f.lloq = -1;
        // The selection reports its winner's identifier, type and curve through fittedID, curType
        // and curCurve.
        if (selecting) {
            return qa.optFitWLSCIA(id, y, x, r, nPoints, fittedID, curType, curCurve, f.rSquared, f.lloq, f.slope,
                                   f.lod);
        }
        // A single fit stores its model under id, so id is the fitted identifier. The
        // back-calculated concentrations, curve, CV and recovery lists are discarded.
        fittedID = id;
        QList<double> backCalcConcs;
        QList<QPointF> curve;
        QList<double> cvList;
        QList<double> recoveryList;
        return qa.fitStandardCurveCIA(id, y, x, r, callerType, 50, backCalcConcs, curve, f.rSquared, f.lloq,
                                      f.slope, f.lod, cvList, recoveryList);
    }

    // Records the current model as best. The outlier list is copied at this moment, so later
    // rounds don't change a recorded candidate. In the outlier search, best's type is never
    // touched here.
    void takeBest(QString const &id)
    {
        best.curveId = id;
        if (selecting) {
            best.type = curType;
            best.curvePoints = curCurve;
        }
        best.outliers = outliers;
        best.lloq = cur.lloq;
        best.slope = cur.slope;
        best.lod = cur.lod;
        best.rSquared = cur.rSquared;
    }

    int globalPhase(QList<double> const &predictions, Figures const &first, QString const &firstFittedID,
                    SCTypes firstSelectedType);
    int pruningLoop();
};

// Runs the weighted-residual test on the first model's predictions and removes up to the global
// budget of the largest outliers. It then refits the remaining points and records whether that
// refit is accepted or beats best. A failing fit's status is returned; otherwise it returns 0 with
// localBudget, the working lists and cur set up for pruningLoop.
int CompetitiveSearch::globalPhase(QList<double> const &predictions, Figures const &first,
                                   QString const &firstFittedID, SCTypes firstSelectedType)
{
    WeightedResiduals test;
    test.compute(qa, yResps, reps, predictions);
    // Budgets derive from the count of nonblank points. The local budget is kept for pruningLoop.
    const WeightedResiduals::Budgets budgets = test.budgets(nonblank);
    localBudget = budgets.local;

    logWith(FitLog::Info, [&] {
        return selecting ? AutoFitMsg::budgets(first, nonblank, levels, budgets, test.median)
                         : OutlierMsg::budgets(first, nonblank, levels, budgets, test.median);
    });
    logWith(FitLog::Info, [&] { return test.dump(xCs, yResps, predictions); });
    if (selecting) {
        logWith(FitLog::Info,
                [&] { return AutoFitMsg::afterFirstFit(qa.m_curveFits, firstFittedID, firstSelectedType, first); });
    }

    // Every piece of per-search state is reset here. At this point outliers still holds whatever
    // the caller passed in.
    outliers.clear();
    workReps = reps;
    acceptedID.clear();
    cur = Figures();

    // With no candidate outliers, pruning starts from all points and the first fit's LLOQ. The
    // other current figures stay at -1, and best is left untouched.
    if (test.candidates.isEmpty()) {
        workY = yResps;
        workX = xCs;
        cur.lloq = first.lloq;
    } else {
        // Returns the removed indices into the caller's lists; workReps is passed for the test to
        // fill.
        outliers = test.removeLargest(qa, reps, static_cast<int>(xCs.size()), budgets.global, workReps);
        workY.clear();
        workX.clear();
        // Keeps every point whose original index was not removed, preserving the caller's order.
        for (qsizetype i = 0; i < xCs.size(); ++i) {
            if (!outliers.contains(static_cast<int>(i))) {
                workY.append(yResps.at(i));
                workX.append(xCs.at(i));
            }
        }

        // Example: with three removals and base B, the identifier is B-gOLs=3.
        const QString globalID = base + QStringLiteral("-gOLs=") + num(static_cast<qint64>(outliers.size()));
        // Should the selection qualify no type, the single fit below stays a
        // working curve under this identifier.
        QString globalFittedID = globalID;
        const int status = refit(globalID, workY, workX, workReps, globalFittedID, cur);
        if (status != 0) {
            logWith(FitLog::Critical, [&] {
                return selecting ? AutoFitMsg::globalRefitFailed(globalID) : OutlierMsg::globalRefitFailed(globalID);
            });
            return status;
        }
        // An accepted refit sets acceptedID, and a non-empty acceptedID makes both entry points
        // skip pruning.
        if (acceptable(cur.lloq)) {
            acceptedID = globalFittedID;
            logWith(FitLog::Info, [&] {
                return selecting ? AutoFitMsg::globalAccepted(levels, acceptedID, cur)
                                 : OutlierMsg::globalAccepted(levels, acceptedID, cur);
            });
        }
        // An LLOQ still at -1 after a selection means no type qualified. The first listed type is
        // then fitted alone under the same identifier, so the search has figures, a type and a
        // curve to carry on with. A failure here ends the search like a failed refit.
        if (selecting && cur.lloq == -1) {
            const SCTypes single = AutoFitCurvesCIA[0];
            QList<double> backCalcConcs;
            QList<QPointF> curve;
            QList<double> cvList;
            QList<double> recoveryList;
            const int singleStatus
                = qa.fitStandardCurveCIA(globalFittedID, workY, workX, workReps, single, nPoints, backCalcConcs, curve,
                                         cur.rSquared, cur.lloq, cur.slope, cur.lod, cvList, recoveryList);
            if (singleStatus != 0) {
                logWith(FitLog::Critical, [&] { return AutoFitMsg::globalSingleFitFailed(globalFittedID); });
                return singleStatus;
            }
            curCurve = curve;
            curType = single;
        }
        // A tie goes to the refit.
        if (best.lloq == -1 || (cur.lloq >= 0 && cur.lloq <= best.lloq))
            takeBest(globalFittedID);
    }

    if (selecting) {
        logWith(FitLog::Info, [&] {
            return AutoFitMsg::afterGlobalPhase(qa.m_curveFits, acceptedID, curType, cur, localBudget);
        });
    }
    return 0;
}

// Each round prunes one replicate near the current LLOQ from the working data and refits the
// remaining points under a fresh identifier. The refit is then accepted (ending the loop), adopted
// as an improvement, or merely carried forward as the new working data. The loop returns 0 when
// nothing can be pruned, the budget runs out or a refit is accepted, and returns the status of a
// failing refit.
int CompetitiveSearch::pruningLoop()
{
    for (int l = 0; l < localBudget; ++l) {
        QList<double> prunedY;
        QList<double> prunedX;
        QList<unsigned char> prunedReps;
        // p indexes the working lists, not the caller's. A value of -1 means no replicate could be
        // pruned.
        const int p = qa.pruneReplicatesAroundCurrentLLOQ(workY, workX, workReps, cur.lloq, prunedY, prunedX,
                                                          prunedReps);
        if (p == -1) {
            logWith(FitLog::Info, [&] {
                return selecting ? AutoFitMsg::pruneFailed(l, cur.lloq) : OutlierMsg::pruneFailed(l, cur.lloq);
            });
            return 0;
        }
        // Translates p back to an index in the caller's lists through olMap.
        const int o = qa.GetOutlierIndex(workY, workX, p, olMap);
        // Two rounds can map to the same original index. The round number then keeps the
        // identifiers distinct: o = 7 in rounds 0 and 2 gives B-locOLs7, then B-locOLs7-2.
        QString localID = base + QStringLiteral("-locOLs") + num(o);
        if (usedLocalIDs.contains(localID))
            localID += QStringLiteral("-") + num(l);
        usedLocalIDs.insert(localID);

        Figures next;
        QString localFittedID;
        // localFittedID starts empty. In selecting mode it stays empty when the selection
        // qualifies no type.
        const int status = refit(localID, prunedY, prunedX, prunedReps, localFittedID, next);
        if (selecting) {
            logWith(FitLog::Info, [&] {
                return AutoFitMsg::pruned(l, p, o, workX.at(p), workY.at(p), prunedX.size(), prunedY.size(),
                                          workX.size(), workY.size(), next.lloq, cur.lloq);
            });
        }
        if (status != 0) {
            logWith(FitLog::Info, [&] {
                return selecting ? AutoFitMsg::pruningRefitFailed(status, next.lloq)
                                 : OutlierMsg::pruningRefitFailed(status, next.lloq);
            });
            // A failed refit ends the whole search, and the caller's fail path destroys every
            // working curve.
            return status;
        }

        // The outlier list is passed for updating here, before any takeBest below copies it.
        const int olIdx = qa.UpdateOutlierIndex(workY, workX, p, olMap, outliers);
        auto takePruned = [&] {
            workY = prunedY;
            workX = prunedX;
            workReps = prunedReps;
        };
        // Strictly lower only: a tie keeps the earlier candidate.
        auto updateBest = [&] {
            if (best.lloq == -1 || best.lloq > cur.lloq)
                takeBest(acceptedID);
        };

        // An accepted refit becomes current and ends the loop. The working lists are not replaced,
        // since no later round reads them.
        if (acceptable(next.lloq)) {
            acceptedID = localFittedID;
            cur = next;
            logWith(FitLog::Info, [&] {
                return selecting ? AutoFitMsg::pruningAccepted(l, cur.lloq, next.lloq, olIdx, acceptedID)
                                 : OutlierMsg::pruningAccepted(l, cur.lloq, next.lloq, olIdx, acceptedID);
            });
            updateBest();
            return 0;
        }
        // When both LLOQs exist, a lower one is adopted as the current model and may become best.
        // An equal or higher one still becomes cur and its pruned data is kept, so the next round
        // prunes around that LLOQ; acceptedID and best stay unchanged in that case.
        if (cur.lloq != -1 && next.lloq != -1) {
            if (next.lloq < cur.lloq) {
                logWith(FitLog::Info, [&] {
                    return selecting ? AutoFitMsg::pruningBetter(l, cur.lloq, next.lloq, olIdx, acceptedID)
                                     : OutlierMsg::pruningBetter(l, cur.lloq, next.lloq, olIdx, acceptedID);
                });
                cur = next;
                takePruned();
                acceptedID = localFittedID;
                updateBest();
            } else {
                takePruned();
                logWith(FitLog::Info, [&] {
                    return selecting ? AutoFitMsg::pruningNoBetter(l, cur.lloq, next.lloq, olIdx)
                                     : OutlierMsg::pruningNoBetter(l, cur.lloq, next.lloq, olIdx);
                });
                cur = next;
            }
        } else {
            // When at least one LLOQ is -1, the pruned data is kept either way, but the refit is
            // adopted only if it produced an LLOQ. Example: cur -1 and next 4 adopts the refit;
            // cur 4 and next -1 keeps cur at 4.
            takePruned();
            if (next.lloq >= 0) {
                cur = next;
                acceptedID = localFittedID;
                updateBest();
            }
        }
    }
    return 0;
}

} // namespace

// Fits the caller's data by model selection, removing outliers only if the first selection's LLOQ
// is not acceptable. The winning model is stored under scID, replacing and destroying any model
// already there. On return the outputs describe that model's type, curve, outliers and figures.
// The result is 0, a failing fit's or evaluation's status, or -1 when the chosen model is missing
// from the map.
int QuantitativeAnalysis::autoFitStandardCurveCIA(QString scID, QList<double> const &yResps, QList<double> xCs,
                                                  QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                                  QList<QPointF> &curve, QList<int> &outliers, double &RSquared,
                                                  double &LLOQ, double &slopeCurve, double &LOD)
{
    // Output values before any fit writes them. Unlike the other outputs, the slope starts at
    // infinity rather than -1.
    RSquared = -1;
    LLOQ = -1;
    slopeCurve = std::numeric_limits<double>::infinity();
    LOD = -1;
    // xCs and reps are this function's own copies, so the references the search holds stay valid
    // for as long as it lives.
    CompetitiveSearch search(*this, true, yResps, xCs, reps, outliers);
    search.nPoints = nPoints;
    logWith(FitLog::Info, [] { return AutoFitMsg::start(); });

    // The base extends scID, so every working identifier starts with scID, yet the cleanup's
    // prefix match can never hit scID itself.
    search.base = scID + QStringLiteral("autoCIAInternalTemp$@!");
    const QString firstFitID = search.base + QStringLiteral("-firstFit");
    // Every failure return leaves no working curve behind.
    auto fail = [&](int status) {
        destroyWorkingCurves(m_curveFits, search.base);
        return status;
    };

    QString firstFittedID;
    // The selection reports the winner's identifier in firstFittedID, its type in scFittedType,
    // and its curve and figures in the outputs.
    const int first = optFitWLSCIA(firstFitID, yResps, xCs, reps, nPoints, firstFittedID, scFittedType, curve,
                                   RSquared, LLOQ, slopeCurve, LOD);
    if (first != 0) {
        logWith(FitLog::Critical, [&] { return AutoFitMsg::firstSelectionFailed(scID); });
        return fail(first);
    }
    logWith(FitLog::Info, [&] {
        return AutoFitMsg::afterFirstSelection(firstFittedID, scFittedType, RSquared, LLOQ, slopeCurve, LOD);
    });
    // Supplies the target that every later acceptance test compares against.
    FindAcceptableLLOQ(xCs, reps, search.levels, search.target);

    if (search.acceptable(LLOQ)) {
        // The existence check looks up the selection's winner, firstFittedID, while the message
        // names firstFitID.
        if (!m_curveFits.value(firstFittedID, nullptr)) {
            logWith(FitLog::Critical, [&] { return AutoFitMsg::firstModelMissing(firstFitID); });
            return fail(-1);
        }
        handOver(m_curveFits, firstFittedID, scID);
        destroyWorkingCurves(m_curveFits, search.base);
        logWith(FitLog::Info, [&] {
            return AutoFitMsg::acceptedAtOnce(scFittedType, m_curveFits.size(), LLOQ, RSquared, LOD, slopeCurve,
                                              search.levels);
        });
        return 0;
    }

    CurveFitCandidate &best = search.best;
    // A non-negative LLOQ means the selection produced a type and curve, and these seed best.
    if (LLOQ >= 0) {
        best.type = scFittedType;
        best.curvePoints = curve;
    } else {
        // No type qualified: the first type alone, under the first-fit
        // identifier, is what the search starts from.
        const SCTypes single = AutoFitCurvesCIA[0];
        QList<double> backCalcConcs;
        QList<QPointF> singleCurve;
        QList<double> cvList;
        QList<double> recoveryList;
        // The single fit is stored under firstFitID, so it becomes the model that the predictions
        // and best refer to.
        const int redo = fitStandardCurveCIA(firstFitID, yResps, xCs, reps, single, nPoints, backCalcConcs,
                                             singleCurve, RSquared, LLOQ, slopeCurve, LOD, cvList, recoveryList);
        if (redo != 0) {
            logWith(FitLog::Critical,
                    [&] { return AutoFitMsg::redoFailed(firstFitID, search.levels, m_curveFits.size()); });
            return fail(redo);
        }
        firstFittedID = firstFitID;
        logWith(FitLog::Info, [&] {
            return AutoFitMsg::redone(firstFitID, single, m_curveFits.size(), LLOQ, RSquared, LOD, slopeCurve,
                                      search.levels);
        });
        best.type = single;
        best.curvePoints = singleCurve;
    }
    // best starts as the first model with no outliers. A search that never improves therefore
    // still ends with a model to hand over.
    best.curveId = firstFittedID;
    best.outliers.clear();
    best.lloq = LLOQ;
    best.slope = slopeCurve;
    best.lod = LOD;
    best.rSquared = RSquared;
    // Until a refit replaces them, the current type and curve are the first
    // fit's.
    search.curType = best.type;
    search.curCurve = best.curvePoints;

    QList<double> predictions;
    // Predictions of the first model at each concentration; these feed the residual test.
    const int evaluated = evaluateFittedModel(firstFittedID, xCs, predictions);
    if (evaluated != 0) {
        logWith(FitLog::Critical, [&] { return AutoFitMsg::evaluationFailed(scID); });
        return fail(evaluated);
    }

    Figures firstFigures;
    firstFigures.rSquared = RSquared;
    firstFigures.lloq = LLOQ;
    firstFigures.slope = slopeCurve;
    firstFigures.lod = LOD;
    const int global = search.globalPhase(predictions, firstFigures, firstFittedID, scFittedType);
    if (global != 0)
        return fail(global);
    // Pruning runs only when the global refit was not accepted and the residual test allows local
    // removals.
    if (search.acceptedID.isEmpty() && search.localBudget > 0) {
        const int local = search.pruningLoop();
        if (local != 0)
            return fail(local);
    }
    logWith(FitLog::Info, [&] {
        return AutoFitMsg::afterPruning(m_curveFits, search.acceptedID, search.curType, search.cur);
    });

    // The outputs always come from best, which is still the first model if no refit beat its LLOQ.
    scFittedType = best.type;
    outliers = best.outliers;
    curve = best.curvePoints;
    LLOQ = best.lloq;
    LOD = best.lod;
    slopeCurve = best.slope;
    RSquared = best.rSquared;
    if (search.acceptedID.isEmpty()) {
        logWith(FitLog::Info,
                [&] { return AutoFitMsg::neverBetter(scFittedType, LLOQ, LOD, slopeCurve, RSquared); });
    }

    int status = 0;
    // If best's model is gone, the status becomes -1, but the outputs stay set and the cleanup and
    // summary still run.
    if (m_curveFits.value(best.curveId, nullptr)) {
        handOver(m_curveFits, best.curveId, scID);
    } else {
        logWith(FitLog::Critical, [&] { return AutoFitMsg::bestModelMissing(search.acceptedID); });
        status = -1;
    }
    // Runs after handOver, so the winning model has already left the working range. What remains
    // under the base is destroyed.
    destroyWorkingCurves(m_curveFits, search.base);
    logWith(FitLog::Info, [&] {
        return AutoFitMsg::summary(m_curveFits, scID, scFittedType, LLOQ, RSquared, LOD, slopeCurve, outliers, xCs,
                                   yResps);
    });
    return status;
}

// Looks for outliers of the caller's curve type without keeping any model: the first fit and every
// refit use that type with 50 points, and all of them are destroyed before return. On completion
// outliers holds best's snapshot. If the first fit is already acceptable, the method returns 0
// without writing outliers. Failures return the fit's or evaluation's status, or -1, after the
// same cleanup.
int QuantitativeAnalysis::identifyCurveOutliersCIA(QList<double> const &yResps, QList<double> xCs,
                                                   QList<unsigned char> reps, SCTypes type, QList<int> &outliers)
{
    CompetitiveSearch search(*this, false, yResps, xCs, reps, outliers);
    search.callerType = type;
    // Nothing selects a type in this mode, so the current type stays the caller's throughout.
    search.curType = type;
    logWith(FitLog::Info, [] { return OutlierMsg::start(); });

    search.base = kOutlierBase;
    const QString firstFitID = search.base + QStringLiteral("-firstFit");
    // Every failure return leaves no working curve behind.
    auto fail = [&](int status) {
        destroyWorkingCurves(m_curveFits, search.base);
        return status;
    };

    Figures first;
    {
        QList<double> backCalcConcs;
        QList<QPointF> curve;
        QList<double> cvList;
        QList<double> recoveryList;
        const int status = fitStandardCurveCIA(firstFitID, yResps, xCs, reps, type, 50, backCalcConcs, curve,
                                               first.rSquared, first.lloq, first.slope, first.lod, cvList,
                                               recoveryList);
        if (status != 0) {
            logWith(FitLog::Critical, [&] { return OutlierMsg::firstFitFailed(firstFitID, first); });
            return fail(status);
        }
    }
    logWith(FitLog::Info,
            [&] { return OutlierMsg::firstFit(firstFitID, type, m_curveFits.size(), first, search.levels); });

    CurveFitCandidate &best = search.best;
    // Only the type is set here; the non-selecting takeBest never changes it.
    best.type = type;
    FindAcceptableLLOQ(xCs, reps, search.levels, search.target);

    // When the first fit is acceptable at once, that fit is destroyed with every other working
    // curve, since this search keeps no model.
    if (search.acceptable(first.lloq)) {
        if (!m_curveFits.value(firstFitID, nullptr)) {
            logWith(FitLog::Critical, [&] { return OutlierMsg::firstModelMissing(firstFitID); });
            return fail(-1);
        }
        destroyWorkingCurves(m_curveFits, search.base);
        logWith(FitLog::Info,
                [&] { return OutlierMsg::acceptedAtOnce(type, m_curveFits.size(), first, search.levels); });
        return 0;
    }

    // best starts as the first fit with no outliers.
    best.curveId = firstFitID;
    best.outliers.clear();
    best.lloq = first.lloq;
    best.slope = first.slope;
    best.lod = first.lod;
    best.rSquared = first.rSquared;

    QList<double> predictions;
    const int evaluated = evaluateFittedModel(firstFitID, xCs, predictions);
    if (evaluated != 0) {
        logWith(FitLog::Critical, [&] { return OutlierMsg::evaluationFailed(firstFitID); });
        return fail(evaluated);
    }

    // firstSelectedType only feeds a selecting-mode message, so passing the caller's type has no
    // effect here.
    const int global = search.globalPhase(predictions, first, firstFitID, type);
    if (global != 0)
        return fail(global);
    if (search.acceptedID.isEmpty() && search.localBudget > 0) {
        const int local = search.pruningLoop();
        if (local != 0)
            return fail(local);
    }

    // best.outliers is empty unless some refit was recorded through takeBest, so a search that
    // never improves returns an empty list.
    outliers = best.outliers;
    if (search.acceptedID.isEmpty())
        logWith(FitLog::Info, [&] { return OutlierMsg::neverBetter(type, best); });
    // The cleanup removes best's model too, since this search returns only indices.
    destroyWorkingCurves(m_curveFits, search.base);
    logWith(FitLog::Info, [&] {
        return OutlierMsg::summary(m_curveFits, search.acceptedID, type, best, outliers, xCs, yResps);
    });
    // Unlike the automatic fit, there is no check here that best's model still exists.
    return 0;
}
