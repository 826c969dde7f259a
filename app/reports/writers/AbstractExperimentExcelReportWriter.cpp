/*
 * Writes the experiment parts of an Excel workbook: the "Curve Data" and "Analytes" sheets and the
 * standard-curve chart pictures. Sheets come from addSheet and are filled by writeTable with
 * models the ExperimentReporter makes. Each chart is rendered by the CurveChartPictures object,
 * encoded to PNG and anchored on the sheet. tileCurveCharts lays the charts out two per row and
 * counts one work step per chart. The experiment is copied once at construction, while
 * controlCurveName looks it up in the test again.
 */
#include "AbstractExperimentExcelReportWriter.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CTest.h"
#include "ExperimentReporter.h"
#include "XlBook.h"

#include <QBuffer>
#include <QImage>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>
#include <utility>

AbstractExperimentExcelReportWriter::AbstractExperimentExcelReportWriter(
    int experimentId, QSharedPointer<CTest> test, QSharedPointer<const CurveChartPictures> pictures, QObject *parent)
    : AbstractExcelReportWriter(test, parent),
      m_chartSize(400, 225),
      m_experimentId(experimentId),
      m_reporter(QSharedPointer<ExperimentReporter>::create(experimentId, test)),
      m_pictures(std::move(pictures))
{
    // When the test has no experiment of this id, m_experiment keeps its default value; the copy
    // is never refreshed afterwards.
    if (const CExperimentData *experiment = m_test->experimentList()->find(experimentId))
        m_experiment = *experiment;
}

AbstractExperimentExcelReportWriter::~AbstractExperimentExcelReportWriter() = default;

void AbstractExperimentExcelReportWriter::insertCurveChart(xl::Book *book, xl::Sheet *sheet, int row, int column,
                                                           const QString &curveName, const QString &sampleName,
                                                           int analyteId)
{
    // After a cancel nothing is rendered or added, and no step is advanced.
    if (cancelled())
        return;
    // The picture is drawn where its maker needs (Qt Charts on the GUI
    // thread only) and encoded where the report runs.
    QImage image;
    if (m_pictures) {
        // Empty names select the chart of all the analyte's curves; otherwise the named curve is
        // drawn with a one-entry sample group holding sampleName, which may itself be empty.
        image = curveName.isEmpty() && sampleName.isEmpty()
                    ? m_pictures->curvesOfAnalyte(work(), m_experimentId, m_test, analyteId, m_chartSize)
                    : m_pictures->curveWithSampleGroups(work(), m_experimentId, m_test, curveName, {sampleName},
                                                        analyteId, m_chartSize);
    }
    // The step counts even when no pictures object was given or rendering failed, so progress
    // still moves one step per chart.
    work().advance();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed PNG encode leaves the spot empty with only a warning; the report
    // itself does not fail.
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        qWarning("The chart of curve \"%s\" could not be drawn; the workbook has no picture of it.",
                 qPrintable(curveName));
        return;
    }
    // A negative id is the book's refusal of the picture.
    const int pictureId = book->addPicture2(png.constData(), unsigned(png.size()));
    if (pictureId < 0) {
        qWarning("The workbook refused the chart of curve \"%s\"; it is left out.", qPrintable(curveName));
        return;
    }
    // The picture is anchored at the cell (row, column) at m_chartSize, 400 by 225 unless changed.
    sheet->setPicture2(row, column, pictureId, m_chartSize.width(), m_chartSize.height(), 0, 0, 0);
}

