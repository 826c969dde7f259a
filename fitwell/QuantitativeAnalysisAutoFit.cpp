#include "QuantitativeAnalysis.h"

#include "AlgLogger.h"
#include "CurveFit.h"
#include "FitLog.h"
#include "WeightedResiduals.h"

#include <QSet>

using FitLog::num;

namespace {

void logLine(QString const &message, int level)
{
    if (AlgLogger *log = FitLog::logger())
        log->LogMessage(message, level);
}

using FitLog::num;

QString num(SCTypes type)
{
    return QString::number(static_cast<int>(type));
}

// Every identifier of the curve map, each followed by a blank.
QString curveIds(QMap<QString, CurveFit *> const &curveFits)
{
    QString ids;
    for (auto it = curveFits.cbegin(); it != curveFits.cend(); ++it)
        ids += it.key() + QLatin1Char(' ');
    return ids;
}

// Destroys every working curve of a run.
void dropWorkingCurves(QMap<QString, CurveFit *> &curveFits, QString const &prefix)
{
    for (auto it = curveFits.begin(); it != curveFits.end();) {
        if (it.key().startsWith(prefix)) {
            delete it.value();
            it = curveFits.erase(it);
        } else {
            ++it;
        }
    }
}

// The run's messages, in the order the run writes them.
namespace Msg {

QString m1()
{
    return QStringLiteral("\n") + QString(21, QLatin1Char('*')) + QStringLiteral("autoFitStandardCurve: STARTING")
        + QString(57, QLatin1Char('*')) + QStringLiteral("\n");
}

QString f1(QString const &scID)
{
    return QStringLiteral("autoFitStandardCurve: failed to do first optFitWLS for sanity check and locating global "
                          "outliers of ")
        + scID;
}

QString m2(QString const &firstFittedID, SCTypes type, double rSquared, double lloq, double slope, double lod)
{
    return QStringLiteral("autoFitStandardCurve: after very first optFitWLS call with firstFittedID") + firstFittedID
        + QStringLiteral(" scFittedType=") + num(type) + QStringLiteral(" RSquared=") + num(rSquared)
        + QStringLiteral(" LLOQ=") + num(lloq) + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral(" LOD=")
        + num(lod);
}

QString m3(SCTypes type, qsizetype mapLen, double lloq, double rSquared, double lod, double slope, int levels)
{
    return QStringLiteral("autoFitStandardCurve: without removing any points, found optimal curve with curveType=")
        + num(type) + QStringLiteral(" mapLen=") + num(mapLen) + QStringLiteral(" with LLOQ=") + num(lloq)
        + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LOD=") + num(lod)
        + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral(" std-pts=") + num(levels);
}

QString f2(QString const &firstFitID)
{
    return QStringLiteral("autoFitStandardCurve: Internal state is wrong with firstCFObj object not found in the map "
                          "with name ")
        + firstFitID;
}

QString f3(QString const &firstFitID, int levels, qsizetype mapLen)
{
    return QStringLiteral("autoFitStandardCurve: Failed to do the first fit for: ") + firstFitID
        + QStringLiteral(" with std-pts=") + num(levels) + QStringLiteral(" mapLen=") + num(mapLen);
}

QString m4(QString const &firstFitID, SCTypes type, qsizetype mapLen, double lloq, double rSquared, double lod,
           double slope, int levels)
{
    return QStringLiteral("autoFitStandardCurve: Redo the first fit for: ") + firstFitID
        + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" mapLen=") + num(mapLen)
        + QStringLiteral(" with LLOQ=") + num(lloq) + QStringLiteral(" RSquared=") + num(rSquared)
        + QStringLiteral(" LOD=") + num(lod) + QStringLiteral(" slopeCurve=") + num(slope)
        + QStringLiteral(" std-pts=") + num(levels);
}

QString g1(QString const &scID)
{
    return QStringLiteral("autoFitStandardCurve: failed to evalute the fitted model with ID ") + scID;
}

QString g2(double lloq, double rSquared, double lod, double slope, int nonblank, int levels, int removalCap,
           int globalBudget, int localBudget, double median)
{
    return QStringLiteral("autoFitStandardCurve: before remove global outliers: LLOQ=") + num(lloq)
        + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LOD=") + num(lod)
        + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral(" nonblank_pts=") + num(nonblank)
        + QStringLiteral(" tot std pts=") + num(levels) + QStringLiteral(" max_removals=") + num(removalCap)
        + QStringLiteral(" global_ols_rem=") + num(globalBudget) + QStringLiteral(" local_ols=") + num(localBudget)
        + QStringLiteral(" resid-med=") + num(median);
}

QString g4(QMap<QString, CurveFit *> const &curveFits, QString const &firstFittedID, SCTypes type, double lloq,
           double rSquared, double lod, double slope)
{
    return QStringLiteral("********autoFitStandardCurve debug output I after firstOptFit with objMap-len=")
        + num(curveFits.size()) + QStringLiteral(": ") + curveIds(curveFits) + QStringLiteral(", firstFittedID=")
        + firstFittedID + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" with LLOQ=") + num(lloq)
        + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LOD=") + num(lod)
        + QStringLiteral(" slopeCurve=") + num(slope);
}

