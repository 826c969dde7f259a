/*
 * Searches for standard-curve outliers whose removal brings the fitted LLOQ down to the acceptable
 * level. It fits the full standards under a temporary name, then removes a global batch of
 * weighted-residual candidates and refits. After that it prunes one replicate at a time near the
 * current LLOQ and refits after each removal. Every working fit is stored in `m_curveFits` under
 * `kPrefix`, and these entries are deleted before each return except the competitive-assay path.
 * `outliers` receives the input indexes of the set that gave the lowest LLOQ seen.
 */
#include "QuantitativeAnalysis.h"

#include "AlgLogger.h"
#include "CurveFit.h"
#include "FitLog.h"
#include "WeightedResiduals.h"

using FitLog::num;

namespace {

// Every caller's working curves share this prefix; a run removes all of
// them, also ones a failed earlier run left behind.
const QString kPrefix = QStringLiteral("identifyCurveOutliers$autoInternalTemp$@!");

void logLine(QString const &message, int level)
{
    // Messages are silently dropped when no logger is installed.
    if (AlgLogger *log = FitLog::logger())
        log->LogMessage(message, level);
}

using FitLog::num;

// Prints the curve type as its underlying integer.
QString num(SCTypes type)
{
    return QString::number(static_cast<int>(type));
}

// Deletes the `CurveFit` of every entry whose key starts with `kPrefix` and erases those entries.
// Entries under other names are left alone.
void dropWorkingCurves(QMap<QString, CurveFit *> &curveFits)
{
    for (auto it = curveFits.begin(); it != curveFits.end();) {
        // `erase` returns the next iterator, so the loop advances only in the branch that keeps
        // the entry.
        if (it.key().startsWith(kPrefix)) {
            delete it.value();
            it = curveFits.erase(it);
        } else {
            ++it;
        }
    }
}

// The figures of one fit, in the order fitStandardCurve returns them.
struct Figures {
    // -1 marks a figure the fit has not produced. The search tests `lloq` against -1 to tell "no
    // LLOQ" from a real one.
    double rSquared = -1;
    double lloq = -1;
    double slope = -1;
    double lod = -1;
};

// The search's messages, in the order the search writes them.
namespace Msg {

QString startBanner()
{
    return QStringLiteral("\n") + QString(21, QLatin1Char('*')) + QStringLiteral("identifyCurveOutliers: STARTING")
        + QString(57, QLatin1Char('*')) + QStringLiteral("\n");
}

QString firstFitFailure(QString const &id, int levels, qsizetype mapLen)
{
    return QStringLiteral("identifyCurveOutliers: Failed to do the first fit for: ") + id
        + QStringLiteral(" with std-pts=") + num(levels) + QStringLiteral(" mapLen=") + num(mapLen);
}

// The figures as the first-fit and optimal-curve messages end.
QString figuresTail(Figures const &f, int levels)
{
    return QStringLiteral(" with LLOQ=") + num(f.lloq) + QStringLiteral(" RSquared=") + num(f.rSquared)
        + QStringLiteral(" LOD=") + num(f.lod) + QStringLiteral(" slopeCurve=") + num(f.slope)
        + QStringLiteral(" std-pts=") + num(levels);
}

QString firstFit(QString const &id, SCTypes type, qsizetype mapLen, Figures const &f, int levels)
{
    return QStringLiteral("identifyCurveOutliers: Redo the first fit for: ") + id + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" mapLen=") + num(mapLen) + figuresTail(f, levels);
}

QString missingCurve(QString const &id)
{
    return QStringLiteral("identifyCurveOutliers: Internal state is wrong with firstCFObj object not found in the "
                          "map with name ")
        + id;
}

QString optimalFirstCurve(SCTypes type, qsizetype mapLen, Figures const &f, int levels)
{
    return QStringLiteral("identifyCurveOutliers: found optimal curve with curveType=") + num(type)
        + QStringLiteral(" mapLen=") + num(mapLen) + figuresTail(f, levels);
}

QString evaluationFailure(QString const &id)
{
    return QStringLiteral("identifyCurveOutliers: failed to evalute the fitted model with ID ") + id;
}

QString afterFirstFit(Figures const &f, int nonblank, int levels, int removalCap, int globalBudget, int localBudget,
                      double median)
{
    return QStringLiteral("identifyCurveOutliers after first OptFit: LLOQ=") + num(f.lloq)
        + QStringLiteral(" RSquared=") + num(f.rSquared) + QStringLiteral(" LOD=") + num(f.lod)
        + QStringLiteral(" slopeCurve=") + num(f.slope) + QStringLiteral(" nonblank_pts=") + num(nonblank)
        + QStringLiteral(" tot std pts=") + num(levels) + QStringLiteral(" max_removals=") + num(removalCap)
        + QStringLiteral(" global_ols_rem=") + num(globalBudget) + QStringLiteral(" local_ols=") + num(localBudget)
        + QStringLiteral(" resid-med=") + num(median);
}

QString globalFitFailure(QString const &id)
{
    return QStringLiteral("identifyCurveOutliers: failed to optFitWLS with globally removed outliers of ") + id;
}

QString foundAfterGlobalFit(int levels, Figures const &f)
{
    return QStringLiteral("identifyCurveOutliers: found opt: std_pts=") + num(levels) + QStringLiteral(" optLLOQ=")
        + num(f.lloq) + QStringLiteral(" optRSquared=") + num(f.rSquared) + QStringLiteral(" optLOD=") + num(f.lod)
        + QStringLiteral(" optSlopeDEs=") + num(f.slope);
}

QString pruneFailure(int i, double lloq)
{
    return QStringLiteral("identifyCurveOutliers: failed to prune next replicate at i=") + num(i)
        + QStringLiteral(", for optLLOQ=") + num(lloq);
}

QString localFitFailure(int status, double nextLLOQ)
{
    return QStringLiteral("identifyCurveOutliers: Prouning of local ols failed to fit with, res=") + num(status)
        + QStringLiteral(",nextLLOQ=") + num(nextLLOQ);
}

QString foundAfterIterations(int i, double lloq, double nextLLOQ, int origIdx, QString const &foundID)
{
    return QStringLiteral("identifyCurveOutliers: found opt aft iters=") + num(i) + QStringLiteral(",optLLOQ")
        + num(lloq) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ) + QStringLiteral(" with outlier ") + num(origIdx)
        + QStringLiteral(" and scID=") + foundID;
}

