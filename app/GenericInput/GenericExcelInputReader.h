#pragma once

#include "ImportedNames.h"
#include "MeasurementCells.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

class CTest;

// Reads the generic input template (.xlsx) into a test: the test information
// from the second sheet, then one analyte per further sheet, each a grid of
// responses laid out like the plate. Made for one file and used once.
class GenericExcelInputReader
{
public:
    static const QString WRONG_FORMAT_MSG;

    explicit GenericExcelInputReader(const QByteArray &bytes);

    // A flag that stops a running load (see xl::Book::setCancelFlag).
    void setCancelFlag(const std::atomic<bool> *cancelled) { m_cancelFlag = cancelled; }
    // Fills the test. On failure the last error is WRONG_FORMAT_MSG or,
    // for bytes the spreadsheet reader refuses (no workbook, a damaged one,
    // one over the reader's limits) and grids of the wrong size, empty (the
    // caller then shows its general message).
    bool load(CTest &test);
    QString lastError() const;
    // Why the spreadsheet reader refused the bytes (which part, which line,
    // which limit); empty after any other outcome.
    QString lastErrorDetails() const;
    // Grid cells of the last load that held no number (their responses are
    // absent, never 0), one line each.
    QStringList warnings() const;

private:
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(); }

    QByteArray m_bytes;
    const std::atomic<bool> *m_cancelFlag = nullptr;
    QString m_lastError;
    QString m_lastErrorDetails;
    ImportWarnings m_warnings;
    ImportedNames m_names;
};