QString g5(QString const &passID)
{
    return QStringLiteral("autoFitStandardCurve: failed to optFitWLS with globally removed outliers of ") + passID;
}

QString g6(int levels, double lloq, double rSquared, double lod, double slope)
{
    return QStringLiteral("autoFitStandardCurve: found opt: std_pts=") + num(levels) + QStringLiteral(" optLLOQ=")
        + num(lloq) + QStringLiteral(" optRSquared=") + num(rSquared) + QStringLiteral(" optLOD=") + num(lod)
        + QStringLiteral(" optSlopeDEs=") + num(slope);
}

QString g7(QString const &passFittedID)
{
    return QStringLiteral("autoFitStandardCurve: Failed to single fit with GOL removed for golSCID: ") + passFittedID;
}

// G8 and M5 share everything after their heads.
QString optimumTail(QMap<QString, CurveFit *> const &curveFits, QString const &optID, SCTypes type, double lloq,
                    double rSquared, double lod, double slope)
{
    return num(curveFits.size()) + QStringLiteral(": ") + curveIds(curveFits) + QStringLiteral(",with golopt ID=")
        + optID + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" with optLLOQ=") + num(lloq)
        + QStringLiteral(" optRSquared=") + num(rSquared) + QStringLiteral(" optLOD=") + num(lod)
        + QStringLiteral(" optSlopeDEs=") + num(slope);
}

QString g8(QMap<QString, CurveFit *> const &curveFits, QString const &optID, SCTypes type, double lloq,
           double rSquared, double lod, double slope, int localBudget)
{
    return QStringLiteral("********autoFitStandardCurve debug output 2 after global OL removal OptFit with objMap-len=")
        + optimumTail(curveFits, optID, type, lloq, rSquared, lod, slope) + QStringLiteral("\n local_ols=")
        + num(localBudget);
}

QString l1(int i, double lloq)
{
    return QStringLiteral("autoFitStandardCurve: failed to prune next replicate at i=") + num(i)
        + QStringLiteral(", for optLLOQ=") + num(lloq);
}

QString l2(int i, int prunedIdx, int origIdx, double xc, double yr, qsizetype nextXL, qsizetype nextYL,
           qsizetype xCsL, qsizetype yRespsL, double nextLLOQ, double optLLOQ)
{
    return QStringLiteral("********autoFitStandardCurve debug output 3 local OL i=") + num(i)
        + QStringLiteral(",with prunedIdx=") + num(prunedIdx) + QStringLiteral(" with origOLIdx=") + num(origIdx)
        + QStringLiteral(" xc=") + num(xc) + QStringLiteral(" yR=") + num(yr) + QStringLiteral(" nextXL=")
        + num(nextXL) + QStringLiteral(" nextYL=") + num(nextYL) + QStringLiteral(" xCsL=") + num(xCsL)
        + QStringLiteral(" yRespsL=") + num(yRespsL) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" optLLOQ=") + num(optLLOQ);
}

QString l3(int status, double nextLLOQ)
{
    return QStringLiteral("autoFitStandardCurve: Prouning of local ols is NOT improving the LLOQ, res=") + num(status)
        + QStringLiteral(",nextLLOQ=") + num(nextLLOQ);
}

QString l4(int i, double optLLOQ, double nextLLOQ, int origIdx, QString const &optID)
{
    return QStringLiteral("autoFitStandardCurve: found opt aft iters=") + num(i) + QStringLiteral(",optLLOQ")
        + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ) + QStringLiteral(" with outlier ")
        + num(origIdx) + QStringLiteral(" and scID=") + optID;
}

