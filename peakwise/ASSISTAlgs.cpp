/*
 * Checks a calibrator plate against the configuration's specification. processGroup runs each well
 * through the processor's legacy per-well processing and keeps its detected-event count.
 * analyzeCalibratorPlateData handles the blank group first, then group 3, then groups 2 and 4, and
 * stops at the first group whose last well fails. From these it derives the background, the
 * precision of group 3 as a coefficient of variation, the least-squares slope of DE against
 * concentration, and the limit of detection from the blanks' spread.
 */
#include "ASSISTAlgs.h"

#include "AlgConfig.h"
#include "AlgLog.h"
#include "Peakwise.h"

#include <QString>

#include <cmath>

using AlgLog::logWith;

ASSISTAlgs::ASSISTAlgs(Peakwise *peakwise)
    : m_peakwise(peakwise)
{
}

ASSISTAlgs::~ASSISTAlgs() = default;

int ASSISTAlgs::processGroup(const QList<QList<unsigned short>> &group, QList<double> &values, double &sum)
{
    DetectedDefects defects;
    QList<ushort> sampleBins;
    QList<int> positions;
    double noiseLevel = 0.0;
    double noiseSD = 0.0;
    double dePhotons = 0.0;
    double epPhotons = 0.0;
    double deThreshold = 0.0;
    int result = 0;
    values.clear();
    sum = 0.0;
    // The defect lists are emptied before each well so each well's processing starts from empty
    // lists. The result is overwritten per well: a failing earlier well only adds a 0, and only
    // the last well decides the return.
    for (const QList<unsigned short> &well : group) {
        defects.beadPositions.clear();
        defects.phaseDistPositions.clear();
        defects.beadFlags.clear();
        defects.phaseDistFlags.clear();
        defects.msDefectPositions.clear();
        defects.msDefectFlags.clear();
        double deCount = 0.0;
        result = m_peakwise->processTavenRawBins(well, sampleBins, noiseLevel, noiseSD, deCount, dePhotons, positions,
                                                 epPhotons, deThreshold, defects);
        const double value = result == 0 ? deCount : 0.0;
        values.append(value);
        sum += value;
    }
    return result;
}

int ASSISTAlgs::analyzeCalibratorPlateData(const QList<QList<unsigned short>> &group1,
                                           const QList<QList<unsigned short>> &group2,
                                           const QList<QList<unsigned short>> &group3,
                                           const QList<QList<unsigned short>> &group4, double c1, double c2,
                                           double c3, double c4, double &background, bool &backgroundPass,
                                           double &slope, bool &slopePass, double &lod, bool &lodPass,
                                           double &precision, bool &precisionPass)
{
    background = 0.0;
    backgroundPass = false;
    slope = 0.0;
    slopePass = false;
    lod = 0.0;
    lodPass = false;
    precision = 0.0;
    precisionPass = false;

    const AlgConfig *config = AlgConfig::GetAlgConfig();
    if (!config || !m_peakwise || !m_peakwise->params) {
        logWith(AlgLog::Critical, [&] {
            return QStringLiteral("analyzeCalibratorPlateData: no algorithm configuration or "
                "initialized processor, the plate is not checked");
        });
        return -1;
    }

    if (group1.size() < 2 || group2.size() < 2 || group3.size() < 2 || group4.size() < 2) {
        logWith(AlgLog::Fatal, [&] {
            return QLatin1String("analyzeCalibratorPlateData: Some calibrators do not have enough "
                "replicates ")
                + QString::number(group1.size()) + QLatin1String(", ")
                + QString::number(group2.size()) + QLatin1String(", ")
                + QString::number(group3.size()) + QLatin1String(", ")
                + QString::number(group4.size());
        });
        return -2;
    }

    QList<double> blanks;
    QList<double> values;
    double sum = 0.0;
    // The blank values go to their own list, since values is reused for the other groups and the
    // LOD needs the blanks.
    int outcome = processGroup(group1, blanks, sum);
    background = sum / double(group1.size());
    // The background and its pass flag are set even when a blank well's processing failed.
    backgroundPass = double(config->CalibratorBackgroundDE) > background;

    double mean3 = 0.0;
    if (outcome == 0) {
        outcome = processGroup(group3, values, sum);
        mean3 = sum / double(group3.size());
        double squares = 0.0;
        for (double v : std::as_const(values))
            squares += (v - mean3) * (v - mean3);
        // Population CV in percent: values 90, 100, 110 give mean 100, SD sqrt(200 / 3) = 8.16 and
        // precision 8.16. The 1e-7 keeps a zero mean from dividing by zero.
        precision = std::sqrt(squares / double(group3.size())) * 100.0 / (1e-7 + mean3);
        precisionPass = config->CalibratorPrecisionCV > precision;
    }

    double mean2 = 0.0;
    double mean4 = 0.0;
    if (outcome == 0) {
        outcome = processGroup(group2, values, sum);
        mean2 = sum / double(group2.size());
        if (outcome == 0) {
            outcome = processGroup(group4, values, sum);
            mean4 = sum / double(group4.size());
        }
    }
    if (outcome != 0)
        return outcome;

    const double concentrations[4] = {c1, c2, c3, c4};
    // The blank group's mean is the first point of the line.
    const double means[4] = {background, mean2, mean3, mean4};
    const double meanDE = (means[0] + means[1] + means[2] + means[3]) / 4.0;
    const double meanConcentration = (c1 + c2 + c3 + c4) / 4.0;
    double products = 0.0;
    double squares = 0.0;
    for (int i = 0; i < 4; ++i) {
        products += (means[i] - meanDE) * (concentrations[i] - meanConcentration);
        squares += (concentrations[i] - meanConcentration) * (concentrations[i] - meanConcentration);
    }
    // Example: concentrations 0, 1, 2, 3 with means 10, 20, 30, 40 give products 50, squares 5 and
    // slope 10. The 1e-7 keeps four equal concentrations from dividing by zero.
    slope = products / (squares + 1e-7);
    slopePass = slope > config->CalibratorSlopeDEPerFM;

    double blankSquares = 0.0;
    for (double v : std::as_const(blanks))
        blankSquares += (v - background) * (v - background);
    // Sample SD (n - 1) of the blanks, unlike the population SD of the precision. With a blank SD
    // of 1 and slope 10, the LOD is 2 / 10 = 0.2 fM.
    const double blankSD = blanks.size() > 1 ? std::sqrt(blankSquares / double(blanks.size() - 1)) : 0.0;
    lod = 2.0 * blankSD / (slope + 1e-7);
    lodPass = config->CalibratorLODFM > lod;
    return 0;
}
