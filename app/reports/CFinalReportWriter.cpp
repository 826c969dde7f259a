#include "CFinalReportWriter.h"

#include "AnalyteFilterProxyModel.h"
#include "AtomicFileWriter.h"
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CurveChartRenderer.h"
#include "ExperimentReporter.h"
#include "PdfReportSection.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "ReportFilter.h"
#include "SingleAnalyteExcludedWellsModel.h"

#include <QAbstractAxis>
#include <QChart>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLegend>
#include <QPageSize>
#include <QPrinter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {

const QString LOGO_URL = QStringLiteral("resource://logo.png");
// The pictures live only until the document has read them: the fastest
// deflate level, not the smallest file.
const int PNG_QUALITY = 80;

// A complete PDF starts with its version line and ends with its end marker;
// a printer that gave up part way leaves neither or only the first.
bool isCompletePdf(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        *reason = QStringLiteral("The printer wrote nothing.");
        return false;
    }
    const QByteArray head = file.read(5);
    const qint64 tailLength = qMin<qint64>(size, 16);
    QByteArray tail;
    if (file.seek(size - tailLength))
        tail = file.read(tailLength);
    while (tail.endsWith('\n') || tail.endsWith('\r'))
        tail.chop(1);
    if (head != "%PDF-" || !tail.endsWith("%%EOF")) {
        *reason = QStringLiteral("The printer did not finish the PDF.");
        return false;
    }
    return true;
}

void setChartFonts(QChart *chart)
{
    const QFont font(QStringLiteral("Arial"), 12);
    QFont bold(font);
    bold.setWeight(QFont::Bold);
    chart->setTitleFont(font);
    chart->legend()->setFont(font);
    // Value axes on a straight-line curve, logarithmic otherwise: the fonts
    // belong to both kinds.
    const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    for (QAbstractAxis *axis : {vertical.isEmpty() ? nullptr : vertical.last(),
                                horizontal.isEmpty() ? nullptr : horizontal.last()}) {
        if (!axis)
            continue;
        axis->setTitleFont(bold);
        axis->setLabelsFont(font);
    }
}

} // namespace

CFinalReportWriter::CFinalReportWriter(int experimentId, QSharedPointer<CTest> test, QWidget *parent)
    : QObject(parent)
    , m_experimentId(experimentId)
    , m_test(std::move(test))
{
    if (m_test)
        m_experiment = m_test->experimentList()->find(m_experimentId);
}

CFinalReportWriter::~CFinalReportWriter() = default;

QString CFinalReportWriter::lastError() const
{
    return m_lastError;
}

QList<QString> CFinalReportWriter::finishColumns(QList<QString> columns, bool includeReplicates) const
{
    if (m_test->plateList()->size() >= 2)
        columns.prepend(QStringLiteral("Plate"));
    if (!includeReplicates)
        columns.append(QStringLiteral("n"));
    const QSharedPointer<CUserConfigurationFile> settings = m_test->userConfigurationFile();
    if (!settings || !settings->getPdfHideFlags())
        columns.append(QStringLiteral("Message"));
    return columns;
}

QList<QString> CFinalReportWriter::standardsColumns(bool includeReplicates) const
{
    return finishColumns({QStringLiteral("Location"), QStringLiteral("Well ID"), QStringLiteral("Sample ID"),
                          QStringLiteral("Expected"), m_test->responseLabel(), QStringLiteral("Result"),
                          QStringLiteral("Result SD"), QStringLiteral("Result CV"), QStringLiteral("Recovery")},
                         includeReplicates);
}

QList<QString> CFinalReportWriter::unknownsColumns(bool includeReplicates) const
{
    return finishColumns({QStringLiteral("Location"), QStringLiteral("Well ID"), QStringLiteral("Sample ID"),
                          m_test->responseLabel(), QStringLiteral("Result"), QStringLiteral("Result SD"),
                          QStringLiteral("Result CV"), QStringLiteral("Unk. Dilution")},
                         includeReplicates);
}

QSize CFinalReportWriter::chartSizeForPageWidth(double pageWidthPoints)
{
    return QSize(qRound(pageWidthPoints), qRound(pageWidthPoints / 1.7777777777777777));
}

