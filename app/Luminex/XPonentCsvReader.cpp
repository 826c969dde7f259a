/*
 * Reads a CSV export into a test in two steps. readRows streams the bytes through the CSV reader
 * into RowKeeper, which drops blank and checksum rows, keeps only rows a later pass reads and
 * holds the file to the cell, section and header limits; then the bytes are released. load walks
 * the kept rows twice. The first pass hands Median sections to processMedian, which creates the
 * analytes, plates, experiments and groups. The second pass hands the other read sections to
 * readers that look those up, and gathers the rows above the first "Results" row as the header
 * block.
 */
#include "XPonentCsvReader.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "MeasurementCells.h"
#include "OutsideText.h"
#include "TestLimits.h"

#include "qtcsv/Reader.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

// A section starts at a row whose first cell is exactly "DataType:" and whose second cell names
// the section.
const QString DATA_TYPE = QStringLiteral("DataType:");
const QString RESULTS = QStringLiteral("Results");
const QString TOTAL_EVENTS = QStringLiteral("Total Events");

QList<QString> trimmed(QList<QString> row)
{
    XPonentCsvReader::trimTrailingEmptyCols(row);
    return row;
}

// The next row, left for the caller when it opens another section.
bool nextInSection(XPonentCsvReader::RowIterator &it, QList<QString> &row)
{
    // Stops without consuming the next section's start row, so the caller's loop meets it. After
    // "DataType:,Median", a header row and two data rows, processMedian reads the header and both
    // rows, and load's next call returns the following "DataType:" row.
    if (!it.hasNext() || XPonentCsvReader::isStartOfDataType(trimmed(it.peekNext())))
        return false;
    row = trimmed(it.next());
    return true;
}

// The column-header row; a section that ends at once has an empty one.
QList<QString> sectionHeader(XPonentCsvReader::RowIterator &it)
{
    // The Count, concentration and Dilution Factor readers drop this row unread; Median and Units
    // check its size.
    QList<QString> row;
    nextInSection(it, row);
    return row;
}

bool hasContent(const QList<QString> &row)
{
    return !XPonentCsvReader::isBlankLine(row);
}

// Layout values (expected concentrations, dilution factors): text that is
// no number, and a missing cell, read as 0; "NaN" is NaN.
double number(const QString &cell)
{
    return cell.toDouble();
}

// A well the plate sizes the program knows can hold: A1 to P24.
bool readWell(const QString &text, CWellLocation &location)
{
    // Leaves location untouched on failure. A well whose row or column falls past the 384-well
    // bounds is refused even when its text passes the syntax check.
    if (!CWellLocation::isValidLocation(text))
        return false;
    const CWellLocation well(text);
    if (!well.isValid() || well.row() >= CPlateData::ROWS_384_WELL_PLATE
        || well.col() >= CPlateData::COLUMNS_384_WELL_PLATE)
        return false;
    location = well;
    return true;
}

CGroupData::GroupType groupTypeOf(const QString &sampleName)
{
    // Prefixes are case-sensitive and tried in this order: "Standard 1" and "Background" give
    // StandardCurve, "QC low" gives Control, and "standard 1" or any other name gives Unknown.
    if (sampleName.startsWith(QLatin1String("Background")) || sampleName.startsWith(QLatin1String("Standard")))
        return CGroupData::StandardCurve;
    if (sampleName.startsWith(QLatin1String("QC")) || sampleName.startsWith(QLatin1String("Control"))
        || sampleName.startsWith(QLatin1String("Quality Control")))
        return CGroupData::Control;
    return CGroupData::Unknown;
}

// Sample id to the wells that carry it, per plate id. Built once per
// section: the sections change no sample id, and a long section must not
// walk every plate once per row.
using WellsBySampleId = QHash<QString, QMap<int, QList<CWellLocation>>>;

// Built from each plate's wells after the Median section has set their sample ids; a sample id
// found on two plates lists its wells under both plate ids.
WellsBySampleId wellsBySampleId(const CPlates &plates)
{
    WellsBySampleId index;
    for (int p = 0; p < plates.size(); ++p) {
        const CPlateData *plate = plates.at(p);
        const int plateId = plates.idAt(p);
        for (const CWellLocation &location : plate->locations())
            index[plate->wellAt(location).sampleID()][plateId].append(location);
    }
    return index;
}

// Why a row's location cell stops a section.
QString notAWell(const QString &section, qsizetype line, const QString &cell)
{
    // The section name and line come from the caller; the cell is quoted before it goes into the
    // text.
    return QStringLiteral("%1 section, line %2: \"%3\" is no well location (a well A1 to P24, alone or as in "
                          "\"1(1,A1)\" with a plate number from 1).")
        .arg(section)
        .arg(line)
        .arg(OutsideText::quoted(cell));
}

} // namespace

XPonentCsvReader::XPonentCsvReader(const QByteArray &bytes)
    : m_bytes(bytes)
{
}

