#include "AnalyzeExperimentWidget.h"
#include "BackgroundTask.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CFinalReportWriter.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ExperimentCsvReportWriter.h"
#include "ExperimentScene.h"
#include "HeaderViewInfo.h"
#include "KnownCurveTest.h"
#include "MultiAnalyteExcelReportWriter.h"
#include "MultiAnalyteRawDataExcelReportWriter.h"
#include "OpenedUrls.h"
#include "PlateExperimentStackedWidget.h"
#include "PlantedLink.h"
#include "PlateFormatExcelReportWriter.h"
#include "PythonCsv.h"
#include "RawDataScene.h"
#include "RawDataCsvReportWriter.h"
#include "RawDataWidget.h"
#include "ReportChartPictures.h"
#include "ScriptedPrompts.h"
#include "SmallFileSystem.h"
#include "StickyFolderLink.h"
#include "SingleAnalyteExcelReportWriter.h"
#include "SingleAnalyteRawDataExcelWriter.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "XlsxReadBack.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <memory>

using TestSupport::KnownCurveTest;
using Kind = TestSupport::ScriptedPrompts::Kind;

namespace {

// The analysis page of the known-curve test's experiment "Quant" (three
// curves, controls, unknowns and an excluded well for each of two
// analytes), shown in a window as the results stack shows it.
struct KnownPage
{
    KnownPage()
    {
        known = KnownCurveTest::make(environment);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(known.test);
        layout->addWidget(stack);
        window->resize(1200, 900);
        window->show();
        stack->showExperimentResults(QStringLiteral("Quant"), QString(), QString());
        page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        ExperimentScene::settle();
        CUserConfigurationFile *settings = known.test->userConfigurationFile().data();
        settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, false);
        settings->setPdfHideFlags(false);
        settings->setPdfIncludeReplicates(true);
    }

    TestSupport::TestEnvironment environment;
    KnownCurveTest known;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *page = nullptr;
};

// What a poppler tool prints for a PDF; empty when it is missing or failed.
QString poppler(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The lines of pdfinfo's answer that describe the pages.
QString pageLines(const QString &info)
{
    QStringList kept;
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")) || line.startsWith(QLatin1String("Page size:")))
            kept << line.simplified();
    }
    return kept.join(QLatin1Char('\n'));
}

// The report's text as pdftotext lays it out, without the moments of the
// run and the program's version, which are not the report's content.
QString reportText(const QString &pdf)
{
    QString text = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression moment(QStringLiteral(
        "(Executed On:|File Last Modified:|Printed By SW Version:|Experiment Created On:)[^\\n]*"));
    return text.replace(moment, QStringLiteral("\\1 <masked>"));
}

// Labels of the header rows whose values name the moment of the run or the
// program's version.
const QStringList MOMENT_LABELS{QStringLiteral("Executed On:"), QStringLiteral("File Last Modified:"),
                                QStringLiteral("Printed By SW Version:"),
                                QStringLiteral("Experiment Created On:")};

// A workbook cell by cell as openpyxl reads it, one line a cell ("row,col
// type bold format value"), sheet by sheet; the values of the moment rows
// masked.
QString workbookCells(const QString &path, QString *error)
{
    TestSupport::XlsxReadBack book;
    if (!book.load(path, error))
        return QString();
    QStringList lines;
    for (const QString &sheet : book.sheetNames()) {
        lines << QStringLiteral("== ") + sheet;
        const QJsonArray cells = book.cells(sheet);
        for (const QJsonValue &value : cells) {
            const QJsonObject cell = value.toObject();
            const int row = cell.value(QStringLiteral("row")).toInt();
            const int col = cell.value(QStringLiteral("col")).toInt();
            QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{cell.value(QStringLiteral("value"))})
                                                  .toJson(QJsonDocument::Compact));
            if (col == 1 && MOMENT_LABELS.contains(book.text(sheet, row, 0)))
                shown = QStringLiteral("<masked>");
            lines << QStringLiteral("%1,%2 %3 %4 %5 %6")
                         .arg(row)
                         .arg(col)
                         .arg(cell.value(QStringLiteral("type")).toString(),
                              cell.value(QStringLiteral("bold")).toBool() ? QStringLiteral("bold")
                                                                           : QStringLiteral("plain"),
                              cell.value(QStringLiteral("format")).toString(), shown);
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A test's analysis page of one experiment (when it names one) and its
// raw-data page, in one window as the window holds them. Reports take
// every column; the PDF and the single-analyte workbooks ask for their
// analytes.
struct Pages
{
    Pages(std::unique_ptr<TestSupport::TestEnvironment> environment, QSharedPointer<CTest> document,
          const QString &experiment)
        : environment(std::move(environment))
        , test(std::move(document))
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(test);
        layout->addWidget(stack);
        raw = new RawDataWidget(test, window.get());
        layout->addWidget(raw);
        window->resize(1200, 900);
        window->show();
        if (!experiment.isEmpty()) {
            stack->showExperimentResults(experiment, QString(), QString());
            analysis = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        }
        ExperimentScene::settle();
        CUserConfigurationFile *settings = test->userConfigurationFile().data();
        for (const QString &key : {CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::EXCEL_REPORT_KEY})
            settings->setReportColumnOption(key, CUserConfigurationFile::AllColumns);
        settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY, true);
        settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, true);
        settings->setPdfHideFlags(false);
        settings->setPdfIncludeReplicates(true);
    }

    // A 384-well plate of ten analytes and three standard curves, its wells
    // read and their raw signals listed (the documents of the reports'
    // benchmarks): its exports take seconds. Experiment "Quantitative 1".
    static std::unique_ptr<Pages> curvePlate()
    {
        auto environment = std::make_unique<TestSupport::TestEnvironment>();
        const QSharedPointer<CTest> test = environment->makeTest();
        const int plate = TestSupport::CurvePlate::build(*test->plateList(), *test->analyteList());
        TestSupport::CurvePlate::markRun(*test->plateList(), plate);
        TestSupport::CurvePlate::addRawSignals(*test->plateList(), *test->analyteList(), plate);
        TestSupport::CurvePlate::addExperiments(*test->experimentList(), *test->analyteList());
        return std::make_unique<Pages>(std::move(environment), test, QStringLiteral("Quantitative 1"));
    }
    // The known-curve test and its experiment "Quant".
    static std::unique_ptr<Pages> knownCurves()
    {
        auto environment = std::make_unique<TestSupport::TestEnvironment>();
        const QSharedPointer<CTest> test = KnownCurveTest::make(*environment).test;
        return std::make_unique<Pages>(std::move(environment), test, QStringLiteral("Quant"));
    }
    // The raw-data scene: raw signals some wells lack.
    static std::unique_ptr<Pages> rawScene()
    {
        auto environment = std::make_unique<TestSupport::TestEnvironment>();
        const QSharedPointer<CTest> test = RawDataScene::make(*environment).test;
        return std::make_unique<Pages>(std::move(environment), test, QString());
    }

    // Members go in reverse order: the window before the test and its
    // environment.
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QSharedPointer<CTest> test;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *analysis = nullptr;
    RawDataWidget *raw = nullptr;
};

