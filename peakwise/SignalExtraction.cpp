/*
 * Computes one sample's signal over several time scales. For each scale, the bins are summed by
 * scale / baseScale, reusing the previous scale's sums when that factor divides the new one. A
 * background level comes from one of three estimators chosen by AlgConfig, and DetectDeeps counts
 * events on the summed series. The per-scale counts are then combined, either by the mean of the
 * first and last scales or by adaptiveWeightedSignal. Noise, photons, raw events, threshold and
 * positions are reported for scale 40, or for index 1 when 40 is absent. extractSampleSignal only
 * estimates robust noise, and detectPhotonBursts writes nothing.
 */
#include "SignalExtraction.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "DetectDeeps.h"
#include "NoiseEst.h"
#include "PeakwiseHelpers.h"
#include "Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

using AlgLog::logWith;
using AlgLog::num;

namespace {

// The scale whose noise, threshold, photons and positions are reported.
constexpr int kReportScale = 40;

} // namespace

// Only the pointer is stored; the parameters are neither owned nor copied.
SignalExtraction::SignalExtraction(AnalysisParams *params)
    : params(params)
{
}

SignalExtraction::~SignalExtraction() = default;

int SignalExtraction::extractMultiscaleSignal(const QList<ushort> &bins, const QList<int> &scales, ushort baseScale,
                                              double &signal, double &noiseLevel, double &deThreshold,
                                              double &photons, int &rawEvents, QList<int> &eventPositions)
{
    // The reported scale is 40 wherever it sits in the list: {10, 20, 40, 80} gives index 2.
    // Without 40, index 1 is used, so {10, 30} reports 30.
    qsizetype baseIndex = scales.indexOf(kReportScale);
    if (baseIndex < 0) {
        if (scales.size() < 2) {
            logWith(AlgLog::Critical, [&] {
                return QLatin1String("extractMultiscaleSignal: no base scale among ") + num(int(scales.size()))
                    + QLatin1String(" scales: a list without 40 needs at least two");
            });
            return -1;
        }
        baseIndex = 1;
    }
    // This is checked because every scale is divided by baseScale below.
    if (baseScale == 0) {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("extractMultiscaleSignal: base scale 0 cannot be summed");
        });
        return -1;
    }

    DetectDeeps deeps(params);
    Utils utils;
    QList<double> noises;
    QList<double> photonList;
    QList<double> scaleSignals;
    QList<int> rawCounts;
    QList<ushort> summed;
    QList<double> noiseLevels;
    QList<int> positions;

    // Each scale's sums are built from the previous scale's when it divides
    // them: saturated 16-bit sums compose exactly, and so do the dropped
    // tails, so the series equal those summed afresh from the base.
    int previousFactor = 0;
    for (qsizetype i = 0; i < scales.size(); ++i) {
        const int scale = scales.at(i);
        // This is integer division: scale 40 over base 10 gives factor 4, and a scale below
        // baseScale gives 0.
        const int factor = scale / int(baseScale);
        const int previous = std::max(previousFactor, 1);
        QList<ushort> next;
        // Scales 10, 20, 40 on base 10 give factors 1, 2, 4. The first series is summed from bins
        // by 1, the second from that series by 2, and the third from the 20-series by 2 again. A
        // factor the previous one does not divide, such as 30 after 20, is summed from bins
        // directly.
        if (previousFactor > 0 && factor >= previous && factor % previous == 0)
            utils.Rebinning(summed, factor / previous, next);
        else
            utils.Rebinning(bins, factor, next);
        summed = next;
        previousFactor = std::max(factor, 1);

        double level = 0.0;
        // A failure is only logged: level keeps what the estimate left (0 when there are too few
        // bins), and detection still runs on it.
        if (estimateBkgNoiseLevel(summed, level, noiseLevels, scale, baseScale) != 0)
            logWith(AlgLog::Critical, [&] {
                return QLatin1String("estimateBkgNoiseLevel failed at binsize scale=") + num(scale);
            });

        // Cleared for each scale so that only the base scale's positions reach eventPositions.
        positions.clear();
        double count = 0.0;
        double scalePhotons = 0.0;
        if (deeps.DetectDEp(summed, ushort(scale), noiseLevels, level, count, scalePhotons, positions) != 0)
            logWith(AlgLog::Critical, [&] { return QLatin1String("DetectDEp failed at binsize scale=") + num(scale); });

        noises.append(level);
        photonList.append(scalePhotons);
        scaleSignals.append(count);
        // rawEventCount and deThreshold are read from deeps right after its DetectDEp call,
        // because the same detector is reused for every scale.
        rawCounts.append(deeps.rawEventCount);
        if (i == baseIndex) {
            eventPositions = positions;
            deThreshold = deeps.deThreshold;
        }
    }

    // baseIndex is in range here: either 40 was found or the list has at least two entries.
    noiseLevel = noises.at(baseIndex);
    photons = photonList.at(baseIndex);
    rawEvents = rawCounts.at(baseIndex);

    // A single scale, which is only possible when it is 40, gives its own count; two scales give
    // the mean of both.
    if (scales.size() < 3)
        signal = (scaleSignals.first() + scaleSignals.last()) * 0.5;
    else
        adaptiveWeightedSignal(scales, scaleSignals, signal);

    logWith(AlgLog::Info, [&] {
        QString message = QLatin1String("extractMultiscaleSignal:\n scales [");
        for (int scale : scales)
            message += num(scale) + QLatin1Char(' ');
        message += QLatin1String("]\n scaleSignals [");
        for (double v : scaleSignals)
            message += num(v) + QLatin1Char(' ');
        message += QLatin1String("]\n noise [");
        for (double v : noises)
            message += num(v) + QLatin1Char(' ');
        message += QLatin1String("]\n sphotons [");
        for (double v : photonList)
            message += num(v) + QLatin1Char(' ');
        message += QLatin1String("]\n photon_sig [");
        for (qsizetype i = 0; i < scaleSignals.size(); ++i)
            message += num(photonList.at(i) / scaleSignals.at(i)) + QLatin1Char(' ');
        message += QLatin1String("]\nfinal signal=") + num(signal) + QLatin1String(" aveSig=")
            + num(utils.Average(scaleSignals)) + QLatin1String(" basescale=") + num(int(baseScale))
            + QLatin1String(" rawevent=") + num(rawEvents) + QLatin1String(" nl=") + num(noiseLevel)
            + QLatin1String(" phts/sig=") + num(photons / signal);
        return message;
    });
    return 0;
}

