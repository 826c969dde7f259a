/*
 * Estimates sample concentrations for one well from the curve stored under a standard curve ID,
 * and evaluates that stored curve at given concentrations. Both methods look the curve up in
 * m_curveFits and return -2 when none is stored. estimateConcentration also copies the curve's
 * fitting details into m_fitDetails, asks the model for blended signals, concentrations, intervals
 * and flags, and may log a one-line summary. The summary count lives in file-level state and is
 * shared by all calls in the process.
 */
#include "QuantitativeAnalysis.h"

#include "CurveFit.h"
#include "AlgLog.h"

#include <cstdio>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The program asks for one well at a time; the log gets at most six summary
// lines in a row per curve. Shared by every facade of the process.
QString s_summaryScID;
// Restarts at zero whenever a logged call arrives for a different scID than the one last logged.
int s_summaryCount = 0;

} // namespace

int QuantitativeAnalysis::estimateConcentration(QString const &scID, QList<double> const &dePs,
                                                QList<double> const &epPs, QList<double> const &expectedConcs,
                                                double alpha, QList<double> &blendedDEPs, QList<double> &xCEs,
                                                QList<std::pair<double, double>> &intervals,
                                                QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags)
{
    // value() yields nullptr when no curve has been stored under scID.
    CurveFit *model = m_curveFits.value(scID, nullptr);
    if (!model) {
        reportMissingModel(scID, true);
        return -2;
    }

    // Copied before estimating, so m_fitDetails describes this curve even when the estimation
    // below fails.
    model->FillCurveFittingDetails(m_fitDetails);

    // blendedDEPs is an output the model fills; leftover entries are warned about and dropped so
    // the model starts from an empty list.
    if (!blendedDEPs.isEmpty()) {
        logWith(AlgLog::Warning, [&] {
            return QStringLiteral("Call with non-empty blended sig vector=") + num(blendedDEPs.size())
                + QStringLiteral(" for scID=") + scID;
        });
        blendedDEPs.clear();
    }

    int result = 0;
    // Any nonzero model status counts as failure; result becomes -1, but the summary below can
    // still be logged from whatever the lists hold.
    if (model->ConcentrationByFittedCurve(dePs, epPs, expectedConcs, alpha, blendedDEPs, xCEs, intervals, FCFlags,
                                          BCFlags)
        != 0) {
        // Falls back to stderr when the log is closed, so the failure is still reported.
        if (AlgLog::isOpen()) {
            logWith(AlgLog::Fatal, [&] {
                return QStringLiteral("Fail to compute LC fitted concentration for scID=") + scID;
            });
        } else {
            std::fprintf(stderr, "Fail to compute LC fitted concentration.\n");
            std::fflush(stderr);
        }
        result = -1;
    }

    // The line shows the first entry of each list; with an empty one there is
    // nothing to show.
    const bool listsFilled = !expectedConcs.isEmpty() && !dePs.isEmpty() && !blendedDEPs.isEmpty()
        && !xCEs.isEmpty() && !FCFlags.isEmpty() && !BCFlags.isEmpty();
    if (AlgLog::isOpen() && listsFilled) {
        // A switch of ID restarts the count, so the calls A, A, B, A give the second run of A a
        // fresh count.
        if (scID != s_summaryScID)
            s_summaryCount = 0;
        // Counts 0 through 5 pass.
        if (s_summaryCount <= 5) {
            double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
            model->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
            logWith(AlgLog::Info, [&] {
                return QStringLiteral("estimateConcentration for scID=") + scID + QStringLiteral(" top=")
                    + num(top) + QStringLiteral(" bot=") + num(bottom)
                    + QStringLiteral(" expectedConcs=") + num(expectedConcs.first())
                    + QStringLiteral(" dePs=") + num(dePs.first()) + QStringLiteral(" blendedDEPs=")
                    + num(blendedDEPs.first()) + QStringLiteral(" xCEs=") + num(xCEs.first())
                    + QStringLiteral(" FCFlags=") + num(static_cast<int>(FCFlags.first()))
                    + QStringLiteral(" BCFlags=") + num(static_cast<int>(BCFlags.first()));
            });
            // The ID is recorded only when a line is actually logged.
            s_summaryScID = scID;
            ++s_summaryCount;
        }
    }
    return result;
}

int QuantitativeAnalysis::evaluateFittedModel(QString scID, QList<double> const &concs, QList<double> &responses)
{
    // Cleared first, so responses is empty on the -2 return.
    responses.clear();
    CurveFit *model = m_curveFits.value(scID, nullptr);
    if (!model) {
        reportMissingModel(scID, false);
        return -2;
    }

    responses.reserve(concs.size());
    for (double conc : concs) {
        const double response = model->EvaluateFittedModel(conc);
        // Negative values are only warned about and still appended, so responses keeps one entry
        // per input concentration, in input order.
        if (response < 0) {
            logWith(AlgLog::Warning, [&] {
                return QStringLiteral("Negative response=") + num(response) + QStringLiteral(" for conc=")
                    + num(conc);
            });
        }
        responses.append(response);
    }
    // An empty concs list also returns 0, with responses left empty.
    return 0;
}