// An empty row counts as blank, as does a row of empty cells.
bool XPonentCsvReader::isBlankLine(const QList<QString> &row)
{
    for (const QString &cell : row) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

// Matches the two checksum rows by their first cell only.
bool XPonentCsvReader::isCRC(const QList<QString> &row)
{
    const QString first = row.value(0);
    return first == QLatin1String("-- CRC --") || first.startsWith(QLatin1String("CRC32"));
}

void XPonentCsvReader::trimTrailingEmptyCols(QList<QString> &row)
{
    // Only empties at the end go: ["A", "", "B", "", ""] becomes ["A", "", "B"].
    while (!row.isEmpty() && row.constLast().isEmpty())
        row.removeLast();
}

bool XPonentCsvReader::isStartOfDataType(const QList<QString> &row)
{
    // Two cells at least, so a "DataType:" row whose name cell is empty, and is thus trimmed away,
    // starts no section.
    return row.size() >= 2 && row.at(0) == DATA_TYPE;
}

// Traced: a bare well "B3" gives plate 1 and B3, or plate 1 with location (-1, -1) when the well
// is out of range; "1(2,C4)" gives plate 2 and C4. Parentheses that do not hold two
// comma-separated parts give plate -1 and an invalid location, and a plate part that is no integer
// leaves plate -1. Callers refuse plate numbers below 1 and invalid locations.
XPonentCsvReader::LocationData XPonentCsvReader::extractLocationData(const QString &text)
{
    LocationData result;
    if (CWellLocation::isValidLocation(text)) {
        result.plateNumber = 1;
        if (!readWell(text, result.location))
            result.location = CWellLocation(-1, -1);
        return result;
    }
    static const QRegularExpression parenthesised(QStringLiteral("\\(([^)]+)\\)"));
    const QRegularExpressionMatch match = parenthesised.match(text);
    if (!match.hasMatch())
        return result;
    result.plateNumber = -1;
    result.location = CWellLocation(-1, -1);
    const QStringList parts = match.captured(1).split(QLatin1Char(','));
    if (parts.size() != 2)
        return result;
    bool ok = false;
    const int plate = parts.at(0).toInt(&ok, 10);
    if (ok)
        result.plateNumber = plate;
    readWell(parts.at(1), result.location);
    return result;
}

namespace {

// The sections load reads; each may appear once.
bool isReadSection(const QString &name)
{
    // Median is among them, so a second Median section is refused as well.
    return name == QLatin1String("Median") || name == QLatin1String("Count")
        || name == QLatin1String("Standard Expected Concentration")
        || name == QLatin1String("Control Expected Concentration") || name == QLatin1String("Units")
        || name == QLatin1String("Dilution Factor");
}

// What one pass of load does with a row that is neither blank nor a
// checksum row, and so whether the row must be kept. It also holds the
// file to the reader's bounds as the rows stream by.
class RowKeeper : public QtCSV::AbstractProcessor
{
public:
    // Kept rows are appended to rows as they stream by; cancelled may be null.
    RowKeeper(XPonentCsvRows *rows, const std::atomic<bool> *cancelled)
        : m_rows(rows)
        , m_cancelled(cancelled)
    {
    }

    // Returning false stops the CSV reader: on cancel, on a header past its limits, and once keep
    // has recorded a refusal.
    bool processRowElements(const QList<QString> &elements) override
    {
        if (stopRequested())
            return false;
        // Every step looks at rows without their trailing empty cells.
        QList<QString> row = elements;
        XPonentCsvReader::trimTrailingEmptyCols(row);
        // Blank and checksum rows are never stored, so neither pass of load sees them.
        if (row.isEmpty() || XPonentCsvReader::isCRC(row))
            return true;
        // Recorded before keep decides, so the first cell is known even when its row is dropped;
        // load quotes it when the file does not start with "Program".
        if (!m_firstRowSeen) {
            m_firstRowSeen = true;
            firstCell = row.at(0);
        }
        bool header = false;
        if (keep(row, &header)) {
            // A header row is counted before it is stored, so the limits stop the file at the row
            // that crosses them.
            if (header && !countHeader(row))
                return false;
            m_rows->append(row, rowLine());
        }
        return refusal.isEmpty();
    }

    bool stopRequested() const override { return m_cancelled && m_cancelled->load(); }
    qsizetype maxFieldLength() const override { return XPonentCsvReader::MAX_CELL_LENGTH; }
    qsizetype maxFields() const override { return XPonentCsvReader::MAX_ROW_CELLS; }
    // Counts every row the reader cut and remembers the line of the first, for the single warning
    // readRows writes.
    void rowCut() override
    {
        if (cutRows++ == 0)
            firstCutLine = rowLine();
    }

    QString refusal;
    // The first cell of the first row that holds something.
    QString firstCell;
    qsizetype cutRows = 0;
    qsizetype firstCutLine = 0;

private:
    // Mirrors load's two passes: the Median pass reads the rows of Median
    // sections; the second pass hands the rows of the sections it reads to
    // their readers and looks at every other row itself, up to the first
    // "Results" row it sees for the header block and then only for section
    // starts. The rows of the other sections after that are read by no one.
    // Rows above the first "Results" row are the header block.
    bool keep(const QList<QString> &row, bool *header)
    {
        *header = !m_resultsSeen;
        // A section start is kept and counted in every case; a read section that appears a second
        // time is refused with the lines of both starts.
        if (XPonentCsvReader::isStartOfDataType(row)) {
            const QString &section = row.at(1);
            if (++m_sections > XPonentCsvReader::MAX_SECTIONS) {
                refusal = QStringLiteral("Line %1: more than %2 sections (\"DataType:\" rows); an export has a few "
                                         "dozen.")
                              .arg(rowLine())
                              .arg(XPonentCsvReader::MAX_SECTIONS);
                return false;
            }
            const bool read = isReadSection(section);
            if (read) {
                const auto first = m_readSections.constFind(section);
                if (first != m_readSections.cend()) {
                    refusal = QStringLiteral("Line %1: a second \"%2\" section (the first is on line %3); an export "
                                             "has one of each, and which of them counts would be a guess.")
                                  .arg(rowLine())
                                  .arg(OutsideText::quoted(section))
                                  .arg(first.value());
                    return false;
                }
                m_readSections.insert(section, rowLine());
            }
            m_inMedian = section == QLatin1String("Median");
            m_inReadSection = read && !m_inMedian;
            return true;
        }
        // Rows of a read section are kept whatever they hold, a "Results" row among them.
        if (m_inMedian || m_inReadSection)
            return true;
        // Only the first "Results" row is kept, since load needs it to end the header block. It is
        // not counted as a header row, and later "Results" rows are dropped.
        if (row.at(0) == RESULTS) {
            const bool first = !m_resultsSeen;
            m_resultsSeen = true;
            *header = false;
            return first;
        }
        // Outside read sections, rows before the first "Results" row form the header block and
        // rows after it are dropped: a section not in isReadSection that follows "Results" stores
        // only its start row.
        return !m_resultsSeen;
    }

    // The header block is held whole while it is read: it is bounded.
    bool countHeader(const QList<QString> &row)
    {
        // Both counts run over the whole header block, not per row: 300 rows of 3 cells add up to
        // 900 cells.
        m_headerCells += row.size();
        for (const QString &cell : row)
            m_headerCharacters += cell.size();
        if (m_headerCells > XPonentCsvReader::MAX_HEADER_CELLS) {
            refusal = QStringLiteral("Line %1: the rows above \"Results\" (the run's details) hold more than %2 "
                                     "cells; an export's hold a few hundred.")
                          .arg(rowLine())
                          .arg(XPonentCsvReader::MAX_HEADER_CELLS);
            return false;
        }
        if (m_headerCharacters > XPonentCsvReader::MAX_HEADER_CHARACTERS) {
            refusal = QStringLiteral("Line %1: the rows above \"Results\" (the run's details) hold more than %2 "
                                     "characters.")
                          .arg(rowLine())
                          .arg(XPonentCsvReader::MAX_HEADER_CHARACTERS);
            return false;
        }
        return true;
    }

    XPonentCsvRows *m_rows;
    const std::atomic<bool> *m_cancelled;
    // Section name to the line of its start, for the sections load reads.
    QHash<QString, qsizetype> m_readSections;
    qsizetype m_headerCells = 0;
    qsizetype m_headerCharacters = 0;
    int m_sections = 0;
    bool m_firstRowSeen = false;
    bool m_inMedian = false;
    bool m_inReadSection = false;
    bool m_resultsSeen = false;
};

} // namespace

// Keeps the first reason only, so a later refusal cannot hide the cause; returning false lets
// callers write return refuse(...).
bool XPonentCsvReader::refuse(const QString &reason) const
{
    if (m_refusal.isEmpty())
        m_refusal = reason;
    return false;
}

// Looks only at the head kept by readRows. A recognised byte-order mark gives no hint. The texts
// start with a space because load appends them to its own sentence.
QString XPonentCsvReader::encodingHint() const
{
    const QByteArrayView start = m_head;
    if (QStringConverter::encodingForData(start))
        return QString();
    // Checked before UTF-8, since text with NUL bytes might still decode as UTF-8 without an
    // error.
    if (start.contains('\0')) {
        return QStringLiteral(" It holds NUL bytes: it may be UTF-16 or UTF-32 text without a byte-order "
                              "mark, which cannot be told apart from other text. Save it as UTF-8, or as "
                              "Unicode with a byte-order mark.");
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(start);
    Q_UNUSED(text)
    if (utf8.hasError()) {
        return QStringLiteral(" Its first bytes are not UTF-8 text, and it has no byte-order mark that names "
                              "another encoding.");
    }
    return QString();
}

bool XPonentCsvReader::readRows(XPonentCsvRows *rows)
{
    // Not a text-mode device: the reader itself takes LF, CR LF, CR CR LF
    // and a lone CR as line ends, mixed as they come.
    QBuffer device(&m_bytes);
    if (!device.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("The file could not be read."));
    RowKeeper keeper(rows, m_cancelFlag);
    // Comma-separated, double-quoted, decoded as UTF-8. A false result with no refusal, as on
    // cancel, fails load without a reason.
    const bool read = QtCSV::Reader::readToProcessor(device, keeper, QStringLiteral(","), QStringLiteral("\""),
                                                     QStringConverter::Utf8);
    m_bytesRead = device.pos();
    m_firstCell = keeper.firstCell;
    // Kept for encodingHint, which runs after the bytes are released below.
    m_head = m_bytes.first(qMin<qsizetype>(m_bytes.size(), 4096));
    device.close();
    // The rows hold what the later steps read: a file of 100 MB is not
    // held twice while the test is built.
    m_bytes = QByteArray();
    // One warning for all cut rows, naming the line of the first.
    if (keeper.cutRows > 0) {
        m_warnings.add(QStringLiteral("Line %1: a row of more than %2 cells, or a cell of more than %3 "
                                      "characters, was cut there; rows cut: %4.")
                           .arg(keeper.firstCutLine)
                           .arg(MAX_ROW_CELLS)
                           .arg(MAX_CELL_LENGTH)
                           .arg(keeper.cutRows));
    }
    // A refusal wins over whatever the CSV reader returned.
    if (!keeper.refusal.isEmpty())
        return refuse(keeper.refusal);
    return read;
}

bool XPonentCsvReader::load(CTest &test)
{
    // Everything an earlier load left is cleared, so the reader reports this load alone.
    m_plateIds.clear();
    m_warnings.clear();
    m_names.clear();
    m_refusal.clear();
    m_firstCell.clear();
    m_bytesRead = 0;
    if (cancelRequested())
        return false;
    XPonentCsvRows rows;
    if (!readRows(&rows))
        return false;

    // The other sections refer to the analytes and plates the Median
    // section makes, wherever it stands.
    RowIterator it(rows, m_cancelFlag);
    // First pass: a Median section is processed wherever it stands in the file; RowKeeper has
    // already refused a second one.
    while (it.hasNext()) {
        const QList<QString> row = trimmed(it.next());
        if (isStartOfDataType(row) && row.at(1) == QLatin1String("Median") && !processMedian(it, test)) {
            qWarning().noquote() << QStringLiteral("Failed parsing Median data");
            return false;
        }
    }

    QList<QList<QString>> header;
    bool resultsStarted = false;
    // Second pass, from the top. A section reader consumes its own rows, so only a section's start
    // row reaches the checks below.
    it.toFront();
    while (it.hasNext()) {
        const QList<QString> row = trimmed(it.next());
        // The "Results" row itself stays out of the header block.
        if (row.value(0) == RESULTS) {
            resultsStarted = true;
            continue;
        }
        if (isStartOfDataType(row)) {
            const QString &section = row.at(1);
            if (section == QLatin1String("Count")) {
                if (!processRawData(it, test, QStringLiteral("Count"))) {
                    qWarning().noquote() << QStringLiteral("Failed parsing Count data");
                    return false;
                }
            } else if (section == QLatin1String("Standard Expected Concentration")
                       || section == QLatin1String("Control Expected Concentration")) {
                processExpectedConcentrations(it, test);
            } else if (section == QLatin1String("Units")) {
                if (!processUnits(it, test)) {
                    qWarning().noquote() << QStringLiteral("Failed parsing Units data");
                    return false;
                }
            } else if (section == QLatin1String("Dilution Factor")) {
                if (!processDilutionFactors(it, test)) {
                    qWarning().noquote() << QStringLiteral("Failed parsing Dilution Factor data");
                    return false;
                }
            }
        }
        // Rows before the first "Results" row, section start rows included, make up the header
        // block.
        if (!resultsStarted)
            header.append(row);
    }

    // A walk ended by Cancel read only part of the file.
    if (cancelRequested())
        return false;
    // Refusal order: an encoding hint first, then an empty file (m_firstCell stays null when no
    // row got past blank and checksum filtering), then the first cell, quoted.
    if (header.isEmpty() || header.first().value(0) != QLatin1String("Program")) {
        const QString hint = encodingHint();
        if (!hint.isEmpty()) {
            return refuse(QStringLiteral("The file does not start with the \"Program\" row of an xPONENT export.")
                          + hint);
        }
        if (m_firstCell.isNull())
            return refuse(QStringLiteral("The file holds no cells."));
        return refuse(QStringLiteral("The file starts with \"%1\", not with the \"Program\" row of an xPONENT "
                                     "export.")
                          .arg(OutsideText::quoted(OutsideText::writableName(m_firstCell))));
    }
    processHeader(header, test);
    // Success needs at least one analyte and one plate, which in this reader only processMedian
    // adds.
    if (test.analyteList()->size() > 0 && test.plateList()->size() > 0)
        return true;
    return refuse(QStringLiteral("The file has no Median section with analytes and wells."));
}

QStringList XPonentCsvReader::warnings() const
{
    return m_names.warnings() + m_warnings.lines();
}

// The value from MeasurementCells is returned either way; a cell that is not a number adds a
// warning naming the section, the well cell and the analyte.
double XPonentCsvReader::measurement(const QList<QString> &row, int column, const QString &section,
                                     const QString &analyte) const
{
    const QString text = row.value(column);
    bool isNumber = false;
    const double value = MeasurementCells::fromText(text, &isNumber);
    if (!isNumber) {
        m_warnings.add(MeasurementCells::notANumber(
            QStringLiteral("%1 section, well %2").arg(section, OutsideText::quoted(row.value(0))), analyte, text));
    }
    return value;
}

// Searches from the right. ["Location", "Sample", "IL-6", "TNF", "Total Events"] gives 4, so
// columns 2 and 3 are analytes. Without that heading, ["Location", "Sample", "IL-6", "TNF"] gives
// 3 and only IL-6 is an analyte. A "Total Events" at index 2 or lower also falls back to the last
// cell.
int XPonentCsvReader::findTotalEventsColumn(const QList<QString> &header) const
{
    for (qsizetype i = header.size() - 1; i >= 0; --i) {
        if (header.at(i) == TOTAL_EVENTS) {
            if (i > 2)
                return int(i);
            break;
        }
    }
    // The last cell is taken as the events column.
    return int(header.size()) - 1;
}

bool XPonentCsvReader::processMedian(RowIterator &it, CTest &test) const
{
    const QList<QString> header = sectionHeader(it);
    // With fewer than three cells there is no analyte column, since analytes start at column 2.
    if (header.size() < 3) {
        return refuse(QStringLiteral("Median section, line %1: the column-header row has fewer than 3 cells "
                                     "(location, sample, analytes).")
                          .arg(it.line()));
    }
    CAnalytes *analytes = test.analyteList();
    CPlates *plates = test.plateList();
    CExperiments *experiments = test.experimentList();

    const int end = findTotalEventsColumn(header);
    // New analytes are columns 2 to end - 1, and the bound counts them together with those the
    // test already holds.
    if (end - 2 + analytes->size() > MAX_ITEMS_PER_MANAGER) {
        return refuse(QStringLiteral("Median section, line %1: %2 analytes; a test holds at most %3.")
                          .arg(it.line())
                          .arg(end - 2 + analytes->size())
                          .arg(MAX_ITEMS_PER_MANAGER));
    }
    QList<QString> analyteNames;
    for (int column = 2; column < end; ++column) {
        const QString name = m_names.take(header.at(column));
        const int id = analytes->add(name);
        analytes->setOriginalName(id, name);
        analyteNames.append(name);
    }

    // Each plate number is one plate and one experiment: a file with more
    // than the test may hold is refused before any plate is made.
    QSet<int> plateNumbers;
    // A copy of the iterator reads ahead over the section to count distinct plate numbers, so the
    // plate and experiment limits are checked before anything is added. Plate numbers below 1 are
    // not counted, as such rows are refused below.
    RowIterator ahead = it;
    QList<QString> row;
    while (nextInSection(ahead, row)) {
        const int number = extractLocationData(row.value(0)).plateNumber;
        if (number >= 1)
            plateNumbers.insert(number);
    }
    if (plates->size() + plateNumbers.size() > MAX_ITEMS_PER_MANAGER
        || experiments->size() + plateNumbers.size() > MAX_ITEMS_PER_MANAGER) {
        return refuse(QStringLiteral("Median section: %1 plates; a test holds at most %2.")
                          .arg(plates->size() + plateNumbers.size())
                          .arg(MAX_ITEMS_PER_MANAGER));
    }

    const int analyteCount = analytes->size();
    // Responses go to firstAnalyte + k, so the analyte in column 2 + k is taken to have the id
    // idAt(0) + k.
    const int firstAnalyte = analytes->idAt(0);
    const QString responseLabel = test.responseLabel();
    // One record per plate number; QMap keeps them in ascending plate-number order, which also
    // orders the experiments made below.
    QMap<int, XponentCsvPlateData> records;
    while (nextInSection(it, row)) {
        if (row.size() < 2)
            return refuse(QStringLiteral("Median section, line %1: the row has no sample cell.").arg(it.line()));
        const LocationData where = extractLocationData(row.at(0));
        // The whole load stops at the first row whose location is not a well.
        if (where.plateNumber < 1 || !where.location.isValid())
            return refuse(notAWell(QStringLiteral("Median"), it.line(), row.at(0)));
        const CWellLocation &well = where.location;

        auto record = records.find(where.plateNumber);
        if (record == records.end())
            record = records.insert(where.plateNumber, XponentCsvPlateData());
        // A record without a plate yet (plateId -1) gets one at 96 wells, and the plate number is
        // mapped to it for the later sections.
        if (record->plateId == -1) {
            record->plateId = plates->add();
            plates->changePlateSize(record->plateId, CPlateData::Plate96);
            m_plateIds.insert(where.plateNumber, record->plateId);
        }
        const int plateId = record->plateId;
        const CPlateData *plate = plates->plate(plateId);
        // A well beyond the 96-well rows or columns grows the plate to 384; it never shrinks back.
        if (plate && plate->plateSize() == CPlateData::Plate96
            && (well.row() >= CPlateData::ROWS_96_WELL_PLATE || well.col() >= CPlateData::COLUMNS_96_WELL_PLATE))
            plates->changePlateSize(plateId, CPlateData::Plate384);

        // sampleNames keeps the first-seen order, which sets the replicate group numbers below.
        const QString sampleName = m_names.take(row.at(1));
        auto sampleWells = record->wellsBySampleName.find(sampleName);
        if (sampleWells == record->wellsBySampleName.end()) {
            record->sampleNames.append(sampleName);
            sampleWells = record->wellsBySampleName.insert(sampleName, {});
        }
        // A well listed again changes its values only: its place in the
        // groups is kept once, so repeated rows cannot pile up work.
        if (!sampleWells->contains(well)) {
            sampleWells->append(well);
            record->wellsByType[groupTypeOf(sampleName)].append(well);
        }

        // Run status and values are set for every row, a repeated well included, so the well's
        // last row supplies its values.
        plates->setRunStatus(plateId, well, CWellData::RunWithResults);
        for (int k = 0; k < analyteCount; ++k) {
            // A row cut short (trailing empty cells trimmed) reads as empty cells.
            const double value = measurement(row, 2 + k, QStringLiteral("Median"), analyteNames.value(k));
            plates->setResponse(plateId, well, value, firstAnalyte + k);
            plates->addRawSignalValue(plateId, well, responseLabel, value, firstAnalyte + k);
        }
    }

    // One replicate pattern, shared by every group of every plate.
    const CReplicateData pattern(1, CReplicateData::Vertical, 0.0, CReplicateData::Descending, 1.0, false);
    for (auto record = records.begin(); record != records.end(); ++record) {
        // Cancel is checked once per plate, before its groups are made.
        if (cancelRequested())
            return false;
        const int experimentId = experiments->add();
        const int plateId = record->plateId;
        for (auto type = record->wellsByType.cbegin(); type != record->wellsByType.cend(); ++type) {
            // A group that comes back with an empty name is left out of the experiment.
            const QString name = plates->groupWells(plateId, type.value(), type.key(), pattern, QString());
            if (name.isEmpty())
                continue;
            if (type.key() == CGroupData::Control)
                record->controlGroupNames.append(name);
            else if (type.key() == CGroupData::StandardCurve)
                record->standardGroupNames.append(name);
            else
                record->unknownGroupNames.append(name);
        }
        // Sample rows "Standard1", "Sample A", "Standard1" put both Standard1 wells in replicate
        // group 1 with sample id "Standard1", and the Sample A well in group 2.
        for (qsizetype n = 0; n < record->sampleNames.size(); ++n) {
            const QString &sampleName = record->sampleNames.at(n);
            for (const CWellLocation &well : record->wellsBySampleName.value(sampleName)) {
                plates->setReplicateGroup(plateId, well, int(n + 1));
                plates->setSampleId(plateId, well, sampleName);
            }
        }
        // Each standard group becomes a standard curve with a new curve-fit map; control and
        // unknown groups join the curve with their type's color.
        for (const QString &name : std::as_const(record->standardGroupNames))
            experiments->addStandardCurve(experimentId, name, analytes->newCurveFitMap(), QColor(), true);
        for (const QString &name : std::as_const(record->controlGroupNames))
            experiments->addSampleGroupToCurve(experimentId, name, CGroupData::colorForType(CGroupData::Control));
        for (const QString &name : std::as_const(record->unknownGroupNames))
            experiments->addSampleGroupToCurve(experimentId, name, CGroupData::colorForType(CGroupData::Unknown));
    }
    return true;
}

// Values start in column 2, one analyte per column by position as in Median, and each is stored as
// a raw signal under label, not as the response. A row for a plate the Median section lacks is
// skipped with a warning; a row whose location is no well ends the load.
bool XPonentCsvReader::processRawData(RowIterator &it, CTest &test, const QString &label) const
{
    sectionHeader(it);
    CAnalytes *analytes = test.analyteList();
    CPlates *plates = test.plateList();
    const int analyteCount = analytes->size();
    const int firstAnalyte = analytes->idAt(0);
    QList<QString> row;
    while (nextInSection(it, row)) {
        const LocationData where = extractLocationData(row.value(0));
        if (where.plateNumber < 1 || !where.location.isValid())
            return refuse(notAWell(label, it.line(), row.value(0)));
        const auto plate = m_plateIds.constFind(where.plateNumber);
        if (plate == m_plateIds.cend()) {
            m_warnings.add(QStringLiteral("%1 section, well %2: the Median section has no plate %3; row skipped")
                               .arg(label, OutsideText::quoted(row.value(0)))
                               .arg(where.plateNumber));
            continue;
        }
        for (int k = 0; k < analyteCount; ++k) {
            const CAnalyteData *analyte = analytes->at(k);
            plates->addRawSignalValue(plate.value(), where.location, label,
                                      measurement(row, 2 + k, label, analyte ? analyte->originalName() : QString()),
                                      firstAnalyte + k);
        }
    }
    return true;
}

// Each row names a sample in its first cell, then one concentration per analyte by position. With
// three analytes, "Standard1,100,50" sets 100 and 50 on the first two and leaves the third alone.
// Extra cells are ignored, text reads as 0, and a row with only a name is skipped. The values go
// to every well carrying that sample id, on every plate.
bool XPonentCsvReader::processExpectedConcentrations(RowIterator &it, CTest &test) const
{
    sectionHeader(it);
    CAnalytes *analytes = test.analyteList();
    CPlates *plates = test.plateList();
    const WellsBySampleId sampleIds = wellsBySampleId(*plates);
    QList<QString> row;
    while (nextInSection(it, row)) {
        const QString sampleName = m_names.take(row.value(0));
        QMap<int, double> concentrations;
        for (qsizetype n = 1; n < row.size() && n - 1 < analytes->size(); ++n)
            concentrations.insert(analytes->idAt(int(n - 1)), number(row.at(n)));
        if (concentrations.isEmpty())
            continue;
        // One edit per well keeps the plate's curves from being refitted per analyte.
        const QMap<int, QList<CWellLocation>> wells = sampleIds.value(sampleName);
        for (auto plate = wells.cbegin(); plate != wells.cend(); ++plate) {
            for (const CWellLocation &well : plate.value())
                plates->setExpectedConcentrations(plate.key(), well, concentrations);
        }
    }
    return true;
}

// Rows are told apart by how their first cell starts. "BeadID" rows set marker numbers, 0 for a
// cell that is no integer, and "Units" rows set units, one analyte per column from column 1. Any
// other row is ignored.
bool XPonentCsvReader::processUnits(RowIterator &it, CTest &test) const
{
    if (sectionHeader(it).size() < 2) {
        return refuse(QStringLiteral("Units section, line %1: the column-header row has fewer than 2 cells.")
                          .arg(it.line()));
    }
    CAnalytes *analytes = test.analyteList();
    QList<QString> row;
    while (nextInSection(it, row)) {
        const QString label = row.value(0);
        for (qsizetype n = 1; n < row.size() && n - 1 < analytes->size(); ++n) {
            const int analyteId = analytes->idAt(int(n - 1));
            if (label.startsWith(QLatin1String("BeadID"))) {
                bool ok = false;
                const int marker = row.at(n).toInt(&ok, 10);
                analytes->setMarkerNumber(analyteId, ok ? marker : 0);
            } else if (label.startsWith(QLatin1String("Units"))) {
                analytes->setUnits(analyteId, m_names.take(row.at(n)));
            }
        }
    }
    return true;
}

// A row holds a location, a sample and, in its third cell, a factor. The plate comes from the
// location, and the wells from the sample id on that plate only. A row with no factor is skipped,
// a plate number below 1 is skipped without a warning, and a factor that is no number reads as 0.
bool XPonentCsvReader::processDilutionFactors(RowIterator &it, CTest &test) const
{
    sectionHeader(it);
    CPlates *plates = test.plateList();
    const WellsBySampleId sampleIds = wellsBySampleId(*plates);
    QList<QString> row;
    while (nextInSection(it, row)) {
        if (row.size() < 2) {
            return refuse(QStringLiteral("Dilution Factor section, line %1: the row has no sample cell.")
                              .arg(it.line()));
        }
        const int plateNumber = extractLocationData(row.at(0)).plateNumber;
        const auto plate = m_plateIds.constFind(plateNumber);
        if (plate == m_plateIds.cend()) {
            // A factor that reaches no well changes concentrations silently.
            if (plateNumber >= 1) {
                m_warnings.add(QStringLiteral("Dilution Factor section, well %1: the Median section has no plate "
                                              "%2; row skipped")
                                   .arg(OutsideText::quoted(row.at(0)))
                                   .arg(plateNumber));
            }
            continue;
        }
        const QString factor = row.value(2);
        if (factor.isEmpty())
            continue;
        for (const CWellLocation &well : sampleIds.value(m_names.take(row.at(1))).value(plate.value()))
            plates->setDilutionFactor(plate.value(), well, number(factor), -1);
    }
    return true;
}

// Each key row becomes header info, and some keys also set test fields. Table keys consume the
// rows that follow from the same iterator, so those rows are not read as keys themselves.
void XPonentCsvReader::processHeader(const QList<QList<QString>> &block, CTest &test) const
{
    QList<InfoItem> items;
    QListIterator<QList<QString>> it(block);
    while (it.hasNext()) {
        const QList<QString> row = it.next();
        const QString key = row.value(0);
        const qsizetype cells = row.size();

        if (key == QLatin1String("Program")) {
            // The rest of the row, joined by spaces.
            items.append(InfoItem(key, {row.mid(1).join(QLatin1Char(' '))}, InfoItem::SingleValue));
            continue;
        }
        if (cells >= 2 && key == QLatin1String("Build")) {
            test.setInstrumentVersion(row.at(1));
            items.append(InfoItem(key, {row.at(1)}, InfoItem::SingleValue));
            continue;
        }
        if (cells >= 2 && key == QLatin1String("Operator")) {
            test.setExecutedBy(row.at(1));
            items.append(InfoItem(key, {row.at(1)}, InfoItem::SingleValue));
            continue;
        }
        if (cells >= 2 && key == QLatin1String("SN")) {
            test.setSerialNumber(row.at(1));
            items.append(InfoItem(key, {row.at(1)}, InfoItem::SingleValue));
            continue;
        }
        if (cells >= 2 && key == QLatin1String("Date")) {
            // Date and time may stand in separate cells. Joined by a space, they are parsed first
            // as month/day with a 12-hour clock, then as day/month with a 24-hour clock; if
            // neither fits, an invalid date is set.
            const QString text = row.mid(1).join(QLatin1Char(' '));
            QDateTime executedOn = QDateTime::fromString(text, QStringLiteral("M/d/yyyy h:mm AP"));
            if (!executedOn.isValid())
                executedOn = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy hh:mm"));
            test.setExecutedOn(executedOn);
            items.append(InfoItem(key, {text}, InfoItem::SingleValue));
            continue;
        }
        if (key == QLatin1String("ProtocolPlate") || key == QLatin1String("ProtocolMicrosphere")
            || (key == QLatin1String("ProtocolAnalysys") && row.value(1) != QLatin1String("Off"))) {
            items.append(createFromSingleLineTable(row));
            continue;
        }
        if (key == QLatin1String("ProtocolDescription") || key == QLatin1String("BatchDescription")) {
            items.append(createTextFieldItem(row));
            continue;
        }
        if (key == QLatin1String("Most Recent Calibration and Verification Results:")
            || key == QLatin1String("Most Recent Calibration and Control Results:")) {
            InfoItem item(key, {QStringLiteral("Event"), QStringLiteral("Result"), QStringLiteral("\n")},
                          InfoItem::Table);
            // Rows are taken until a blank row or the end of the block; each becomes one table row
            // ended by a newline value.
            while (it.hasNext() && hasContent(it.peekNext())) {
                item.appendValues(it.next());
                item.appendValue(QStringLiteral("\n"));
            }
            items.append(item);
            continue;
        }
        if (key == QLatin1String("CALInfo:")) {
            // At most 1000 rows, up to the next blank row.
            items.append(createFromMultiLineTable(key, it, 1000, false));
            continue;
        }
        if (key == QLatin1String("AssayLotInfo:")) {
            // The next two rows, whatever they hold, form the lot table. The rows after them, up
            // to a blank row, follow as a table with no key and no marker.
            InfoItem lots(key, {}, InfoItem::Table);
            if (it.hasNext())
                lots.appendValues(it.next());
            lots.appendValue(QStringLiteral("\n"));
            if (it.hasNext())
                lots.appendValues(it.next());
            items.append(lots);
            items.append(createFromMultiLineTable(QString(), it, 1000, true));
            continue;
        }
        if (key == QLatin1String("Samples")) {
            items.append(InfoItem(key, {row.value(1)}, InfoItem::SingleValue));
            // Cells 1 to 4 make two items: the sample count, and an item keyed by cell 2 whose
            // value is cell 3 followed by the unit in cell 4.
            const QString unit = cells >= 5 ? row.at(4) : QString();
            items.append(InfoItem(row.value(2), {row.value(3) + QLatin1Char(' ') + unit}, InfoItem::SingleValue));
            continue;
        }
        // Every other row, and the rows above that lack their value.
        InfoItem item;
        item.setKey(key);
        item.setInfoType(InfoItem::SingleValue);
        if (cells >= 2)
            item.appendValue(row.at(1));
        items.append(item);
    }
    // Header keys and values pass through m_names before they reach the test.
    test.setDataFileHeader(m_names.takeHeader(items));
}

// Cells after the key alternate name and value: ["ProtocolPlate", "Name", "P1", "Type", "96"]
// gives names Name and Type, a newline, then values P1 and 96.
InfoItem XPonentCsvReader::createFromSingleLineTable(const QList<QString> &row) const
{
    if (row.isEmpty())
        return InfoItem();
    QList<QString> names;
    QList<QString> values;
    for (qsizetype i = 1; i < row.size(); ++i)
        (i % 2 == 1 ? names : values).append(row.at(i));
    return InfoItem(row.at(0), names + QList<QString>{QStringLiteral("\n")} + values, InfoItem::Table);
}

InfoItem XPonentCsvReader::createTextFieldItem(const QList<QString> &row) const
{
    if (row.isEmpty())
        return InfoItem();
    InfoItem item(row.at(0), {}, InfoItem::MultiLine);
    // Only a row of exactly two cells gets a value; a longer row keeps the key alone.
    if (row.size() == 2)
        item.appendValue(row.at(1));
    return item;
}

// The "1" marker is added unless noMarker is set. Each row taken is preceded by a newline value,
// and reading stops at a blank row, the end of the block or maxRows; a negative maxRows is taken
// as 0.
InfoItem XPonentCsvReader::createFromMultiLineTable(const QString &key, QListIterator<QList<QString>> &it,
                                                    int maxRows, bool noMarker) const
{
    InfoItem item(key, {}, InfoItem::Table);
    if (!noMarker)
        item.appendValue(QStringLiteral("1"));
    const int limit = qMax(0, maxRows);
    int taken = 0;
    while (it.hasNext() && hasContent(it.peekNext()) && taken < limit) {
        item.appendValue(QStringLiteral("\n"));
        item.appendValues(it.next());
        ++taken;
    }
    return item;
}