// The curve plate's pages, made once for the suite (exports leave the
// document as it was) and released before the application ends.
std::unique_ptr<Pages> &sharedCurvePlate()
{
    static std::unique_ptr<Pages> pages;
    return pages;
}

Pages &curvePlate()
{
    if (!sharedCurvePlate())
        sharedCurvePlate() = Pages::curvePlate();
    return *sharedCurvePlate();
}

// An export as the user starts it: on which page, in which view, by which
// action, to a file with which extension.
struct Export
{
    QString page; // "analysis" or "raw"
    bool singleView = true;
    QString action;
    QString extension;
    // Whether the report-options dialog asks for analytes.
    bool asksAnalytes = false;
};

Export exportNamed(const QString &name)
{
    static const QMap<QString, Export> exports{
        {QStringLiteral("pdf"), {QStringLiteral("analysis"), true, QStringLiteral("actionExport_to_PDF"),
                                 QStringLiteral(".pdf"), true}},
        {QStringLiteral("excel-single"), {QStringLiteral("analysis"), true, QStringLiteral("actionExport_to_Excel"),
                                          QStringLiteral(".xlsx"), true}},
        {QStringLiteral("excel-multi"), {QStringLiteral("analysis"), false, QStringLiteral("actionExport_to_Excel"),
                                         QStringLiteral(".xlsx"), false}},
        {QStringLiteral("plate-formatted"),
         {QStringLiteral("analysis"), true, QStringLiteral("actionExport_to_Plate_Formatted_File"),
          QStringLiteral(".xlsx"), false}},
        {QStringLiteral("csv-single"), {QStringLiteral("analysis"), true, QStringLiteral("actionExport_to_CSV"),
                                        QStringLiteral(".csv"), false}},
        {QStringLiteral("txt-multi"), {QStringLiteral("analysis"), false, QStringLiteral("actionExport_to_TXT"),
                                       QStringLiteral(".txt"), false}},
        {QStringLiteral("raw-csv-multi"), {QStringLiteral("raw"), false, QStringLiteral("actionExport_to_CSV"),
                                           QStringLiteral(".csv"), false}},
        {QStringLiteral("raw-txt-single"), {QStringLiteral("raw"), true, QStringLiteral("actionExport_to_TXT"),
                                            QStringLiteral(".txt"), false}},
        {QStringLiteral("raw-excel-single"), {QStringLiteral("raw"), true, QStringLiteral("actionExport_to_Excel"),
                                              QStringLiteral(".xlsx"), true}},
        {QStringLiteral("raw-excel-multi"), {QStringLiteral("raw"), false, QStringLiteral("actionExport_to_Excel"),
                                             QStringLiteral(".xlsx"), false}},
        {QStringLiteral("plot-png"), {QStringLiteral("analysis"), true, QStringLiteral("actionSave_Curve_Plot"),
                                      QStringLiteral(".png"), false}},
        {QStringLiteral("plot-svg"), {QStringLiteral("analysis"), true,
                                      QStringLiteral("actionSave_Curve_Plot_as_SVG"), QStringLiteral(".svg"), false}},
    };
    return exports.value(name);
}

// The document whose page the export is made from.
std::unique_ptr<Pages> pagesFor(const Export &e)
{
    return e.page == QLatin1String("raw") ? Pages::rawScene() : Pages::knownCurves();
}

// The analytes the report-options dialog keeps: the first two.
const int CHOSEN_ANALYTES = 2;

// How much of an export's CPU time the GUI thread may spend in one go
// without turning its event loop: a quarter. Today it is a few per cent; an
// export written on the GUI thread, or in one step there, is most of it.
// Shares rather than milliseconds, so that neither a slower processor nor
// a sanitizer build moves the verdict; the milliseconds are the benchmarks'.
const int GUI_BUSY_SHARE = 4;

// The steps a chart picture takes on the GUI thread.
const int PICTURE_GUI_STEPS = 3;

