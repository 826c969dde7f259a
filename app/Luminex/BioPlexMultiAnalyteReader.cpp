/*
 * Turns a spreadsheet export into one plate of a test. load opens the bytes with the xl library
 * and finds an "FI" sheet. The rows above its first "Type" row become the header block, and the
 * analyte labels and column headings are read around the "Type" rows. Each later row, up to the
 * first empty first cell, puts its FI values on its well, one per analyte by position. The wells
 * are then grouped by sample kind and numbered into replicate groups by type text. Errors,
 * details, warnings and m_names are reset at the start of each load, and the cancel flag is polled
 * once per row.
 */
#include "BioPlexMultiAnalyteReader.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CWellLocation.h"
#include "MeasurementCells.h"
#include "OutsideText.h"
#include "XlBook.h"

#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QRegularExpression>

#include <memory>

// Set by every refusal of load except a workbook the spreadsheet reader reports as too large,
// which leaves the last error empty.
const QString BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG = QStringLiteral(
    "Couldn't read workbook file. In BioPlex manager, please make sure that Show Replicates is selected and that "
    "you choose the Multi Analyte Layout export option.");

namespace {

struct BookRelease
{
    void operator()(xl::Book *book) const { book->release(); }
};

const QString FI_SHEET = QStringLiteral("FI");
const QString TYPE_HEADER = QStringLiteral("Type");
const QString WELL_HEADER = QStringLiteral("Well");
const QString FI_HEADER = QStringLiteral("FI");

// A well name the export can hold: a row letter and a column on the largest
// plate, 16 x 24.
bool parseWell(const QString &text, CWellLocation &location)
{
    // The syntax check runs before CWellLocation is built from the text. When the well is out of
    // range, location already holds it, so load goes by the return value alone.
    if (!CWellLocation::isValidLocation(text))
        return false;
    location = CWellLocation(text);
    return location.row() >= 0 && location.row() < CPlateData::ROWS_384_WELL_PLATE && location.col() >= 0
        && location.col() < CPlateData::COLUMNS_384_WELL_PLATE;
}

// A "Well" cell that lists the replicates of a sample together ("A1,A2"):
// what an export without "Show Replicates" holds, one averaged value for
// several wells.
bool namesSeveralWells(const QString &text)
{
    // Two or more wells joined by commas or semicolons, spaces allowed: "A1, B12" and "a1;a2;a3"
    // match, while a lone "A1" does not, nor does "Q1,A2", whose first row lies beyond P.
    static const QRegularExpression list(
        QStringLiteral("^\\s*[A-Pa-p]\\d{1,2}(\\s*[,;]\\s*[A-Pa-p]\\d{1,2})+\\s*$"));
    return list.match(text).hasMatch();
}

// The parsed cells of one data row. values follows the order of the FI columns, and index i is
// later paired with analyte i by position.
struct DataRow
{
    CWellLocation location;
    QList<double> values;
    // What the FI cells that held no number showed, by value position.
    QMap<int, QString> absent;
    CGroupData::GroupType type = CGroupData::Unknown;
    QString typeText;
};

} // namespace

BioPlexMultiAnalyteReader::BioPlexMultiAnalyteReader(const QByteArray &bytes, bool xlsx)
    : m_bytes(bytes)
    , m_xlsx(xlsx)
{
}

QString BioPlexMultiAnalyteReader::lastError() const
{
    return m_lastError;
}

QString BioPlexMultiAnalyteReader::lastErrorDetails() const
{
    return m_lastErrorDetails;
}

QStringList BioPlexMultiAnalyteReader::warnings() const
{
    return m_names.warnings() + m_warnings.lines();
}

