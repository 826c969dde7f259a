#pragma once

#include "InfoItem.h"
#include "ImportedNames.h"
#include "MeasurementCells.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

class CTest;

// Reads a Bio-Plex multi-analyte export (.xls or .xlsx, "Multi Analyte
// Layout" with replicates shown) into a test: one plate, one analyte per
// label, the fluorescence intensities as responses, one group per sample
// kind and replicate groups by sample type text. Made for one file, used once.
class BioPlexMultiAnalyteReader
{
public:
    static const QString WRONG_FORMAT_MSG;

    BioPlexMultiAnalyteReader(const QByteArray &bytes, bool xlsx);

    // A flag that stops a running load (see xl::Book::setCancelFlag).
    void setCancelFlag(const std::atomic<bool> *cancelled) { m_cancelFlag = cancelled; }
    // Fills the test; on failure the last error is WRONG_FORMAT_MSG, or
    // empty (the caller then shows its general message) for a workbook over
    // the spreadsheet reader's limits: its layout is not what is wrong.
    bool load(CTest &test);
    QString lastError() const;
    // Why the spreadsheet reader refused the bytes (which part, which line,
    // which limit); empty after any other outcome.
    QString lastErrorDetails() const;
    // What the last load could not read, one line each: rows passed over
    // (a well cell that is not one well) and FI cells that held no number
    // (their responses are absent, never 0).
    QStringList warnings() const;

    // One "key:value" line of the header block; sets the acquisition date
    // and the reader serial number on the test on the way.
    InfoItem makeHeaderItem(const QString &line, CTest &test);
    // The number in the first parentheses of a label ("IL-6 (23)"), else 0.
    static int extractBeadNumberFromAnalyteLabel(const QString &label);

private:
    QByteArray m_bytes;
    bool m_xlsx;
    const std::atomic<bool> *m_cancelFlag = nullptr;
    QString m_lastError;
    QString m_lastErrorDetails;
    ImportWarnings m_warnings;
    ImportedNames m_names;
};
