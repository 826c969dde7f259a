/*
 * Runs an outlier search over standard-curve data in four configurations, for a rising or falling
 * curve and with or without model selection (the latter fitting the caller's type), and builds
 * each of its log texts. run calls firstPhase, which makes a first fit and finishes at once when
 * its LLOQ is acceptable. It then evaluates that model and calls globalPhase, which drops
 * standards with large weighted residuals and refits. When nothing has been accepted and a local
 * budget remains, pruningLoop drops one replicate near the LLOQ per step. Working models live in
 * the analysis object's m_curveFits under identifiers that start with m_base, and every exit path
 * deletes them. m_best keeps the best candidate found, m_cur the figures of the current state.
 */
#include "OutlierSearch.h"

#include "AlgLog.h"
#include "CurveFit.h"
#include "WeightedResiduals.h"

using AlgLog::logWith;
using AlgLog::num;

namespace {

using AlgLog::num;

// Logs a curve type as its integer value.
QString num(SCTypes type)
{
    return num(static_cast<int>(type));
}

// The number of curves, then every identifier, each followed by a blank.
QString mapListing(QMap<QString, CurveFit *> const &curveFits)
{
    // For curves named a and b this gives "2: a b ".
    QString text = num(static_cast<qint64>(curveFits.size())) + QStringLiteral(": ");
    for (auto it = curveFits.cbegin(); it != curveFits.cend(); ++it)
        text += it.key() + QLatin1Char(' ');
    return text;
}

// The messages, in the order a search writes them. m is the search's set.
namespace Text {

// Asterisks, the start name, then more asterisks; run asks for the candidate list only in a
// selecting falling search.
QString startBanner(SearchMessages const &m, bool listCompetitiveCandidates)
{
    QString text = QStringLiteral("\n") + QString(21, QLatin1Char('*')) + m.startName
        + QStringLiteral(": STARTING") + QString(57, QLatin1Char('*')) + QStringLiteral("\n");
    if (listCompetitiveCandidates) {
        text += QStringLiteral(" AutoFitCurvesCIANum=") + num(AutoFitCurvesCIANum) + QStringLiteral(" curvetype[0]=")
            + num(AutoFitCurvesCIA[0]) + QStringLiteral(" curvetype[1]=") + num(AutoFitCurvesCIA[1]);
    }
    return text;
}

QString firstSelectionFailed(SearchMessages const &m, QString const &scID)
{
    return m.name
        + QStringLiteral(": failed to do first optFitWLS for sanity check and locating global outliers of ") + scID;
}

QString afterFirstSelection(SearchMessages const &m, bool competitive, QString const &firstFittedID, SCTypes type,
                            Figures const &f)
{
    // The competitive flag names the selection call in the text: the falling search reports
    // optFitWLSCIA.
    return m.name + QStringLiteral(": after very first ")
        + (competitive ? QStringLiteral("optFitWLSCIA") : QStringLiteral("optFitWLS"))
        + QStringLiteral(" call with firstFittedID") + firstFittedID + QStringLiteral(" scFittedType=") + num(type)
        + QStringLiteral(" RSquared=") + num(f.rSquared) + QStringLiteral(" LLOQ=") + num(f.lloq)
        + QStringLiteral(" slopeCurve=") + num(f.slope) + QStringLiteral(" LOD=") + num(f.lod);
}

QString firstModelMissing(SearchMessages const &m, QString const &firstFitID)
{
    return m.name + QStringLiteral(": Internal state is wrong with firstCFObj object not found in the map with name ")
        + firstFitID;
}

// The figures as the first-fit and optimal-curve reports end.
QString figuresAndLevels(Figures const &f, int levels)
{
    // The shared tail of acceptedAtOnce and firstFitDone: the four figures, then the number of
    // levels.
    return QStringLiteral(" with LLOQ=") + num(f.lloq) + QStringLiteral(" RSquared=") + num(f.rSquared)
        + QStringLiteral(" LOD=") + num(f.lod) + QStringLiteral(" slopeCurve=") + num(f.slope)
        + QStringLiteral(" std-pts=") + num(levels);
}

QString acceptedAtOnce(SearchMessages const &m, SCTypes type, qsizetype mapLen, Figures const &f, int levels)
{
    return m.acceptedAtOnceHead + QStringLiteral("found optimal curve with curveType=") + num(type)
        + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen)) + figuresAndLevels(f, levels);
}

QString firstFitFailed(SearchMessages const &m, QString const &firstFitID, int levels, qsizetype mapLen,
                       Figures const &f)
{
    // Only the falling outlier set turns this flag on, which puts the identifier first and shows
    // the figures instead of the counts.
    if (m.firstFailureShowsFigures) {
        return firstFitID + QStringLiteral(" ") + m.name + QStringLiteral(": rsq=") + num(f.rSquared)
            + QStringLiteral(",lloq=") + num(f.lloq) + QStringLiteral(",slope=") + num(f.slope)
            + QStringLiteral(",lod=") + num(f.lod);
    }
    return m.name + QStringLiteral(": Failed to do the first fit for: ") + firstFitID
        + QStringLiteral(" with std-pts=") + num(levels) + QStringLiteral(" mapLen=")
        + num(static_cast<qint64>(mapLen));
}

