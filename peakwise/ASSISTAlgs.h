#pragma once

#include "peakwise_export.h"

#include <QList>

class Peakwise;

// The calibrator-plate check: four groups of replicate wells of known
// concentrations run through the legacy per-well processing, their detected
// events (DE) compared with the plate specification of the configuration.
// Holds a non-owning Peakwise* that must outlive every call. The legacy
// processing changes the processor's state (legacyStats, possibly the bin
// times of its AnalysisParams): one call at a time per processor and never
// beside per-well processing on it; the legacy lock of the per-well
// operation does not cover this.
class PEAKWISE_EXPORT ASSISTAlgs
{
public:
    explicit ASSISTAlgs(Peakwise *peakwise);
    virtual ~ASSISTAlgs();

    // Group 1 is the blank; c1 ... c4 the groups' concentrations in the
    // specification's unit (fM). Every output is written. 0 when all four
    // figures were computed; -2 when a group has fewer than 2 wells; -1
    // without a configuration or an initialised processor; otherwise the
    // failing result of the group's last well, with the later figures 0 /
    // false.
    int analyzeCalibratorPlateData(const QList<QList<unsigned short>> &group1,
                                   const QList<QList<unsigned short>> &group2,
                                   const QList<QList<unsigned short>> &group3,
                                   const QList<QList<unsigned short>> &group4, double c1, double c2, double c3,
                                   double c4, double &background, bool &backgroundPass, double &slope,
                                   bool &slopePass, double &lod, bool &lodPass, double &precision,
                                   bool &precisionPass);

private:
    // DE of every well of a group (0 for a failed well), their sum, and the
    // result of the last well's processing (0 for an empty group).
    int processGroup(const QList<QList<unsigned short>> &group, QList<double> &values, double &sum);

    Peakwise *m_peakwise;

    ASSISTAlgs(const ASSISTAlgs &) = delete;
    ASSISTAlgs &operator=(const ASSISTAlgs &) = delete;
};