QString l5(int i, double optLLOQ, double nextLLOQ, int origIdx, QString const &optID)
{
    return QStringLiteral("autoFitStandardCurve: found a better LLOQ after iters=") + num(i)
        + QStringLiteral(",optLLOQ") + num(optLLOQ) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(origIdx) + QStringLiteral(" and scID=") + optID;
}

QString l6(int i, double optLLOQ, double nextLLOQ, int origIdx)
{
    return QStringLiteral("autoFitStandardCurve: No improvelment with LLOQ after iters=") + num(i)
        + QStringLiteral(",optLLOQ=") + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" with outlier ") + num(origIdx);
}

QString m5(QMap<QString, CurveFit *> const &curveFits, QString const &optID, SCTypes type, double lloq,
           double rSquared, double lod, double slope)
{
    return QStringLiteral("autoFitStandardCurve debug output 4 after local OLs removal OptFit with objMap-len=")
        + optimumTail(curveFits, optID, type, lloq, rSquared, lod, slope);
}

QString m6(SCTypes type, double lloq, double lod, double slope, double rSquared)
{
    return QStringLiteral("autoFitStandardCurve: Never found better SC by removing any outliers, so scFittedType=")
        + num(type) + QStringLiteral(",LLOQ=") + num(lloq) + QStringLiteral(",LOD=") + num(lod)
        + QStringLiteral(",slope=") + num(slope) + QStringLiteral(",RSquared=") + num(rSquared);
}

QString f4(QString const &bestID)
{
    return QStringLiteral("autoFitStandardCurve: Internal state is wrong with optSC object not found in the map with "
                          "name ")
        + bestID;
}

QString m7(QMap<QString, CurveFit *> const &curveFits, QString const &scID, SCTypes type, double lloq,
           double rSquared, double lod, double slope, QList<int> const &outliers, QList<double> const &xCs,
           QList<double> const &yResps)
{
    QString text = QStringLiteral("autoFitStandardCurve debug before return objMap-len=") + num(curveFits.size())
        + QStringLiteral(": ") + curveIds(curveFits) + QStringLiteral(",final scID=") + scID
        + QStringLiteral(" curveType=") + num(type) + QStringLiteral(" with LLOQ=") + num(lloq)
        + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LOD=") + num(lod)
        + QStringLiteral(" slopeCurve=") + num(slope) + QStringLiteral("\n final outliers number=")
        + num(outliers.size()) + QStringLiteral("\n");
    for (int index : outliers) {
        text += QStringLiteral(" ol=") + num(index) + QStringLiteral(" xC=") + num(xCs.value(index, qQNaN()))
            + QStringLiteral(" yR=") + num(yResps.value(index, qQNaN())) + QStringLiteral("\n");
    }
    return text;
}

} // namespace Msg

// The state of one automatic fit between its first fit and its results.
// Working curves live under prefix; the best result names the curve that
// ends up under the caller's identifier.
struct AutoFitRun {
    AutoFitRun(QuantitativeAnalysis &analysis, QList<double> const &responses, QList<double> const &concs,
               QList<unsigned char> const &counts, int points, QList<int> &outlierList)
        : qa(analysis)
        , yResps(responses)
        , xCs(concs)
        , reps(counts)
        , nPoints(points)
        , outliers(outlierList)
    {
    }

    QuantitativeAnalysis &qa;
    QList<double> const &yResps;
    QList<double> const &xCs;
    QList<unsigned char> const &reps;
    int nPoints;
    QString prefix;
    int levels = 0;
    int nonblank = 0;
    double acceptable = -1;
    QString firstFittedID;
    CurveFitCandidate best;
    QMap<std::pair<double, double>, int> olMap;
    QList<int> &outliers;

    QList<double> workY;
    QList<double> workX;
    QList<unsigned char> workReps;

    // The running optimum.
    double runLLOQ = -1;
    double runRSquared = -1;
    double runLOD = -1;
    double runSlope = -1;
    QString optID;
    SCTypes curType = SC_Uni4PL;
    QList<QPointF> curCurve;

    int removalCap = 0;
    int globalBudget = 0;
    int localBudget = 0;

    bool accepted(double lloq) { return qa.CheckCurLLOQForAcceptance(lloq, acceptable); }

    void updateBest(QString const &id)
    {
        best.curveId = id;
        best.type = curType;
        best.curvePoints = curCurve;
        best.outliers = outliers;
        best.lloq = runLLOQ;
        best.slope = runSlope;
        best.lod = runLOD;
        best.rSquared = runRSquared;
    }