QString firstFitDone(SearchMessages const &m, QString const &firstFitID, SCTypes type, qsizetype mapLen,
                     Figures const &f, int levels)
{
    return m.firstFitName + QStringLiteral(": Redo the first fit for: ") + firstFitID + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" mapLen=") + num(static_cast<qint64>(mapLen)) + figuresAndLevels(f, levels);
}

QString evaluationFailed(SearchMessages const &m, QString const &id)
{
    return m.evaluationName + QStringLiteral(": failed to evalute the fitted model with ID ") + id;
}

QString budgets(SearchMessages const &m, Figures const &first, int nonblank, int levels,
                WeightedResiduals::Budgets const &b, double median)
{
    // Reports the first fit's figures together with the removal budgets and the median residual
    // that globalPhase derived from them.
    return m.budgetsHead + QStringLiteral("LLOQ=") + num(first.lloq) + QStringLiteral(" RSquared=")
        + num(first.rSquared) + QStringLiteral(" LOD=") + num(first.lod) + QStringLiteral(" slopeCurve=")
        + num(first.slope) + QStringLiteral(" nonblank_pts=") + num(nonblank) + QStringLiteral(" tot std pts=")
        + num(levels) + QStringLiteral(" max_removals=") + num(b.maxRemovals) + QStringLiteral(" global_ols_rem=")
        + num(b.global) + QStringLiteral(" local_ols=") + num(b.local) + QStringLiteral(" resid-med=") + num(median);
}

QString afterFirstFit(SearchMessages const &m, QMap<QString, CurveFit *> const &curveFits,
                      QString const &firstFittedID, SCTypes type, Figures const &first)
{
    return QStringLiteral("********") + m.name + QStringLiteral(" debug output I after firstOptFit with objMap-len=")
        + mapListing(curveFits) + QStringLiteral(", firstFittedID=") + firstFittedID + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" with LLOQ=") + num(first.lloq) + QStringLiteral(" RSquared=")
        + num(first.rSquared) + QStringLiteral(" LOD=") + num(first.lod) + QStringLiteral(" slopeCurve=")
        + num(first.slope);
}

QString globalRefitFailed(SearchMessages const &m, QString const &globalID)
{
    return m.name + QStringLiteral(": failed to optFitWLS with globally removed outliers of ") + globalID;
}

QString globalAccepted(SearchMessages const &m, int levels, QString const &acceptedID, Figures const &cur)
{
    // The curve identifier appears only when the set asks for it; only the falling outlier set
    // does.
    return m.name + QStringLiteral(": found opt: std_pts=") + num(levels)
        + (m.globalAcceptanceNamesCurve ? QStringLiteral(" optSCID=") + acceptedID : QString())
        + QStringLiteral(" optLLOQ=") + num(cur.lloq) + QStringLiteral(" optRSquared=") + num(cur.rSquared)
        + QStringLiteral(" optLOD=") + num(cur.lod) + QStringLiteral(" optSlopeDEs=") + num(cur.slope);
}

QString globalSingleFitFailed(SearchMessages const &m, QString const &globalFittedID)
{
    return m.name + QStringLiteral(": Failed to single fit with GOL removed for golSCID: ") + globalFittedID;
}

// The reports after the global phase and after pruning share their tail.
QString currentState(QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID, SCTypes type,
                     Figures const &cur)
{
    // The map listing, then the accepted identifier, type and figures, as used by both the
    // global-phase and the pruning reports.
    return mapListing(curveFits) + QStringLiteral(",with golopt ID=") + acceptedID + QStringLiteral(" curveType=")
        + num(type) + QStringLiteral(" with optLLOQ=") + num(cur.lloq) + QStringLiteral(" optRSquared=")
        + num(cur.rSquared) + QStringLiteral(" optLOD=") + num(cur.lod) + QStringLiteral(" optSlopeDEs=")
        + num(cur.slope);
}

QString afterGlobalPhase(SearchMessages const &m, QMap<QString, CurveFit *> const &curveFits,
                         QString const &acceptedID, SCTypes type, Figures const &cur, int localBudget)
{
    return QStringLiteral("********") + m.name
        + QStringLiteral(" debug output 2 after global OL removal OptFit with objMap-len=")
        + currentState(curveFits, acceptedID, type, cur) + QStringLiteral("\n local_ols=") + num(localBudget);
}

QString pruneFailed(SearchMessages const &m, int l, double lloq)
{
    return m.name + QStringLiteral(": failed to prune next replicate at i=") + num(l)
        + QStringLiteral(", for optLLOQ=") + num(lloq);
}