QString betterLLOQ(int i, double lloq, double nextLLOQ, int origIdx, QString const &foundID)
{
    return QStringLiteral("identifyCurveOutliers: found a better LLOQ after iters=") + num(i)
        + QStringLiteral(",optLLOQ") + num(lloq) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(origIdx) + QStringLiteral(" and scID=") + foundID;
}

QString noImprovement(int i, double lloq, double nextLLOQ, int origIdx)
{
    return QStringLiteral("identifyCurveOutliers: No improvelment with LLOQ after iters=") + num(i)
        + QStringLiteral(",optLLOQ=") + num(lloq) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(origIdx);
}

QString noBetterCurve(SCTypes type, Figures const &f)
{
    return QStringLiteral("identifyCurveOutliers: Never found better SC by removing any outliers, so scFittedType=")
        + num(type) + QStringLiteral(",LLOQ=") + num(f.lloq) + QStringLiteral(",LOD=") + num(f.lod)
        + QStringLiteral(",slope=") + num(f.slope) + QStringLiteral(",RSquared=") + num(f.rSquared);
}

QString finalReport(QMap<QString, CurveFit *> const &curveFits, QString const &foundID, SCTypes type,
                    Figures const &f, QList<int> const &outliers, QList<double> const &xCs,
                    QList<double> const &yResps)
{
    QString text = QStringLiteral("identifyCurveOutliers debug before return objMap-len=") + num(curveFits.size())
        + QStringLiteral(": ");
    for (auto it = curveFits.cbegin(); it != curveFits.cend(); ++it)
        text += it.key() + QLatin1Char(' ');
    text += QStringLiteral(",final scID=") + foundID + QStringLiteral(" curveType=") + num(type)
        + QStringLiteral(" with LLOQ=") + num(f.lloq) + QStringLiteral(" RSquared=") + num(f.rSquared)
        + QStringLiteral(" LOD=") + num(f.lod) + QStringLiteral(" slopeCurve=") + num(f.slope)
        + QStringLiteral("\n final outliers number=") + num(outliers.size()) + QStringLiteral("\n");
    for (int index : outliers) {
        // An index outside the standards prints as not-a-number instead of failing.
        text += QStringLiteral(" ol=") + num(index) + QStringLiteral(" xC=") + num(xCs.value(index, qQNaN()))
            + QStringLiteral(" yR=") + num(yResps.value(index, qQNaN())) + QStringLiteral("\n");
    }
    return text;
}

} // namespace Msg