void AbstractExperimentExcelReportWriter::tileCurveCharts(xl::Book *book, xl::Sheet *sheet, int row, int column,
                                                          const QList<QString> &curveNames,
                                                          const QList<QString> &sampleNames,
                                                          const QList<int> &analyteIds)
{
    // A report that did not count its charts ahead learns of them here.
    work().expectMore(int(curveNames.size()) + 1);
    // Only the first chart uses the given column: after an even index the next goes to
    // CHART_COLUMN_WIDTH, after an odd one back to column 0, CHART_ROW_HEIGHT rows lower. From
    // (10, 0), four charts land at (10, 0), (10, 7), (23, 0) and (23, 7).
    for (int i = 0; i < curveNames.size(); ++i) {
        // Shorter lists give an empty sample name and analyte id -1 for the remaining charts.
        const QString sampleName = i < sampleNames.size() ? sampleNames.at(i) : QString();
        const int analyteId = i < analyteIds.size() ? analyteIds.at(i) : -1;
        insertCurveChart(book, sheet, row, column, curveNames.at(i), sampleName, analyteId);
        if (i % 2 == 0) {
            column = CHART_COLUMN_WIDTH;
        } else {
            column = 0;
            row += CHART_ROW_HEIGHT;
        }
    }
}

bool AbstractExperimentExcelReportWriter::writeCurveDataSheet(xl::Book *book, xl::Format *headerFormat,
                                                              const QList<QString> &curveNames,
                                                              const QList<QString> &sampleNames,
                                                              const QList<int> &analyteIds)
{
    // Null means the sheet was refused or the user cancelled; false tells the caller to stop.
    xl::Sheet *sheet = addSheet(book, QStringLiteral("Curve Data"));
    if (!sheet)
        return false;
    sheet->writeStr(0, 0, QStringLiteral("Curves"), headerFormat);
    writeSpacerRow(sheet, 1);
    const std::unique_ptr<QAbstractItemModel> curves(m_reporter->makeCurveInfoModel(-1, QString(), true));
    // c is the first row below the table. With a header and three data rows from row 2, rows 2 to
    // 5 are filled, c is 6, the spacer goes in row 6 and the charts start at row 8.
    const int c = writeTable(curves.get(), book, sheet, 2, headerFormat, Qt::Horizontal);
    writeSpacerRow(sheet, c);
    tileCurveCharts(book, sheet, c + 2, 0, curveNames, sampleNames, analyteIds);
    return true;
}

bool AbstractExperimentExcelReportWriter::writeCurveDataSheetOfEveryCurve(xl::Book *book, xl::Format *headerFormat)
{
    QList<QString> curveNames;
    QList<int> analyteIds;
    const QList<int> ids = m_test->analyteList()->ids();
    // Every curve is paired with every analyte, curve by curve: 2 curves and 3 analytes give 6
    // charts, the first curve's three first. This walks the copy made at construction.
    for (const CExperimentCurveItem &curve : m_experiment.orderedStandards()) {
        for (int analyteId : ids) {
            curveNames << curve.standardName();
            analyteIds << analyteId;
        }
    }
    // Each curve's chart shows its own standards as its sample group.
    return writeCurveDataSheet(book, headerFormat, curveNames, curveNames, analyteIds);
}

bool AbstractExperimentExcelReportWriter::writeAnalytesSheet(xl::Book *book, xl::Format *headerFormat,
                                                             QStandardItemModel *header)
{
    xl::Sheet *sheet = addSheet(book, QStringLiteral("Analytes"));
    if (!sheet)
        return false;
    // The vertical header table starts at row 0; the analytes table starts one row below its end,
    // leaving one empty row between them.
    const int row = writeTable(header, book, sheet, 0, headerFormat, Qt::Vertical);
    const std::unique_ptr<QAbstractItemModel> analytes(m_reporter->makeAnalytesModel(QString()));
    writeTable(analytes.get(), book, sheet, row + 1, headerFormat, Qt::Horizontal);
    return true;
}

QString AbstractExperimentExcelReportWriter::controlCurveName() const
{
    // Reads the test's current experiment, not m_experiment, so changes made after construction
    // show; an unknown id or an experiment without curves yields an empty name.
    const CExperimentData *experiment = m_test->experimentList()->find(m_experimentId);
    if (!experiment)
        return QString();
    const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
    return curves.isEmpty() ? QString() : curves.constFirst().standardName();
}