// Shows the export's page in its view and answers what the export asks
// before it writes: the analytes (the first ones kept, two unless told) and
// the file.
QAction *prepare(Pages &area, const Export &e, TestSupport::ScriptedPrompts &prompts, const QString &file,
                 int analytes = CHOSEN_ANALYTES)
{
    QWidget *page = nullptr;
    if (e.page == QLatin1String("raw")) {
        page = area.raw;
        if (e.singleView)
            area.raw->switchToSingleAnalyteView();
        else
            area.raw->switchToMultiAnalyteView();
    } else {
        page = area.analysis;
        if (e.singleView)
            area.analysis->switchToSingleAnalyteView();
        else
            area.analysis->switchToMultiAnalyteView();
    }
    ExperimentScene::settle();
    if (e.asksAnalytes) {
        prompts.answerExec([analytes](QDialog *dialog) {
            dialog->findChild<QAbstractButton *>(QStringLiteral("m_unselectAllButton"))->click();
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("m_listWidget"));
            for (int row = 0; row < analytes && row < list->count(); ++row)
                list->item(row)->setCheckState(Qt::Checked);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }
    prompts.answerSaveFileName(file);
    return page->findChild<QAction *>(e.action);
}

// What the page passes its writer: every column, sorted by the table's
// default sort column (Well ID) ascending.
HeaderViewInfo columnsOf(const Pages &area, const Export &e)
{
    QHeaderView *header = nullptr;
    if (e.page == QLatin1String("raw"))
        header = (e.singleView ? area.raw->singleAnalyteView() : area.raw->multiAnalyteView())->horizontalHeader();
    else
        header = area.analysis->findChild<QTreeView *>(e.singleView ? QStringLiteral("m_table")
                                                                     : QStringLiteral("m_multiTable"))
                     ->header();
    HeaderViewInfo info(header);
    info.setDefaultSortColumnIndex(3);
    info.setDefaultSortOrder(Qt::AscendingOrder);
    return info;
}

// The same report written by a writer called plainly on the GUI thread, as
// the page wrote every report before; false when it was not written.
bool writeOnGuiThread(const Pages &area, const Export &e, const QString &name, const QString &path)
{
    const QList<QString> analytes = area.test->analyteList()->currentNames().mid(0, CHOSEN_ANALYTES);
    const HeaderViewInfo columns = columnsOf(area, e);
    const QUrl url = QUrl::fromLocalFile(path);
    const int experiment = area.analysis ? area.analysis->experimentId() : -1;
    if (name == QLatin1String("pdf")) {
        CFinalReportWriter writer(experiment, area.test);
        QFile file(path);
        return writer.writeReport(file, analytes, true);
    }
    if (e.extension != QLatin1String(".xlsx")) {
        const QChar separator = e.extension == QLatin1String(".csv") ? QLatin1Char(',') : QLatin1Char('\t');
        std::unique_ptr<CTestCsvReportWriter> writer;
        if (e.page == QLatin1String("raw"))
            writer = std::make_unique<RawDataCsvReportWriter>(area.test, e.singleView, separator);
        else
            writer = std::make_unique<ExperimentCsvReportWriter>(experiment, area.test, e.singleView, separator);
        writer->setColumns(columns.horizontalColumnLabels(false));
        writer->setSortColumn(columns.sortColumnLabel(false));
        writer->setSortOrder(columns.sortOrder(false));
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text))
            return false;
        return writer->writeFile(file);
    }
    std::unique_ptr<AbstractExcelReportWriter> writer;
    if (name == QLatin1String("excel-single")) {
        auto *single = new SingleAnalyteExcelReportWriter(experiment, area.test, ReportChartPictures::create());
        single->setAnalytes(analytes);
        writer.reset(single);
    } else if (name == QLatin1String("excel-multi")) {
        writer = std::make_unique<MultiAnalyteExcelReportWriter>(experiment, area.test, ReportChartPictures::create());
    } else if (name == QLatin1String("plate-formatted")) {
        writer = std::make_unique<PlateFormatExcelReportWriter>(experiment, area.test, ReportChartPictures::create());
        return writer->writeReport(url, {}, QString(), Qt::AscendingOrder);
    } else if (name == QLatin1String("raw-excel-single")) {
        auto *single = new SingleAnalyteRawDataExcelWriter(area.test);
        single->setAnalytes(analytes);
        writer.reset(single);
    } else {
        writer = std::make_unique<MultiAnalyteRawDataExcelReportWriter>(area.test);
    }
    return writer->writeReport(url, columns.horizontalColumnLabels(false), columns.sortColumnLabel(false),
                               columns.sortOrder(false));
}

// The file as its independent reader sees it: a workbook cell by cell
// (openpyxl), delimited text row by row (Python's csv), a PDF's text as laid
// out and its pages (pdftotext, pdfinfo).
QString readBack(const QString &path, QString *error)
{
    if (path.endsWith(QLatin1String(".xlsx")))
        return workbookCells(path, error);
    if (path.endsWith(QLatin1String(".pdf")))
        return reportText(path) + pageLines(poppler(QStringLiteral("pdfinfo"), {path}));
    QList<QStringList> rows;
    const QChar separator = path.endsWith(QLatin1String(".csv")) ? QLatin1Char(',') : QLatin1Char('\t');
    if (!TestSupport::readCsvWithPython(path, separator, &rows, error))
        return QString();
    QStringList lines;
    for (QStringList row : std::as_const(rows)) {
        if (row.size() > 1 && MOMENT_LABELS.contains(row.constFirst()))
            row[1] = QStringLiteral("<masked>");
        lines << QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(row)).toJson(QJsonDocument::Compact));
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// The GUI thread as the user feels it while an export runs, in the thread's
// own CPU time, which a busy machine does not stretch: a timer that turns
// every 10 ms records how much of that time passed since its last turn.
// Only the window's run counts, from its start to its end.
class GuiWatch : public QObject
{
public:
    explicit GuiWatch(BackgroundTask *task)
    {
        connect(task, &BackgroundTask::runningChanged, this, [this](bool running) {
            tick();
            m_watching = running;
            m_last = TestSupport::threadCpuUs();
            if (running)
                m_runCpu = -TestSupport::processCpuUs();
            else
                m_runCpu += TestSupport::processCpuUs();
        });
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
        m_timer.start(10);
    }