QString pruned(SearchMessages const &m, int l, int p, int o, double xc, double yr, qsizetype nextXL,
               qsizetype nextYL, qsizetype xCsL, qsizetype yRespsL, double nextLLOQ, double optLLOQ)
{
    return QStringLiteral("********") + m.name + QStringLiteral(" debug output 3 local OL i=") + num(l)
        + QStringLiteral(",with prunedIdx=") + num(p) + QStringLiteral(" with origOLIdx=") + num(o)
        + QStringLiteral(" xc=") + num(xc) + QStringLiteral(" yR=") + num(yr) + QStringLiteral(" nextXL=")
        + num(static_cast<qint64>(nextXL)) + QStringLiteral(" nextYL=") + num(static_cast<qint64>(nextYL))
        + QStringLiteral(" xCsL=") + num(static_cast<qint64>(xCsL)) + QStringLiteral(" yRespsL=")
        + num(static_cast<qint64>(yRespsL)) + QStringLiteral(" nextLLOQ=") + num(nextLLOQ)
        + QStringLiteral(" optLLOQ=") + num(optLLOQ);
}

QString pruningRefitFailed(SearchMessages const &m, bool selection, int status, double nextLLOQ)
{
    // A selecting search reports the failure as an LLOQ that does not improve; other searches
    // report it as a failed fit.
    return m.name + QStringLiteral(": Prouning of local ols ")
        + (selection ? QStringLiteral("is NOT improving the LLOQ") : QStringLiteral("failed to fit with"))
        + QStringLiteral(", res=") + num(status) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ);
}

// A pruning step's outcome: what happened, then the figures it compares.
QString pruningStep(QString const &head, int l, double optLLOQ, QString const &nextSeparator, double nextLLOQ,
                    int olIdx)
{
    return head + num(l) + QStringLiteral(",optLLOQ") + num(optLLOQ) + nextSeparator + QStringLiteral("nextLLOQ=")
        + num(nextLLOQ) + QStringLiteral(" with outlier ") + num(olIdx);
}

QString pruningAccepted(SearchMessages const &m, int l, double optLLOQ, double nextLLOQ, int olIdx,
                        QString const &acceptedID)
{
    return pruningStep(m.name + QStringLiteral(": found opt aft iters="), l, optLLOQ, QStringLiteral(","),
                       nextLLOQ, olIdx)
        + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningBetter(SearchMessages const &m, int l, double optLLOQ, double nextLLOQ, int olIdx,
                      QString const &acceptedID)
{
    return pruningStep(m.betterName + QStringLiteral(": found a better LLOQ after iters="), l, optLLOQ,
                       QStringLiteral(" "), nextLLOQ, olIdx)
        + QStringLiteral(" and scID=") + acceptedID;
}

QString pruningNoBetter(SearchMessages const &m, int l, double optLLOQ, double nextLLOQ, int olIdx)
{
    return m.name + QStringLiteral(": No improvelment with LLOQ after iters=") + num(l) + QStringLiteral(",optLLOQ=")
        + num(optLLOQ) + QStringLiteral(",nextLLOQ=") + num(nextLLOQ) + QStringLiteral(" with outlier ") + num(olIdx);
}

QString afterPruning(SearchMessages const &m, QMap<QString, CurveFit *> const &curveFits, QString const &acceptedID,
                     SCTypes type, Figures const &cur)
{
    return m.name + QStringLiteral(" debug output 4 after local OLs removal OptFit with objMap-len=")
        + currentState(curveFits, acceptedID, type, cur);
}

QString neverBetter(SearchMessages const &m, SCTypes type, CurveFitCandidate const &best)
{
    return m.name + QStringLiteral(": Never found better SC by removing any outliers, so scFittedType=") + num(type)
        + QStringLiteral(",LLOQ=") + num(best.lloq) + QStringLiteral(",LOD=") + num(best.lod)
        + QStringLiteral(",slope=") + num(best.slope) + QStringLiteral(",RSquared=") + num(best.rSquared);
}

QString bestModelMissing(SearchMessages const &m, QString const &id)
{
    return m.name + QStringLiteral(": Internal state is wrong with optSC object not found in the map with name ")
        + id;
}

QString summary(SearchMessages const &m, QMap<QString, CurveFit *> const &curveFits, QString const &finalID,
                SCTypes type, CurveFitCandidate const &best, QList<double> const &xCs, QList<double> const &yResps)
{
    QString text = m.name + QStringLiteral(" debug before return objMap-len=") + mapListing(curveFits)
        + QStringLiteral(",final scID=") + finalID + QStringLiteral(" curveType=") + num(type)
        + QStringLiteral(" with LLOQ=") + num(best.lloq) + QStringLiteral(" RSquared=") + num(best.rSquared)
        + QStringLiteral(" LOD=") + num(best.lod) + QStringLiteral(" slopeCurve=") + num(best.slope)
        + QStringLiteral("\n final outliers number=") + num(static_cast<qint64>(best.outliers.size()))
        + QStringLiteral("\n");
    for (int index : best.outliers) {
        // value() with a NaN default prints NaN for an index outside the lists rather than reading
        // past them.
        text += QStringLiteral(" ol=") + num(index) + QStringLiteral(" xC=") + num(xCs.value(index, qQNaN()))
            + QStringLiteral(" yR=") + num(yResps.value(index, qQNaN())) + QStringLiteral("\n");
    }
    return text;
}

} // namespace Text

