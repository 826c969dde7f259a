#pragma once

#include "PeakwiseRecords.h"
#include "peakwise_export.h"

#include <QList>

// Background (noise) estimators for a series of 16-bit photon counts. Built on
// the stack of the step that needs one estimate, on that step's private copy
// of AnalysisParams (not owned), and never shared.
//
// Every estimator refuses an empty series with -1 and writes nothing.
class PEAKWISE_EXPORT NoiseEst
{
public:
    explicit NoiseEst(AnalysisParams *params);
    virtual ~NoiseEst();

    double CalculateEffectiveBaseline(double noise);

    int CalculateNoiseBrantixAlg(const QList<ushort> &bins, double &noiseLevel, QList<double> &noiseLevels);
    int CalculateNoiseBrantixAlgModified(const QList<ushort> &bins, double &noiseLevel, QList<double> &noiseLevels,
                                         int unused = 0);
    int CalculateNoiseFastAlg(const QList<ushort> &bins, double &noiseLevel, double &noiseSD, double &spikeMean);
    int EstimateNivoBackgroundNoise(const QList<ushort> &bins, double &noiseLevel, double &noiseSD,
                                    QList<double> &noiseLevels, int scaleBinTime, int acqBinTime);
    int RobustBkgNoiseEstimation(const QList<ushort> &bins, double &noiseLevel, double &noiseSD);
    int CreateNewBkgBins(const QList<ushort> &bins, double &noiseLevel, QList<ushort> &kept, double k);
    int SampleMeanStd(const QList<ushort> &bins, double &mean, double &sd);

    // Poisson-quantile background: bins above the 0.88 quantile of a Poisson
    // law with the current mean are dropped until the spread settles.
    int EstimateNivoBkgPoissonianNoise(const QList<ushort> &bins, double &noiseLevel, double &noiseSD,
                                       QList<double> &noiseLevels);
    int calculateInvPoissonCDF(double lambda, double p, int &k);
    int fineSearchInvPoissonCDF(double lambda, double p, double previous, int low, int high, int &k);
    // P(1 <= X <= k) for X ~ Poisson(lambda): the term of 0 is left out.
    double ComputePoissonCDF(double lambda, int k);

    AnalysisParams *params;
    double irqMultiple = -1.0;

private:
    friend class SignalExtraction;

    // The Poisson-quantile estimate; the spread, a pass of its own, only
    // when asked for (the multiscale extraction discards it).
    int poissonianNoise(const QList<ushort> &bins, double &noiseLevel, double *noiseSD, QList<double> &noiseLevels);

    NoiseEst(const NoiseEst &) = delete;
    NoiseEst &operator=(const NoiseEst &) = delete;
};
