/*
 * Fits competitive standard curves, whose response falls as the concentration rises, then uses
 * them and chooses among candidate types. fitStandardCurveCIA checks the standards and sorts them
 * into ascending concentration through DetectFirstNonBlankConc. It then builds the model for the
 * type and runs, in order, the fit, the back-calculation, LOD and slope, goodness of fit and curve
 * sampling. Only after every step succeeds does it refresh m_fitDetails and replace the model kept
 * under scID. The model-choice operations fit each table type under its own candidate identifier
 * through chooseCandidate, keep one model and delete the rest. estimateConcentrationCIA and
 * checkCompetitativeAssay work on kept or trial models.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "CurveFit.h"
#include "CurveFitCIALogistic.h"
#include "CurveFitCIARobustLogistic.h"
#include "CurveFitCubicSpline.h"
#include "CurveFitLinear.h"
#include "AlgLog.h"
#include "StandardCurveSteps.h"
#include "StatSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <type_traits>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The competitive model class of each supported type; null for any other.
CurveFit *createCompetitiveModel(SCTypes scType)
{
    // Linear and cubic-spline types are also accepted; each 4PL/5PL pair shares one class, and the
    // type itself goes to Initialization.
    switch (scType) {
    case SC_Linear:
        return new CurveFitLinear;
    case SC_CubicSpline:
        return new CurveFitCubicSpline;
    case SC_CIA4PL:
    case SC_CIA5PL:
        return new CurveFitCIALogistic;
    case SC_CIARobust4PL:
    case SC_CIARobust5PL:
        return new CurveFitCIARobustLogistic;
    default:
        return nullptr;
    }
}

// Equal, non-empty lists and replicate counts of at least one that cover
// them exactly: every later step reads the standards level by level.
bool competitiveStandardsWellFormed(QList<double> const &responses, QList<double> const &concs,
                                    QList<unsigned char> const &numReps)
{
    // For example, six concentrations with counts {3, 2, 1} pass; counts {3, 3, 0} fail at the
    // zero, and {3, 2} fail because they cover only five.
    const qsizetype n = concs.size();
    if (n == 0 || responses.size() != n)
        return false;
    // Summed in a 64-bit total so that many counts near 255 cannot wrap before the comparison with
    // n.
    qint64 total = 0;
    for (unsigned char count : numReps) {
        if (count < 1)
            return false;
        total += count;
    }
    return total == n;
}

// One candidate of a model choice, whatever the outcome of its fit.
struct CompetitiveCandidate {
    QString id;
    SCTypes type = SC_CIA4PL;
    // Stays -1 until fitStandardCurveCIA has run for this candidate.
    int status = -1;
    QList<QPointF> curvePoints;
    double rSquared = -1;
    double lloq = -1;
    double slope = -1;
    double lod = -1;
    QList<double> cvList;
    QList<double> recoveryList;
};

// Precision and recovery of the levels above the leading candidate's LLOQ,
// summed for both candidates; the lower sum wins, then the higher R squared,
// then the earlier table position. The CV and recovery lists are in
// ascending level order, the caller's counts highest level first.
qsizetype breakTie(CompetitiveCandidate const &lead, qsizetype leadIndex, CompetitiveCandidate const &tie, qsizetype tieIndex,
                   QList<double> const &responses, QList<double> const &concs, QList<unsigned char> const &numReps)
{
    // Fresh lists are needed because sortConsResps appends without clearing.
    QList<double> sortedConcs;
    QList<double> sortedResponses;
    QuantitativeAnalysis::sortConsResps(concs, responses, sortedConcs, sortedResponses);

    const qsizetype levels = numReps.size();
    double leadScore = 0;
    double tieScore = 0;
    // s starts at the highest-concentration well while g walks the levels from the highest down;
    // numReps is highest first, so level g's count is at levels - 1 - g.
    qsizetype s = sortedConcs.size() - 1;
    for (qsizetype g = lead.cvList.size() - 1; g >= 0; --g) {
        // Scoring stops at the shortest of the lists, at the last level, or when the wells run
        // out.
        if (s < 0 || g >= lead.recoveryList.size() || g >= tie.cvList.size() || g >= tie.recoveryList.size()
            || g >= levels)
            break;
        // Stops on reaching the lead's LLOQ level. With counts {2, 2, 3} and seven wells, the
        // highest level (wells 5 and 6) is scored, s drops to 4, and if that well's concentration
        // equals the LLOQ, scoring ends there.
        if (sortedConcs.at(s) == lead.lloq)
            break;
        // Each level adds its CV and the distance of its recovery from 100, so a recovery of 95 or
        // 105 costs 5 either way.
        leadScore += lead.cvList.at(g) + std::fabs(lead.recoveryList.at(g) - 100);
        tieScore += tie.cvList.at(g) + std::fabs(tie.recoveryList.at(g) - 100);
        s -= numReps.at(levels - 1 - g);
    }

    if (leadScore > tieScore)
        return tieIndex;
    // Equal sums go to the tying candidate only when its R squared is strictly higher; otherwise
    // the lead, which sits earlier in the table, is kept.
    if (leadScore == tieScore && tie.rSquared > lead.rSquared)
        return tieIndex;
    return leadIndex;
}

// Fits every type of the table under "<scID>_<position>_type_<type>" and
// returns the position of the candidate with the lowest LLOQ (ties broken
// as above), or -1 when no candidate has one. A failed candidate keeps -1
// figures and no lists, so it is never chosen.
qsizetype chooseCandidate(QuantitativeAnalysis &qa, QString const &scID, SCTypes const *table, int count,
                          QList<double> const &responses, QList<double> const &concs,
                          QList<unsigned char> const &numReps, int numPoints, QString const &failureLabel,
                          QList<CompetitiveCandidate> &candidates)
{
    // Candidates are fitted in table order; each fit that succeeds leaves its model kept under the
    // candidate identifier.
    for (int i = 0; i < count; ++i) {
        CompetitiveCandidate c;
        c.type = table[i];
        // For scID "A" the second table entry is fitted under "A_1_type_" followed by its type's
        // integer value, so candidates never share an identifier with scID.
        c.id = scID + QStringLiteral("_") + QString::number(i) + QStringLiteral("_type_")
            + QString::number(static_cast<int>(c.type));
        QList<double> backCalcConcs;
        c.status = qa.fitStandardCurveCIA(c.id, responses, concs, numReps, c.type, numPoints, backCalcConcs,
                                          c.curvePoints, c.rSquared, c.lloq, c.slope, c.lod, c.cvList,
                                          c.recoveryList);
        if (c.status != 0) {
            logWith(AlgLog::Critical, [&] {
                return c.id + failureLabel + num(c.rSquared) + QStringLiteral(",lloq=") + num(c.lloq)
                    + QStringLiteral(",slope=") + num(c.slope) + QStringLiteral(",lod=") + num(c.lod);
            });
            // The reset gives a failed candidate an LLOQ of -1, which the selection below skips.
            c.rSquared = c.lloq = c.slope = c.lod = -1;
            c.cvList.clear();
            c.recoveryList.clear();
            c.curvePoints.clear();
        }
        candidates.append(c);
    }

    qsizetype lead = -1;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const double lloq = candidates.at(i).lloq;
        // Only LLOQs from 0 up to below 1e10 count, and the strict comparison keeps the earliest
        // of equal LLOQs as the lead.
        if (lloq >= 0 && lloq < 1e10 && (lead < 0 || lloq < candidates.at(lead).lloq))
            lead = i;
    }
    if (lead < 0)
        return -1;

    // Every candidate before the lead has a higher or excluded LLOQ, so the first tie found comes
    // after it and is the only one compared.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (i != lead && candidates.at(i).lloq >= 0 && candidates.at(i).lloq == candidates.at(lead).lloq)
            return breakTie(candidates.at(lead), lead, candidates.at(i), i, responses, concs, numReps);
    }
    return lead;
}

// Destroys the models of every candidate but the one at keep.
void dropCompetitiveCandidates(QuantitativeAnalysis &qa, QList<CompetitiveCandidate> const &candidates, qsizetype keep)
{
    // A failed candidate has no entry, so take() returns null and the delete does nothing; with
    // keep at -1, every candidate's model goes.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (i != keep)
            delete qa.m_curveFits.take(candidates.at(i).id);
    }
}

// The writable counts may exceed the tables' storage.
template<std::size_t N>
int tableCount(SCTypes const (&)[N], int count)
{
    // For example, a count of 7 on a four-entry table gives 4, and a negative count gives 0.
    return std::clamp(count, 0, static_cast<int>(N));
}

} // namespace

int QuantitativeAnalysis::DetectFirstNonBlankConc(QList<double> const &responses, QList<double> const &concs,
                                                  QList<unsigned char> const &numReps,
                                                  QList<double> &sortedResponses, QList<double> &sortedConcs,
                                                  QList<unsigned char> &sortedNumReps, double &firstNonblankConc)
{
    // The length check comes before anything is appended, so a mismatch leaves the outputs
    // untouched.
    if (responses.size() != concs.size())
        return -1;

    // Responses and concentrations are appended pairwise in the sort's order, so each response
    // stays with its concentration.
    const std::vector<std::size_t> order = SortIndexesByValue(std::vector<double>(concs.cbegin(), concs.cend()));
    for (std::size_t index : order) {
        sortedResponses.append(responses.at(static_cast<qsizetype>(index)));
        sortedConcs.append(concs.at(static_cast<qsizetype>(index)));
    }
    // The counts arrive highest level first; the wells are now lowest first.
    for (auto it = numReps.crbegin(); it != numReps.crend(); ++it)
        sortedNumReps.append(*it);

    // With no positive concentration the value stays 100000.
    firstNonblankConc = 100000;
    for (double c : concs) {
        if (c > 0 && c < firstNonblankConc)
            firstNonblankConc = c;
    }

    // A zero concentration would sit at minus infinity on the log scale.
    if (!sortedConcs.isEmpty()) {
        // For example, a first non-blank of 0.05 gives blanks 0.0005, and one of 10 caps them at
        // 0.001; only exact zeros are replaced.
        const double blank = std::min(0.001, firstNonblankConc / 100);
        for (double &c : sortedConcs) {
            if (c == 0)
                c = blank;
        }
    }
    return 0;
}

int QuantitativeAnalysis::fitStandardCurveCIA(QString scID, QList<double> const &responses, QList<double> concs,
                                              QList<unsigned char> numReps, SCTypes scType, int numPoints,
                                              QList<double> &backCalcConcs, QList<QPointF> &curvePoints,
                                              double &rSquared, double &lloq, double &slope, double &lod,
                                              QList<double> &cvList, QList<double> &recoveryList)
{
    // backCalcConcs and slope are reset before any check, so every failure returns them empty and
    // 0; the other figures may hold whatever a failed step wrote.
    const int type = static_cast<int>(scType);
    backCalcConcs.clear();
    slope = 0;

    // Models read the caller's record on every fit; without one there is no fit.
    if (!m_params) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("fitStandardCurveCIA: Analysis parameters are not set for scID=") + scID;
        });
        return -1;
    }

    // Built only for the log.
    auto fitFailure = [&] {
        return QStringLiteral("fitStandardCurveCIA: Fail to fit the model for scType ") + num(type)
            + QStringLiteral(" for scID=") + scID;
    };
    if (!competitiveStandardsWellFormed(responses, concs, numReps)) {
        logWith(AlgLog::Fatal, fitFailure);
        return -1;
    }

    QList<double> sortedResponses;
    QList<double> sortedConcs;
    QList<unsigned char> sortedReps;
    double firstNonblankConc = 100000;
    // The return value is ignored: the length check above has already passed.
    DetectFirstNonBlankConc(responses, concs, numReps, sortedResponses, sortedConcs, sortedReps, firstNonblankConc);

    // The curve is sampled from the first concentration above this threshold,
    // which passes over blanks and their replacements; all-blank standards
    // give no curve.
    const double threshold = std::min(0.001, 0.5 * firstNonblankConc);
    const auto lowest = std::find_if(sortedConcs.cbegin(), sortedConcs.cend(),
                                     [threshold](double c) { return c > threshold; });
    if (lowest == sortedConcs.cend()) {
        logWith(AlgLog::Fatal, fitFailure);
        return -1;
    }

    AlgConfig *config = AlgConfig::GetAlgConfig();
    // The configuration can raise the iteration count above 2000 and lower the tolerance below
    // 1e-5, never the other way; without a configuration, those bounds and the top-down flag are
    // used.
    const int maxIters = config ? std::max(config->CurveFittingMaxIters, 2000) : 2000;
    const double maxTol = config ? std::min(config->CurveFittingMaxTol, 1e-5) : 1e-5;
    const bool lloqTopDown = config ? config->LLOQCalculationDir : true;

    // The unique_ptr deletes the new model on every early return below.
    std::unique_ptr<CurveFit> model(createCompetitiveModel(scType));
    if (!model) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("fitStandardCurveCIA: Not supported standard curve type ") + num(type)
                + QStringLiteral(" for scID=") + scID;
        });
        return -2;
    }

    // A failed step drops the new model: the curve kept under scID and the
    // details of the last successful fit stay as they were.
    const CF_WeightMode weightMode = scType == SC_CIARobust4PL || scType == SC_CIARobust5PL
        ? CF_WeightInverseY
        : CF_WeightInverseYSquared;
    // Robust types weight by 1/y, all others by 1/y squared.
    if (model->Initialization(weightMode, scType, maxIters, maxTol) != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("fitStandardCurveCIA: Fail to initialize curve fitting instance for scID=") + scID;
        });
        return -1;
    }

    model->SetQuantitativeAnalysisParams(m_params);
    // The sorted responses fill all three response slots of the cache.
    model->CacheStandardSamplesInfo(sortedResponses, sortedResponses, sortedResponses, sortedConcs, sortedReps);
    if (model->FitLogisticCurves(sortedResponses, sortedConcs, 0, 0, 0) != 0) {
        logWith(AlgLog::Fatal, fitFailure);
        return -1;
    }

    if (model->ConcentrationByFittedCurveCIA(sortedResponses, backCalcConcs) != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("fitStandardCurveCIA: Fail to compute model fitted concentration for scType ")
                + num(type) + QStringLiteral(" for scID=") + scID;
        });
        return -1;
    }

    double workingSlope = 0;
    // The slope goes to a local and reaches the caller only after goodness of fit succeeds.
    if (model->CalculatePlateLoDSlopeCIA(sortedResponses, sortedConcs, sortedReps, firstNonblankConc, lod,
                                         workingSlope)
        != 0) {
        StandardCurveSteps::reportFailedStep("Fail to compute LOD and slopeDEs of fit for LC fitted model", type, scID);
        return -1;
    }

    if (model->CalculateStdGoFCIA(sortedResponses, sortedConcs, backCalcConcs, sortedReps, lloqTopDown,
                                  firstNonblankConc, rSquared, lloq, cvList, recoveryList)
        != 0) {
        StandardCurveSteps::reportFailedStep("Fail to compute goodness of fit for LC fitted model", type, scID);
        return -1;
    }

    slope = workingSlope;
    logWith(AlgLog::Info, [&] {
        return QStringLiteral("fitStandardCurveCIA:: Stat for fitted scType: ") + num(type) + QStringLiteral(" for scID=")
            + scID + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LLOQ=") + num(lloq)
            + QStringLiteral(" LOD=") + num(lod) + QStringLiteral(" slopeDEs=") + num(workingSlope)
            + QStringLiteral(" slopeCurve=") + num(slope);
    });

    // With no points requested nothing is sampled.
    if (StandardCurveSteps::placeCurvePoints(curvePoints, numPoints, *lowest, sortedConcs.last(), scType)) {
        if (model->InterpolateStandardCurve(curvePoints) != 0) {
            logWith(AlgLog::Fatal, [&] {
                return QStringLiteral("Fail to create standard curve with interpolation of points: ") + num(type)
                    + QStringLiteral(" for scID=") + scID;
            });
            return -1;
        }
    }

    // Commit order: the details first, then the model previously kept under scID is deleted
    // (take() gives null when there is none), then the new one is kept.
    model->FillCurveFittingDetails(m_fitDetails);
    delete m_curveFits.take(scID);
    m_curveFits.insert(scID, model.release());
    return 0;
}

int QuantitativeAnalysis::estimateConcentrationCIA(QString const &scID, QList<double> const &responses,
                                                   QList<double> const &expectedConcs, double alpha,
                                                   QList<double> &concs, QList<std::pair<double, double>> &intervals,
                                                   QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags)
{
    // The missing-model report is inline here so that the log line names this operation.
    CurveFit *model = m_curveFits.value(scID, nullptr);
    if (!model) {
        if (AlgLog::isOpen()) {
            logWith(AlgLog::Fatal, [&] {
                return QStringLiteral("estimateConcentrationCIA: No standard curve object associated with ID for scID=")
                    + scID;
            });
        } else {
            std::fprintf(stderr, "No standard curve object associated with ID:.\n");
            std::fflush(stderr);
        }
        return -2;
    }

    // The program reads the details of the curve it is using.
    model->FillCurveFittingDetails(m_fitDetails);

    if (model->ConcentrationByFittedCurveCIA(responses, expectedConcs, alpha, concs, intervals, FCFlags, BCFlags)
        != 0) {
        if (AlgLog::isOpen()) {
            logWith(AlgLog::Fatal, [&] {
                return QStringLiteral("estimateConcentrationCIA: Fail to compute LC fitted concentration for scID=")
                    + scID;
            });
        } else {
            std::fprintf(stderr, "Fail to compute LC fitted concentration.\n");
            std::fflush(stderr);
        }
        return -1;
    }

    if (AlgLog::isOpen()) {
        // The parameters are read only for the log line.
        double top = 0, bottom = 0, ic50 = 0, hill = 0, asym = 0;
        model->GetCurveParameters(top, bottom, ic50, hill, asym);
        // An empty list has no first or last entry to show.
        auto ends = [](QString const &label, auto const &list) {
            QString first;
            QString last;
            if (!list.isEmpty()) {
                // Doubles are printed as they are; flag enums are printed by their integer value.
                if constexpr (std::is_floating_point_v<std::decay_t<decltype(list.first())>>) {
                    first = num(list.first());
                    last = num(list.last());
                } else {
                    first = num(static_cast<int>(list.first()));
                    last = num(static_cast<int>(list.last()));
                }
            }
            return QStringLiteral(" ") + label + QStringLiteral("0=") + first + QStringLiteral(" ") + label
                + QStringLiteral("N=") + last;
        };
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("estimateConcentration for scID=") + scID + QStringLiteral(" top=") + num(top)
                + QStringLiteral(" bot=") + num(bottom) + QStringLiteral(" ic50=") + num(ic50)
                + QStringLiteral(" slope=") + num(hill) + QStringLiteral(" asy=") + num(asym)
                + QStringLiteral("\n") + ends(QStringLiteral("expectConcs"), expectedConcs)
                + ends(QStringLiteral("resp"), responses) + ends(QStringLiteral("bcConc"), concs)
                + ends(QStringLiteral("FCFlags"), FCFlags) + ends(QStringLiteral("BCFlags"), BCFlags);
        });
    }
    return 0;
}

bool QuantitativeAnalysis::checkCompetitativeAssay(QList<double> const &responses, QList<double> concs,
                                                   QList<unsigned char> numReps)
{
    // The trial identifier ends in the robust 4PL type's integer value, so each trial replaces the
    // previous one.
    const QString trialID
        = QStringLiteral("checkCompetitativeAssay_") + QString::number(static_cast<int>(SC_CIARobust4PL));
    QList<double> backCalcConcs;
    QList<QPointF> curvePoints;
    QList<double> cvList;
    QList<double> recoveryList;
    double rSquared = -1;
    double lloq = -1;
    double slope = -1;
    double lod = -1;
    // A successful trial also overwrites m_fitDetails; after a failure the details are stale, but
    // the status test makes the result false anyway.
    const int status = fitStandardCurveCIA(trialID, responses, concs, numReps, SC_CIARobust4PL, 50, backCalcConcs,
                                           curvePoints, rSquared, lloq, slope, lod, cvList, recoveryList);
    // Both the curve and the standards must fall; a slope that is not a
    // number does not count against it.
    const bool competitive = status == 0 && !(m_fitDetails.hillSlope >= 0) && !(slope >= 0);
    logWith(AlgLog::Info, [&] {
        return trialID + QStringLiteral(": rsq=") + num(rSquared) + QStringLiteral(",lloq=") + num(lloq)
            + QStringLiteral(",slopeDEs=") + num(slope) + QStringLiteral(",lod=") + num(lod)
            + QStringLiteral(", top=") + num(m_fitDetails.top) + QStringLiteral(", bot=") + num(m_fitDetails.bottom)
            + QStringLiteral(", hillSlope=") + num(m_fitDetails.hillSlope) + QStringLiteral(", ic50=")
            + num(m_fitDetails.ic50) + QStringLiteral(", res=") + num(status) + QStringLiteral(", bCIAssay=")
            + num(competitive ? 1 : 0);
    });
    return competitive;
}

int QuantitativeAnalysis::sortConsResps(QList<double> const &keys, QList<double> const &companions,
                                        QList<double> &sortedKeys, QList<double> &sortedCompanions)
{
    // Outputs are appended, not cleared, so callers pass empty lists.
    if (keys.size() != companions.size())
        return -1;
    const std::vector<std::size_t> order = SortIndexesByValue(std::vector<double>(keys.cbegin(), keys.cend()));
    for (std::size_t index : order) {
        sortedKeys.append(keys.at(static_cast<qsizetype>(index)));
        sortedCompanions.append(companions.at(static_cast<qsizetype>(index)));
    }
    return 0;
}

int QuantitativeAnalysis::optFitWLSCIA(QString scID, QList<double> const &responses, QList<double> const &concs,
                                       QList<unsigned char> const &numReps, int numPoints, QString &optScID,
                                       SCTypes &optType, QList<QPointF> &curvePoints, double &rSquared,
                                       double &lloq, double &slope, double &lod)
{
    QList<CompetitiveCandidate> candidates;
    // Candidate lists hold copies of each fit's outputs, so they stay readable after the models
    // are dropped.
    const qsizetype chosen = chooseCandidate(*this, scID, AutoFitCurvesCIA,
                                             tableCount(AutoFitCurvesCIA, AutoFitCurvesCIANum), responses, concs,
                                             numReps, numPoints, QStringLiteral(" optFitWLSCIA: rsq="), candidates);
    dropCompetitiveCandidates(*this, candidates, chosen);

    if (chosen < 0) {
        rSquared = lloq = slope = lod = -1;
        logWith(AlgLog::Warning, [&] {
            return scID + QStringLiteral(" optFitWLSCIA: Not able to find an optimal model out of all available models");
        });
        // Without a choice, the last candidate's status is returned, or 0 for an empty table;
        // optScID, optType and curvePoints keep the caller's values.
        return candidates.isEmpty() ? 0 : candidates.last().status;
    }

    CompetitiveCandidate const &c = candidates.at(chosen);
    optScID = c.id;
    optType = c.type;
    curvePoints = c.curvePoints;
    rSquared = c.rSquared;
    lloq = c.lloq;
    slope = c.slope;
    lod = c.lod;
    // Always 0: only a candidate whose fit succeeded keeps a valid LLOQ.
    return c.status;
}

int QuantitativeAnalysis::bestCurveFitCIA(QString scID, QList<double> const &responses, QList<double> concs,
                                          QList<unsigned char> numReps, int numPoints, SCTypes &type,
                                          QList<QPointF> &curvePoints, double &rSquared, double &lloq,
                                          double &slope, double &lod)
{
    QList<CompetitiveCandidate> candidates;
    const qsizetype chosen = chooseCandidate(*this, scID, BestFitCurvesCIA,
                                             tableCount(BestFitCurvesCIA, BestFitCurvesCIANum), responses, concs,
                                             numReps, numPoints, QStringLiteral(" bestCurveFitCIA: rsq="),
                                             candidates);
    dropCompetitiveCandidates(*this, candidates, chosen);

    QString chosenID;
    if (chosen < 0) {
        rSquared = lloq = slope = lod = -1;
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("bestCurveFitCIA for ") + scID
                + QStringLiteral(": Not able to find an optimal model out of all available models");
        });
    } else {
        CompetitiveCandidate const &c = candidates.at(chosen);
        chosenID = c.id;
        type = c.type;
        curvePoints = c.curvePoints;
        rSquared = c.rSquared;
        lloq = c.lloq;
        slope = c.slope;
        lod = c.lod;
    }

    // The chosen model leaves its candidate identifier and is moved under scID.
    CurveFit *model = chosen < 0 ? nullptr : m_curveFits.take(chosenID);
    // With no candidate chosen, the figures are -1, type and curvePoints keep the caller's values,
    // and the model kept under scID stays.
    if (!model) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("bestCurveFit: Internal state is wrong with optSC object not found in the map with name ")
                + chosenID;
        });
        return -1;
    }
    // Any model already under scID is deleted before the chosen one takes its place.
    delete m_curveFits.take(scID);
    m_curveFits.insert(scID, model);
    return candidates.at(chosen).status;
}