    // The most CPU time the GUI thread spent between two turns of the
    // timer while the export ran, in microseconds.
    qint64 longestBusy() const { return m_longestBusy; }
    // The CPU time of the whole program while the export ran, in
    // microseconds: the export's work.
    qint64 runCpu() const { return m_runCpu; }

private:
    void tick()
    {
        const qint64 now = TestSupport::threadCpuUs();
        if (m_watching)
            m_longestBusy = qMax(m_longestBusy, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    bool m_watching = false;
    qint64 m_last = 0;
    qint64 m_longestBusy = 0;
    qint64 m_runCpu = 0;
};

// The window's runner, watched: the CPU time of each step the work hands
// the GUI thread, where the work reports its progress from, what the
// progress dialog shows, and what the work does once Cancel is pressed.
// Cancel is pressed between two steps, on the GUI thread while the work
// waits for it, so it comes at the same point of the work however busy the
// machine is.
class WatchedTask : public BackgroundTask
{
public:
    explicit WatchedTask(QWidget *window)
        : BackgroundTask(window)
    {
    }

    // Cancel is pressed once the work reported this many steps done; -1:
    // never.
    int cancelAfterSteps = -1;

    // What was seen, read once the run ended.
    int reportsFromWork = 0;
    int reportsOnGuiThread = 0;
    int guiSteps = 0;
    qint64 longestGuiStepUs = 0;
    qint64 guiStepsUs = 0;
    // The highest value and maximum of the bar while the dialog was shown.
    int highestShownValue = -1;
    int shownMaximum = -1;
    // Where the work stood when Cancel was pressed (-1: it was not), and
    // what it did after: progress reports and steps on the GUI thread.
    int cancelledAtStep = -1;
    int cancelledOfSteps = -1;
    int reportsAfterCancel = 0;
    int guiStepsAfterCancel = 0;

    void setProgress(int current, int maximum) override
    {
        if (QThread::currentThread() == thread()) {
            // Passed on to the dialog by the runner (or reported by work
            // run here).
            ++reportsOnGuiThread;
            BackgroundTask::setProgress(current, maximum);
            if (isRunning() && !isCancelRequested()) {
                const auto *dialog = parent()->findChild<QProgressDialog *>();
                if (dialog && dialog->isVisible()) {
                    highestShownValue = qMax(highestShownValue, dialog->value());
                    shownMaximum = qMax(shownMaximum, dialog->maximum());
                }
            }
            return;
        }
        ++reportsFromWork;
        if (isCancelRequested()) {
            ++reportsAfterCancel;
        } else if (cancelAfterSteps >= 0 && current >= cancelAfterSteps && maximum > 0) {
            cancelledAtStep = current;
            cancelledOfSteps = maximum;
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    auto *dialog = parent()->findChild<QProgressDialog *>();
                    if (auto *button = dialog ? dialog->findChild<QPushButton *>() : nullptr)
                        button->click();
                },
                Qt::BlockingQueuedConnection);
        }
        BackgroundTask::setProgress(current, maximum);
    }

    void runOnGuiThread(const std::function<void()> &step) override
    {
        const bool afterCancel = isCancelRequested();
        BackgroundTask::runOnGuiThread([&]() {
            const qint64 before = TestSupport::threadCpuUs();
            step();
            longestGuiStepUs = qMax(longestGuiStepUs, TestSupport::threadCpuUs() - before);
            guiStepsUs += TestSupport::threadCpuUs() - before;
            ++guiSteps;
            if (afterCancel)
                ++guiStepsAfterCancel;
        });
    }
};

// The window's runner replaced by a watched one for one export.
std::unique_ptr<WatchedTask> watchedRunner(QWidget *window)
{
    delete window->findChild<BackgroundTask *>(QString(), Qt::FindDirectChildrenOnly);
    auto task = std::make_unique<WatchedTask>(window);
    return task;
}

// A reference recorded beside the tests' data; with QUORIN_RECORD_OUTPUTS
// set the text is recorded instead and returned.
QString recorded(const QString &name, const QString &text)
{
    const QString path = TestSupport::testDataPath(QStringLiteral("/experiments/") + name);
    QFile file(path);
    if (qEnvironmentVariableIsSet("QUORIN_RECORD_OUTPUTS")) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
        return text;
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no reference %1>").arg(path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The pages' exports run as long work: a progress dialog with Cancel while
// the window keeps turning, and files as the program wrote them before.
class tst_LongExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pdfAsWrittenBefore();
    void workbookAsWrittenBefore_data();
    void workbookAsWrittenBefore();
    void runsAsLongWork_data();
    void runsAsLongWork();
    void cancelLeavesTarget_data();
    void cancelLeavesTarget();
    void sameAsOnGuiThread_data();
    void sameAsOnGuiThread();
    void unopenedReportSaysWhere_data();
    void unopenedReportSaysWhere();
    void failureNamesReason_data();
    void failureNamesReason();
    void fullDiskNamed_data();
    void fullDiskNamed();
    void throughLinkAsOpenWould_data();
    void throughLinkAsOpenWould();
    void linkPlantedAfterCheck_data();
    void linkPlantedAfterCheck();
    void markupFileNameIsText();
    void overwriteQuestionIsText_data();
    void overwriteQuestionIsText();

private:
    // The desktop while the suite runs.
    std::unique_ptr<TestSupport::OpenedUrls> m_desktop;
};

