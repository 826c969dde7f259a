#pragma once

#include <QtGlobal>

// Result of the curve-similarity test, owned by the caller and filled in place
// by QuantitativeAnalysis::assessCurvesSimilarity. The defaults are those the
// program gives a new record; the auxiliary fields belong to the program and
// libFitwell neither reads nor writes them.
struct SuitabilityTesting {
    bool suitable = false;           // the pair passed the parallelism test
    double parallelism = -1.0;       // e^(reference slope - test slope); 0 tested and not parallel; -1 not tested
    double relativePotency = -1.0;   // potency of the test curve against the reference; -1 when not parallel
    double potencyLowerLimit = -1.0; // confidence limits of the potency; only written when computed
    double potencyUpperLimit = -1.0;
    qint64 auxiliary1 = 0;
    qint64 auxiliary2 = 0;
    qint32 auxiliary3 = 0;
};