    int globalPass(QString const &scID, double firstRSquared, double firstLLOQ, double firstSlope, double firstLOD);
    int localLoop();
};

// Removes the standards whose weighted residual from the first fit lies
// beyond the quartile fence (largest first, within the global budget, never
// below two replicates a level) and selects a model for the rest.
int AutoFitRun::globalPass(QString const &scID, double firstRSquared, double firstLLOQ, double firstSlope,
                           double firstLOD)
{
    QList<double> fitted;
    const int evaluated = qa.evaluateFittedModel(firstFittedID, xCs, fitted);
    if (evaluated != 0) {
        logLine(Msg::g1(scID), FitLog::Critical);
        return evaluated;
    }

    WeightedResiduals test;
    test.compute(qa, yResps, reps, fitted);
    removalCap = (nonblank + 3) / 4;
    globalBudget = std::min(nonblank / 10, static_cast<int>(test.candidates.size()));
    localBudget = removalCap - globalBudget;
    logLine(Msg::g2(firstLLOQ, firstRSquared, firstLOD, firstSlope, nonblank, levels, removalCap, globalBudget,
                    localBudget, test.median),
            FitLog::Info);
    logLine(test.dump(xCs, yResps, fitted), FitLog::Info);
    logLine(Msg::g4(qa.m_curveFits, firstFittedID, best.type, firstLLOQ, firstRSquared, firstLOD, firstSlope),
            FitLog::Info);

    outliers.clear();
    workReps = reps;
    runLLOQ = -1;
    optID.clear();
    // Until a refit replaces them, the first fit's figures stand.
    curType = best.type;
    curCurve = best.curvePoints;
    runRSquared = firstRSquared;
    runLOD = firstLOD;
    runSlope = firstSlope;

    if (test.candidates.isEmpty()) {
        workY = yResps;
        workX = xCs;
        runLLOQ = firstLLOQ;
    } else {
        const QList<int> ordered = test.candidatesLargestFirst();
        for (int j = 0; j < globalBudget; ++j) {
            const int p = ordered.at(j);
            const int level = qa.FindRepsIndexFromLinearIndex(reps, static_cast<int>(xCs.size()), p);
            if (level < 0 || workReps.at(level) < 3)
                continue;
            --workReps[level];
            outliers.append(p);
        }
        workY.clear();
        workX.clear();
        for (qsizetype i = 0; i < xCs.size(); ++i) {
            if (!outliers.contains(static_cast<int>(i))) {
                workY.append(yResps.at(i));
                workX.append(xCs.at(i));
            }
        }

        const QString passID = prefix + QStringLiteral("-gOLs=") + num(outliers.size());
        QString passFittedID;
        runLLOQ = -1;
        const int selected = qa.optFitWLS(passID, workY, workX, workReps, nPoints, passFittedID, curType, curCurve,
                                          runRSquared, runLLOQ, runSlope, runLOD);
        if (selected != 0) {
            logLine(Msg::g5(passID), FitLog::Critical);
            return selected;
        }
        if (accepted(runLLOQ)) {
            optID = passFittedID;
            logLine(Msg::g6(levels, runLLOQ, runRSquared, runLOD, runSlope), FitLog::Info);
        }
        if (runLLOQ == -1) {
            // No type gave an LLOQ: a single fit of the first type, kept under
            // the pass identifier so that it stays a working curve.
            passFittedID = passID;
            QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalcConcs, cvList, recoveryList;
            const SCTypes refitType = QuantitativeAnalysis::AutoFitCurves[0];
            const int refit = qa.fitStandardCurve(passFittedID, workY, workY, workX, workReps, refitType, nPoints,
                                                  sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalcConcs,
                                                  curCurve, runRSquared, runLLOQ, runSlope, runLOD, cvList,
                                                  recoveryList);
            if (refit != 0) {
                logLine(Msg::g7(passFittedID), FitLog::Critical);
                return refit;
            }
            curType = refitType;
        }
        if (best.lloq == -1 || (runLLOQ >= 0 && best.lloq >= runLLOQ))
            updateBest(passFittedID);
    }

    logLine(Msg::g8(qa.m_curveFits, optID, curType, runLLOQ, runRSquared, runLOD, runSlope, localBudget),
            FitLog::Info);
    return 0;
}