bool BioPlexMultiAnalyteReader::load(CTest &test)
{
    m_lastError.clear();
    m_lastErrorDetails.clear();
    m_warnings.clear();
    m_names.clear();
    const std::unique_ptr<xl::Book, BookRelease> book(m_xlsx ? xlCreateXMLBookW() : xlCreateBookW());
    const auto fail = [this] {
        m_lastError = WRONG_FORMAT_MSG;
        return false;
    };
    book->setCancelFlag(m_cancelFlag);
    // The reader's details are kept whether or not the workbook is too large; only the too-large
    // case returns before fail(), so its last error stays empty.
    if (!book->loadRaw(m_bytes.constData(), unsigned(m_bytes.size()))) {
        m_lastErrorDetails = book->errorMessage();
        if (book->tooLarge())
            return false;
        return fail();
    }
    if (book->sheetCount() < 1)
        return fail();

    CPlates *plates = test.plateList();
    CAnalytes *analytes = test.analyteList();
    // Sheets not named "FI" are passed over, and so is an FI sheet with no data after its two
    // "Type" rows. The first FI sheet that has data settles the outcome, true or false, without
    // looking at later sheets.
    for (int index = 0; index < book->sheetCount(); ++index) {
        const xl::Sheet *sheet = book->getSheet(index);
        if (!sheet || sheet->name() != FI_SHEET)
            continue;
        const int plateId = plates->add();
        plates->changePlateSize(plateId, CPlateData::Plate96);

        // The header block runs down to the first "Type" row; the column
        // headings of the table sit on the second.
        QList<InfoItem> header;
        // Traced: "Key:value" rows, then "Type" rows at sheet rows 10 and 11, then a sample at 12.
        // The key rows become header items and typeRows reaches 2 at row 11. Row 12, the first row
        // after that whose first cell is not "Type", ends the scan as firstDataRow. Empty rows
        // above the first "Type" row are left out.
        int typeRows = 0;
        int firstDataRow = -1;
        const int lastRow = sheet->lastRow();
        for (int row = sheet->firstRow(); row < lastRow; ++row) {
            if (m_cancelFlag && m_cancelFlag->load())
                return fail();
            const QString first = sheet->readStr(row, 0);
            const bool isType = first == TYPE_HEADER;
            if (typeRows == 2 && !isType) {
                firstDataRow = row;
                break;
            }
            if (isType)
                ++typeRows;
            else if (typeRows == 0 && !first.isEmpty())
                header.append(makeHeaderItem(first, test));
        }
        if (firstDataRow < 0)
            continue;
        // The headings come from the row just above the data and the labels from the row above
        // that; in the layout traced above, these are the second and the first "Type" rows.
        const int headingRow = firstDataRow - 1;
        const int labelRow = firstDataRow - 2;
        const int lastCol = sheet->lastCol();

        QStringList headings;
        for (int col = 0; col < lastCol; ++col)
            headings.append(sheet->readStr(headingRow, col));
        // Without well names no value has a place on the plate.
        if (!headings.contains(WELL_HEADER))
            return fail();

        // Columns whose label cell is empty, or that m_names.take returns empty, add no analyte.
        // Analytes therefore follow label column order and are matched to a row's FI values by
        // position, not by column.
        for (int col = 0; col < lastCol; ++col) {
            const QString label = m_names.take(sheet->readStr(labelRow, col));
            if (label.isEmpty())
                continue;
            const int analyteId = analytes->add(label);
            analytes->setMarkerNumber(analyteId, extractBeadNumberFromAnalyteLabel(label));
            analytes->setOriginalName(analyteId, label);
        }

        bool is384 = false;
        QMap<CGroupData::GroupType, QList<CWellLocation>> wellsByType;
        QStringList typeTexts;
        QMap<QString, QList<CWellLocation>> wellsByTypeText;
        const QString responseLabel = test.responseLabel();
        int keptRows = 0;
        for (int row = firstDataRow; row < lastRow && !sheet->readStr(row, 0).isEmpty(); ++row) {
            if (m_cancelFlag && m_cancelFlag->load())
                return fail();
            DataRow data;
            bool validWell = false;
            QString wellText;
            for (int col = 0; col < lastCol; ++col) {
                const QString &heading = headings.at(col);
                if (heading == WELL_HEADER) {
                    wellText = sheet->readStr(row, col);
                    validWell = parseWell(wellText, data.location);
                } else if (heading == FI_HEADER) {
                    bool isNumber = false;
                    QString shown;
                    // The cell's value is kept in any case; a cell without a number is only noted,
                    // by position, for a warning further down.
                    data.values.append(MeasurementCells::fromSheet(*sheet, row, col, &isNumber, &shown));
                    if (!isNumber)
                        data.absent.insert(int(data.values.size() - 1), shown);
                } else if (heading == TYPE_HEADER) {
                    data.typeText = sheet->readStr(row, col);
                    // Only the first letter counts: "S1" and "B" give StandardCurve, "C2" gives
                    // Control, and "X3" and an empty cell stay Unknown.
                    if (data.typeText.startsWith(QLatin1Char('S')) || data.typeText.startsWith(QLatin1Char('B')))
                        data.type = CGroupData::StandardCurve;
                    else if (data.typeText.startsWith(QLatin1Char('C')))
                        data.type = CGroupData::Control;
                }
            }
            const QString where = QStringLiteral("Sheet FI, row %1").arg(row + 1);
            if (!validWell) {
                // The three warnings tell apart a replicate list such as "A1,A2", an empty cell,
                // and any other text parseWell refused.
                if (namesSeveralWells(wellText))
                    m_warnings.add(where + QStringLiteral(": the well cell \"%1\" names several wells (exported "
                                                          "without Show Replicates); row skipped")
                                               .arg(OutsideText::quoted(wellText)));
                else if (wellText.trimmed().isEmpty())
                    m_warnings.add(where + QStringLiteral(": no well; row skipped"));
                else
                    m_warnings.add(where + QStringLiteral(": \"%1\" is not a well of a 384-well plate; row skipped")
                                               .arg(OutsideText::quoted(wellText)));
                continue;
            }
            ++keptRows;
            if (!is384 && (data.location.row() >= CPlateData::ROWS_96_WELL_PLATE
                           || data.location.col() >= CPlateData::COLUMNS_96_WELL_PLATE)) {
                plates->changePlateSize(plateId, CPlateData::Plate384);
                is384 = true;
            }
            wellsByType[data.type].append(data.location);
            if (!typeTexts.contains(data.typeText))
                typeTexts.append(data.typeText);
            wellsByTypeText[data.typeText].append(data.location);
            // FI cells beyond the analytes are ignored, and analytes past a short row get nothing
            // for that well: 5 values and 4 analytes give 4 responses, 3 values and 4 analytes
            // give 3.
            const int valueCount = int(qMin<qsizetype>(data.values.size(), analytes->size()));
            for (int i = 0; i < valueCount; ++i) {
                const int analyteId = analytes->idAt(i);
                if (data.absent.contains(i)) {
                    m_warnings.add(MeasurementCells::notANumber(
                        where + QStringLiteral(", well ") + data.location.toString(),
                        analytes->at(i)->originalName(), data.absent.value(i)));
                }
                // Run status is set inside the loop, so a row whose valueCount is 0 is grouped but
                // never marked as run.
                plates->setRunStatus(plateId, data.location, CWellData::RunWithResults);
                plates->setResponse(plateId, data.location, data.values.at(i), analyteId);
                plates->addRawSignalValue(plateId, data.location, responseLabel, data.values.at(i), analyteId);
            }
        }

        // Every row skipped: nothing of the plate was read, which is what an
        // export without "Show Replicates" gives.
        if (keptRows == 0)
            return fail();

        // Ascending kind order, so that the same file always gives the same groups.
        for (auto it = wellsByType.cbegin(); it != wellsByType.cend(); ++it)
            plates->groupWells(plateId, it.value(), it.key(), CReplicateData(), QString());
        // Group numbers start at 1 in first-seen order: type texts "S1", "S1", "X1" put both S1
        // wells in group 1 and the X1 well in group 2. An empty type text is a group of its own.
        for (int n = 0; n < typeTexts.size(); ++n) {
            for (const CWellLocation &well : wellsByTypeText.value(typeTexts.at(n)))
                plates->setReplicateGroup(plateId, well, n + 1);
        }

        test.experimentList()->add();
        test.setDataFileHeader(m_names.takeHeader(header));
        return true;
    }
    return fail();
}

