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
#include "QShowHideColumnProxyModel.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "ReportChartPictures.h"
#include "ReportFilter.h"
#include "SingleAnalyteExcludedWellsModel.h"

#include <QAbstractAxis>
#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLegend>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

const QString LOGO_URL = QStringLiteral("resource://logo.png");
const qreal NO_LIGATURE_SPACING = 1.0 / 64; // the smallest step Qt keeps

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

// The resolution of the screen, which Qt's document printing reckons its
// margins in. GUI thread.
int screenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// The pages QTextDocument::print makes of a document without a page size of
// its own: the printer's page, margins of 2 cm (which Qt reckons in the
// screen's pixels) and the page number at the foot (placed in the printer's).
struct PageFrame
{
    PageFrame(const QPrinter &printer, int screenDpi)
    {
        margin = int(2 / 2.54 * screenDpi);
        page = QRectF(0, 0, printer.width(), printer.height());
        toPrinter = qreal(printer.logicalDpiY()) / screenDpi;
        numberBaseline = page.height() - margin * toPrinter + 5 * printer.logicalDpiY() / 72.0;
    }

    int margin = 0;
    QRectF page;
    qreal toPrinter = 1;
    qreal numberBaseline = 0; // less the font's ascent
};

// The pages of a laid-out document up to the one its text ends on: its page
// count may hold one more, which only its bottom margin reaches and which a
// page break after the text would not start.
int pagesOfText(const QTextDocument &document, const PageFrame &frame)
{
    const QTextLayout *layout = document.lastBlock().layout();
    if (!layout || layout->lineCount() == 0)
        return document.pageCount();
    const qreal lastLine = layout->position().y() + layout->lineAt(layout->lineCount() - 1).y();
    return qMin(document.pageCount(), int(lastLine / frame.page.height()) + 1);
}

// Draws the laid-out document's pages firstPage to endPage (exclusive),
// numbered from firstNumber, each on a new page but the report's first.
// False when the user cancelled between two pages.
bool printPages(const QTextDocument &document, const PageFrame &frame, int firstPage, int endPage, int firstNumber,
                QPrinter &printer, QPainter &painter, const LongWork &work)
{
    const QFont font = document.defaultFont();
    const qreal numberRight = frame.page.width() - frame.margin * frame.toPrinter;
    const qreal numberBaseline = frame.numberBaseline + QFontMetrics(font, &printer).ascent();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (int index = firstPage; index < endPage; ++index) {
        const int number = firstNumber + index - firstPage;
        if (work.isCancelled())
            return false;
        if (number > 1 && !printer.newPage())
            return true;
        const QRectF shown = frame.page.translated(0, index * frame.page.height());
        painter.save();
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        // Black on white paper, whatever the desktop's palette says.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.setClipping(false);
        painter.setFont(font);
        const QString text = QString::number(number);
        painter.drawText(qRound(numberRight - painter.fontMetrics().horizontalAdvance(text)),
                         qRound(numberBaseline + shown.top()), text);
        painter.restore();
    }
    return true;
}

// The chart pictures of one chapter while it prints. As the chapter is laid
// out only the sizes the HTML gives count (a picture answers for the scale
// to the printer, any picture), so a placeholder answers. Once its pages are
// drawn each picture is drawn on the GUI thread when its page asks for it,
// and all are freed with the chapter: the report holds one chapter's
// pictures at a time, not all of them.
class ChartPictures
{
public:
    ChartPictures(const CFinalReportWriter &writer, const QList<CFinalReportWriter::Chart> &charts,
                  const QSize &chartSize, const LongWork &work)
        : m_writer(writer)
        , m_chartSize(chartSize)
        , m_work(work)
        , m_placeholder(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
        m_placeholder.fill(Qt::transparent);
        for (const CFinalReportWriter::Chart &chart : charts)
            m_charts.insert(chart.url, chart);
    }

    void startDrawing() { m_drawing = true; }