// Removes one replicate next to the LLOQ level per iteration and selects a
// model for the rest, until the LLOQ is acceptable, nothing can go or the
// budget is spent.
int AutoFitRun::localLoop()
{
    // The selection names its candidates after the iteration's identifier:
    // a reused identifier would refit over a curve the best result names.
    QSet<QString> usedIDs;
    for (int i = 0; i < localBudget; ++i) {
        QList<double> nextY;
        QList<double> nextX;
        QList<unsigned char> nextReps;
        const int k = qa.pruneReplicatesAroundCurrentLLOQ(workY, workX, workReps, runLLOQ, nextY, nextX, nextReps);
        if (k == -1) {
            logLine(Msg::l1(i, runLLOQ), FitLog::Info);
            return 0;
        }
        const int o = qa.GetOutlierIndex(workY, workX, k, olMap);
        QString iterID = prefix + QStringLiteral("-locOLs") + num(o);
        if (usedIDs.contains(iterID))
            iterID += QStringLiteral("-") + num(i);
        usedIDs.insert(iterID);

        QString iterFittedID;
        double nextRSquared = -1;
        double nextLLOQ = -1;
        double nextSlope = -1;
        double nextLOD = -1;
        const int selected = qa.optFitWLS(iterID, nextY, nextX, nextReps, nPoints, iterFittedID, curType, curCurve,
                                          nextRSquared, nextLLOQ, nextSlope, nextLOD);
        logLine(Msg::l2(i, k, o, workX.at(k), workY.at(k), nextX.size(), nextY.size(), workX.size(), workY.size(),
                        nextLLOQ, runLLOQ),
                FitLog::Info);
        if (selected != 0) {
            logLine(Msg::l3(selected, nextLLOQ), FitLog::Info);
            return selected;
        }

        auto takeNext = [&] {
            runLLOQ = nextLLOQ;
            runRSquared = nextRSquared;
            runLOD = nextLOD;
            runSlope = nextSlope;
        };
        auto bestCheck = [&] {
            if (best.lloq == -1 || best.lloq > runLLOQ)
                updateBest(optID);
        };

        if (accepted(nextLLOQ)) {
            qa.UpdateOutlierIndex(workY, workX, k, olMap, outliers);
            optID = iterFittedID;
            takeNext();
            logLine(Msg::l4(i, runLLOQ, nextLLOQ, o, optID), FitLog::Info);
            bestCheck();
            return 0;
        }
        qa.UpdateOutlierIndex(workY, workX, k, olMap, outliers);
        if (nextLLOQ == -1 || runLLOQ == -1) {
            workY = nextY;
            workX = nextX;
            workReps = nextReps;
            if (nextLLOQ >= 0) {
                takeNext();
                optID = iterFittedID;
                bestCheck();
            }
        } else if (nextLLOQ < runLLOQ) {
            logLine(Msg::l5(i, runLLOQ, nextLLOQ, o, optID), FitLog::Info);
            takeNext();
            workY = nextY;
            workX = nextX;
            workReps = nextReps;
            optID = iterFittedID;
            bestCheck();
        } else {
            workY = nextY;
            workX = nextX;
            workReps = nextReps;
            logLine(Msg::l6(i, runLLOQ, nextLLOQ, o), FitLog::Info);
            takeNext();
        }
    }
    return 0;
}

} // namespace