// The arguments fill the text fields in order; the two flags stay as SearchMessages initialises
// them.
SearchMessages makeMessages(QString const &name, QString const &startName, QString const &acceptedAtOnceHead,
                            QString const &firstFitName, QString const &evaluationName,
                            QString const &budgetsHead, QString const &betterName)
{
    SearchMessages m;
    m.name = name;
    m.startName = startName;
    m.acceptedAtOnceHead = acceptedAtOnceHead;
    m.firstFitName = firstFitName;
    m.evaluationName = evaluationName;
    m.budgetsHead = budgetsHead;
    m.betterName = betterName;
    return m;
}

const QString kRisingFit = QStringLiteral("autoFitStandardCurve");
const QString kRisingOutliers = QStringLiteral("identifyCurveOutliers");
const QString kFallingFit = QStringLiteral("autoFitStandardCurveCIA");
const QString kFallingOutliers = QStringLiteral("identifyCurveOutliersCIA");
const QString kWithoutRemoving = QStringLiteral(": without removing any points, ");

} // namespace

SearchMessages const &SearchMessages::risingAutoFit()
{
    // Each set is a function-local static built on the first call, so the reference returned stays
    // valid for the program's life.
    static const SearchMessages m
        = makeMessages(kRisingFit, kRisingFit, kRisingFit + kWithoutRemoving, kRisingFit, kRisingFit,
                       kRisingFit + QStringLiteral(": before remove global outliers: "), kRisingFit);
    return m;
}

SearchMessages const &SearchMessages::risingOutliers()
{
    static const SearchMessages m = makeMessages(
        kRisingOutliers, kRisingOutliers, kRisingOutliers + QStringLiteral(": "), kRisingOutliers, kRisingOutliers,
        kRisingOutliers + QStringLiteral(" after first OptFit: "), kRisingOutliers);
    return m;
}

SearchMessages const &SearchMessages::fallingAutoFit()
{
    // The falling automatic fit names its evaluation failure with the rising fit's name.
    static const SearchMessages m
        = makeMessages(kFallingFit, kFallingFit, kFallingFit + kWithoutRemoving, kFallingFit, kRisingFit,
                       kFallingFit + QStringLiteral(" after first OptFit: "), kFallingFit);
    return m;
}

// The competitive outlier search has always borrowed other operations'
// names in some texts.
SearchMessages const &SearchMessages::fallingOutliers()
{
    // The lambda, invoked at once, sets the two flags before the static becomes const.
    static const SearchMessages m = [] {
        SearchMessages s = makeMessages(kFallingOutliers, kRisingFit, kRisingFit + QStringLiteral(": "),
                                        kRisingOutliers, kRisingFit,
                                        kFallingOutliers + QStringLiteral(" after first fitStandardCurveCIA: "),
                                        kRisingOutliers);
        s.firstFailureShowsFigures = true;
        s.globalAcceptanceNamesCurve = true;
        return s;
    }();
    return m;
}

OutlierSearch::OutlierSearch(QuantitativeAnalysis &qa, Direction direction, Refit refit,
                             SearchMessages const &messages, QList<double> const &yResps, QList<double> const &xCs,
                             QList<unsigned char> const &reps)
    : m_qa(qa)
    , m_direction(direction)
    , m_refit(refit)
    , m_msg(messages)
    , m_yResps(yResps)
    , m_xCs(xCs)
    , m_reps(reps)
{
    // m_nonblank sums the replicates of every level but the last; for example, reps {3, 3, 2} give
    // 6.
    m_levels = static_cast<int>(reps.size());
    for (qsizetype g = 0; g + 1 < reps.size(); ++g)
        m_nonblank += reps.at(g);
    // Keys each standard's original index by its (concentration, response) pair, over the shorter
    // of the two lists; GetOutlierIndex and UpdateOutlierIndex look indices up here.
    for (qsizetype i = 0; i < xCs.size() && i < yResps.size(); ++i)
        m_olMap.insert(std::make_pair(xCs.at(i), yResps.at(i)), static_cast<int>(i));
}

bool OutlierSearch::acceptable(double lloq) const
{
    return m_qa.CheckCurLLOQForAcceptance(lloq, m_target);
}

int OutlierSearch::select(QString const &id, QList<double> const &y, QList<double> const &x,
                          QList<unsigned char> const &r, QString &fittedID, SCTypes &type, QList<QPointF> &curve,
                          Figures &f)
{
    // The rising search selects with optFitWLS, the falling one with optFitWLSCIA; both write the
    // chosen identifier, type, curve and figures.
    if (rising())
        return m_qa.optFitWLS(id, y, x, r, m_nPoints, fittedID, type, curve, f.rSquared, f.lloq, f.slope, f.lod);
    return m_qa.optFitWLSCIA(id, y, x, r, m_nPoints, fittedID, type, curve, f.rSquared, f.lloq, f.slope, f.lod);
}

