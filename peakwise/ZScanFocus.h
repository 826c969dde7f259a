#pragma once

#include "peakwise_export.h"

#include <QList>
#include <QtGlobal>

#include <vector>

class Peakwise;
struct IdentifiedPeaks;

// Parameters of one z-scan evaluation, passed by value to the matching step.
struct ZScanParam
{
    int rebin = 1;                   // raw bins per rebinned bin, as used
    int filterWindow = 1;            // moving-average width, at least 1
    double snrThrCoe = 1.0;          // multiplier of the SNR interquartile range
    double sigStrThr = 2.0;          // multiplier of the signal interquartile range
    int outerBottomHint = 0;         // expected outer-bottom raw bin, 0 = none
    int bottomThicknessHint = 0;     // expected bottom thickness in raw bins, 0 = none
};

// The two well bottoms found in one z-scan; positions in raw bins. Owned by
// the caller and filled in place: detectWellBottoms never resets it, so a
// field no step writes keeps the caller's value and peakPositions grows.
struct WellZScanOutput
{
    int outerBottom = 0;
    int outerBottomPeak = 0;      // brightest raw bin near outerBottom, -1 for none
    int outerBottomAmplitude = 0; // its count, -1 for none
    double outerBottomSnr = 0.0;
    int outerBottomScale = 0;
    int innerBottom = 0;
    int innerBottomPeak = 0;
    int innerBottomAmplitude = 0;
    double innerBottomSnr = 0.0;
    int innerBottomScale = 0;
    std::vector<int> peakPositions; // every identified peak, appended
    std::vector<double> peakSnrs;   // their SNRs, replaced
};

// Finds the outer and the inner bottom of a well in its z-scan (the counts
// recorded while the focus travels through the well bottom): smooth and
// rebin, wavelet ridge peaks, choose both bottoms by SNR and signal strength,
// refine them to the brightest raw bin nearby. Holds a non-owning Peakwise*
// (read: its AnalysisParams' analysis bin time) that must outlive every call;
// otherwise stateless, so threads may run it at once on different outputs.
class PEAKWISE_EXPORT ZScanFocus
{
public:
    explicit ZScanFocus(Peakwise *peakwise);
    virtual ~ZScanFocus();

    // binTime is the scan's bin time in microseconds. 0 found (also when no
    // bottom could be chosen or refined), -1 no peaks, -2 too few samples
    // for the rebin factor or a bin time below 1, -20 the inner bottom
    // brighter than the outer one by more than the scan's SD (a retrial).
    int detectWellBottoms(const QList<unsigned short> &scan, int binTime, WellZScanOutput &out);

    // Sums of rebin counts, smoothed by a centred moving average of width
    // 2 * (window / 2) + 1 with the end values repeated. Allocates out with
    // new[]; the caller delete[]s it. Returns the length, or 0 with out null.
    int ReBinFilterData(const QList<unsigned short> &scan, int rebin, int window, double *&out);

    // Chooses both bottoms among the peaks (rebinned positions); returns 0.
    int MatchWellBottoms(const double *data, int length, const IdentifiedPeaks &peaks, ZScanParam param,
                         WellZScanOutput &out);
    // The low and high SNR thresholds MatchWellBottoms applies; returns 0.
    int DetermineThresValues(std::vector<double> &snrs, std::vector<int> &positions, ZScanParam param,
                             double &low, double &high);
    // Rebinned positions; 0 when there is no candidate.
    int LocateOuterWellBottom(std::vector<int> lowPositions, std::vector<double> lowSnrs,
                              std::vector<int> highPositions, std::vector<double> highSnrs, int hint);
    // The third integer carries nothing; kept for the interface.
    int LocateInnerWellBottom(std::vector<int> lowPositions, std::vector<double> lowSnrs,
                              std::vector<int> highPositions, std::vector<double> highSnrs, int outer, int hint,
                              int unused);
    // Brightest raw bin within halfWindow of each bottom above 0; returns 0.
    int LocalSearchMaxTimeDomain(const QList<unsigned short> &scan, int halfWindow, WellZScanOutput &out);

private:
    Peakwise *m_peakwise;

    ZScanFocus(const ZScanFocus &) = delete;
    ZScanFocus &operator=(const ZScanFocus &) = delete;
};