int SignalExtraction::estimateBkgNoiseLevel(const QList<ushort> &bins, double &noiseLevel,
                                            QList<double> &noiseLevels, int scaleBinTime, int acqBinTime)
{
    // Zeroed first, so every failure leaves noiseLevel at 0.
    noiseLevel = 0.0;
    const AlgConfig *config = AlgConfig::GetAlgConfig();
    // When a configuration exists, its minimum overrides the one in params.
    const int minimum = config ? config->MinimumNumBins : params->MinimumNumBins;
    const int count = int(bins.size());
    if (count < minimum) {
        const QString message = QLatin1String("Sample bins of ") + num(count)
            + QLatin1String(" is less than minimum bins: ") + num(minimum);
        std::printf("%s\n", message.toLocal8Bit().constData());
        logWith(AlgLog::Critical, [&] { return message; });
        return -1;
    }

    NoiseEst estimator(params);
    // Sized to the bin count before the estimator fills in the per-bin levels.
    noiseLevels.resize(count);
    double level = 0.0;
    double spread = 0.0;
    int result;
    // With no configuration, or with NivoNoiseEstimation off, the Brantix estimator runs. With it
    // on, NivoBkgDistNoiseEst off picks the Nivo background estimate and NivoBkgDistNoiseEst on
    // picks the Poissonian one.
    if (!config || !config->NivoNoiseEstimation)
        result = estimator.CalculateNoiseBrantixAlg(bins, level, noiseLevels);
    else if (!config->NivoBkgDistNoiseEst)
        result = estimator.EstimateNivoBackgroundNoise(bins, level, spread, noiseLevels, scaleBinTime, acqBinTime);
    else
        result = estimator.poissonianNoise(bins, level, nullptr, noiseLevels);

    // Any non-negative result counts as success; the reported level is the effective baseline
    // derived from the raw level.
    if (result >= 0) {
        noiseLevel = estimator.CalculateEffectiveBaseline(level);
        logWith(AlgLog::Info, [&] {
            return QLatin1String("SignalExtraction::estimateBkgNoiseLevel: bins: ") + num(count)
                + QLatin1String(", NoiseLevel: ") + num(noiseLevel) + QLatin1String(",scale_bt=")
                + num(scaleBinTime) + QLatin1String(", acq_bt=") + num(acqBinTime);
        });
    } else {
        logWith(AlgLog::Critical, [&] {
            return QLatin1String("Failed to estimate noise level") + QLatin1String(",  of length ") + num(count);
        });
    }
    return result;
}