void tst_LongExports::initTestCase()
{
    m_desktop = std::make_unique<TestSupport::OpenedUrls>();
}

void tst_LongExports::cleanupTestCase()
{
    sharedCurvePlate().reset();
    m_desktop.reset();
}

void tst_LongExports::init()
{
    m_desktop->urls.clear();
    m_desktop->setRefusing(false);
}

// The PDF the action writes reads as the one the program wrote on the GUI
// thread, before its exports ran as long work: the same text where poppler
// places it, the same pages. The references were recorded from that program
// (QUORIN_RECORD_OUTPUTS=1 records them anew).
void tst_LongExports::pdfAsWrittenBefore()
{
    for (const char *tool : {"pdftotext", "pdfinfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("poppler-utils is not installed; tools/install-deps.sh installs it");
    }
    KnownPage area;
    QVERIFY(area.page);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Quant.pdf"));
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(target);

    area.page->findChild<QAction *>(QStringLiteral("actionExport_to_PDF"))->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.messageTitles().isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    const QString text = reportText(target);
    QVERIFY(text.contains(QLatin1String("Curve: Std (1)+ (4PL)")));
    QCOMPARE(text, recorded(QStringLiteral("known_quant_report.pdftotext.txt"), text));
    const QString pages = pageLines(poppler(QStringLiteral("pdfinfo"), {target}));
    QVERIFY(pages.startsWith(QLatin1String("Pages:")));
    QCOMPARE(pages, recorded(QStringLiteral("known_quant_report.pdfinfo.txt"), pages));
}

void tst_LongExports::workbookAsWrittenBefore_data()
{
    QTest::addColumn<bool>("singleView");
    QTest::addColumn<QString>("reference");
    QTest::newRow("single-analyte") << true << "known_quant_single.cells.txt";
    QTest::newRow("multi-analyte") << false << "known_quant_multi.cells.txt";
}

// The workbooks of the analysis page's Export to Excel, cell by cell as
// openpyxl reads them, as the program wrote them on the GUI thread before
// (recorded as the PDF's references are).
void tst_LongExports::workbookAsWrittenBefore()
{
    QFETCH(bool, singleView);
    QFETCH(QString, reference);
    KnownPage area;
    QVERIFY(area.page);
    if (!singleView)
        area.page->switchToMultiAnalyteView();
    ExperimentScene::settle();
    CUserConfigurationFile *settings = area.known.test->userConfigurationFile().data();
    settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AllColumns);
    settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY, false);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Quant.xlsx"));
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(target);

    area.page->findChild<QAction *>(QStringLiteral("actionExport_to_Excel"))->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.messageTitles().isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    QString error;
    const QString cells = workbookCells(target, &error);
    QVERIFY2(!cells.isEmpty(), qPrintable(error));
    QCOMPARE(cells, recorded(reference, cells));
}

void tst_LongExports::runsAsLongWork_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"pdf", "excel-single", "excel-multi", "plate-formatted", "csv-single", "txt-multi",
                             "raw-csv-multi", "raw-txt-single", "raw-excel-single", "raw-excel-multi"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every export started by its action runs as long work: its progress comes
// from another thread, and the GUI thread never works long without turning
// its event loop (no step the work hands it, nothing else while it runs);
// the progress dialog shows once the runner's wait is over (set to none
// here) and its bar moves; and the file is then opened, with nothing left
// beside it. Measured in the GUI thread's CPU time, the same on a busy
// machine; the wall-clock figures are the benchmarks'.
void tst_LongExports::runsAsLongWork()
{
    QFETCH(QString, name);
    const Export e = exportNamed(name);
    Pages &area = curvePlate();
    QVERIFY(area.analysis);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report") + e.extension);
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(area, e, prompts, target);
    QVERIFY(action && action->isEnabled());
    const std::unique_ptr<WatchedTask> task = watchedRunner(area.window.get());
    QCOMPARE(BackgroundTask::forWindow(area.window.get()), task.get());
    task->setShowAfter(0);

    GuiWatch watch(task.get());
    action->trigger();

    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY2(prompts.messageTitles().isEmpty(), qPrintable(prompts.messageTexts().join(QLatin1Char('\n'))));
    QCOMPARE(prompts.progressLabels(), QStringList{QStringLiteral("Saving report%1...").arg(e.extension)});
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    QCOMPARE(folderEntries(folder.path()), QStringList{QFileInfo(target).fileName()});
    QVERIFY(QFileInfo(target).size() > 0);
    qInfo("%s: GUI steps %d, longest %lld us of %lld; GUI busy at most %lld us of %lld; %d reports, shown %d of %d",
          qPrintable(name), task->guiSteps, task->longestGuiStepUs, task->guiStepsUs, watch.longestBusy(),
          watch.runCpu(), task->reportsFromWork, task->highestShownValue, task->shownMaximum);
    // The work reports its steps from its own thread, never from the GUI
    // thread.
    QVERIFY2(task->reportsFromWork > 0 && task->reportsOnGuiThread == task->reportsFromWork,
             qPrintable(QStringLiteral("%1 reports from the work, %2 on the GUI thread")
                            .arg(task->reportsFromWork)
                            .arg(task->reportsOnGuiThread)));
    // What it hands the GUI thread (its pictures) comes in steps, none of
    // them most of the rest.
    QVERIFY2(task->longestGuiStepUs * 2 <= task->guiStepsUs,
             qPrintable(QStringLiteral("one GUI step took %1 ms of %2")
                            .arg(task->longestGuiStepUs / 1000.0)
                            .arg(task->guiStepsUs / 1000.0)));
    QVERIFY2(watch.longestBusy() * GUI_BUSY_SHARE <= watch.runCpu(),
             qPrintable(QStringLiteral("the GUI thread worked %1 ms of the export's %2 without turning")
                            .arg(watch.longestBusy() / 1000.0)
                            .arg(watch.runCpu() / 1000.0)));
    QVERIFY2(task->shownMaximum > 0 && task->highestShownValue > 0,
             qPrintable(QStringLiteral("shown at %1 of %2").arg(task->highestShownValue).arg(task->shownMaximum)));
    // Nothing of the run is left over the window.
    QVERIFY(!area.window->findChild<QProgressDialog *>());
}

