/*
 * Loads an .xlsx held in memory through the xl spreadsheet library and copies it into a CTest in
 * two passes. First, the rows of the information sheet become the data file header and a few named
 * test fields. Then every later sheet becomes one analyte, whose grid is written cell by cell into
 * a single shared plate. Sheet and header names pass through m_names, and cells without a number
 * go into m_warnings; warnings() joins the two. load() clears both collections and the errors
 * first, and checks the cancel flag between info rows and between sheets, returning false with no
 * error when it is set.
 */
#include "GenericExcelInputReader.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CWellLocation.h"
#include "InfoItem.h"
#include "MeasurementCells.h"
#include "OutsideText.h"
#include "XlBook.h"

#include <QDateTime>

#include <memory>

const QString GenericExcelInputReader::WRONG_FORMAT_MSG = QStringLiteral(
    "This workbook doesn't seem to be in the correct format. Please enter your data into the template "
    "included with this software and try again.");

namespace {

struct BookRelease
{
    // Deleter for the unique_ptr: the book is freed through its own release(), not delete.
    void operator()(xl::Book *book) const { book->release(); }
};

// Sheets before the analytes: one not read, then the test information.
constexpr int INFO_SHEET = 1;
constexpr int FIRST_ANALYTE_SHEET = 2;

} // namespace

GenericExcelInputReader::GenericExcelInputReader(const QByteArray &bytes)
    : m_bytes(bytes)
{
}

QString GenericExcelInputReader::lastError() const
{
    return m_lastError;
}

QString GenericExcelInputReader::lastErrorDetails() const
{
    return m_lastErrorDetails;
}

QStringList GenericExcelInputReader::warnings() const
{
    return m_names.warnings() + m_warnings.lines();
}

bool GenericExcelInputReader::load(CTest &test)
{
    m_lastError.clear();
    m_lastErrorDetails.clear();
    m_warnings.clear();
    m_names.clear();
    // A fresh book is made and released on each load. The cancel flag is set before loadRaw so a
    // cancel can also stop the parse.
    const std::unique_ptr<xl::Book, BookRelease> book(xlCreateXMLBookW());
    book->setCancelFlag(m_cancelFlag);
    // Only the details are set for this failure, so lastError() stays empty.
    if (!book->loadRaw(m_bytes.constData(), unsigned(m_bytes.size()))) {
        m_lastErrorDetails = book->errorMessage();
        return false;
    }

    // The book needs more than FIRST_ANALYTE_SHEET sheets. A two-sheet book, for example, fails
    // here with WRONG_FORMAT_MSG because it has no analyte sheet.
    const xl::Sheet *info = book->sheetCount() > FIRST_ANALYTE_SHEET ? book->getSheet(INFO_SHEET) : nullptr;
    if (!info) {
        m_lastError = WRONG_FORMAT_MSG;
        return false;
    }

    QList<InfoItem> header;
    for (int row = info->firstRow(); row < info->lastRow(); ++row) {
        if (cancelRequested())
            return false;
        const QString key = info->readStr(row, 0);
        // Rows with no key text in column 0 are skipped. Rows with a key but no value still enter
        // the header, with an empty value.
        if (key.isNull())
            continue;
        QString value = info->readStr(row, 1);
        if (value.isNull())
            value = QString();
        if (key == QLatin1String("Executed By")) {
            test.setExecutedBy(value);
        } else if (key == QLatin1String("Executed On")) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
            // A cell that holds no date sets nothing; its text stays the value.
            if (book->dateUnpack(info->readNum(row, 1), &year, &month, &day, &hour, &minute, &second, &msec)) {
                // The parts are read as local wall time, then fixed to the UTC offset in force at
                // that moment, so the stored value carries an explicit offset.
                const QDateTime local(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::LocalTime);
                const QDateTime executedOn = local.toOffsetFromUtc(local.offsetFromUtc());
                test.setExecutedOn(executedOn);
                // The header shows the converted date in Qt's text form instead of the raw cell
                // text.
                value = executedOn.toString(Qt::TextDate);
            }
        } else if (key == QLatin1String("Instrument Serial Number")) {
            test.setSerialNumber(value);
        } else if (key == QLatin1String("Instrument Software Version")) {
            test.setInstrumentVersion(value);
        }
        // Every keyed row, recognised or not, is kept as a single-value header item.
        header.append(InfoItem(key, QList<QString>{value}, InfoItem::SingleValue));
    }
    // The header passes through m_names as one list, after all rows are read; its result is what
    // the test keeps.
    test.setDataFileHeader(m_names.takeHeader(header));

    CPlates *plates = test.plateList();
    CAnalytes *analytes = test.analyteList();
    // Every analyte sheet writes into this one plate.
    const int plateId = plates->add();
    // The plate only grows: a 96-well sheet after a 384-well one must not
    // drop the outer wells the first sheet filled.
    bool is384 = false;
    for (int index = FIRST_ANALYTE_SHEET; index < book->sheetCount(); ++index) {
        if (cancelRequested())
            return false;
        const xl::Sheet *sheet = book->getSheet(index);
        if (!sheet)
            continue;
        // The sheet name passes through m_names; the result becomes both the analyte name and its
        // original name.
        const QString name = m_names.take(sheet->name());
        const int analyteId = analytes->add(name);
        analytes->setOriginalName(analyteId, name);

        const int rows = sheet->lastRow();
        const int columns = sheet->lastCol();
        // The grid size must match one plate size exactly, with lastRow and lastCol used as the
        // counts. A 96-well sheet after a 384-well one still writes only its own wells.
        if (rows == CPlateData::ROWS_96_WELL_PLATE && columns == CPlateData::COLUMNS_96_WELL_PLATE) {
            if (!is384)
                plates->changePlateSize(plateId, CPlateData::Plate96);
        } else if (rows == CPlateData::ROWS_384_WELL_PLATE && columns == CPlateData::COLUMNS_384_WELL_PLATE) {
            if (!is384)
                plates->changePlateSize(plateId, CPlateData::Plate384);
            is384 = true;
        } else {
            // Any other size ends the load with no error text; the analytes and plate added so far
            // stay in the test.
            return false;
        }

        // The response label is read once per sheet and used as the key of each raw signal value.
        const QString label = test.responseLabel();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const CWellLocation location(row, column, CWellLocation::WholePlate);
                bool isNumber = false;
                QString shown;
                // fromSheet reports through isNumber whether the cell held a number, and through
                // shown the cell's text, which goes into the warning.
                const double value = MeasurementCells::fromSheet(*sheet, row, column, &isNumber, &shown);
                if (!isNumber) {
                    m_warnings.add(MeasurementCells::notANumber(
                        QStringLiteral("Sheet %1, cell %2 (well %3)")
                            .arg(OutsideText::quoted(sheet->name()), MeasurementCells::cellName(row, column),
                                 location.toString()),
                        QString(), shown));
                }
                // Every well of the grid, including cells that held no number, is marked as run
                // with results and gets the value fromSheet returned as its response and raw
                // signal.
                plates->setRunStatus(plateId, location, CWellData::RunWithResults);
                plates->setResponse(plateId, location, value, analyteId);
                plates->addRawSignalValue(plateId, location, label, value, analyteId);
            }
        }
    }

    // One experiment is added, only after every sheet has been read.
    test.experimentList()->add();
    return true;
}
