/*
 * Formats a well record as one comma-separated log line of "name = value" pairs, starting with the
 * plate number. Doubles use six significant digits, flags show as 1 or 0, and the start time uses
 * Qt's text date format. The two bin series show only their sizes, so the line stays short however
 * long the scan was. m_checksum is not included.
 */
#include "CFileWellResult.h"

CFileWellResult::~CFileWellResult() = default;

QString CFileWellResult::toString() const
{
    // With the 'g' format and 6 digits, 36.512345 prints as 36.5123.
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    QString text = QStringLiteral("FileWellResult: m_plateNumber = ") + QString::number(m_plateNumber);
    const auto add = [&text](const char *label, const QString &value) {
        text += QStringLiteral(", ") + QLatin1String(label) + QStringLiteral(" = ") + value;
    };
    add("m_wellNumber", QString::number(m_wellNumber));
    add("m_plateTypeIndex", QString::number(m_plateTypeIndex));
    add("m_focusBinSizeMicroSeconds", QString::number(m_focusBinSizeMicroSeconds));
    // Only the count is printed: a series of 4000 bins shows as 4000.
    add("m_focusBins size", QString::number(m_focusBins.size()));
    add("m_wellScanBinSizeMicroSeconds", QString::number(m_wellScanBinSizeMicroSeconds));
    add("m_wellScanBins size", QString::number(m_wellScanBins.size()));
    add("m_hasAlgResults", flag(m_hasAlgResults));
    add("m_baselineNoise", number(m_baselineNoise));
    add("m_outerFocusPeakMicroSteps", QString::number(m_outerFocusPeakMicroSteps));
    add("m_innerFocusPeakMicroSteps", QString::number(m_innerFocusPeakMicroSteps));
    add("m_temperatureC", number(m_temperatureC));
    add("m_outerFocusPeakCounts", QString::number(m_outerFocusPeakCounts));
    add("m_plateStatus", QString::number(m_plateStatus));
    add("m_numTotalFailures", QString::number(m_numTotalFailures));
    add("m_startTime", m_startTime.toString(Qt::TextDate));
    add("m_plateTemperatureC", number(m_plateTemperatureC));
    add("m_numFocusFailures", QString::number(m_numFocusFailures));
    add("m_numWellScanFailures", QString::number(m_numWellScanFailures));
    add("m_isExtendedScan", flag(m_isExtendedScan));
    return text;
}