    // An image: the document draws one off the GUI thread, and on it makes
    // a pixmap of each picture once, when its page is drawn.
    QVariant picture(const QUrl &url)
    {
        const auto chart = m_charts.constFind(url);
        if (chart == m_charts.constEnd())
            return QVariant();
        if (!m_drawing || m_work.isCancelled())
            return m_placeholder;
        auto kept = m_kept.constFind(url);
        if (kept == m_kept.constEnd()) {
            const QImage image = m_writer.renderChart(*chart, m_chartSize, m_work);
            // A chart that could not be drawn leaves its place empty.
            kept = m_kept.insert(url, image.isNull() ? m_placeholder : image);
        }
        return *kept;
    }

private:
    const CFinalReportWriter &m_writer;
    QSize m_chartSize;
    const LongWork &m_work;
    QImage m_placeholder;
    QHash<QUrl, CFinalReportWriter::Chart> m_charts;
    QHash<QUrl, QImage> m_kept;
    bool m_drawing = false;
};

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

void CFinalReportWriter::setLongWork(const LongWork &work)
{
    m_work = work;
}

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

    // The analysis page's excluded wells, one analyte at a time below,
    // sorted by "Well ID". The columns are hidden in a proxy above the
    // sorting one: removed through it, the sort column would take the sort
    // with it at the next analyte's refilter.
    using Excluded = SingleAnalyteExcludedWellsModel;
    auto *excludedWells = new Excluded(m_test, nullptr);
    std::unique_ptr<AnalyteFilterProxyModel> excluded(new AnalyteFilterProxyModel(nullptr));
    excludedWells->setParent(excluded.get());
    excluded->setSourceModel(excludedWells);
    excluded->sort(Excluded::WellId, Qt::AscendingOrder);
    QShowHideColumnProxyModel excludedShown;
    excludedShown.setSourceColumnsHidden({Excluded::Exclude, Excluded::Group, Excluded::WellId});
    excludedShown.setSourceModel(excluded.get());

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
    m_work.advance();

    const CAnalytes *analyteList = m_test->analyteList();
    const QList<CExperimentCurveItem> curves = m_experiment->orderedStandards();
    int chapter = 0;
    for (int i = 0; i < analyteList->size(); ++i) {
        const QString name = analyteList->at(i)->name();
        if (!analytes.contains(name))
            continue;
        if (m_work.isCancelled())
            break;
        ++chapter;
        result.chapterStarts << html.size();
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

            // The picture is drawn when its page prints; written out as a
            // PNG only to be read back, it cost more than the chart itself.
            const QUrl url(QStringLiteral("chart://%1.png").arg(result.charts.size() + 1));
            section.appendImage(url, qRound(0.75 * chartSize.width()), qRound(0.75 * chartSize.height()),
                                QStringLiteral("chart"));
            result.charts.append({url, chapter, curve.standardName(), curve.sampleGroups(), analyteId});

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
        if (excludedShown.rowCount() >= 1) {
            PdfReportSection section(QStringLiteral("Excluded"), 3, QString());
            section.setTableCellPadding(m_tableCellPadding);
            section.appendTable(&excludedShown, Qt::Horizontal, QStringLiteral("spacedColumns"), QString());
            html += section.toString();
            html += QStringLiteral("<br/>");
        }
        m_work.advance();
    }
    html += QStringLiteral("</body></html>");
    return result;
}

QImage CFinalReportWriter::renderChart(const Chart &chart, const QSize &chartSize, const LongWork &work) const
{
    CurveChartRenderer renderer;
    renderer.setDpi(m_resolution);
    return renderer.renderOffscreen(
        work,
        [&]() -> QChartView * {
            QStandardCurveChartView *view = ReportChartPictures::makeStandardCurveChart(
                m_experimentId, m_test, chart.curveName, chart.sampleGroups, chart.analyteId);
            setChartFonts(view->chart());
            return view;
        },
        chartSize);
}

