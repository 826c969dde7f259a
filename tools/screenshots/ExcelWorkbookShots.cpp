/*
 * Writes every Excel workbook the test's result pages produce into the output folder and records
 * each file written. excelWorkbooks chooses the writers for each experiment: the two
 * relative-potency reporters for a potency experiment, and for every other experiment the single-
 * and multi-analyte results writers plus the plate-formatted writer. It then adds the two raw-data
 * writers for the whole test. write runs one writer and owns it, and on success passes the
 * workbook to extractCharts, which unpacks the embedded pictures through Python. A workbook that
 * fails is reported on stderr and skipped, and the remaining workbooks are still written.
 */
#include "ExcelWorkbookShots.h"

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CTest.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "MultiAnalytePotencyExcelReporter.h"
#include "MultiAnalyteRawDataExcelReportWriter.h"
#include "PlateFormatExcelReportWriter.h"
#include "ReportChartPictures.h"
#include "SingleAnalyteCurvePotencyReporter.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "SingleAnalyteRawDataExcelWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The pictures of the workbook, as Python's zipfile reads them, into
// name-chart-N.png.
void extractCharts(const QString &workbook, const QDir &out, const QString &name, QStringList *written)
{
    // Python opens the xlsx as a zip archive and writes each entry under xl/media/, sorted by
    // name, as NAME-chart-1.png, NAME-chart-2.png and so on, printing each path on its own line.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "book = zipfile.ZipFile(sys.argv[1])\n"
                                 "media = sorted(n for n in book.namelist() if n.startswith('xl/media/'))\n"
                                 "for i, n in enumerate(media):\n"
                                 "    path = '%s-chart-%d.png' % (sys.argv[2], i + 1)\n"
                                 "    open(path, 'wb').write(book.read(n))\n"
                                 "    print(path)\n"),
                  workbook, out.filePath(name)});
    // waitForFinished also returns false when the process never started, so a start failure, a run
    // longer than 60 seconds and a non-zero exit all add nothing.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return;
    // Only the paths the script printed are listed; the final newline produces an empty last
    // piece, which is skipped.
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            written->append(QString::fromUtf8(line));
    }
}

// Takes ownership of made, and the unique_ptr deletes the writer on every return path.
void write(AbstractExcelReportWriter *made, const QDir &out, const QString &name, const QList<QString> &columns,
           QStringList *written)
{
    const std::unique_ptr<AbstractExcelReportWriter> writer(made);
    const QString path = out.filePath(name + QStringLiteral(".xlsx"));
    // Rows are sorted ascending on the Well ID column; the potency and plate-formatted calls pass
    // an empty column list.
    if (!writer->writeReport(QUrl::fromLocalFile(path), columns, QStringLiteral("Well ID"), Qt::AscendingOrder)) {
        std::fprintf(stderr, "Workbook %s not written: %s\n", qPrintable(name), qPrintable(writer->lastError()));
        return;
    }
    written->append(path);
    extractCharts(path, out, name, written);
    // Destroys objects queued with deleteLater now, because no event loop runs between one
    // workbook and the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void excelWorkbooks(const QSharedPointer<CTest> &test, const QDir &out, QStringList *written)
{
    // A null test writes nothing.
    if (!test)
        return;
    const QList<QString> analytes = test->analyteList()->currentNames();
    // Eight fixed columns, with the response label sixth, followed by one column per current
    // analyte name; two analytes, for example, give ten columns.
    const QList<QString> columns =
        QList<QString> {QStringLiteral("Plate"), QStringLiteral("Group"), QStringLiteral("Location"),
                        QStringLiteral("Well ID"), QStringLiteral("Sample ID"), test->responseLabel(),
                        QStringLiteral("Result"), QStringLiteral("Recovery")}
        + analytes;
    const CExperiments *experiments = test->experimentList();
    for (int i = 0; i < experiments->size(); ++i) {
        const int id = experiments->idAt(i);
        // Files are numbered from 1 by the experiment's position, so the third experiment's
        // multi-analyte workbook is 60-workbook-experiment-3-multi-analyte.xlsx.
        const QString prefix = QStringLiteral("60-workbook-experiment-%1-").arg(i + 1);
        if (experiments->at(i)->type() == CExperimentData::RelativePotency) {
            // Only the single-analyte writers receive the analyte list through setAnalytes; each
            // writer gets its own ReportChartPictures.
            auto *single = new SingleAnalyteCurvePotencyReporter(id, test, ReportChartPictures::create());
            single->setAnalytes(analytes);
            write(single, out, prefix + QStringLiteral("potency-single-analyte"), {}, written);
            write(new MultiAnalytePotencyExcelReporter(id, test, ReportChartPictures::create()), out,
                  prefix + QStringLiteral("potency-multi-analyte"), {}, written);
            // Skips the results and plate-formatted writers, which only non-potency experiments
            // get.
            continue;
        }
        auto *single = new SingleAnalyteExcelReportWriter(id, test, ReportChartPictures::create());
        single->setAnalytes(analytes);
        write(single, out, prefix + QStringLiteral("single-analyte"), columns, written);
        write(new MultiAnalyteExcelReportWriter(id, test, ReportChartPictures::create()), out,
              prefix + QStringLiteral("multi-analyte"), columns, written);
        write(new PlateFormatExcelReportWriter(id, test, ReportChartPictures::create()), out,
              prefix + QStringLiteral("plate-formatted"), {}, written);
    }
    // Four fixed columns, then the test's raw-data columns, then one column per analyte.
    const QList<QString> rawColumns = QList<QString> {QStringLiteral("Flag"), QStringLiteral("Plate"),
                                                      QStringLiteral("Location"), QStringLiteral("Well ID")}
                                      + test->rawDataColumnNames() + analytes;
    auto *singleRaw = new SingleAnalyteRawDataExcelWriter(test);
    singleRaw->setAnalytes(analytes);
    write(singleRaw, out, QStringLiteral("61-workbook-raw-data-single-analyte"), rawColumns, written);
    write(new MultiAnalyteRawDataExcelReportWriter(test), out, QStringLiteral("61-workbook-raw-data-multi-analyte"),
          rawColumns, written);
}