void tst_LongExports::cancelLeavesTarget_data()
{
    runsAsLongWork_data();
}

// Cancel pressed once the export has done its first step ends it before
// another: at most the step then under way is finished (a picture's steps on
// the GUI thread included), counted in steps, the same on a busy machine.
// Nothing is opened or shown, the file that stood at the target keeps every
// byte and nothing is left beside it. Every analyte is chosen where the
// export asks, so that many steps remain after the first.
void tst_LongExports::cancelLeavesTarget()
{
    QFETCH(QString, name);
    const Export e = exportNamed(name);
    Pages &area = curvePlate();
    QVERIFY(area.analysis);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report") + e.extension);
    const QByteArray before("the report as it was\n");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(area, e, prompts, target, int(area.test->analyteList()->size()));
    prompts.answerMessage(QMessageBox::Yes); // replace it
    const std::unique_ptr<WatchedTask> task = watchedRunner(area.window.get());
    QCOMPARE(BackgroundTask::forWindow(area.window.get()), task.get());
    task->cancelAfterSteps = 1;

    action->trigger();

    qInfo("%s: cancelled at %d of %d, reports after %d, GUI steps after %d", qPrintable(name), task->cancelledAtStep,
          task->cancelledOfSteps, task->reportsAfterCancel, task->guiStepsAfterCancel);
    QVERIFY2(task->cancelledAtStep >= 0, "the export made no step");
    // Steps enough left that an export which went on would be seen.
    QVERIFY2(task->cancelledOfSteps - task->cancelledAtStep >= 3, qPrintable(QString::number(task->cancelledOfSteps)));
    QVERIFY2(task->reportsAfterCancel <= 1 && task->guiStepsAfterCancel <= PICTURE_GUI_STEPS,
             qPrintable(QStringLiteral("%1 steps, %2 on the GUI thread after Cancel")
                            .arg(task->reportsAfterCancel)
                            .arg(task->guiStepsAfterCancel)));
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Save As")});
    QVERIFY(m_desktop->urls.isEmpty());
    QCOMPARE(folderEntries(folder.path()), QStringList{QFileInfo(target).fileName()});
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
}

void tst_LongExports::sameAsOnGuiThread_data()
{
    runsAsLongWork_data();
}

// What an export writes reads as the same report written plainly on the GUI
// thread, as every report was written before: the analysis page's of the
// known-curve test, the raw-data page's of the raw-data scene.
void tst_LongExports::sameAsOnGuiThread()
{
    QFETCH(QString, name);
    const Export e = exportNamed(name);
    if (e.extension == QLatin1String(".pdf")
        && (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()))
        QSKIP("poppler-utils is not installed; tools/install-deps.sh installs it");
    const std::unique_ptr<Pages> area = pagesFor(e);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report") + e.extension);
    TestSupport::ScriptedPrompts prompts;
    prepare(*area, e, prompts, target)->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(prompts.messageTitles().isEmpty());
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});

    const QString onGuiThread = folder.filePath(QStringLiteral("gui") + e.extension);
    QVERIFY(writeOnGuiThread(*area, e, name, onGuiThread));
    QString error;
    const QString written = readBack(target, &error);
    QVERIFY2(!written.isEmpty(), qPrintable(error));
    QCOMPARE(written, readBack(onGuiThread, &error));
}

void tst_LongExports::unopenedReportSaysWhere_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"pdf", "excel-multi", "csv-single", "raw-excel-single", "raw-txt-single"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A desktop without a program for the report: the report is written all
// the same, and one box says where it was saved.
void tst_LongExports::unopenedReportSaysWhere()
{
    QFETCH(QString, name);
    const Export e = exportNamed(name);
    const std::unique_ptr<Pages> area = pagesFor(e);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("report") + e.extension);
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(*area, e, prompts, target);
    prompts.answerMessage(QMessageBox::Ok);
    m_desktop->setRefusing(true);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(m_desktop->urls.isEmpty());
    QVERIFY(QFileInfo(target).size() > 0);
    const QList<TestSupport::ScriptedPrompts::Request> shown = prompts.requestsOf(Kind::Message);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Information);
    QCOMPARE(shown.first().title, QStringLiteral("Report Saved"));
    QVERIFY2(shown.first().text.contains(QDir::toNativeSeparators(target)), qPrintable(shown.first().text));
}