int QuantitativeAnalysis::autoFitStandardCurve(QString scID, QList<double> const &yResps, QList<double> xCs,
                                               QList<unsigned char> reps, int nPoints, SCTypes &scFittedType,
                                               QList<QPointF> &curve, QList<int> &outliers, double &RSquared,
                                               double &LLOQ, double &slopeCurve, double &LOD)
{
    if (checkCompetitativeAssay(yResps, xCs, reps))
        return autoFitStandardCurveCIA(scID, yResps, xCs, reps, nPoints, scFittedType, curve, outliers, RSquared,
                                       LLOQ, slopeCurve, LOD);

    AutoFitRun run(*this, yResps, xCs, reps, nPoints, outliers);
    RSquared = -1;
    LLOQ = -1;
    slopeCurve = -1;
    LOD = -1;
    run.levels = static_cast<int>(reps.size());
    for (qsizetype g = 0; g + 1 < reps.size(); ++g)
        run.nonblank += reps.at(g);
    logLine(Msg::m1(), FitLog::Info);

    run.prefix = scID + QStringLiteral("autoInternalTemp$@!");
    const QString firstFitID = run.prefix + QStringLiteral("-firstFit");
    // Every failure return leaves the map as the caller had it.
    auto fail = [&](int status) {
        dropWorkingCurves(m_curveFits, run.prefix);
        return status;
    };

    const int first = optFitWLS(firstFitID, yResps, xCs, reps, nPoints, run.firstFittedID, scFittedType, curve,
                                RSquared, LLOQ, slopeCurve, LOD);
    if (first != 0) {
        logLine(Msg::f1(scID), FitLog::Critical);
        return fail(first);
    }

    logLine(Msg::m2(run.firstFittedID, scFittedType, RSquared, LLOQ, slopeCurve, LOD), FitLog::Info);
    FindAcceptableLLOQ(xCs, reps, run.levels, run.acceptable);

    if (run.accepted(LLOQ)) {
        CurveFit *chosen = m_curveFits.value(run.firstFittedID, nullptr);
        if (!chosen) {
            logLine(Msg::f2(firstFitID), FitLog::Critical);
            return fail(-1);
        }
        // The chosen model moves to scID: its working entry goes without
        // being destroyed.
        m_curveFits.remove(run.firstFittedID);
        delete m_curveFits.take(scID);
        m_curveFits.insert(scID, chosen);
        dropWorkingCurves(m_curveFits, run.prefix);
        logLine(Msg::m3(scFittedType, m_curveFits.size(), LLOQ, RSquared, LOD, slopeCurve, run.levels),
                FitLog::Info);
        return 0;
    }

    if (LLOQ >= 0) {
        run.best.type = scFittedType;
        run.best.curvePoints = curve;
    } else {
        QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs, backCalcConcs, cvList, recoveryList;
        QList<QPointF> firstCurve;
        const SCTypes refitType = AutoFitCurves[0];
        const int refit = fitStandardCurve(firstFitID, yResps, yResps, xCs, reps, refitType, nPoints, sortedDEs,
                                           sortedEPs, sortedConcs, blendedDEPs, backCalcConcs, firstCurve, RSquared,
                                           LLOQ, slopeCurve, LOD, cvList, recoveryList);
        if (refit != 0) {
            logLine(Msg::f3(firstFitID, run.levels, m_curveFits.size()), FitLog::Critical);
            return fail(refit);
        }
        run.firstFittedID = firstFitID;
        run.best.type = refitType;
        run.best.curvePoints = firstCurve;
        logLine(Msg::m4(firstFitID, refitType, m_curveFits.size(), LLOQ, RSquared, LOD, slopeCurve, run.levels),
                FitLog::Info);
    }
    run.best.curveId = run.firstFittedID;
    run.best.rSquared = RSquared;
    run.best.lloq = LLOQ;
    run.best.slope = slopeCurve;
    run.best.lod = LOD;
    for (qsizetype i = 0; i < xCs.size(); ++i)
        run.olMap.insert(std::make_pair(xCs.at(i), yResps.at(i)), static_cast<int>(i));

    const int global = run.globalPass(scID, RSquared, LLOQ, slopeCurve, LOD);
    if (global != 0)
        return fail(global);
    if (run.optID.isEmpty() && run.localBudget > 0) {
        const int local = run.localLoop();
        if (local != 0)
            return fail(local);
    }
    logLine(Msg::m5(m_curveFits, run.optID, run.curType, run.runLLOQ, run.runRSquared, run.runLOD, run.runSlope),
            FitLog::Info);

    scFittedType = run.best.type;
    outliers = run.best.outliers;
    curve = run.best.curvePoints;
    LLOQ = run.best.lloq;
    LOD = run.best.lod;
    slopeCurve = run.best.slope;
    RSquared = run.best.rSquared;

    if (run.optID.isEmpty())
        logLine(Msg::m6(scFittedType, LLOQ, LOD, slopeCurve, RSquared), FitLog::Info);
    int status = 0;
    CurveFit *chosen = m_curveFits.value(run.best.curveId, nullptr);
    if (chosen) {
        m_curveFits.remove(run.best.curveId);
        delete m_curveFits.take(scID);
        m_curveFits.insert(scID, chosen);
    } else {
        logLine(Msg::f4(run.best.curveId), FitLog::Critical);
        status = -1;
    }

    dropWorkingCurves(m_curveFits, run.prefix);
    logLine(Msg::m7(m_curveFits, scID, scFittedType, LLOQ, RSquared, LOD, slopeCurve, outliers, xCs, yResps),
            FitLog::Info);
    return status;
}