// Splits at the first colon and joins the rest back, so "Key:a:b" gives key "Key" and value "a:b".
// A line without a colon gives itself as key and an empty value. The value is not trimmed, and an
// acquisition date that does not fit the format is set as an invalid date.
InfoItem BioPlexMultiAnalyteReader::makeHeaderItem(const QString &line, CTest &test)
{
    const QStringList parts = line.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const QString key = parts.first();
    const QString value = parts.mid(1).join(QLatin1Char(':'));
    if (key == QLatin1String("Acquisition Date"))
        test.setExecutedOn(QDateTime::fromString(value, QStringLiteral("d-MMM-yyyy, h:mm AP")));
    else if (key == QLatin1String("Reader Serial Number"))
        test.setSerialNumber(value);
    return InfoItem(key, QList<QString>{value}, InfoItem::SingleValue);
}

int BioPlexMultiAnalyteReader::extractBeadNumberFromAnalyteLabel(const QString &label)
{
    // Only the first parenthesised text counts: "A (x) (23)" matches "x", which is no integer, so
    // the result is 0.
    static const QRegularExpression pattern(QStringLiteral("\\((?<bead>[^)]+)\\)"));
    const QRegularExpressionMatch match = pattern.match(label);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int bead = match.captured(QStringLiteral("bead")).toInt(&ok, 10);
    return ok ? bead : 0;
}