void tst_LongExports::failureNamesReason_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"pdf", "excel-single", "plate-formatted", "txt-multi", "raw-csv-multi",
                             "raw-excel-multi"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A report that cannot be written: "Problem Saving File" as before, with
// the writer's reason in the box's details, as a results file's save gives
// it; nothing is opened and nothing is left in the folder.
void tst_LongExports::failureNamesReason()
{
    QFETCH(QString, name);
    const Export e = exportNamed(name);
    const std::unique_ptr<Pages> area = pagesFor(e);
    QTemporaryDir folder;
    {
        QFile plain(folder.filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(*area, e, prompts, folder.filePath(QStringLiteral("file/report") + e.extension));
    prompts.answerMessage(QMessageBox::Ok);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(m_desktop->urls.isEmpty());
    QCOMPARE(folderEntries(folder.path()), QStringList{QStringLiteral("file")});
    const QList<TestSupport::ScriptedPrompts::Request> shown = prompts.requestsOf(Kind::Message);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("Problem Saving File"));
    QCOMPARE(shown.first().text, QStringLiteral("There was a problem saving the file. Please select a new file "
                                                "name, or close the open file and try again."));
    QVERIFY2(shown.first().detailedText.contains(QLatin1String("Not a directory")),
             qPrintable(shown.first().detailedText));
}

void tst_LongExports::fullDiskNamed_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"pdf", "excel-single", "plate-formatted", "csv-single", "raw-txt-single", "plot-png", "plot-svg"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A report or plot written to a disk that is full: "Problem Saving File" as before,
// with the system's reason in the details whatever the writer made of it (a
// zip library's generic error, a printer that wrote nothing); the old file
// keeps every byte and nothing is left beside it.
void tst_LongExports::fullDiskNamed()
{
    QFETCH(QString, name);
    TestSupport::SmallFileSystem disk;
    if (!disk.isValid())
        QSKIP("a small file system cannot be mounted here (only root with the right may mount)");
    const Export e = exportNamed(name);
    const std::unique_ptr<Pages> area = pagesFor(e);
    const QString target = disk.filePath(QStringLiteral("report") + e.extension);
    const QByteArray before("the report as it was\n");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), qint64(before.size()));
    }
    QVERIFY(disk.fill());
    const QStringList entries = folderEntries(disk.path());
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(*area, e, prompts, target);
    prompts.answerMessage(QMessageBox::Yes); // replace it
    prompts.answerMessage(QMessageBox::Ok);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(m_desktop->urls.isEmpty());
    QCOMPARE(folderEntries(disk.path()), entries);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    const QList<TestSupport::ScriptedPrompts::Request> shown = prompts.requestsOf(Kind::Message);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().icon, QMessageBox::Warning);
    QCOMPARE(shown.last().title, QStringLiteral("Problem Saving File"));
    QCOMPARE(shown.last().text, QStringLiteral("There was a problem saving the file. Please select a new file "
                                               "name, or close the open file and try again."));
    QCOMPARE(shown.last().detailedText, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

void tst_LongExports::throughLinkAsOpenWould_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("followed");
    for (const char *name :
         {"pdf", "excel-single", "plate-formatted", "csv-single", "raw-txt-single", "plot-png", "plot-svg"}) {
        QTest::addRow("%s, another user's link", name)
            << QString::fromLatin1(name) << int(TestSupport::StickyFolderLink::OtherUser) << false;
        QTest::addRow("%s, the user's own link", name)
            << QString::fromLatin1(name) << int(TestSupport::StickyFolderLink::User) << true;
    }
}

// A report or plot saved onto a name in the shared temporary folder that is
// a link to a file of the user's elsewhere: a link another user planted there
// is refused as the system refuses to open through it, with "Problem Saving
// File" and the reason, and the file it points at keeps every byte; the
// user's own link is followed, stays a link, and its file is replaced.
void tst_LongExports::throughLinkAsOpenWould()
{
    QFETCH(QString, name);
    QFETCH(int, owner);
    QFETCH(bool, followed);
    const Export e = exportNamed(name);
    const QByteArray before("the user's report, kept elsewhere\n");
    const TestSupport::StickyFolderLink link(QStringLiteral("report") + e.extension, before,
                                             TestSupport::StickyFolderLink::Owner(owner));
    if (!link.isValid())
        QSKIP("only root can plant a link that another user owns");
    const std::unique_ptr<Pages> area = pagesFor(e);
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(*area, e, prompts, link.link());
    prompts.answerMessage(QMessageBox::Yes); // replace it
    if (!followed)
        prompts.answerMessage(QMessageBox::Ok);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(QFileInfo(link.link()).isSymLink());
    QCOMPARE(QFileInfo(link.link()).symLinkTarget(), link.target());
    QCOMPARE(folderEntries(link.sharedFolder()), QStringList{QFileInfo(link.link()).fileName()});
    QCOMPARE(folderEntries(link.targetFolder()), QStringList{QFileInfo(link.target()).fileName()});
    QFile target(link.target());
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray onDisk = target.readAll();
    const QList<TestSupport::ScriptedPrompts::Request> shown = prompts.requestsOf(Kind::Message);
    if (followed) {
        QCOMPARE(shown.size(), 1);
        QVERIFY(!onDisk.isEmpty() && onDisk != before);
        return;
    }
    QCOMPARE(onDisk, before);
    QVERIFY(m_desktop->urls.isEmpty());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().icon, QMessageBox::Warning);
    QCOMPARE(shown.last().title, QStringLiteral("Problem Saving File"));
    QVERIFY2(shown.last().detailedText.contains(QLatin1String("Permission denied"))
                 && shown.last().detailedText.contains(link.link()),
             qPrintable(shown.last().detailedText));
}