int OutlierSearch::fitSingle(QString const &id, QList<double> const &y, QList<double> const &x,
                             QList<unsigned char> const &r, SCTypes type, QList<QPointF> &curve, Figures &f)
{
    // -1 marks no LLOQ, and it stays that way when the fit writes none.
    f.lloq = -1;
    QList<double> backCalcConcs;
    QList<double> cvList;
    QList<double> recoveryList;
    if (rising()) {
        QList<double> sortedDEs, sortedEPs, sortedConcs, blendedDEPs;
        // The rising single fit takes the responses twice; the sorted and blended lists it fills
        // are dropped.
        return m_qa.fitStandardCurve(id, y, y, x, r, type, m_nPoints, sortedDEs, sortedEPs, sortedConcs, blendedDEPs,
                                     backCalcConcs, curve, f.rSquared, f.lloq, f.slope, f.lod, cvList, recoveryList);
    }
    return m_qa.fitStandardCurveCIA(id, y, x, r, type, m_nPoints, backCalcConcs, curve, f.rSquared, f.lloq, f.slope,
                                    f.lod, cvList, recoveryList);
}

int OutlierSearch::refit(QString const &id, QList<double> const &y, QList<double> const &x,
                         QList<unsigned char> const &r, QString &fittedID, Figures &f)
{
    // A selecting search selects again and records the winning type and curve as current; any
    // other search fits the caller's type under the given identifier and drops the curve.
    if (selecting()) {
        f.lloq = -1;
        return select(id, y, x, r, fittedID, m_curType, m_curCurve, f);
    }
    fittedID = id;
    QList<QPointF> curve;
    return fitSingle(id, y, x, r, m_callerType, curve, f);
}

SCTypes OutlierSearch::fallbackType() const
{
    // The first candidate type of the matching direction: the type used when no selection gives an
    // LLOQ.
    return rising() ? QuantitativeAnalysis::AutoFitCurves[0] : AutoFitCurvesCIA[0];
}

void OutlierSearch::takeBest(QString const &id)
{
    // Copies the current figures and the outlier list as they are at this moment; the type and
    // curve change only in a selecting search, since only selection sets them.
    m_best.curveId = id;
    if (selecting()) {
        m_best.type = m_curType;
        m_best.curvePoints = m_curCurve;
    }
    m_best.outliers = *m_outliers;
    m_best.lloq = m_cur.lloq;
    m_best.slope = m_cur.slope;
    m_best.lod = m_cur.lod;
    m_best.rSquared = m_cur.rSquared;
}

// Destroys every working curve of the search; also the ones an earlier
// search under the same base left behind.
void OutlierSearch::dropWorkingCurves()
{
    QMap<QString, CurveFit *> &curveFits = m_qa.m_curveFits;
    // erase returns the next iterator, so the loop advances without skipping an entry after a
    // removal.
    for (auto it = curveFits.begin(); it != curveFits.end();) {
        if (it.key().startsWith(m_base)) {
            delete it.value();
            it = curveFits.erase(it);
        } else {
            ++it;
        }
    }
}

// Puts a working model under the caller's identifier. Its working entry goes
// without destroying it; a model the caller kept there is destroyed.
void OutlierSearch::handOver(QString const &workingID, QString const &scID)
{
    QMap<QString, CurveFit *> &curveFits = m_qa.m_curveFits;
    // When the two identifiers are equal, the second take finds nothing and yields nullptr, so the
    // model is put back and nothing is deleted.
    CurveFit *model = curveFits.take(workingID);
    CurveFit *old = curveFits.take(scID);
    if (old != model)
        delete old;
    curveFits.insert(scID, model);
}

