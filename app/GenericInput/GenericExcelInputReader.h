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
    // Fills the test. On failure the last error is WRONG_FORMAT_MSG (also
    // for a sheet holding more cells than any importer reads) or, for bytes
    // that are no workbook and grids of the wrong size, empty (the caller
    // then shows its general message).
    bool load(CTest &test);
    QString lastError() const;
    // Grid cells of the last load that held no number (their responses are
    // absent, never 0), one line each.
    QStringList warnings() const;

private:
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(); }

    QByteArray m_bytes;
    const std::atomic<bool> *m_cancelFlag = nullptr;
    QString m_lastError;
    ImportWarnings m_warnings;
    ImportedNames m_names;
};