void tst_LongExports::linkPlantedAfterCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("owner");
    for (const char *name :
         {"pdf", "excel-single", "plate-formatted", "csv-single", "raw-txt-single", "plot-png", "plot-svg"}) {
        QTest::addRow("%s, another user's link in the shared folder", name)
            << QString::fromLatin1(name) << int(TestSupport::PlantedLink::OtherUser);
        QTest::addRow("%s, a link in the user's own folder", name)
            << QString::fromLatin1(name) << int(TestSupport::PlantedLink::User);
    }
}

// A report or plot saved to a new name while a link to a file of the user's
// elsewhere appears at that name in the instant after the save checked it
// (another user racing the save): the link is replaced by the report itself,
// never written through, and the file it points at keeps every byte.
void tst_LongExports::linkPlantedAfterCheck()
{
    QFETCH(QString, name);
    QFETCH(int, owner);
    const Export e = exportNamed(name);
    const QByteArray before("the user's report, kept elsewhere\n");
    const TestSupport::PlantedLink link(QStringLiteral("kept") + e.extension, before,
                                        TestSupport::PlantedLink::Owner(owner));
    if (!link.isValid())
        QSKIP("only root can plant a link that another user owns");
    const QString target = link.saveFolder() + QStringLiteral("/report") + e.extension;
    const std::unique_ptr<Pages> area = pagesFor(e);
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(*area, e, prompts, target);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(link.planted(), 1);
    QVERIFY2(prompts.messageTitles().isEmpty(), qPrintable(prompts.messageTitles().join(QStringLiteral(", "))));
    QCOMPARE(link.targetBytes(), before);
    QCOMPARE(folderEntries(link.targetFolder()), QStringList{QFileInfo(link.target()).fileName()});
    QCOMPARE(folderEntries(link.saveFolder()), QStringList{QFileInfo(target).fileName()});
    QVERIFY(!QFileInfo(target).isSymLink());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray onDisk = saved.readAll();
    QVERIFY(!onDisk.isEmpty() && onDisk != before);
}

// A file whose name is markup is named by its characters in the progress
// dialog, and nothing it names is loaded (the pictures a rich text names
// are asked of the text documents' resource provider first).
void tst_LongExports::markupFileNameIsText()
{
    const Export e = exportNamed(QStringLiteral("csv-single"));
    Pages &area = curvePlate();
    QVERIFY(area.analysis);
    QTemporaryDir folder;
    const QString name = QStringLiteral("<img src=evil.png>") + e.extension;
    const QString target = folder.filePath(name);
    TestSupport::ScriptedPrompts prompts;
    QAction *action = prepare(area, e, prompts, target);
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    prompts.answerProgress([&](QProgressDialog *dialog) {
        const auto *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        labelFormat = label->textFormat();
        labelText = label->text();
    });
    QStringList loaded;
    const QTextDocument::ResourceProvider previous = QTextDocument::defaultResourceProvider();
    QTextDocument::setDefaultResourceProvider([&loaded](const QUrl &url) {
        loaded << url.toString();
        return QVariant();
    });
    action->trigger();
    QTextDocument::setDefaultResourceProvider(previous);

    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.progressLabels(), QStringList{QStringLiteral("Saving %1...").arg(name)});
    QCOMPARE(loaded, QStringList());
    QCOMPARE(labelText, QStringLiteral("Saving %1...").arg(name));
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});
}

void tst_LongExports::overwriteQuestionIsText_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

// Replacing a file is asked through the prompt seam, the chooser's own
// question in plain text (the name is markup here); No writes nothing.
void tst_LongExports::overwriteQuestionIsText()
{
    QFETCH(bool, replace);
    const Export e = exportNamed(QStringLiteral("txt-multi"));
    Pages &area = curvePlate();
    QVERIFY(area.analysis);
    QTemporaryDir folder;
    const QString name = QStringLiteral("<u>old") + e.extension;
    const QString target = folder.filePath(name);
    const QByteArray before("the report as it was\n");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), qint64(before.size()));
    }
    TestSupport::ScriptedPrompts prompts;
    // The name as typed, without its extension: the question is about the
    // file that would be replaced.
    QAction *action = prepare(area, e, prompts, folder.filePath(QStringLiteral("<u>old")));
    prompts.answerMessage(replace ? QMessageBox::Yes : QMessageBox::No);

    action->trigger();
    QCOMPARE(prompts.pendingAnswers(), 0);
    const QList<TestSupport::ScriptedPrompts::Request> asked = prompts.requestsOf(Kind::Message);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().icon, QMessageBox::Warning);
    QCOMPARE(asked.first().title, QStringLiteral("Save As"));
    QCOMPARE(asked.first().text, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name));
    QCOMPARE(asked.first().textFormat, Qt::PlainText);
    QCOMPARE(asked.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(folderEntries(folder.path()), QStringList{name});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (replace) {
        QVERIFY(file.readAll() != before);
        QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl::fromLocalFile(target)});
    } else {
        QCOMPARE(file.readAll(), before);
        QVERIFY(m_desktop->urls.isEmpty());
    }
}

QUORIN_TEST_SUITE(tst_LongExports)
#include "tst_longexports.moc"
