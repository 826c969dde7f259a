#pragma once

#include "PeakwiseRecords.h"

#include <QMap>
#include <QString>

// What the signal processing made of one well's bins.
struct ResponseCalculation
{
    // True once the bins went through the signal processing.
    bool valid = false;
    double response = 0.0;
    DetectedDefects defects;
    double defectRatio = 0.0;
    double noise = 0.0;
    double scanTimeSeconds = 0.0;
    QMap<QString, double> rawSignalValues;
    // The library's result for the well: 0 success, anything else a refusal
    // (the values above then stay as the library left them).
    int status = 0;
};