int OutlierSearch::run(QString const &scID, SCTypes type, int nPoints, Outputs &out)
{
    m_callerType = type;
    m_curType = type;
    // Searches that do not select always fit with 50 points.
    m_nPoints = selecting() ? nPoints : 50;
    m_outliers = &out.outliers;
    // Every working identifier starts with this base: per caller identifier for a selecting
    // search, per message set otherwise. dropWorkingCurves deletes by this prefix.
    m_base = selecting() ? scID + (rising() ? QStringLiteral("autoInternalTemp$@!")
                                            : QStringLiteral("autoCIAInternalTemp$@!"))
                         : m_msg.name + QStringLiteral("$autoInternalTemp$@!");
    logWith(AlgLog::Info, [&] { return Text::startBanner(m_msg, selecting() && !rising()); });

    // Every failure return leaves no working curve behind.
    auto fail = [&](int status) {
        dropWorkingCurves();
        return status;
    };

    QString firstFittedID;
    bool done = false;
    const int first = firstPhase(scID, out, firstFittedID, done);
    if (first != 0)
        return fail(first);
    // firstPhase has already handed over the model, dropped the working curves and logged; there
    // is nothing left to do.
    if (done)
        return 0;

    // The first fit is the baseline the later phases must beat; firstPhase has already set its
    // type and curve.
    m_best.curveId = firstFittedID;
    m_best.outliers.clear();
    m_best.lloq = out.figures.lloq;
    m_best.slope = out.figures.slope;
    m_best.lod = out.figures.lod;
    m_best.rSquared = out.figures.rSquared;
    // Until a refit replaces them, the current type and curve are the first
    // fit's.
    m_curType = m_best.type;
    m_curCurve = m_best.curvePoints;

    QList<double> predictions;
    // The first model's predictions at every standard give globalPhase its residuals.
    const int evaluated = m_qa.evaluateFittedModel(firstFittedID, m_xCs, predictions);
    if (evaluated != 0) {
        logWith(AlgLog::Critical,
                [&] { return Text::evaluationFailed(m_msg, selecting() ? scID : firstFittedID); });
        return fail(evaluated);
    }

    // The falling automatic fit has always reported the type its selection
    // gave, also when a single fit of the first candidate type replaced it.
    const SCTypes reportedType = selecting() && !rising() ? out.type : m_best.type;
    const int global = globalPhase(predictions, out.figures, firstFittedID, reportedType);
    if (global != 0)
        return fail(global);
    // Pruning runs only when the global phase accepted nothing and its budgets left local
    // removals.
    if (m_acceptedID.isEmpty() && m_localBudget > 0) {
        const int local = pruningLoop();
        if (local != 0)
            return fail(local);
    }

    // A search that does not select reports only the outliers: out.figures still holds the first
    // fit's figures, and every working model is deleted, the accepted one included.
    if (!selecting()) {
        out.outliers = m_best.outliers;
        if (m_acceptedID.isEmpty())
            logWith(AlgLog::Info, [&] { return Text::neverBetter(m_msg, m_callerType, m_best); });
        dropWorkingCurves();
        logWith(AlgLog::Info, [&] {
            return Text::summary(m_msg, m_qa.m_curveFits, m_acceptedID, m_callerType, m_best, m_xCs, m_yResps);
        });
        return 0;
    }

    logWith(AlgLog::Info,
            [&] { return Text::afterPruning(m_msg, m_qa.m_curveFits, m_acceptedID, m_curType, m_cur); });
    // The selecting search returns the best candidate's type, outliers, curve and figures.
    out.type = m_best.type;
    out.outliers = m_best.outliers;
    out.curve = m_best.curvePoints;
    out.figures.lloq = m_best.lloq;
    out.figures.lod = m_best.lod;
    out.figures.slope = m_best.slope;
    out.figures.rSquared = m_best.rSquared;
    if (m_acceptedID.isEmpty())
        logWith(AlgLog::Info, [&] { return Text::neverBetter(m_msg, m_best.type, m_best); });

    int status = 0;
    // value() yields nullptr for a missing identifier, so an absent model is caught before
    // handOver.
    if (m_qa.m_curveFits.value(m_best.curveId, nullptr)) {
        handOver(m_best.curveId, scID);
    } else {
        // The rising fit names the missing model, the falling one the last
        // accepted identifier.
        logWith(AlgLog::Critical, [&] {
            return Text::bestModelMissing(m_msg, rising() ? m_best.curveId : m_acceptedID);
        });
        // The search still drops its working curves and logs the summary before it returns -1.
        status = -1;
    }
    dropWorkingCurves();
    logWith(AlgLog::Info,
            [&] { return Text::summary(m_msg, m_qa.m_curveFits, scID, m_best.type, m_best, m_xCs, m_yResps); });
    return status;
}

// The first fit: a model selection or a fit of the caller's type. Sets done
// when its LLOQ is acceptable at once; a model selection then hands its model
// to scID.
int OutlierSearch::firstPhase(QString const &scID, Outputs &out, QString &firstFittedID, bool &done)
{
    // A single fit writes its figures straight into the caller's outputs through first.
    const QString firstFitID = m_base + QStringLiteral("-firstFit");
    Figures &first = out.figures;
    auto mapLen = [&] { return m_qa.m_curveFits.size(); };
    // A single fit of type under the first-fit identifier: the outlier
    // searches' first fit, and the automatic fits' when no type qualified.
    auto firstSingleFit = [&](SCTypes singleType, QList<QPointF> &curve) {
        const int status = fitSingle(firstFitID, m_yResps, m_xCs, m_reps, singleType, curve, first);
        if (status != 0) {
            logWith(AlgLog::Critical,
                    [&] { return Text::firstFitFailed(m_msg, firstFitID, m_levels, mapLen(), first); });
            return status;
        }
        firstFittedID = firstFitID;
        logWith(AlgLog::Info,
                [&] { return Text::firstFitDone(m_msg, firstFitID, singleType, mapLen(), first, m_levels); });
        return 0;
    };

    if (selecting()) {
        // Selection writes the chosen type and curve straight into the caller's outputs.
        const int status = select(firstFitID, m_yResps, m_xCs, m_reps, firstFittedID, out.type, out.curve, first);
        if (status != 0) {
            logWith(AlgLog::Critical, [&] { return Text::firstSelectionFailed(m_msg, scID); });
            return status;
        }
        logWith(AlgLog::Info, [&] {
            return Text::afterFirstSelection(m_msg, !rising(), firstFittedID, out.type, first);
        });
    } else {
        QList<QPointF> curve;
        const int status = firstSingleFit(m_callerType, curve);
        if (status != 0)
            return status;
    }
    // Sets m_target, which every acceptable() call reads, so it must come before the first check.
    m_qa.FindAcceptableLLOQ(m_xCs, m_reps, m_levels, m_target);

    if (acceptable(first.lloq)) {
        if (!m_qa.m_curveFits.value(firstFittedID, nullptr)) {
            logWith(AlgLog::Critical, [&] { return Text::firstModelMissing(m_msg, firstFitID); });
            return -1;
        }
        // Only a selecting search gives the model to the caller; otherwise the first model is
        // deleted along with the rest.
        if (selecting())
            handOver(firstFittedID, scID);
        dropWorkingCurves();
        const SCTypes acceptedType = selecting() ? out.type : m_callerType;
        logWith(AlgLog::Info,
                [&] { return Text::acceptedAtOnce(m_msg, acceptedType, mapLen(), first, m_levels); });
        done = true;
        return 0;
    }

    if (!selecting()) {
        m_best.type = m_callerType;
        return 0;
    }
    // The selection gave an LLOQ, so its type and curve become the baseline.
    if (first.lloq >= 0) {
        m_best.type = out.type;
        m_best.curvePoints = out.curve;
        return 0;
    }
    // No type qualified: the first type alone, under the first-fit
    // identifier, is what the search starts from.
    QList<QPointF> singleCurve;
    // This overwrites first and firstFittedID with the fallback fit, while out.type keeps the
    // selection's type.
    const int status = firstSingleFit(fallbackType(), singleCurve);
    if (status != 0)
        return status;
    m_best.type = fallbackType();
    m_best.curvePoints = singleCurve;
    return 0;
}