int SignalExtraction::adaptiveWeightedSignal(const QList<int> &scales, const QList<double> &scaleSignals, double &signal)
{
    const qsizetype n = std::min(scales.size(), scaleSignals.size());
    if (n < 3)
        return -1;

    std::vector<qsizetype> chosen;
    // Three or four points use the first three scales as listed; five or more use the three scales
    // with the largest signals.
    if (n < 5) {
        chosen = {0, 1, 2};
    } else {
        // Stable, so of two equal scaleSignals the later one counts as larger.
        std::vector<qsizetype> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(), [&scaleSignals](qsizetype a, qsizetype b) {
            const double va = scaleSignals.at(a);
            const double vb = scaleSignals.at(b);
            // NaN sorts above every number, so NaN signals are among the first chosen.
            return va < vb || (!std::isnan(va) && std::isnan(vb));
        });
        chosen.assign(order.end() - 3, order.end());
        // The chosen points are put back in ascending scale order for the fit.
        std::stable_sort(chosen.begin(), chosen.end(),
                         [&scales](qsizetype a, qsizetype b) { return scales.at(a) < scales.at(b); });
    }

    QList<double> x;
    QList<double> y;
    for (qsizetype index : chosen) {
        x.append(scales.at(index));
        y.append(scaleSignals.at(index));
    }
    Utils utils;
    double intercept = 0.0;
    double slope = 0.0;
    // Fits a least-squares line of signal against scale through the three chosen points.
    utils.FitLSLine(x, y, intercept, slope);

    double fitted[3];
    double total = 0.0;
    for (int i = 0; i < 3; ++i) {
        fitted[i] = slope * x.at(i) + intercept;
        total += fitted[i];
        // This is only logged; a non-positive total switches the weighting below to equal thirds.
        if (total <= 0.0 || fitted[i] < 0.0) {
            logWith(AlgLog::Info, [&] {
                return QLatin1String("Linear LS gives negative signal: ") + QLatin1String(" topLSSig=")
                    + num(fitted[i]) + QLatin1String(" tol_ls=") + num(total);
            });
        }
    }

    double combined = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Each signal is weighted by its fitted share. Fitted values 10, 20, 30 give a total of 60
        // and weights 1/6, 1/3, 1/2, so signals 12, 18, 31 combine to 2 + 6 + 15.5 = 23.5.
        const double weight = total <= 0.0 ? 1.0 / 3.0 : fitted[i] / total;
        combined += weight * y.at(i);
    }
    signal = combined;

    logWith(AlgLog::Info, [&] {
        QString message = QLatin1String(" topScale,sig\n");
        for (int i = 0; i < 3; ++i)
            message += num(int(x.at(i))) + QLatin1Char(',') + num(y.at(i)) + QLatin1Char(' ');
        message += QLatin1String("\nslope: ") + num(slope) + QLatin1String(" intercept: ") + num(intercept)
            + QLatin1String("\n LS sig, weight\n");
        for (int i = 0; i < 3; ++i)
            message += num(fitted[i]) + QLatin1Char(',') + num(fitted[i] / total) + QLatin1Char(' ');
        return message;
    });
    return 0;
}

// Estimates only the robust background noise and its spread; the remaining outputs are left
// untouched.
int SignalExtraction::extractSampleSignal(const QList<ushort> &bins, double &noiseLevel, double &noiseSD, double &,
                                          double &, QList<int> &, QList<int> &, QList<int> &)
{
    NoiseEst estimator(params);
    if (estimator.RobustBkgNoiseEstimation(bins, noiseLevel, noiseSD) != 0) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("extractSampleSignal failed to iteratively estimate noise level.");
        });
        return -1;
    }
    return 0;
}

// Returns 0 without writing any output.
int SignalExtraction::detectPhotonBursts(const QList<ushort> &, double, double &, QList<int> &, QList<int> &,
                                         QList<int> &)
{
    return 0;
}
