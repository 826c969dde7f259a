/*
 * Fits a standard curve of the requested type to a well's standards and stores it under the curve
 * ID. fitStandardCurve checks the standards, sorts and blends DE and EP signals with DEPsC, builds
 * the model for the type, then initializes it, fits it, back-calculates the standards, computes
 * LOD and slope, then goodness of fit, and finally samples curve points. Any failing step returns
 * before the model is stored. On success it replaces and deletes the curve kept under scID and
 * refreshes m_fitDetails; AlgConfig values, with defaults when there is no config, set iteration
 * limits, tolerance, blend choice and LLOQ direction.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "CurveFit.h"
#include "CurveFit4PL.h"
#include "CurveFit5PL.h"
#include "CurveFit5PLStdFormula.h"
#include "CurveFitCubicSpline.h"
#include "CurveFitLinear.h"
#include "CurveFitRobust4PL.h"
#include "CurveFitRobust5PL.h"
#include "CurveFitUni4PL.h"
#include "CurveFitUni5PL.h"
#include "DEPsC.h"
#include "AlgLog.h"
#include "StandardCurveSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The model class of each supported type; null for any other value.
CurveFit *createModel(SCTypes scType)
{
    // The caller takes ownership of the returned object.
    switch (scType) {
    case SC_Linear:
        return new CurveFitLinear;
    case SC_CubicSpline:
        return new CurveFitCubicSpline;
    case SC_Uni4PL:
        return new CurveFitUni4PL;
    case SC_Uni5PL:
        return new CurveFitUni5PL;
    case SC_TwoComponent4PL:
        return new CurveFit4PL;
    case SC_TwoComponent5PL:
        return new CurveFit5PL;
    case SC_Robust4PL:
        return new CurveFitRobust4PL;
    case SC_Robust5PL:
        return new CurveFitRobust5PL;
    // Both standard-formula types map to one class; scType is passed to Initialization later.
    case SC_StdFormula4PL:
    case SC_StdFormula5PL:
        return new CurveFit5PLStdFormula;
    default:
        return nullptr;
    }
}

// Equal, non-empty lists and replicate counts of at least one that cover
// them exactly: the blends, the "Blending" line and the curve sampling all
// read the first and last standard.
bool standardsWellFormed(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                         QList<unsigned char> const &numReps)
{
    // Example: three concentrations with numReps {2, 1} sum to 3 and pass; {2, 2} fails on the
    // total and {3, 0} on the zero count.
    const qsizetype n = concs.size();
    if (n == 0 || DEs.size() != n || EPs.size() != n)
        return false;
    // Summed in 64 bits so a long list of counts cannot overflow the total.
    qint64 total = 0;
    for (unsigned char count : numReps) {
        if (count < 1)
            return false;
        total += count;
    }
    return total == n;
}

} // namespace

int QuantitativeAnalysis::fitStandardCurve(QString scID, QList<double> const &stdDEs, QList<double> const &stdEPs,
                                           QList<double> stdConcs, QList<unsigned char> numReps, SCTypes scType,
                                           int numPoints, QList<double> &sortedDEs, QList<double> &sortedEPs,
                                           QList<double> &sortedConcs, QList<double> &blendedDEPs,
                                           QList<double> &backCalcConcs, QList<QPointF> &curvePoints,
                                           double &rSquared, double &lloq, double &slope, double &lod,
                                           QList<double> &cvList, QList<double> &recoveryList)
{
    // Integer form of scType, used only in log lines and failure reports.
    const int type = static_cast<int>(scType);
    AlgConfig *config = AlgConfig::GetAlgConfig();
    double mConc = 0;
    double mRatio = 0;
    double mDEP = 0;
    // Only BlendStdDEsOnly receives this; with the other blends it stays at -1.
    double firstNonblankConc = -1;
    // The sorted, blended, CV and recovery outputs are emptied first, so every early return leaves
    // them empty.
    sortedDEs.resize(0);
    sortedEPs.resize(0);
    sortedConcs.resize(0);
    blendedDEPs.resize(0);
    cvList.resize(0);
    recoveryList.resize(0);

    // Models read the caller's record on every fit; without one there is no fit.
    if (!m_params) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Analysis parameters are not set; cannot fit scID=") + scID
                + QStringLiteral(" and scType=") + num(type);
        });
        slope = 0;
        return -1;
    }

    QList<unsigned char> blendedReps;
    int status = -1;
    // Malformed standards skip blending and leave status at -1, which is reported below as a blend
    // failure.
    if (standardsWellFormed(stdDEs, stdEPs, stdConcs, numReps)) {
        DEPsC blender;
        // Two-component types always use BlendStdDEP whatever the config says; other types use the
        // DE-only blend when either config flag is set, and the strict blend otherwise, including
        // when there is no config.
        if (scType == SC_TwoComponent4PL || scType == SC_TwoComponent5PL) {
            status = blender.BlendStdDEP(stdDEs, stdEPs, stdConcs, numReps, sortedDEs, sortedEPs, blendedDEPs,
                                         sortedConcs, blendedReps, mConc, mRatio, mDEP);
        } else if (config && (config->NivoSignalDetection || config->FixedDeEpBlend)) {
            status = blender.BlendStdDEsOnly(stdDEs, stdEPs, stdConcs, numReps, sortedDEs, sortedEPs,
                                             blendedDEPs, sortedConcs, blendedReps, mConc, mRatio, mDEP,
                                             firstNonblankConc);
        } else {
            status = blender.BlendStdDEPStrict(stdDEs, stdEPs, stdConcs, numReps, sortedDEs, sortedEPs,
                                               blendedDEPs, sortedConcs, blendedReps, mConc, mRatio, mDEP);
        }
    }

    // The curve is sampled from the first concentration above this threshold;
    // standards without one (all blanks under the DE-only blend) give no curve.
    const double threshold = std::min(0.001, 0.5 * firstNonblankConc);
    // Example: firstNonblankConc 0.01 gives threshold 0.001, 0.0004 gives 0.0002, and the default
    // -1 gives -0.5, so only negative concentrations are then skipped. upper_bound needs
    // sortedConcs in ascending order.
    const auto lowest = std::upper_bound(sortedConcs.cbegin(), sortedConcs.cend(), threshold);
    // Only turns a successful blend into a failure; a failed blend is already nonzero.
    if (status == 0 && lowest == sortedConcs.cend())
        status = -1;

    if (status != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Fail to calulate blended DEPs from DEs and EPs for scID=") + scID
                + QStringLiteral(" and scType=") + num(type);
        });
        slope = 0;
        return -1;
    }

    logWith(AlgLog::Info, [&] {
        return QStringLiteral("Blending scID=") + scID + QStringLiteral(" and scType=") + num(type)
            + QStringLiteral(" mConc=") + num(mConc) + QStringLiteral(" mRatio=") + num(mRatio)
            + QStringLiteral(" mDEP=") + num(mDEP) + QStringLiteral(" sortCs[0]=")
            + num(sortedConcs.first()) + QStringLiteral(" sortCs[end]=") + num(sortedConcs.last())
            + QStringLiteral(" firstNonblankConc=") + num(firstNonblankConc);
    });

    // Config can only raise the iteration limit above 2000 and only lower the tolerance below
    // 1e-5; a configured tolerance of 1e-3 still yields 1e-5.
    const int maxIters = config ? std::max(config->CurveFittingMaxIters, 2000) : 2000;
    double maxTol = config ? std::min(config->CurveFittingMaxTol, 1e-5) : 1e-5;
    // A zero or negative configured threshold becomes -1.
    const int deThreshold = config && config->SlopeLODDEThreshold > 0 ? config->SlopeLODDEThreshold : -1;
    // Without a config the LLOQ is searched top-down.
    const bool lloqTopDown = config ? config->LLOQCalculationDir : true;

    std::unique_ptr<CurveFit> model(createModel(scType));
    if (!model) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Not supported standard curve type: ") + num(type) + QStringLiteral(" for scID=")
                + scID;
        });
        slope = 0;
        return -2;
    }

    // These three 5PL types fit with a hundredfold tighter tolerance, e.g. 1e-5 becomes 1e-7; the
    // two-component 5PL and standard-formula 4PL types keep the base value.
    if (scType == SC_Uni5PL || scType == SC_Robust5PL || scType == SC_StdFormula5PL)
        maxTol /= 100;
    // Robust types weight residuals by 1/y, all others by 1/y squared.
    const CF_WeightMode weightMode = scType == SC_Robust4PL || scType == SC_Robust5PL ? CF_WeightInverseY
                                                                                        : CF_WeightInverseYSquared;

    // A failed step drops the new model: the curve kept under scID and the
    // details of the last successful fit stay as they were.
    if (model->Initialization(weightMode, scType, maxIters, maxTol) != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Fail to initialize curve fitting instance for scID=") + scID;
        });
        slope = 0;
        return -1;
    }

    // m_params was checked non-null above.
    model->SetQuantitativeAnalysisParams(m_params);
    model->CacheStandardSamplesInfo(sortedDEs, sortedEPs, blendedDEPs, sortedConcs, blendedReps);
    if (model->FitLogisticCurves(blendedDEPs, sortedConcs, mConc, mRatio, mDEP) != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Fail to fit the model for scType: ") + num(type) + QStringLiteral(" for scID=")
                + scID;
        });
        slope = 0;
        return -1;
    }

    // Back-calculates the standards' concentrations from their blended signals into backCalcConcs,
    // which the goodness-of-fit step reads.
    if (model->ConcentrationByFittedCurve(blendedDEPs, backCalcConcs) != 0) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("Fail to compute model fitted concentration for scType: ") + num(type)
                + QStringLiteral(" for scID=") + scID;
        });
        slope = 0;
        return -1;
    }

    // slope stays 0 through the two steps below and takes the DE slope only after goodness of fit
    // succeeds, so either failure returns with slope 0.
    slope = 0;
    double deSlope = 0;
    // deThreshold is -1 when the config gives no positive value.
    if (model->CalculatePlateLoDSlope(sortedDEs, sortedConcs, blendedReps, firstNonblankConc, deThreshold, lod,
                                      deSlope)
        != 0) {
        // Unlike the earlier steps, failures here are reported through StandardCurveSteps rather
        // than logged directly.
        StandardCurveSteps::reportFailedStep("Fail to compute LOD and slopeDEs of fit for LC fitted model", type, scID);
        return -1;
    }

    if (model->CalculateStdGoF(blendedDEPs, sortedConcs, backCalcConcs, blendedReps, lloqTopDown,
                               firstNonblankConc, rSquared, lloq, cvList, recoveryList)
        != 0) {
        StandardCurveSteps::reportFailedStep("Fail to compute goodness of fit for LC fitted model", type, scID);
        return -1;
    }
    logWith(AlgLog::Info, [&] {
        return QStringLiteral("Stat for fitted scType: ") + num(type) + QStringLiteral(" for scID=") + scID
            + QStringLiteral(" RSquared=") + num(rSquared) + QStringLiteral(" LLOQ=") + num(lloq)
            + QStringLiteral(" LOD=") + num(lod) + QStringLiteral(" slopeDEs=") + num(deSlope)
            + QStringLiteral(" slopeCurve=") + num(slope);
    });

    slope = deSlope;

    // With no points requested nothing is sampled.
    if (StandardCurveSteps::placeCurvePoints(curvePoints, numPoints, *lowest, sortedConcs.last(), scType))
        model->InterpolateStandardCurve(curvePoints);

    // Details are refreshed only once every step has succeeded.
    model->FillCurveFittingDetails(m_fitDetails);
    // take removes the old curve and returns null when there was none, and deleting null does
    // nothing; release then hands ownership of the new model to m_curveFits.
    CurveFit *previous = m_curveFits.take(scID);
    delete previous;
    m_curveFits.insert(scID, model.release());
    return 0;
}