// Removes the standards whose weighted residual from the first fit lies
// beyond the quartile fence (largest first, within the global budget, never
// below two replicates a level) and refits the rest.
int OutlierSearch::globalPhase(QList<double> const &predictions, Figures const &first, QString const &firstFittedID,
                               SCTypes firstReportedType)
{
    WeightedResiduals test;
    // Weighted residuals of the responses from the first model's predictions; from them come the
    // removal candidates and the global and local budgets.
    test.compute(m_qa, m_yResps, m_reps, predictions);
    const WeightedResiduals::Budgets budgets = test.budgets(m_nonblank);
    m_localBudget = budgets.local;

    logWith(AlgLog::Info,
            [&] { return Text::budgets(m_msg, first, m_nonblank, m_levels, budgets, test.median); });
    logWith(AlgLog::Info, [&] { return test.dump(m_xCs, m_yResps, predictions); });
    if (selecting()) {
        logWith(AlgLog::Info, [&] {
            return Text::afterFirstFit(m_msg, m_qa.m_curveFits, firstFittedID, firstReportedType, first);
        });
    }

    // m_outliers points at the caller's list, so removals show there at once.
    m_outliers->clear();
    m_workReps = m_reps;
    m_acceptedID.clear();
    // The rising searches start from the first fit's figures, the falling
    // ones from none; only the automatic fits' reports show the difference.
    m_cur = rising() ? first : Figures();
    // No LLOQ until a refit or the branch below sets one.
    m_cur.lloq = -1;

    // Without candidates, the work lists are the full data, the LLOQ is the first fit's, and
    // m_best keeps the first fit.
    if (test.candidates.isEmpty()) {
        m_workY = m_yResps;
        m_workX = m_xCs;
        m_cur.lloq = first.lloq;
    } else {
        *m_outliers = test.removeLargest(m_qa, m_reps, static_cast<int>(m_xCs.size()), budgets.global, m_workReps);
        m_workY.clear();
        m_workX.clear();
        // The kept standards stay in their original order.
        for (qsizetype i = 0; i < m_xCs.size(); ++i) {
            if (!m_outliers->contains(static_cast<int>(i))) {
                m_workY.append(m_yResps.at(i));
                m_workX.append(m_xCs.at(i));
            }
        }

        // Three removals give the identifier base + "-gOLs=3".
        const QString globalID
            = m_base + QStringLiteral("-gOLs=") + QString::number(static_cast<qint64>(m_outliers->size()));
        // Should the selection qualify no type, the single fit below stays a
        // working curve under this identifier.
        QString globalFittedID = globalID;
        // In a selecting search, globalFittedID becomes the winning model's identifier; otherwise
        // it stays globalID.
        const int status = refit(globalID, m_workY, m_workX, m_workReps, globalFittedID, m_cur);
        if (status != 0) {
            logWith(AlgLog::Critical, [&] { return Text::globalRefitFailed(m_msg, globalID); });
            return status;
        }
        if (acceptable(m_cur.lloq)) {
            m_acceptedID = globalFittedID;
            logWith(AlgLog::Info, [&] { return Text::globalAccepted(m_msg, m_levels, m_acceptedID, m_cur); });
        }
        // After a selection, -1 means that no type gave an LLOQ.
        if (selecting() && m_cur.lloq == -1) {
            // A winner without an LLOQ: the rising fit refits beside it, the
            // falling one over it.
            if (rising())
                globalFittedID = globalID;
            const SCTypes single = fallbackType();
            QList<QPointF> curve;
            const int singleStatus = fitSingle(globalFittedID, m_workY, m_workX, m_workReps, single, curve, m_cur);
            if (singleStatus != 0) {
                logWith(AlgLog::Critical, [&] { return Text::globalSingleFitFailed(m_msg, globalFittedID); });
                return singleStatus;
            }
            // The single fit's curve and type replace those the selection recorded, so takeBest
            // stores the fit that produced m_cur.
            m_curCurve = curve;
            m_curType = single;
        }
        // A tie goes to the refit.
        if (m_best.lloq == -1 || (m_cur.lloq >= 0 && m_cur.lloq <= m_best.lloq))
            takeBest(globalFittedID);
    }

    if (selecting()) {
        logWith(AlgLog::Info, [&] {
            return Text::afterGlobalPhase(m_msg, m_qa.m_curveFits, m_acceptedID, m_curType, m_cur, m_localBudget);
        });
    }
    return 0;
}