void CFinalReportWriter::configurePrinter(QPrinter &printer) const
{
    printer.setResolution(m_resolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

QString CFinalReportWriter::styleSheet()
{
    QFile file(QStringLiteral(":/html/reportStyle.css"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

double CFinalReportWriter::mmToPixels(const QPrinter &printer, double value)
{
    return value * 0.39370147 * printer.resolution();
}

QString CFinalReportWriter::toFormattedString(const QModelIndex &index) const
{
    PdfReportSection section(QString(), 0, QString());
    section.setNumberFormatter(m_test->numberFormatter());
    return section.toFormattedString(index);
}

void CFinalReportWriter::appendResultsSection(QString &html, const QString &title, QAbstractItemModel *model,
                                              const QString &footnote) const
{
    if (model->rowCount() < 1)
        return;
    PdfReportSection section(title, 4, QString());
    section.setTableCellPadding(m_tableCellPadding);
    section.setNumberFormatter(m_test->numberFormatter());
    section.appendTable(model, Qt::Horizontal, QStringLiteral("spacedColumns"), footnote);
    html += section.toString();
    html += QStringLiteral("<br/>");
}

CFinalReportWriter::Html CFinalReportWriter::buildHtml(const QList<QString> &analytes, bool includeReplicates,
                                                       const QSize &chartSize) const
{
    Html result;
    if (!m_test || !m_experiment)
        return result;
    const ExperimentReporter reporter(m_experimentId, m_test);
    const QList<QString> standardsList = standardsColumns(includeReplicates);
    const QList<QString> unknownsList = unknownsColumns(includeReplicates);
    const NumberFormatter formatter = m_test->numberFormatter();

    // The analysis page's excluded wells, one analyte at a time below.
    auto *excludedWells = new SingleAnalyteExcludedWellsModel(m_test, nullptr);
    std::unique_ptr<AnalyteFilterProxyModel> excluded(new AnalyteFilterProxyModel(nullptr));
    excludedWells->setParent(excluded.get());
    excluded->setSourceModel(excludedWells);
    excluded->sort(2, Qt::AscendingOrder);
    excluded->removeColumn(5);
    excluded->removeColumn(3);
    excluded->removeColumn(2);

    CurveChartRenderer renderer;
    renderer.setDpi(m_resolution);

    QString &html = result.text;
    html = QStringLiteral("<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'>"
                          "</style></head><body>");
    const QString logo = QStringLiteral("<div class=\"logo\"><img class=\"logo\" src=\"%1\" height=\"%2\"/></div>")
                             .arg(LOGO_URL, QString::number(m_logoHeight, 'g', 6));
    html += QStringLiteral("<h1>") + QGuiApplication::applicationDisplayName()
            + QStringLiteral("<sup>®</sup> Software Experiment Report</h1>");
    {
        std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
        PdfReportSection section(QStringLiteral("Test Info"), 2, QString());
        section.setTableCellPadding(m_tableCellPadding);
        section.setNumberFormatter(formatter);
        section.appendTable(header.get(), Qt::Vertical, QString(), QString());
        html += section.toString();
    }
    html += logo;

    const CAnalytes *analyteList = m_test->analyteList();
    const QList<CExperimentCurveItem> curves = m_experiment->orderedStandards();
    for (int i = 0; i < analyteList->size(); ++i) {
        const QString name = analyteList->at(i)->name();
        if (!analytes.contains(name))
            continue;
        const int analyteId = analyteList->idAt(i);
        {
            std::unique_ptr<QAbstractItemModel> analytesModel(reporter.makeAnalytesModel(name));
            PdfReportSection chapter(name, 2, QStringLiteral("breakBefore"));
            chapter.setTableCellPadding(m_tableCellPadding);
            chapter.appendTable(analytesModel.get(), Qt::Horizontal, QString(), QString());
            html += chapter.toString();
        }
        for (const CExperimentCurveItem &curve : curves) {
            PdfReportSection section(QStringLiteral("Curve: ") + curve.displayName(analyteId), 3, QString());
            section.setTableCellPadding(m_tableCellPadding);
            section.setNumberFormatter(formatter);

            std::unique_ptr<QStandardCurveChartView> view(
                reporter.makeStandardCurveChart(curve.standardName(), curve.sampleGroups(), analyteId));
            setChartFonts(view->chart());
            auto *picture = new QTemporaryFile;
            if (picture->open()) {
                const QImage image = renderer.renderOffscreenChartToImage(view.get(), chartSize);
                if (!image.isNull() && image.save(picture->fileName(), "PNG", PNG_QUALITY))
                    section.appendImage(QUrl::fromLocalFile(picture->fileName()), qRound(0.75 * chartSize.width()),
                                        qRound(0.75 * chartSize.height()), QStringLiteral("chart"));
            }
            result.charts.append(picture);

            std::unique_ptr<QAbstractItemModel> curveInfo(
                reporter.makeCurveInfoModel(analyteId, curve.standardName(), false));
            section.appendTable(curveInfo.get(), Qt::Horizontal, QStringLiteral("spacedColumns"), QString());
            html += section.toString();

            const struct
            {
                CGroupData::GroupType type;
                const QList<QString> &columns;
                QString title;
            } tables[] = {{CGroupData::StandardCurve, standardsList, QStringLiteral("Standards")},
                          {CGroupData::Control, standardsList, QStringLiteral("Controls")},
                          {CGroupData::Unknown, unknownsList, QStringLiteral("Unknowns")}};
            for (const auto &table : tables) {
                ReportFilter filter(name, table.type, QString());
                filter.setSortColumn(QStringLiteral("Well ID"));
                filter.setSortOrder(Qt::AscendingOrder);
                filter.setColumns(table.columns);
                filter.setStandardNameFilter(curve.standardName());
                filter.setIncludeReplicates(includeReplicates);
                std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(filter, false, true));
                // Sorted by the well's group number, which the reader does not need.
                model->removeColumn(int(table.columns.indexOf(QStringLiteral("Well ID"))));
                appendResultsSection(html, table.title, model.get(), QString());
            }
        }

        excluded->setAnalyteRowFilter(name);
        if (excluded->rowCount() >= 1) {
            PdfReportSection section(QStringLiteral("Excluded"), 3, QString());
            section.setTableCellPadding(m_tableCellPadding);
            section.appendTable(excluded.get(), Qt::Horizontal, QStringLiteral("spacedColumns"), QString());
            html += section.toString();
            html += QStringLiteral("<br/>");
        }
    }
    html += QStringLiteral("</body></html>");
    return result;
}

void CFinalReportWriter::discardCharts(Html &html)
{
    // Deferred: a document printed from this HTML reads the pictures until
    // it is done with them.
    for (QTemporaryFile *chart : std::as_const(html.charts))
        chart->deleteLater();
    html.charts.clear();
}

bool CFinalReportWriter::printHtml(const Html &html, const QString &path, QString *reason) const
{
    QPrinter printer(QPrinter::ScreenResolution);
    configurePrinter(printer);
    printer.setOutputFileName(path);

    QTextDocument document;
    document.addResource(QTextDocument::ImageResource, QUrl(LOGO_URL), QImage(m_logoFile));
    QFont font(QStringLiteral("Lato"), 6, 400);
    font.setHintingPreference(QFont::PreferFullHinting);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(styleSheet());
    document.setHtml(html.text);
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error) {
        *reason = QStringLiteral("The printer failed.");
        return false;
    }
    return isCompletePdf(path, reason);
}

bool CFinalReportWriter::writeReport(QFile &file, const QList<QString> &analytes, bool includeReplicates)
{
    m_lastError.clear();
    if (!m_test || !m_experiment) {
        m_lastError = QStringLiteral("The experiment is not part of the test.");
        return false;
    }
    QSize chartSize;
    {
        QPrinter printer(QPrinter::ScreenResolution);
        configurePrinter(printer);
        chartSize = chartSizeForPageWidth(printer.pageRect(QPrinter::Point).width());
    }
    Html html = buildHtml(analytes, includeReplicates, chartSize);
    QString reason;
    const bool written = AtomicFileWriter::writeBeside(
        file.fileName(), [&](const QString &temporaryPath) { return printHtml(html, temporaryPath, &reason); },
        &m_lastError);
    if (!written && !reason.isEmpty())
        m_lastError = reason;
    discardCharts(html);
    return written;
}