// Runs one fit under `id` and keeps only the four figures, discarding the per-point lists and the
// curve.
int fitWorking(QuantitativeAnalysis &qa, QString const &id, QList<double> const &yResps, QList<double> const &xCs,
               QList<unsigned char> const &reps, SCTypes type, Figures &f)
{
    QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalcConcs, cvList, recoveryList;
    QList<QPointF> curve;
    // The LLOQ is reset first, so a value left from an earlier fit cannot be mistaken for this
    // one.
    f.lloq = -1;
    return qa.fitStandardCurve(id, yResps, yResps, xCs, reps, type, 50, sortedDEs, sortedEPs, sortedConcs,
                               blendedDEPs, backCalcConcs, curve, f.rSquared, f.lloq, f.slope, f.lod, cvList,
                               recoveryList);
}

} // namespace

int QuantitativeAnalysis::identifyCurveOutliers(QList<double> const &yResps, QList<double> xCs,
                                                QList<unsigned char> reps, SCTypes type, QList<int> &outliers)
{
    // Competitive assays take a separate search, which does not clean up working curves here.
    if (checkCompetitativeAssay(yResps, xCs, reps))
        return identifyCurveOutliersCIA(yResps, xCs, reps, type, outliers);

    Figures first;
    const int levels = static_cast<int>(reps.size());
    int nonblank = 0;
    // Every level but the last is counted as non-blank.
    for (qsizetype g = 0; g + 1 < reps.size(); ++g)
        nonblank += reps.at(g);
    logLine(Msg::startBanner(), FitLog::Info);

    // Every failure return leaves the map as the caller had it.
    auto fail = [this](int status) {
        dropWorkingCurves(m_curveFits);
        return status;
    };

    const QString firstID = kPrefix + QStringLiteral("-firstFit");
    const int firstStatus = fitWorking(*this, firstID, yResps, xCs, reps, type, first);
    if (firstStatus != 0) {
        logLine(Msg::firstFitFailure(firstID, levels, m_curveFits.size()), FitLog::Critical);
        return fail(firstStatus);
    }
    logLine(Msg::firstFit(firstID, type, m_curveFits.size(), first, levels), FitLog::Info);

    double acceptable = -1;
    // The status is ignored; on failure `acceptable` becomes -1, so no LLOQ passes later.
    FindAcceptableLLOQ(xCs, reps, levels, acceptable);

    // When the first fit is already acceptable, the function returns 0 without touching
    // `outliers`.
    if (CheckCurLLOQForAcceptance(first.lloq, acceptable)) {
        if (!m_curveFits.value(firstID, nullptr)) {
            logLine(Msg::missingCurve(firstID), FitLog::Critical);
            return fail(-1);
        }
        dropWorkingCurves(m_curveFits);
        logLine(Msg::optimalFirstCurve(type, m_curveFits.size(), first, levels), FitLog::Info);
        return 0;
    }

    QList<int> bestOutliers;
    Figures best = first;

    QMap<std::pair<double, double>, int> olMap;
    // The map is keyed by the exact (concentration, response) pair, so working lists can be mapped
    // back to input indexes. For duplicate pairs, the later insert replaces the earlier one, so
    // the last index wins.
    for (qsizetype i = 0; i < xCs.size(); ++i)
        olMap.insert(std::make_pair(xCs.at(i), yResps.at(i)), static_cast<int>(i));

    QList<double> fitted;
    const int evaluated = evaluateFittedModel(firstID, xCs, fitted);
    if (evaluated != 0) {
        logLine(Msg::evaluationFailure(firstID), FitLog::Critical);
        return fail(evaluated);
    }
    WeightedResiduals test;
    test.compute(*this, yResps, reps, fitted);
    // The removal cap rounds non-blank/4 up, and the global budget is a tenth of non-blank, capped
    // by the candidates. Example: 18 non-blank points give a cap of 5, a global budget of 1 and a
    // local budget of 4.
    const int removalCap = (nonblank + 3) / 4;
    const int globalBudget = std::min(nonblank / 10, static_cast<int>(test.candidates.size()));
    const int localBudget = removalCap - globalBudget;
    logLine(Msg::afterFirstFit(first, nonblank, levels, removalCap, globalBudget, localBudget, test.median),
            FitLog::Info);
    logLine(test.dump(xCs, yResps, fitted), FitLog::Info);

    outliers.clear();
    QList<unsigned char> workReps = reps;
    QList<double> workY;
    QList<double> workX;
    QString foundID;
    Figures current;

    if (test.candidates.isEmpty()) {
        workY = yResps;
        workX = xCs;
        current = first;
    } else {
        const QList<int> ordered = test.candidatesLargestFirst();
        for (int j = 0; j < globalBudget; ++j) {
            const int p = ordered.at(j);
            const int level = FindRepsIndexFromLinearIndex(reps, static_cast<int>(xCs.size()), p);
            // Levels come from the original layout, but the guard reads `workReps`, so no level
            // drops below two replicates.
            if (level < 0 || workReps.at(level) < 3)
                continue;
            --workReps[level];
            outliers.append(p);
        }
        // Rebuilds the working standards in input order without the removed indexes.
        for (qsizetype i = 0; i < xCs.size(); ++i) {
            if (!outliers.contains(static_cast<int>(i))) {
                workY.append(yResps.at(i));
                workX.append(xCs.at(i));
            }
        }

        const QString globalID = kPrefix + QStringLiteral("-gOLs=") + num(outliers.size());
        const int global = fitWorking(*this, globalID, workY, workX, workReps, type, current);
        if (global != 0) {
            logLine(Msg::globalFitFailure(globalID), FitLog::Critical);
            return fail(global);
        }
        if (CheckCurLLOQForAcceptance(current.lloq, acceptable)) {
            foundID = globalID;
            logLine(Msg::foundAfterGlobalFit(levels, current), FitLog::Info);
        }
        // Here `<=` lets an equal LLOQ replace the first fit's figures.
        if (best.lloq == -1 || (current.lloq >= 0 && current.lloq <= best.lloq)) {
            bestOutliers = outliers;
            best = current;
        }
    }

    // Strict comparison: a later fit replaces the best only with a smaller LLOQ, or when no best
    // LLOQ exists.
    auto bestCheck = [&] {
        if (best.lloq == -1 || current.lloq < best.lloq) {
            bestOutliers = outliers;
            best = current;
        }
    };

    // Local pruning runs only when the global step found no acceptable LLOQ.
    if (foundID.isEmpty() && localBudget > 0) {
        for (int i = 0; i < localBudget; ++i) {
            QList<double> prunedY;
            QList<double> prunedX;
            QList<unsigned char> prunedReps;
            // `k` indexes into `workY`/`workX`, and `olMap` turns it into an input index.
            const int k
                = pruneReplicatesAroundCurrentLLOQ(workY, workX, workReps, current.lloq, prunedY, prunedX, prunedReps);
            if (k == -1) {
                logLine(Msg::pruneFailure(i, current.lloq), FitLog::Info);
                break;
            }
            const int o = GetOutlierIndex(workY, workX, k, olMap);
            const QString localID = kPrefix + QStringLiteral("-locOLs") + num(o);
            Figures next;
            const int local = fitWorking(*this, localID, prunedY, prunedX, prunedReps, type, next);
            if (local != 0) {
                logLine(Msg::localFitFailure(local, next.lloq), FitLog::Info);
                return fail(local);
            }

            // The removal is recorded only after its refit succeeded.
            UpdateOutlierIndex(workY, workX, k, olMap, outliers);
            if (CheckCurLLOQForAcceptance(next.lloq, acceptable)) {
                foundID = localID;
                current = next;
                logLine(Msg::foundAfterIterations(i, current.lloq, next.lloq, o, foundID), FitLog::Info);
                bestCheck();
                break;
            }
            // When either fit lacks an LLOQ, the pruned data is kept anyway. The candidate becomes
            // current only if it has an LLOQ.
            if (next.lloq == -1 || current.lloq == -1) {
                workY = prunedY;
                workX = prunedX;
                workReps = prunedReps;
                if (next.lloq >= 0) {
                    current = next;
                    foundID = localID;
                    bestCheck();
                }
            } else if (next.lloq < current.lloq) {
                logLine(Msg::betterLLOQ(i, current.lloq, next.lloq, o, foundID), FitLog::Info);
                current = next;
                workY = prunedY;
                workX = prunedX;
                workReps = prunedReps;
                foundID = localID;
                bestCheck();
            } else {
                workY = prunedY;
                workX = prunedX;
                workReps = prunedReps;
                logLine(Msg::noImprovement(i, current.lloq, next.lloq, o), FitLog::Info);
                current = next;
            }
        }
    }

    // The reported outliers are those of the best fit, not every removal tried.
    outliers = bestOutliers;
    if (foundID.isEmpty())
        logLine(Msg::noBetterCurve(type, best), FitLog::Info);
    dropWorkingCurves(m_curveFits);
    logLine(Msg::finalReport(m_curveFits, foundID, type, best, outliers, xCs, yResps), FitLog::Info);
    return 0;
}