// Removes one replicate next to the LLOQ level per iteration and refits the
// rest, until the LLOQ is acceptable, nothing can go or the budget is spent.
int OutlierSearch::pruningLoop()
{
    // The rising outlier search keeps no model it names later, and has always
    // reused an identifier that comes again.
    const bool uniqueIDs = selecting() || !rising();
    for (int l = 0; l < m_localBudget; ++l) {
        QList<double> prunedY;
        QList<double> prunedX;
        QList<unsigned char> prunedReps;
        // p is the pruned point's index in the work lists, or -1 when no replicate can go.
        const int p = m_qa.pruneReplicatesAroundCurrentLLOQ(m_workY, m_workX, m_workReps, m_cur.lloq, prunedY,
                                                            prunedX, prunedReps);
        if (p == -1) {
            logWith(AlgLog::Info, [&] { return Text::pruneFailed(m_msg, l, m_cur.lloq); });
            return 0;
        }
        // o is that point's original index, looked up by its (concentration, response) pair.
        const int o = m_qa.GetOutlierIndex(m_workY, m_workX, p, m_olMap);
        QString localID = m_base + QStringLiteral("-locOLs") + QString::number(o);
        // For example, at l = 2 a second "-locOLs7" becomes "-locOLs7-2".
        if (uniqueIDs && m_usedLocalIDs.contains(localID))
            localID += QStringLiteral("-") + QString::number(l);
        m_usedLocalIDs.insert(localID);

        Figures next;
        QString localFittedID;
        // refit marks next.lloq as -1 until the fit writes one.
        const int status = refit(localID, prunedY, prunedX, prunedReps, localFittedID, next);
        if (selecting()) {
            logWith(AlgLog::Info, [&] {
                return Text::pruned(m_msg, l, p, o, m_workX.at(p), m_workY.at(p), prunedX.size(), prunedY.size(),
                                    m_workX.size(), m_workY.size(), next.lloq, m_cur.lloq);
            });
        }
        if (status != 0) {
            logWith(AlgLog::Info,
                    [&] { return Text::pruningRefitFailed(m_msg, selecting(), status, next.lloq); });
            return status;
        }

        // olIdx appears only in the log messages below.
        const int olIdx = m_qa.UpdateOutlierIndex(m_workY, m_workX, p, m_olMap, *m_outliers);
        // Makes the pruned lists the work set for the next iteration.
        auto takePruned = [&] {
            m_workY = prunedY;
            m_workX = prunedX;
            m_workReps = prunedReps;
        };
        // Strictly lower only: a tie keeps the earlier candidate.
        auto updateBest = [&] {
            // Stores m_acceptedID as the best identifier, so callers set it first.
            if (m_best.lloq == -1 || m_best.lloq > m_cur.lloq)
                takeBest(m_acceptedID);
        };

        // The loop ends here, so the work lists are not needed any more and are not replaced.
        if (acceptable(next.lloq)) {
            m_acceptedID = localFittedID;
            m_cur = next;
            logWith(AlgLog::Info, [&] {
                return Text::pruningAccepted(m_msg, l, m_cur.lloq, next.lloq, olIdx, m_acceptedID);
            });
            updateBest();
            return 0;
        }
        // Both states have an LLOQ, so they can be compared.
        if (m_cur.lloq != -1 && next.lloq != -1) {
            if (next.lloq < m_cur.lloq) {
                logWith(AlgLog::Info, [&] {
                    return Text::pruningBetter(m_msg, l, m_cur.lloq, next.lloq, olIdx, m_acceptedID);
                });
                m_cur = next;
                takePruned();
                m_acceptedID = localFittedID;
                updateBest();
            } else {
                takePruned();
                logWith(AlgLog::Info,
                        [&] { return Text::pruningNoBetter(m_msg, l, m_cur.lloq, next.lloq, olIdx); });
                m_cur = next;
            }
        } else {
            // One of the two LLOQs is missing: the pruned lists are taken, and the new figures are
            // adopted only when they have an LLOQ.
            takePruned();
            if (next.lloq >= 0) {
                m_cur = next;
                m_acceptedID = localFittedID;
                updateBest();
            }
        }
    }
    // The budget is spent without an acceptable LLOQ; the result is m_best.
    return 0;
}