bool CFinalReportWriter::printHtml(const Html &html, const QSize &chartSize, const QString &path,
                                   QString *reason) const
{
    int dpi = 96;
    m_work.onGuiThread([&dpi]() { dpi = screenDpi(); });
    QPrinter printer(QPrinter::ScreenResolution);
    configurePrinter(printer);
    printer.setOutputFileName(path);
    // Without margins of its own a page gets narrow ones, as Qt's document
    // printing gives it.
    if (printer.pageLayout().margins(QPageLayout::Millimeter).isNull())
        printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&printer)) {
        *reason = QStringLiteral("The printer could not start the PDF.");
        return false;
    }

    QFont font(QStringLiteral("Lato"), 6, 400);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Lato's ligature glyphs ("ti", "fi", "ffi") carry no text in the PDF, so
    // a search or a copy of "Location" or "Coefficient" would fail. Qt's
    // shaper sets no ligatures in spaced text: a spacing too small to see.
    font.setLetterSpacing(QFont::AbsoluteSpacing, NO_LIGATURE_SPACING);
    const QString style = styleSheet();
    const QImage logo(m_logoFile);
    const PageFrame frame(printer, dpi);

    // Each chapter starts a page, so each is a document of its own, laid
    // out, printed and freed before the next: a report holds one chapter's
    // tables and pictures at a time, and the user can cancel between them.
    const qsizetype bodyStart = html.text.indexOf(QStringLiteral("<body>")) + 6;
    const qsizetype bodyEnd = html.text.lastIndexOf(QStringLiteral("</body>"));
    const QString head = html.text.left(bodyStart);
    QList<qsizetype> bounds{bodyStart};
    bounds << html.chapterStarts << bodyEnd;
    int pageNumber = 1;
    qreal previousBottom = 0;
    bool printed = true;
    for (int part = 0; printed && part + 1 < bounds.size(); ++part) {
        if (m_work.isCancelled()) {
            printed = false;
            break;
        }
        QList<Chart> charts;
        for (const Chart &chart : html.charts) {
            if (chart.chapter == part)
                charts << chart;
        }
        ChartPictures pictures(*this, charts, chartSize, m_work);
        QTextDocument document;
        document.addResource(QTextDocument::ImageResource, QUrl(LOGO_URL), logo);
        document.setResourceProvider([&pictures](const QUrl &url) { return pictures.picture(url); });
        document.setDefaultFont(font);
        document.setDefaultStyleSheet(style);
        document.documentLayout()->setPaintDevice(&printer);
        document.setDocumentMargin(frame.margin);
        document.setHtml(head + html.text.mid(bounds.at(part), bounds.at(part + 1) - bounds.at(part))
                         + QStringLiteral("</body></html>"));
        // A chapter starts with its page break. Laid out after as many
        // empty pages as the report printed before it, the last of them
        // ending as the part before the chapter ended (the heading's margin
        // joins that), its pages come out as in one document of the whole
        // report, to the point. The empty pages are not printed.
        const int skipped = part > 0 ? pageNumber - 1 : 0;
        if (skipped > 0) {
            QTextCursor cursor(&document);
            const QTextBlockFormat heading = cursor.blockFormat();
            for (int i = 0; i < skipped; ++i)
                cursor.insertBlock(heading);
            QTextBlockFormat emptyPage;
            emptyPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
            QTextBlockFormat lastEmptyPage;
            lastEmptyPage.setBottomMargin(previousBottom);
            QTextBlock block = document.begin();
            for (int i = 0; i < skipped; ++i, block = block.next())
                QTextCursor(block).setBlockFormat(i + 1 < skipped ? emptyPage : lastEmptyPage);
        }
        // Laid out once, for the printer's pages, when the text is complete
        // (an edit during the layout would leave the rest unlaid):
        // QTextDocument::print would lay the document out again on a copy of
        // it, which for hundreds of table rows costs more than everything
        // else.
        document.setPageSize(frame.page.size());
        const bool last = part + 2 == bounds.size();
        const int pages = (last ? document.pageCount() : pagesOfText(document, frame)) - skipped;
        m_work.advance();
        pictures.startDrawing();
        printed = printPages(document, frame, skipped, skipped + pages, pageNumber, printer, painter, m_work);
        pageNumber += pages;
        previousBottom = document.lastBlock().blockFormat().bottomMargin();
        m_work.advance();
    }
    painter.end();
    if (!printed || m_work.isCancelled()) {
        *reason = QStringLiteral("The report was cancelled.");
        return false;
    }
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
    // Steps: the tables, the layout and the printing, each of what comes
    // before the first chapter and of each chapter.
    int chapters = 0;
    const CAnalytes *analyteList = m_test->analyteList();
    for (int i = 0; i < analyteList->size(); ++i)
        chapters += analytes.contains(analyteList->at(i)->name()) ? 1 : 0;
    m_work.expectSteps(3 * (chapters + 1));
    const Html html = buildHtml(analytes, includeReplicates, chartSize);
    if (m_work.isCancelled())
        return false;
    const bool written = AtomicFileWriter::writeBeside(
        file.fileName(),
        [&](const QString &temporaryPath, QString *reason) {
            return printHtml(html, chartSize, temporaryPath, reason) && !m_work.isCancelled();
        },
        &m_lastError);
    if (!written && m_work.isCancelled())
        m_lastError.clear();
    return written;
}
