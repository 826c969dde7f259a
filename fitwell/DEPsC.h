#pragma once

#include "fitwell_export.h"

#include <QList>

// Blends each standard's DE and EP responses into one response on the EP
// scale: below a mid concentration the DE response times a DE-to-EP ratio,
// above it the EP response. The blends sort the standards by ascending
// concentration and replace zero concentrations by a small positive value.
// Callers pass standards and replicate counts from the highest level down;
// every output is in ascending order, counts included. Keeps nothing between
// calls.
class FITWELL_EXPORT DEPsC
{
public:
    DEPsC();
    virtual ~DEPsC();

    // Mid level: the lowest DE-to-EP ratio within a window of levels; samples
    // strictly below its concentration take the scaled DE response.
    int BlendStdDEP(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                    QList<unsigned char> const &numReps, QList<double> &sortedDEs, QList<double> &sortedEPs,
                    QList<double> &blendedDEPs, QList<double> &sortedConcs, QList<unsigned char> &outNumReps,
                    double &mConc, double &mRatio, double &mDEP);
    // Mid level: the lowest ratio of all levels; samples at or below its
    // concentration take the scaled DE response.
    int BlendStdDEPStrict(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                          QList<unsigned char> const &numReps, QList<double> &sortedDEs, QList<double> &sortedEPs,
                          QList<double> &blendedDEPs, QList<double> &sortedConcs, QList<unsigned char> &outNumReps,
                          double &mConc, double &mRatio, double &mDEP);
    // DE responses only; also reports the smallest positive concentration.
    int BlendStdDEsOnly(QList<double> const &DEs, QList<double> const &EPs, QList<double> const &concs,
                        QList<unsigned char> const &numReps, QList<double> &sortedDEs, QList<double> &sortedEPs,
                        QList<double> &blendedDEPs, QList<double> &sortedConcs, QList<unsigned char> &outNumReps,
                        double &mConc, double &mRatio, double &mDEP, double &firstNonblankConc);

    // 1 when every run of equal consecutive values has the same length, else
    // -1 with a message on standard output.
    int FindReplicates(QList<double> &values);
};
