#pragma once

#include <QList>
#include <QtGlobal>

namespace TestSupport {

// What a synthetic well holds. Bins are 10 us long; every random draw comes
// from the seed, the background, the events and the defects each from a
// stream of their own, so wells that differ only in their event rate share
// their background bin for bin.
struct SyntheticWellSpec
{
    quint64 seed = 1;
    double seconds = 1.0;
    // Background photons per bin (Poisson).
    double lambda = 0.5;
    // Poisson arrivals; each event is 5 to 50 photons over 1 to 3 bins.
    double eventsPerSecond = 0.0;
    // Stretches of 100 to 400 bins whose background is raised 5 to 20 times.
    int beads = 0;
    // Single bins of 100 to 500 photons.
    int brightBins = 0;
    // Trains of 20 to 40 pulses of 20 to 40 photons, one every 8 bins.
    int phaseTrains = 0;
};

struct SyntheticDefect
{
    enum Kind { Bead, BrightBin, PhaseTrain };
    Kind kind;
    int first;
    int last;
};

struct SyntheticWell
{
    // Counts, saturated at 65535.
    QList<ushort> bins;
    // First bin of every event, ascending.
    QList<int> eventStarts;
    QList<SyntheticDefect> defects;
};

SyntheticWell makeSyntheticWell(const SyntheticWellSpec &spec);

} // namespace TestSupport
