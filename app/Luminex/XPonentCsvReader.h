#pragma once

#include "CGroupData.h"
#include "CWellLocation.h"
#include "ImportedNames.h"
#include "InfoItem.h"
#include "MeasurementCells.h"
#include "XPonentCsvRows.h"

#include <QByteArray>
#include <QList>
#include <QListIterator>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>

class CTest;

// What the reader gathers for one plate number of the Median section before
// it makes the plate's groups, replicates and experiment.
struct XponentCsvPlateData
{
    // The plate made in the test for this plate number; -1 until then.
    int plateId = -1;
    // Distinct sample names in the order of their first well.
    QList<QString> sampleNames;
    QMap<CGroupData::GroupType, QList<CWellLocation>> wellsByType;
    QMap<QString, QList<CWellLocation>> wellsBySampleName;
    QList<QString> standardGroupNames;
    QList<QString> unknownGroupNames;
    QList<QString> controlGroupNames;
};

// Turns the bytes of a Luminex xPONENT CSV export into a new test: the rows
// above "Results" become the test's run details and data-file header, the
// Median section the analytes, plates, wells, groups and experiments, and
// the Count, expected-concentration, Units and Dilution Factor sections add
// to them. Made for one file and used once; failures are logged, not kept.
// A Median or Count cell that holds no number gives an absent value
// (MeasuredValue), never 0, and a line in warnings(). The file is decoded
// as it is parsed and only the rows some step reads are kept, compactly.
// What a file may claim is bounded as the rows stream by, so that a hostile
// file is refused before it is read whole; a refused file leaves the reason
// in refusalReason().
class XPonentCsvReader
{
public:
    // A cell keeps at most this many characters and a row this many cells;
    // the rest is passed over with a warning. No name or header item keeps
    // nearly as much.
    static constexpr qsizetype MAX_CELL_LENGTH = 1024 * 1024;
    static constexpr qsizetype MAX_ROW_CELLS = 65536;
    // Sections ("DataType:" rows) in a file: an export has a few dozen.
    static constexpr int MAX_SECTIONS = 256;
    // The run's details above "Results": an export has a few hundred cells.
    static constexpr qsizetype MAX_HEADER_CELLS = 100000;
    static constexpr qsizetype MAX_HEADER_CHARACTERS = 16 * 1024 * 1024;

    using RowIterator = XPonentCsvRows::Iterator;

    // Plate number and well of a location text; a plate number below 1 or an
    // invalid well means the text addressed no well.
    struct LocationData
    {
        int plateNumber = 0;
        CWellLocation location;
    };

    explicit XPonentCsvReader(const QByteArray &bytes);

    // A flag another thread sets to stop a running load, which then fails
    // (null: no stop). The flag is read while the file is parsed and while
    // each section is read.
    void setCancelFlag(const std::atomic<bool> *cancelled) { m_cancelFlag = cancelled; }
    bool load(CTest &test);
    // What the last load could not read, one line each: measurement cells
    // that held no number (their values are absent) and Count and Dilution
    // Factor rows of plates the Median section does not have.
    QStringList warnings() const;
    // Why the last load refused the file (which section, line, limit or
    // encoding); empty after a load that succeeded or was cancelled.
    QString refusalReason() const { return m_refusal; }
    // How far into the file the last load read: a bound refuses a file as
    // soon as it is passed.
    qint64 bytesRead() const { return m_bytesRead; }

    static bool isBlankLine(const QList<QString> &row);
    static bool isCRC(const QList<QString> &row);
    static void trimTrailingEmptyCols(QList<QString> &row);
    static bool isStartOfDataType(const QList<QString> &row);
    static LocationData extractLocationData(const QString &text);

    void processHeader(const QList<QList<QString>> &block, CTest &test) const;
    InfoItem createFromSingleLineTable(const QList<QString> &row) const;
    InfoItem createTextFieldItem(const QList<QString> &row) const;
    InfoItem createFromMultiLineTable(const QString &key, QListIterator<QList<QString>> &it, int maxRows,
                                      bool noMarker) const;

    bool processMedian(RowIterator &it, CTest &test) const;
    bool processRawData(RowIterator &it, CTest &test, const QString &label) const;
    bool processExpectedConcentrations(RowIterator &it, CTest &test) const;
    bool processUnits(RowIterator &it, CTest &test) const;
    bool processDilutionFactors(RowIterator &it, CTest &test) const;
    int findTotalEventsColumn(const QList<QString> &header) const;

private:
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(); }
    // Keeps the first reason given; false, for the caller to return.
    bool refuse(const QString &reason) const;
    // What may explain a file that does not start as an export: an encoding
    // that cannot be read.
    QString encodingHint() const;
    // The rows of the file that a step of load reads (see readRows).
    bool readRows(XPonentCsvRows *rows);
    // The value of one measurement cell; a cell that holds no number is
    // absent and reported.
    double measurement(const QList<QString> &row, int column, const QString &section,
                       const QString &analyte) const;

    // Let go once the rows are read: the later steps read the rows.
    QByteArray m_bytes;
    // The file's first bytes, for what a refusal says of its encoding.
    QByteArray m_head;
    const std::atomic<bool> *m_cancelFlag = nullptr;
    mutable QString m_refusal;
    qint64 m_bytesRead = 0;
    // The first cell of the file that holds something, for a refusal.
    QString m_firstCell;
    mutable ImportWarnings m_warnings;
    mutable ImportedNames m_names;
    // Plate number to the plate the Median section made for it: the other
    // sections address plates by number, whatever order the plates were
    // made in. Filled by processMedian, which is const like every section.
    mutable QMap<int, int> m_plateIds;
};
