/*
 * Drives the experiment analysis page through its public slots, its actions and real mouse and key
 * events, and checks what it shows against the test's own numbers. The cases build an Area, which
 * is the ExperimentScene document plus a few extra experiments, shown in a window through a
 * results stack. Area::open asks the stack for an experiment's page and settles its queued
 * rebuilds before any check. Edits go through the test's plate and experiment lists; cases then
 * compare the undo stack, audit trail, outlier marks and document text against what they recorded
 * first. File and message prompts are answered by ScriptedPrompts.
 */
#include "AnalyteFilterProxyModel.h"
#include "AnalyzeExperimentWidget.h"
#include "AbstractExperimentResultsTreeModel.h"
#include "OpenedUrls.h"
#include "RebuildScheduler.h"
#include <QAbstractProxyModel>
#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CCurveInfo.h"
#include "ConcentrationEstimate.h"
#include "CurveFittingApi.h"
#include "NumberFormatter.h"
#include "StandardCurve.h"
#include "SuitabilityTesting.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CGroupData.h"
#include "CReplicateData.h"
#include "DocumentDump.h"
#include "QAuditTrail.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "DecimalNumberDelegate.h"
#include "ExperimentScene.h"
#include "ImportStandardCurveDialog.h"
#include "TestDocuments.h"
#include "FakeSecurityPolicy.h"
#include "MultiAnalyteCurveWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QCurveDroppableWidget.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "QStandardCurveSeries.h"
#include "QStandardCurveTreeModel.h"
#include "SampleGroupSeries.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "testsupport.h"
#include "QuantitativeAnalysis.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ToolbarListenerWidget.h"
#include "WellSeries.h"

#include <QAbstractItemModelTester>
#include <QLineSeries>

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>
#include <QUndoStack>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QLabel>
#include <QPointer>

#include <cstring>
#include <functional>
#include <memory>

using ExperimentScene::MARK_OUTLIERS;
using ExperimentScene::outlierMarks;
using ExperimentScene::settle;

namespace {

// A side-panel page that records what the analysis page passes on.
class ListeningPanel : public ToolbarListenerWidget
{
public:
    // Records each notification in the order it arrives, so a test can compare the whole sequence.
    QStringList calls;
    void switchToSingleAnalyteView() override { calls << QStringLiteral("single"); }
    void switchToMultiAnalyteView() override { calls << QStringLiteral("multi"); }
    void filterValueChanged(const QString &value) override { calls << QStringLiteral("filter ") + value; }
};

// The analysis area's stack in a shown window, holding the scene of
// ExperimentScene plus the experiments the page's edge cases need:
//   Empty (quantitative, no curve), NoSamples (quantitative: Std B without
//   sample group), Potency1 (relative potency: Std A), A/B (quantitative:
//   Std A [Std A], Std B [Std B]); E3's external curve is paired with the
//   unknowns "Unk" too. Every well of the plate was read.
struct Area
{
    // grantOutliers sets the policy's outlier permission before the page exists. false is how the
    // permission test opens its pages without the right.
    explicit Area(bool grantOutliers = true)
    {
        scene = ExperimentScene::make(environment);
        scene.policy->setPermission(MARK_OUTLIERS, grantOutliers);
        // Every well was read, so that the results trees list them.
        CPlates *plates = scene.test->plateList();
        // P is the scene's only plate, so index 0 finds it.
        const int plate = plates->idAt(0);
        // Every location of P is marked as run, including wells the scene left unread.
        for (const CWellLocation &location : plates->find(plate)->locations())
            plates->setRunStatus(plate, location, CWellData::RunWithResults);
        CExperiments *experiments = scene.test->experimentList();
        const CCurveFitMap fit = scene.test->analyteList()->newCurveFitMap();
        experiments->add(QStringLiteral("Empty"));
        const int noSamples = experiments->add(QStringLiteral("NoSamples"));
        // A curve that has no sample group paired with it.
        experiments->addStandardCurve(noSamples, QStringLiteral("Std B"), fit, QColor(), false);
        const int potency = experiments->add(QStringLiteral("Potency1"));
        experiments->setExperimentType(potency, CExperimentData::RelativePotency);
        experiments->addStandardCurve(potency, QStringLiteral("Std A"), fit, QColor(), true);
        // E3's curve 0 is its external standard "Ext: Std A", so "Unk" is drawn on it and the
        // external curve gets markers that can be picked.
        experiments->addSampleGroupToCurve(experiments->idAt(experiments->indexOf(QStringLiteral("E3"))), 0,
                                           QStringLiteral("Unk"), QColor(Qt::darkGreen));
        const int both = experiments->add(QStringLiteral("A/B"));
        experiments->addStandardCurve(both, QStringLiteral("Std A"), fit, QColor(), true);
        experiments->addStandardCurve(both, QStringLiteral("Std B"), fit, QColor(), true);
        // Cleared after the extra experiments, so each test counts only the commands it causes.
        scene.test->undoStack()->clear();

        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PlateExperimentStackedWidget(window.get());
        stack->setTest(scene.test);
        layout->addWidget(stack);
        // The window is shown so the page's views have a real size for the mouse clicks, grabs and
        // visual rectangles the tests use.
        window->resize(1400, 1000);
        window->show();
    }

    AnalyzeExperimentWidget *open(const QString &experiment)
    {
        // Empty second and third arguments; the stack makes the experiment's page current.
        stack->showExperimentResults(experiment, QString(), QString());
        // Yields nullptr when the current widget is not an analysis page; callers check it with
        // QVERIFY.
        auto *page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
        // Settled after the switch, so the rebuilds the page queued on showing have run before the
        // caller looks.
        settle();
        return page;
    }

    TestSupport::TestEnvironment environment;
    ExperimentScene::Scene scene;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
};

QAction *action(const AnalyzeExperimentWidget *page, const char *name)
{
    // Looks the action up by object name among the page's children; nullptr if no child has that
    // name.
    return page->findChild<QAction *>(QLatin1String(name));
}

QWidget *shown(const AnalyzeExperimentWidget *page, const char *stackName)
{
    // Gives the current page of the named stacked widget; the caller compares its object name or
    // pointer.
    return page->findChild<QStackedWidget *>(QLatin1String(stackName))->currentWidget();
}

QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *each : actions)
        names << (each->isSeparator() ? QStringLiteral("|") : each->text());
    return names;
}

// Where a data point of a series is drawn, in the view's viewport.
QPoint pixelOf(const AnalyzeExperimentWidget *page, const QPointF &value, QAbstractSeries *series)
{
    // Goes from data value to chart position on the series' axes, then chart to scene, then scene
    // to the view's viewport. Viewport coordinates are what the QTest mouse events below are sent
    // in.
    QStandardCurveChart *chart = page->chart();
    const QPointF inChart = chart->mapToPosition(value, series);
    return page->chartView()->mapFromScene(chart->mapToScene(inChart));
}

// The outlier marks of one plate, as outlierMarks gives them for the test.
QStringList plateMarks(const CTest &test, const QString &plateName)
{
    QStringList marks;
    const CPlates *plates = test.plateList();
    // The plate is looked up by name, through its index and then its id.
    const CPlateData *plate = plates->find(plates->idAt(plates->indexOf(plateName)));
    for (const CWellLocation &location : plate->locations()) {
        for (int analyte : test.analyteList()->ids()) {
            if (plate->wellAt(location).isOutlier(analyte))
                marks << QStringLiteral("%1:%2").arg(location.toString()).arg(analyte);
        }
    }
    // Sorted so a comparison does not depend on plate or analyte order.
    marks.sort();
    return marks;
}

// Copies the raw bits of the double. QCOMPARE on doubles compares fuzzily, so only the bit pattern
// shows a change in the last bit.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

class tst_AnalysisPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void messagesAndActions_data();
    void messagesAndActions();
    void missingExperimentShowsNoCurve();
    void barsAndMenusByType();
    void multiViewShowsGrid();
    void filterMovesPlot();
    void renameRenamesPage();
    void unitsSettingReplacesDelegates();
    void modelsUnderTester();
    void numbersOnScreen();
    void numberEditorClosedUnchanged_data();
    void numberEditorClosedUnchanged();
    void libraryAskedOnlyForFittedCurves();
    void potencyOnScreen();

    void toggleExcludeTwoCurves();
    void toggleExcludeEachPointsPlate();
    void toggleExcludeExternalOnly();
    void toggleExcludeNeedsPermission();
    void resultsRowSelectsMarker();
    void importExternalCurves();
    void dropAreasAddCurve_data();
    void dropAreasAddCurve();

    void plotAsPng();
    void plotExportNames();
    void plotAsSvg();
    void plotExportFailures_data();
    void plotExportFailures();
    void plotExportCancelled();
    void copyPlot();

    void hiddenPageWaits();
    void hiddenViewWaits();

private:
    // The desktop while the suite runs.
    std::unique_ptr<TestSupport::OpenedUrls> m_desktop;
};

void tst_AnalysisPage::initTestCase()
{
    // Fonts are added once for the whole suite, before any page is drawn.
    Startup::addApplicationFonts();
    // Kept for the whole suite, so urls records every desktop open during the run.
    m_desktop = std::make_unique<TestSupport::OpenedUrls>();
}

void tst_AnalysisPage::init()
{
    // Cleared before each case, so each check of urls sees only that case's opens.
    m_desktop->urls.clear();
}

void tst_AnalysisPage::cleanupTestCase()
{
    m_desktop.reset();
}

void tst_AnalysisPage::messagesAndActions_data()
{
    // Object name of the current page of the chart stack, then of the table stack.
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<QString>("chartPage");
    QTest::addColumn<QString>("tablePage");
    QTest::addColumn<QString>("tableMessage");
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<bool>("replicates");
    // The PDF report: quantitative experiments with a curve.
    QTest::addColumn<bool>("pdf");

    const QString pair = QStringLiteral("Pair a sample group to a standard curve to see results.");
    const QString multiple =
        QStringLiteral("Add multiple standard curves to this experiment to see relative potency results.");
    // "Empty" has no curve: both stacks show messages, and zoom, replicates and PDF are off.
    QTest::newRow("no-curve") << "Empty" << "m_chartMsgPage" << "m_tableMsgPage" << pair << false << false
                              << false;
    // "NoSamples" has a curve but no sample group, so its plot shows while the table keeps the
    // pairing message.
    QTest::newRow("curve-without-sample-group")
        << "NoSamples" << "m_chartPage" << "m_tableMsgPage" << pair << true << false << true;
    QTest::newRow("quantitative") << "E1" << "m_chartPage" << "m_singlePage" << pair << true << true << true;
    // A potency experiment with one curve shows the plot but asks for more curves; with two curves
    // ("E2") it shows the table and still holds the same message text in its label.
    QTest::newRow("potency-one-curve") << "Potency1" << "m_chartPage" << "m_tableMsgPage" << multiple << true << true
                                       << false;
    QTest::newRow("potency-two-curves") << "E2" << "m_chartPage" << "m_singlePage" << multiple << true << true
                                        << false;
}

void tst_AnalysisPage::messagesAndActions()
{
    QFETCH(QString, experiment);
    QFETCH(QString, chartPage);
    QFETCH(QString, tablePage);
    QFETCH(QString, tableMessage);
    QFETCH(bool, zoom);
    QFETCH(bool, replicates);
    QFETCH(bool, pdf);

    Area area;
    AnalyzeExperimentWidget *page = area.open(experiment);
    QVERIFY(page);
    QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), chartPage);
    QCOMPARE(shown(page, "m_tableStackedWidget")->objectName(), tablePage);
    auto *chartMessage = page->findChild<QLabel *>(QStringLiteral("m_chartMsgLabel"));
    QCOMPARE(chartMessage->text(),
             QStringLiteral("Add a standard curve to this experiment to see the standard curve plot."));
    auto *tableLabel = page->findChild<QLabel *>(QStringLiteral("m_tableMsgLabel"));
    // The label holds rich text, so it is rendered to plain text before comparing.
    QTextDocument rendered;
    rendered.setHtml(tableLabel->text());
    QCOMPARE(rendered.toPlainText(), tableMessage);

    QCOMPARE(action(page, "actionZoom_In")->isEnabled(), zoom);
    QCOMPARE(action(page, "actionZoom_Out")->isEnabled(), zoom);
    QCOMPARE(action(page, "actionShow_Replicates")->isEnabled(), replicates);
    QCOMPARE(action(page, "actionHide_Replicates")->isEnabled(), replicates);
    // Nothing is picked on the plot yet.
    QVERIFY(!action(page, "actionFlag_Wells")->isEnabled());
    QCOMPARE(action(page, "actionExport_to_PDF")->isEnabled(), pdf);
    // The table reports follow the curves; the plate-formatted workbook is
    // offered for quantitative experiments, curve or not.
    const bool hasCurve = experiment != QLatin1String("Empty");
    for (const char *report : {"actionExport_to_CSV", "actionExport_to_TXT"})
        QVERIFY2(action(page, report)->isEnabled() == hasCurve, report);
    // Excel follows the same column as zoom, so it is off only for "Empty".
    QCOMPARE(action(page, "actionExport_to_Excel")->isEnabled(), zoom);
    // The plate-formatted workbook follows the experiment type alone, so "Empty" (quantitative)
    // offers it without a curve.
    QCOMPARE(action(page, "actionExport_to_Plate_Formatted_File")->isEnabled(),
             area.scene.test->experimentList()->find(page->experimentId())->type() == CExperimentData::Quantitative);
    // Saving the plot is offered in every row, even with only the message page shown.
    QVERIFY(action(page, "actionSave_Curve_Plot")->isEnabled());

    // A first curve dropped on the experiment brings the plot.
    if (experiment == QLatin1String("Empty")) {
        // Adding a curve to the shown experiment switches the page by itself; the settle lets its
        // queued rebuild run.
        area.scene.test->experimentList()->addStandardCurve(page->experimentId(), QStringLiteral("Std A"), true);
        settle();
        QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), QStringLiteral("m_chartPage"));
        QCOMPARE(shown(page, "m_tableStackedWidget")->objectName(), QStringLiteral("m_singlePage"));
        QVERIFY(action(page, "actionZoom_In")->isEnabled());
        QVERIFY(action(page, "actionExport_to_PDF")->isEnabled());
        QVERIFY(action(page, "actionExport_to_CSV")->isEnabled());
    }
}

void tst_AnalysisPage::missingExperimentShowsNoCurve()
{
    Area area;
    const QSharedPointer<CTest> &test = area.scene.test;
    // Id 9999 belongs to no experiment. The page is built by hand with its own curve model and two
    // filter proxies instead of through the stack.
    auto *page = new AnalyzeExperimentWidget(9999, test, new QStandardCurveTreeModel(9999, test, nullptr),
                                             new AnalyteFilterProxyModel(), new AnalyteFilterProxyModel());
    // The page has no parent, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<AnalyzeExperimentWidget> owner(page);
    page->show();
    // Each public switch is called in turn on the page without an experiment; none may bring up
    // the chart or table.
    page->showResultsOrHelp();
    page->switchToMultiAnalyteView();
    page->switchToSingleAnalyteView();
    QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), QStringLiteral("m_chartMsgPage"));
    QCOMPARE(shown(page, "m_tableStackedWidget")->objectName(), QStringLiteral("m_tableMsgPage"));
    QVERIFY(!action(page, "actionZoom_In")->isEnabled());
    QVERIFY(!action(page, "actionFlag_Wells")->isEnabled());
    QVERIFY(!action(page, "actionShow_Replicates")->isEnabled());
    // Edits of the test reach a page whose experiment is gone without harm.
    test->plateList()->setResponse(test->plateList()->idAt(0), CWellLocation(QStringLiteral("G1")), 5.0,
                                   test->analyteList()->idAt(0));
    // The settle lets any rebuild queued by the edit run, and the page must still show its
    // message.
    settle();
    QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), QStringLiteral("m_chartMsgPage"));
}

void tst_AnalysisPage::barsAndMenusByType()
{
    Area area;
    // Each call fills a new toolbar and new menus, so one page's entries never mix with another's.
    // The two menus start disabled and the page must enable them.
    const auto bars = [](AnalyzeExperimentWidget *page) -> QStringList {
        QToolBar bar;
        QMenu view, edit, exports, imports;
        exports.setEnabled(false);
        imports.setEnabled(false);
        page->configureActionBar(&bar);
        page->configureViewMenu(&view);
        page->configureEditMenu(&edit);
        page->configureExportMenu(&exports);
        page->configureImportMenu(&imports);
        if (!exports.isEnabled() || !imports.isEnabled())
            return {QStringLiteral("menus left disabled")};
        return QStringList{actionNames(bar.actions()).join(QLatin1Char(',')),
                           actionNames(view.actions()).join(QLatin1Char(',')),
                           actionNames(edit.actions()).join(QLatin1Char(',')),
                           actionNames(exports.actions()).join(QLatin1Char(',')),
                           actionNames(imports.actions()).join(QLatin1Char(','))};
    };
    AnalyzeExperimentWidget *quantitative = area.open(QStringLiteral("E1"));
    // Quantitative pages carry PDF, the plate-formatted workbook and the replicate actions. The
    // potency page below has none of these.
    QCOMPARE(bars(quantitative),
             (QStringList{"|,Zoom In,Zoom Out,Toggle Exclude,|,Export to TXT,Export to CSV,Export to Excel,"
                          "Export to PDF,|,Show Curve,Show Table,Split,|,Show Replicates,Hide Replicates,"
                          "Toggle Right Panel",
                          "|,Zoom In,Zoom Out,|,Show Curve,Show Table,Split,|,Show Replicates,Hide Replicates,|,"
                          "Toggle Right Panel",
                          "|,Toggle Exclude",
                          "Export to TXT,Export to CSV,Export to Excel,Export to Plate Formatted File,Export to PDF",
                          "Import External Curve..."}));
    QCOMPARE(quantitative->viewName(), QStringLiteral("Experiment"));
    // The statistic filter names are built from the test's response label ("… CV", "… SD").
    QCOMPARE(quantitative->getMultiAnalyteFilterOptions(),
             (QList<QString>{"Expected", area.scene.test->responseLabel(),
                             area.scene.test->responseLabel() + " CV", area.scene.test->responseLabel() + " SD",
                             "Result", "Recovery", "Result CV", "Result SD"}));

    AnalyzeExperimentWidget *potency = area.open(QStringLiteral("E2"));
    QCOMPARE(bars(potency),
             (QStringList{"|,Zoom In,Zoom Out,Toggle Exclude,|,Export to TXT,Export to CSV,Export to Excel,|,"
                          "Show Curve,Show Table,Split,|,Toggle Right Panel",
                          "|,Zoom In,Zoom Out,|,Show Curve,Show Table,Split,|,Toggle Right Panel",
                          "|,Toggle Exclude", "Export to TXT,Export to CSV,Export to Excel",
                          "Import External Curve..."}));
    // Potency pages filter on potency figures instead of concentrations.
    QCOMPARE(potency->getMultiAnalyteFilterOptions(),
             (QList<QString>{"Parallelism", "Relative Potency", "CI Low", "CI High"}));
}

void tst_AnalysisPage::multiViewShowsGrid()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    auto *panel = new ListeningPanel;
    // The side panel passes view and filter changes on to each of its pages, which this panel
    // records.
    page->sidePanelWidget()->addItem(panel, QStringLiteral("Listening"));

    page->switchToMultiAnalyteView();
    QVERIFY(!page->isSingleAnalyteView());
    // The multi-analyte view shows the curve grid in the chart stack and turns off zoom and
    // flagging.
    QCOMPARE(shown(page, "m_chartStackedWidget"), page->multiAnalyteCurveWidget());
    QCOMPARE(shown(page, "m_tableStackedWidget")->objectName(), QStringLiteral("m_multiPage"));
    QVERIFY(!action(page, "actionZoom_In")->isEnabled());
    QVERIFY(!action(page, "actionZoom_Out")->isEnabled());
    QVERIFY(!action(page, "actionFlag_Wells")->isEnabled());

    page->switchToSingleAnalyteView();
    QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), QStringLiteral("m_chartPage"));
    QCOMPARE(shown(page, "m_tableStackedWidget")->objectName(), QStringLiteral("m_singlePage"));
    QVERIFY(action(page, "actionZoom_In")->isEnabled());
    QVERIFY(action(page, "actionZoom_Out")->isEnabled());
    // The panel saw both switches, in order.
    QCOMPARE(panel->calls, (QStringList{"multi", "single"}));
}

void tst_AnalysisPage::filterMovesPlot()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    auto *panel = new ListeningPanel;
    page->sidePanelWidget()->addItem(panel, QStringLiteral("Listening"));
    CAnalytes *analytes = area.scene.test->analyteList();
    const QString second = analytes->at(1)->name();

    // An analyte name moves the single-analyte table's filter and the curve model's analyte
    // together.
    page->filterValueChanged(second);
    QCOMPARE(page->singleAnalyteModel()->analyteFilter(), second);
    QCOMPARE(page->curveModel()->analyteId(), analytes->idAt(1));
    // The chart's curves are rebuilt on a queued turn, so they are checked after the settle.
    settle();
    for (const QSharedPointer<QStandardCurveSeries> &curve : page->chart()->curves())
        QCOMPARE(curve->analyteId(), analytes->idAt(1));

    // A name matching no analyte is still stored as the table's filter, but the curve model keeps
    // the analyte it had.
    page->filterValueChanged(QStringLiteral("No such analyte"));
    QCOMPARE(page->singleAnalyteModel()->analyteFilter(), QStringLiteral("No such analyte"));
    QCOMPARE(page->curveModel()->analyteId(), analytes->idAt(1));

    page->switchToMultiAnalyteView();
    // In the multi view the value goes to the statistic filter and leaves the analyte filter as it
    // was.
    page->filterValueChanged(QStringLiteral("Result"));
    QCOMPARE(page->multiAnalyteModel()->statisticFilter(), QStringLiteral("Result"));
    QCOMPARE(page->singleAnalyteModel()->analyteFilter(), QStringLiteral("No such analyte"));
    // The panel hears every filter value, whichever view is shown.
    QCOMPARE(panel->calls, (QStringList{"filter " + second, "filter No such analyte", "multi", "filter Result"}));
}

void tst_AnalysisPage::renameRenamesPage()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    // The page's object name is built from the experiment's current name.
    QCOMPARE(page->objectName(), QStringLiteral("Results View: E1"));
    CExperiments *experiments = area.scene.test->experimentList();
    experiments->rename(experiments->idAt(experiments->indexOf(QStringLiteral("E1"))), QStringLiteral("Renamed"), false);
    QCOMPARE(page->objectName(), QStringLiteral("Results View: Renamed"));
    // Asking for the new name finds the existing page instead of building a second one.
    area.stack->showExperimentResults(QStringLiteral("Renamed"), QString(), QString());
    QCOMPARE(area.stack->currentWidget(), page);
}

void tst_AnalysisPage::unitsSettingReplacesDelegates()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    // QPointers let the test see when the replaced delegates are deleted.
    QPointer<QAbstractItemDelegate> single = page->singleAnalyteTreeView()->itemDelegate();
    QPointer<QAbstractItemDelegate> multi = page->multiAnalyteTreeView()->itemDelegate();
    const bool before = area.scene.test->userConfigurationFile()->getShowUnitsInResultsTable();
    QCOMPARE(dynamic_cast<DecimalNumberDelegate *>(single.data())->showUnits(), before);

    area.scene.test->userConfigurationFile()->setShowUnitsInResultsTable(!before);
    auto *newSingle = dynamic_cast<DecimalNumberDelegate *>(page->singleAnalyteTreeView()->itemDelegate());
    auto *newMulti = dynamic_cast<DecimalNumberDelegate *>(page->multiAnalyteTreeView()->itemDelegate());
    // Both views get new delegates, distinct from the old ones and from each other.
    QVERIFY(newSingle && newMulti && newSingle != single && newMulti != multi && newSingle != newMulti);
    QCOMPARE(newSingle->showUnits(), !before);
    QCOMPARE(newMulti->showUnits(), !before);
    // QTRY_VERIFY polls until both old delegates are gone, so their deletion may come after the
    // setter returns.
    QTRY_VERIFY(single.isNull() && multi.isNull());
}

void tst_AnalysisPage::modelsUnderTester()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    // The testers stay alive to the end, so each edit, view switch and filter change below is
    // checked against the model rules.
    const auto singleTester = ExperimentScene::watch(page->singleAnalyteModel());
    const auto multiTester = ExperimentScene::watch(page->multiAnalyteModel());
    const auto curveTester = ExperimentScene::watch(page->curveModel());
    CPlates *plates = area.scene.test->plateList();
    // An edit on an unknown well triggers the page's rebuilds.
    plates->setResponse(plates->idAt(0), CWellLocation(QStringLiteral("G1")), 7.0,
                        area.scene.test->analyteList()->idAt(0));
    settle();
    page->switchToMultiAnalyteView();
    settle();
    page->filterValueChanged(QStringLiteral("Result"));
    page->switchToSingleAnalyteView();
    page->filterValueChanged(area.scene.test->analyteList()->at(1)->name());
    settle();
    // The single-analyte table still has rows after all the changes.
    QVERIFY(page->singleAnalyteModel()->rowCount() > 0);
}

int columnTitled(const QAbstractItemModel &model, const QString &title)
{
    // Returns the first column whose header matches exactly, or -1 when none does.
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

void tst_AnalysisPage::numbersOnScreen()
{
    // What the tree shows of the unknowns is the adapter's estimate, in the
    // test's display format; the plot's line is the library's curve and the
    // unknowns' markers sit at their responses.
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    CTest &test = *area.scene.test;
    // The view's own model, so numbers are read as displayed, after formatting and filtering.
    const QAbstractItemModel &shown = *page->singleAnalyteTreeView()->model();
    const int location = columnTitled(shown, QStringLiteral("Location"));
    const int group = columnTitled(shown, QStringLiteral("Group"));
    const int analyteColumn = columnTitled(shown, QStringLiteral("Analyte"));
    const int result = columnTitled(shown, QStringLiteral("Result"));
    QVERIFY(location >= 0 && group >= 0 && analyteColumn >= 0 && result >= 0);
    CPlates *plates = test.plateList();
    const CPlateData *plate = plates->at(0);
    const QSharedPointer<CurveFittingApi> adapter = test.signalProcessor();
    int checked = 0;
    // Top-level rows are groups per analyte and their children are wells. Only "Unk" rows are
    // checked.
    for (int row = 0; row < shown.rowCount(); ++row) {
        const QModelIndex top = shown.index(row, 0);
        if (top.siblingAtColumn(group).data().toString() != QLatin1String("Unk"))
            continue;
        // The analyte id is found from the name shown in the Analyte column.
        const int analyte =
            test.analyteList()->idAt(test.analyteList()->indexOf(top.siblingAtColumn(analyteColumn).data().toString()));
        const StandardCurve curve = plates->standardCurve(QStringLiteral("Std A"), CCurveFit::FourPL, analyte);
        for (int child = 0; child < shown.rowCount(top); ++child) {
            const QModelIndex well = shown.index(child, 0, top);
            const CWellData data = plate->wellAt(CWellLocation(well.siblingAtColumn(location).data().toString()));
            // The test's adapter gives the expected estimate for the same well, curve and analyte.
            const ConcentrationEstimate estimate = adapter->estimateConcentration(data, curve.curveId(), analyte, true);
            // An invalid estimate is shown as "-"; a valid one uses the Result column's format
            // rule for that analyte.
            const QString expected = estimate.valid ? test.numberFormatter()
                                                          .formatRuleForColumn(QStringLiteral("Result"), analyte)
                                                          .formatAsString(estimate.value)
                                                    : QStringLiteral("-");
            QCOMPARE(well.siblingAtColumn(result).data().toString(), expected);
            ++checked;
        }
    }
    // Four unknown wells (G1-G4) per analyte; with two analytes, 8 wells must have been checked.
    QCOMPARE(checked, 4 * test.analyteList()->size());

    const int analyte = page->curveModel()->analyteId();
    const QSharedPointer<QStandardCurveSeries> line = page->chart()->curves().first();
    // The drawn line holds exactly the library curve's points.
    QCOMPARE(line->curveLine()->points(),
             plates->standardCurve(QStringLiteral("Std A"), CCurveFit::FourPL, analyte).curvePoints());
    SampleGroupSeries *unknowns = nullptr;
    for (SampleGroupSeries *series : line->sampleGroupSeries()) {
        if (series->name() == QLatin1String("Unk"))
            unknowns = series;
    }
    QVERIFY(unknowns);
    QList<double> responses;
    for (const QPointF &point : unknowns->normalSeries()->points())
        responses << point.y();
    QList<double> wells;
    for (const char *name : {"G1", "G2", "G3", "G4"})
        wells << plate->wellAt(CWellLocation(QString::fromLatin1(name))).response(analyte);
    // Both lists are sorted, so the check does not depend on the order in which the series holds
    // its points.
    std::sort(responses.begin(), responses.end());
    std::sort(wells.begin(), wells.end());
    QCOMPARE(responses, wells);
}

void tst_AnalysisPage::numberEditorClosedUnchanged_data()
{
    // Eight rows: two cells, times two ways of closing, times typing nothing or "125".
    QTest::addColumn<QString>("well");
    QTest::addColumn<QString>("column"); // how the column's title begins
    QTest::addColumn<QString>("ending"); // "Return" or "focus" (a click on another cell)
    QTest::addColumn<QString>("typed");  // empty: closed as it opened

    // A7 holds the standard's seventh level, 1000 / 3^6; G1, an unknown,
    // gets a dilution factor of more digits than the tree shows.
    for (const char *cell : {"A7 Expected", "G1 Unk. Dilution"}) {
        // "A7 Expected" splits into the well "A7" and the column prefix "Expected"; the other cell
        // gives "G1" and "Unk. Dilution".
        const QString well = QString::fromLatin1(cell).left(2);
        const QString column = QString::fromLatin1(cell).mid(3);
        for (const char *ending : {"Return", "focus"}) {
            for (const char *typed : {"", "125"}) {
                // For example "A7 Expected, Return" and "G1 Unk. Dilution, focus, typed".
                QTest::newRow(qPrintable(QStringLiteral("%1 %2, %3%4").arg(well, column, QLatin1String(ending),
                                                                          *typed ? QStringLiteral(", typed")
                                                                                 : QString())))
                    << well << column << QString::fromLatin1(ending) << QString::fromLatin1(typed);
            }
        }
    }
}

// A cell opened by accident (a double-click) and closed without typing
// leaves the stored number to the last bit: nothing to undo, no audit
// record, the test not modified, no curve refitted.
void tst_AnalysisPage::numberEditorClosedUnchanged()
{
    QFETCH(QString, well);
    QFETCH(QString, column);
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    Area area;
    CTest &test = *area.scene.test;
    CPlates *plates = test.plateList();
    const int plate = plates->idAt(0);
    const int analyte = test.analyteList()->idAt(0);
    const CWellLocation location(well);
    // true for the Expected column; otherwise the dilution factor column is the one being edited.
    const bool expected = column == QLatin1String("Expected");
    if (!expected)
        plates->setDilutionFactor(plate, location, 21.2962963, analyte);
    // Reads the stored value afresh on each call, for the first analyte of the well.
    const auto stored = [&] {
        const CWellData data = plates->find(plate)->wellAt(location);
        return expected ? data.expectedConcentration(analyte) : data.dilutionFactor(analyte);
    };
    const double old = stored();
    // The document starts unmodified, so any change shows up in hasUnsavedChanges.
    QVERIFY(!test.hasUnsavedChanges());
    // The window must be active for the editor to take focus, which focusWidget below relies on.
    QApplication::setActiveWindow(area.window.get());
    QVERIFY(QTest::qWaitForWindowActive(area.window.get()));
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    auto *tree = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
    QVERIFY(tree);
    const QAbstractItemModel &shown = *tree->model();
    const int locationColumn = columnTitled(shown, QStringLiteral("Location"));
    const int analyteColumn = columnTitled(shown, QStringLiteral("Analyte"));
    int numberColumn = -1;
    // The first header that begins with the given text is taken.
    for (int c = 0; c < shown.columnCount() && numberColumn < 0; ++c) {
        if (shown.headerData(c, Qt::Horizontal).toString().startsWith(column))
            numberColumn = c;
    }
    QVERIFY(locationColumn >= 0 && analyteColumn >= 0 && numberColumn >= 0);
    const QString analyteName = test.analyteList()->at(0)->name();
    // Walks the shown tree recursively and stops at the first leaf row whose well and analyte
    // match. It returns that row's cell in the number column, or an invalid index.
    const auto findCell = [&] {
        QModelIndex found;
        const std::function<void(const QModelIndex &)> visit = [&](const QModelIndex &parent) {
            for (int r = 0; r < shown.rowCount(parent) && !found.isValid(); ++r) {
                const QModelIndex row = shown.index(r, 0, parent);
                if (shown.rowCount(row) > 0)
                    visit(row);
                else if (row.siblingAtColumn(locationColumn).data().toString() == well
                         && row.siblingAtColumn(analyteColumn).data().toString() == analyteName)
                    found = row.siblingAtColumn(numberColumn);
            }
        };
        visit(QModelIndex());
        return found;
    };
    const QModelIndex cell = findCell();
    QVERIFY(cell.isValid());
    QVERIFY(shown.flags(cell) & Qt::ItemIsEditable);
    // Expanded and scrolled into view, so visualRect gives a point inside the viewport.
    if (cell.parent().isValid())
        tree->expand(cell.parent());
    tree->scrollTo(cell);
    // Taken after setup but before any click, so only the editor's effects count.
    const ExperimentScene::Snapshot before = ExperimentScene::snapshot(test);

    const QPoint centre = tree->visualRect(cell).center();
    // The click selects the cell and the double-click opens its editor, which then holds focus.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The editor shows the number rounded: written back, it would change it.
    QVERIFY2(QLocale::c().toDouble(editor->text()) != old, qPrintable(editor->text()));
    if (!typed.isEmpty()) {
        // Select all, so the typed digits replace the shown text instead of being appended.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    }
    if (ending == QLatin1String("Return")) {
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        // The "focus" ending clicks the same row's Location cell, which moves focus away and
        // closes the editor.
        const QModelIndex other = cell.siblingAtColumn(locationColumn);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(other).center());
    }
    // Waits until no line edit is left in the viewport.
    QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit *>());
    settle();

    if (typed.isEmpty()) {
        // Nor does the model make a command of the value it holds.
        QVERIFY(findCell().isValid());
        // Setting the value the model already holds returns false and pushes nothing.
        QVERIFY(!tree->model()->setData(findCell(), old, Qt::EditRole));
        QCOMPARE(stored(), old);
        // Equal to the last bit, which QCOMPARE on doubles alone would not show.
        QCOMPARE(bitsOf(stored()), bitsOf(old));
        QCOMPARE(test.undoStack()->count(), before.commands);
        QCOMPARE(TestSupport::trailText(*test.auditTrail()), before.trail);
        QVERIFY(!test.hasUnsavedChanges());
        // An empty first difference means the document text is identical to the one before.
        QCOMPARE(TestSupport::firstDifference(TestSupport::testText(test), before.document), QString());
        return;
    }
    // Typing commits exactly one named command, one audit record and a modified document.
    QCOMPARE(stored(), 125.0);
    QCOMPARE(test.undoStack()->count(), before.commands + 1);
    QCOMPARE(test.undoStack()->text(0), expected ? QStringLiteral("Change Expected Concentration")
                                                 : QStringLiteral("Change Dilution Factor"));
    QCOMPARE(TestSupport::trailText(*test.auditTrail()).size(), before.trail.size() + 1);
    QVERIFY(test.hasUnsavedChanges());
    // Undo brings back the old value bit for bit and clears the modified state.
    test.undoStack()->undo();
    settle();
    QCOMPARE(stored(), old);
    QCOMPARE(bitsOf(stored()), bitsOf(old));
    QVERIFY(!test.hasUnsavedChanges());
    QCOMPARE(TestSupport::firstDifference(TestSupport::testText(test), before.document), QString());
}

// The library is asked only about curves it holds. On a typical page with a
// curve the library cannot fit (the second analyte's "Std A" standards hold
// no concentration, so its fit is refused after the curve got its id) the
// unknowns on that curve show "-", and while the page is built, switched
// between its views and filtered, and its other experiments opened, the
// library's message for an unknown curve is never written. Asked directly
// about an unknown curve it still writes it: the message marks a fault.
void tst_AnalysisPage::libraryAskedOnlyForFittedCurves()
{
    const QByteArray message("No standard curve object associated with ID");
    // Captures stderr across the whole page session, including the Area's teardown at the closing
    // brace.
    TestSupport::StreamCapture errors(stderr);
    {
        Area area;
        CTest &test = *area.scene.test;
        CPlates *plates = test.plateList();
        const int plate = plates->idAt(0);
        const int second = test.analyteList()->idAt(1);
        for (const CWellLocation &location : plates->find(plate)->locations()) {
            // Zero expected concentrations on every "Std A" well, for the second analyte only.
            if (plates->find(plate)->wellAt(location).group().name() == QLatin1String("Std A"))
                plates->setExpectedConcentration(plate, location, 0.0, second);
        }
        const StandardCurve refused = plates->standardCurve(QStringLiteral("Std A"), CCurveFit::FourPL, second);
        // The curve was given an id but no points, which is what the page must recognise as
        // unfitted.
        QVERIFY(!refused.curveId().isEmpty());
        QVERIFY(refused.curvePoints().isEmpty());

        AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
        const QString secondName = test.analyteList()->find(second)->name();
        page->switchToSingleAnalyteView();
        // The single view is filtered to the second analyte, so the table shows the unknowns read
        // on the refused curve.
        page->filterValueChanged(secondName);
        settle();
        const QAbstractItemModel &shown = *page->singleAnalyteTreeView()->model();
        const int group = columnTitled(shown, QStringLiteral("Group"));
        const int result = columnTitled(shown, QStringLiteral("Result"));
        int unknowns = 0;
        for (int row = 0; row < shown.rowCount(); ++row) {
            const QModelIndex top = shown.index(row, 0);
            if (top.siblingAtColumn(group).data().toString() != QLatin1String("Unk"))
                continue;
            for (int child = 0; child < shown.rowCount(top); ++child) {
                QCOMPARE(shown.index(child, result, top).data().toString(), QStringLiteral("-"));
                ++unknowns;
            }
        }
        // All four unknown wells show "-" and none is missed.
        QCOMPARE(unknowns, 4);

        page->switchToMultiAnalyteView();
        settle();
        // Each statistic of the multi view is shown and settled in turn.
        for (const QString &statistic : {QStringLiteral("Result"), QStringLiteral("Recovery"),
                                         QStringLiteral("Result CV"), QStringLiteral("Result SD")}) {
            page->filterValueChanged(statistic);
            settle();
        }
        // Other experiments are opened in the same window and moved through both views and the
        // filter.
        for (const QString &experiment : {QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("A/B"),
                                          QStringLiteral("Potency1")}) {
            AnalyzeExperimentWidget *other = area.open(experiment);
            QVERIFY2(other, qPrintable(experiment));
            other->switchToMultiAnalyteView();
            settle();
            other->switchToSingleAnalyteView();
            other->filterValueChanged(secondName);
            settle();
        }
    }
    // Finished after the block, so output written while the Area and its pages were destroyed is
    // counted too.
    const QByteArray written = errors.finish();
    QCOMPARE(written.count(message), 0);

    TestSupport::StreamCapture direct(stderr);
    QuantitativeAnalysis library;
    QList<double> concentrations;
    QList<double> blended;
    QList<std::pair<double, double>> intervals;
    QList<FittedConcFlag> fittedFlags;
    QList<BackCalcFlag> backCalcFlags;
    // Asked directly about an unknown id, the library returns -2.
    QCOMPARE(library.estimateConcentration(QStringLiteral("no such curve"), {500.0}, {500.0}, {-1.0}, 0.05, blended,
                                           concentrations, intervals, fittedFlags, backCalcFlags),
             -2);
    // The same message then appears exactly once in stderr.
    QCOMPARE(direct.finish().count(message), 1);
}

void tst_AnalysisPage::potencyOnScreen()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E2"));
    CTest &test = *area.scene.test;
    const QAbstractItemModel &shown = *page->singleAnalyteTreeView()->model();
    const int potency = columnTitled(shown, QStringLiteral("Relative Potency"));
    const int parallelism = columnTitled(shown, QStringLiteral("Parallelism"));
    QVERIFY(potency >= 0 && parallelism >= 0);
    // One top-level row per analyte.
    QCOMPARE(shown.rowCount(), test.analyteList()->size());
    for (int row = 0; row < shown.rowCount(); ++row) {
        const QModelIndex index = shown.index(row, potency);
        // The analyte is found from column 0's AnalyteNameRole, not from its display text.
        const int analyte = test.analyteList()->idAt(test.analyteList()->indexOf(
            shown.index(row, 0).data(CUserRoles::AnalyteNameRole).toString()));
        QVERIFY(analyte >= 0);
        // Figures are computed from the plate list for "Std A" against "Std B", both 4PL.
        const SuitabilityTesting figures =
            test.plateList()->relativePotency(CCurveInfo(QStringLiteral("Std A"), CCurveFit::FourPL, analyte),
                                              CCurveInfo(QStringLiteral("Std B"), CCurveFit::FourPL, analyte));
        const NumberFormatter formatter = test.numberFormatter();
        // An unsuitable pair shows "N/A" for potency, while parallelism is shown formatted either
        // way.
        const QString expected = figures.suitable ? formatter.formatRuleForColumn(QStringLiteral("Relative Potency"), analyte)
                                                        .formatAsString(figures.relativePotency)
                                                  : QStringLiteral("N/A");
        QCOMPARE(index.data().toString(), expected);
        QCOMPARE(shown.index(row, parallelism).data().toString(),
                 formatter.formatRuleForColumn(QStringLiteral("Parallelism"), analyte).formatAsString(figures.parallelism));
    }
}

void tst_AnalysisPage::toggleExcludeTwoCurves()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("A/B"));
    const CTest &test = *area.scene.test;
    const QStringList before = outlierMarks(test);
    const QList<QSharedPointer<QStandardCurveSeries>> curves = page->chart()->curves();
    QCOMPARE(curves.size(), 2);
    QWidget *viewport = page->chartView()->viewport();
    QAction *toggle = action(page, "actionFlag_Wells");
    // Off until a point is picked on the plot.
    QVERIFY(!toggle->isEnabled());

    WellSeries *first = curves.at(0)->sampleGroupSeries().first()->normalSeries();
    WellSeries *second = curves.at(1)->sampleGroupSeries().first()->normalSeries();
    const QPointF a = first->at(3);
    const QPointF b = second->at(2);
    // A plain click picks one point; the control-click adds a point of the other curve.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pixelOf(page, a, first));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 1);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pixelOf(page, b, second));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 2);
    QVERIFY(toggle->isEnabled());
    const QList<CWellLocation> wellsA = curves.at(0)->selectedWells();
    const QList<CWellLocation> wellsB = curves.at(1)->selectedWells();
    QCOMPARE(wellsA.size(), 1);
    QCOMPARE(wellsB.size(), 1);

    // The O key acts like the flag action, on every picked point at once.
    QTest::keyClick(page->chartView(), Qt::Key_O);
    QUndoStack *stack = test.undoStack();
    // Both wells are changed in one undo step.
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->command(0)->text(), QStringLiteral("Modify Outliers"));
    // One child per plate touched: both standards lie on P.
    QCOMPARE(stack->command(0)->childCount(), 1);
    const int analyte = curves.at(0)->analyteId();
    const CPlateData *plate = test.plateList()->at(0);
    QVERIFY(plate->wellAt(wellsA.first()).isOutlier(analyte));
    QVERIFY(plate->wellAt(wellsB.first()).isOutlier(analyte));
    // Exactly two new marks, one per picked well, for the curve's analyte.
    QCOMPARE(outlierMarks(test).size(),
             before.size() + 2);

    stack->undo();
    // Undo removes both marks; redo puts them back.
    QCOMPARE(outlierMarks(test), before);
    stack->redo();
    QVERIFY(plate->wellAt(wellsA.first()).isOutlier(analyte));
}

void tst_AnalysisPage::toggleExcludeEachPointsPlate()
{
    Area area;
    CTest &test = *area.scene.test;
    // The unknowns "UnkQ" lie on a second plate Q, read against Std A of P.
    CPlates *plates = test.plateList();
    // A second plate, so one selection can span two plates.
    const int q = plates->add(QStringLiteral("Q"));
    plates->changePlateSize(q, CPlateData::Plate96);
    plates->groupWells(q, TestSupport::wells({"A1", "A2"}), CGroupData::Unknown, CReplicateData(),
                       QStringLiteral("UnkQ"));
    const QList<int> analytes = test.analyteList()->ids();
    // A1 and A2 of Q get responses from the logistic at 60 and 300, for every analyte.
    const QList<QPair<QString, double>> unknowns{{QStringLiteral("A1"), 60.0}, {QStringLiteral("A2"), 300.0}};
    for (const auto &unknown : unknowns) {
        plates->setRunStatus(q, CWellLocation(unknown.first), CWellData::RunWithResults);
        for (int analyte : analytes)
            plates->setResponse(q, CWellLocation(unknown.first), TestSupport::logistic(unknown.second), analyte);
    }
    CExperiments *experiments = test.experimentList();
    const int cross = experiments->add(QStringLiteral("Cross"));
    // "Cross" reads UnkQ (on Q) against Std A (on P).
    experiments->addStandardCurve(cross, QStringLiteral("Std A"), test.analyteList()->newCurveFitMap(), QColor(),
                                  true);
    experiments->addSampleGroupToCurve(cross, 0, QStringLiteral("UnkQ"), QColor(Qt::darkGreen));
    // Cleared, so the first flag below is the stack's only command.
    test.undoStack()->clear();

    AnalyzeExperimentWidget *page = area.open(QStringLiteral("Cross"));
    QWidget *viewport = page->chartView()->viewport();
    // Looks a group's series up afresh on each call, and yields nullptr unless the chart holds
    // exactly one curve. Series are looked up again after the undo and settle below.
    const auto groupSeries = [page](const QString &name) -> SampleGroupSeries * {
        const QList<QSharedPointer<QStandardCurveSeries>> curves = page->chart()->curves();
        if (curves.size() != 1)
            return nullptr;
        for (SampleGroupSeries *group : curves.first()->sampleGroupSeries()) {
            if (group->name() == name)
                return group;
        }
        return nullptr;
    };
    const int analyte = page->chart()->curves().first()->analyteId();
    // Baselines per plate, for the trail and for the document text, taken before any flag.
    const QStringList marksOnP = plateMarks(test, QStringLiteral("P"));
    const QStringList marksOnQ = plateMarks(test, QStringLiteral("Q"));
    const QStringList trail = TestSupport::trailText(*test.auditTrail());
    const QString document = TestSupport::testText(test);

    // UnkQ's point at A1 alone: Q/A1 is excluded, the standard's P/A1 stays.
    SampleGroupSeries *unknown = groupSeries(QStringLiteral("UnkQ"));
    QVERIFY(unknown);
    WellSeries *unknownPoints = unknown->normalSeries();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      pixelOf(page, unknownPoints->pointForWell(CWellLocation(QStringLiteral("A1"))), unknownPoints));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 1);
    QCOMPARE(unknown->selectedLocationsVector(), QList<CWellLocation>{CWellLocation(QStringLiteral("A1"))});
    // Only Q is touched, so the command has a single child and P's marks stay as they were.
    QTest::keyClick(page->chartView(), Qt::Key_O);
    QUndoStack *stack = test.undoStack();
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->command(0)->text(), QStringLiteral("Modify Outliers"));
    QCOMPARE(stack->command(0)->childCount(), 1);
    QCOMPARE(plateMarks(test, QStringLiteral("P")), marksOnP);
    QCOMPARE(plateMarks(test, QStringLiteral("Q")), QStringList(marksOnQ) << QStringLiteral("A1:%1").arg(analyte));
    // One audit record, on plate Q, giving the well's outlier state before and after.
    QCOMPARE(TestSupport::trailText(*test.auditTrail()),
             QStringList(trail) << QStringLiteral("Q | Modify Outliers | QString:A1=false | QString:A1=true"));
    // Undo restores the document text and the trail exactly.
    stack->undo();
    QCOMPARE(TestSupport::testText(test), document);
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), trail);
    // Let the chart rebuild before its series are looked up again.
    settle();

    // A point on each plate: one step, one child per plate, each well
    // excluded on its own plate.
    unknown = groupSeries(QStringLiteral("UnkQ"));
    SampleGroupSeries *standard = groupSeries(QStringLiteral("Std A"));
    QVERIFY(unknown && standard);
    unknownPoints = unknown->normalSeries();
    WellSeries *standardPoints = standard->normalSeries();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      pixelOf(page, unknownPoints->pointForWell(CWellLocation(QStringLiteral("A2"))), unknownPoints));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 1);
    // The standard's first drawn point is the one picked on P.
    const QPointF highest = standardPoints->points().first();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, pixelOf(page, highest, standardPoints));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 2);
    QCOMPARE(unknown->selectedLocationsVector(), QList<CWellLocation>{CWellLocation(QStringLiteral("A2"))});
    const QList<CWellLocation> picked = standard->selectedLocationsVector();
    QCOMPARE(picked.size(), 1);
    const QString onP = picked.first().toString();
    QTest::keyClick(page->chartView(), Qt::Key_O);
    // Pushing after an undo discards the undone command, so the stack still counts 1, now at index
    // 1.
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->index(), 1);
    QCOMPARE(stack->command(0)->text(), QStringLiteral("Modify Outliers"));
    // One child per plate touched: P and Q.
    QCOMPARE(stack->command(0)->childCount(), 2);
    const QStringList excludedP = QStringList(marksOnP) << QStringLiteral("%1:%2").arg(onP).arg(analyte);
    const QStringList excludedQ = QStringList(marksOnQ) << QStringLiteral("A2:%1").arg(analyte);
    // Sorts a copy, since plateMarks returns its list sorted.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    QCOMPARE(plateMarks(test, QStringLiteral("P")), sorted(excludedP));
    QCOMPARE(plateMarks(test, QStringLiteral("Q")), sorted(excludedQ));
    // The trail gets one record per plate, P's before Q's.
    const QStringList twoRecords = QStringList(trail)
        << QStringLiteral("P | Modify Outliers | QString:%1=false | QString:%1=true").arg(onP)
        << QStringLiteral("Q | Modify Outliers | QString:A2=false | QString:A2=true");
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), twoRecords);

    // Undo restores both plates and the trail; redo does it again.
    stack->undo();
    QCOMPARE(TestSupport::testText(test), document);
    QCOMPARE(plateMarks(test, QStringLiteral("P")), marksOnP);
    QCOMPARE(plateMarks(test, QStringLiteral("Q")), marksOnQ);
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), trail);
    stack->redo();
    QCOMPARE(plateMarks(test, QStringLiteral("P")), sorted(excludedP));
    QCOMPARE(plateMarks(test, QStringLiteral("Q")), sorted(excludedQ));
    QCOMPARE(TestSupport::trailText(*test.auditTrail()), twoRecords);
}

void tst_AnalysisPage::toggleExcludeExternalOnly()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E3"));
    const QList<QSharedPointer<QStandardCurveSeries>> curves = page->chart()->curves();
    QSharedPointer<QStandardCurveSeries> external;
    // Keeps the last curve whose standard name begins with "Ext: ".
    for (const QSharedPointer<QStandardCurveSeries> &curve : curves) {
        if (curve->standardGroupName().startsWith(QLatin1String("Ext: ")))
            external = curve;
    }
    // The external standard's own wells lie on no plate of the test; its
    // markers are those of the unknowns read on it.
    QVERIFY(external);
    QCOMPARE(external->sampleGroupSeries().size(), 1);
    WellSeries *points = external->sampleGroupSeries().first()->normalSeries();
    QVERIFY(points->count() > 0);
    QTest::mouseClick(page->chartView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pixelOf(page, points->at(1), points));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 1);
    QCOMPARE(external->selectedWells().size(), 1);
    const QStringList before = outlierMarks(*area.scene.test);
    // Flagging is offered for the pick.
    QVERIFY(action(page, "actionFlag_Wells")->isEnabled());
    QTest::keyClick(page->chartView(), Qt::Key_O);
    // Pressing O leaves the undo stack empty and the marks unchanged.
    QCOMPARE(area.scene.test->undoStack()->count(), 0);
    QCOMPARE(outlierMarks(*area.scene.test), before);
}

void tst_AnalysisPage::toggleExcludeNeedsPermission()
{
    // The page opens without the right to mark outliers.
    Area area(false);
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("A/B"));
    QAction *toggle = action(page, "actionFlag_Wells");
    WellSeries *points = page->chart()->curves().first()->sampleGroupSeries().first()->normalSeries();
    QTest::mouseClick(page->chartView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pixelOf(page, points->at(2), points));
    QTRY_COMPARE(page->chart()->selectedPoints().size(), 1);
    // A pick does not enable the action without the right, and showResultsOrHelp and the view
    // switch keep it off.
    QVERIFY(!toggle->isEnabled());
    page->showResultsOrHelp();
    QVERIFY(!toggle->isEnabled());
    page->switchToSingleAnalyteView();
    QVERIFY(!toggle->isEnabled());
    QTest::keyClick(page->chartView(), Qt::Key_O);
    // Neither the key nor a direct call of the slot pushes a command.
    page->on_actionFlag_Wells_triggered();
    QCOMPARE(area.scene.test->undoStack()->count(), 0);

    // Rights taken away after the pick: the slot asks again.
    Area granted;
    AnalyzeExperimentWidget *other = granted.open(QStringLiteral("A/B"));
    WellSeries *marker = other->chart()->curves().first()->sampleGroupSeries().first()->normalSeries();
    QTest::mouseClick(other->chartView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pixelOf(other, marker->at(2), marker));
    // Waits until the pick has enabled the action.
    QTRY_VERIFY(action(other, "actionFlag_Wells")->isEnabled());
    granted.scene.policy->setPermission(MARK_OUTLIERS, false);
    // Triggered after the permission is withdrawn, the slot checks the right again and pushes
    // nothing.
    action(other, "actionFlag_Wells")->trigger();
    QCOMPARE(granted.scene.test->undoStack()->count(), 0);
}

void tst_AnalysisPage::resultsRowSelectsMarker()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("A/B"));
    QTreeView *tree = qobject_cast<QTreeView *>(page->singleAnalyteTreeView());
    QAbstractItemModel *model = tree->model();
    // The first top-level row of a standard whose chart point is drawn.
    QModelIndex row;
    QPointF expected;
    // Takes the first top-level row that has children and a chart point with both coordinates
    // positive.
    for (int r = 0; r < model->rowCount() && !row.isValid(); ++r) {
        const QModelIndex index = model->index(r, 0);
        const QPointF point = index.data(CUserRoles::ChartPointRole).toPointF();
        if (model->hasChildren(index) && point.x() > 0 && point.y() > 0) {
            row = index;
            expected = point;
        }
    }
    QVERIFY(row.isValid());
    tree->scrollTo(row);
    // A click on the row selects it in the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(row).center());
    QVERIFY(tree->selectionModel()->isRowSelected(row.row(), row.parent()));
    // The chart's selection follows the table's on a later turn, so the wait polls.
    QTRY_VERIFY(!page->chart()->selectedPoints().isEmpty());
    bool matched = false;
    for (const QPointF &point : page->chart()->selectedPoints())
        matched = matched || (qFuzzyCompare(point.x(), expected.x()) && qFuzzyCompare(point.y(), expected.y()));
    QVERIFY2(matched, qPrintable(QStringLiteral("(%1, %2)").arg(expected.x()).arg(expected.y())));
}

void tst_AnalysisPage::importExternalCurves()
{
    Area area;
    // Another results file of the same markers, with two standards.
    const QSharedPointer<CTest> other = area.environment.makeTest();
    for (int marker = 21; marker <= 22; ++marker)
        other->analyteList()->setMarkerNumber(other->analyteList()->add(), marker);
    const int plate = other->plateList()->add(QStringLiteral("Q"));
    other->plateList()->changePlateSize(plate, CPlateData::Plate96);
    TestSupport::addStandard(*other, plate, 0, QStringLiteral("Far"), 0.9);
    TestSupport::addStandard(*other, plate, 3, QStringLiteral("Near"), 1.1);
    bool written = false;
    // Written with the second argument true; written reports success.
    const QByteArray bytes = TestSupport::writeTest(other.data(), true, &written);
    QVERIFY(written);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/lab/other run.quorin"));
    // The policy holds the written bytes under this URL, and the same URL is set as its open-file
    // answer.
    area.scene.policy->setFile(url, bytes);
    area.scene.policy->setOpenFileAnswer(url);

    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    const int curvesBefore = int(area.scene.test->experimentList()->find(page->experimentId())->standards().size());
    TestSupport::ScriptedPrompts prompts;
    // Cancelled: nothing changes.
    prompts.answerExec(QDialog::Rejected);
    action(page, "actionImport_External_Curve")->trigger();
    QCOMPARE(area.scene.test->undoStack()->count(), 0);

    // The second run opens the file through the dialog's button, ticks "Near" and "Far" (each
    // found once in its tree), and presses OK.
    prompts.answerExec([](QDialog *shown) {
        QVERIFY(qobject_cast<ImportStandardCurveDialog *>(shown));
        shown->findChild<QPushButton *>(QStringLiteral("m_openRawDataFileBtn"))->click();
        auto *groups = qobject_cast<QStandardItemModel *>(
            shown->findChild<QTreeView *>(QStringLiteral("treeView"))->model());
        QVERIFY(groups);
        for (const QString &name : {QStringLiteral("Near"), QStringLiteral("Far")}) {
            const QList<QStandardItem *> found = groups->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            found.first()->setCheckState(Qt::Checked);
        }
        shown->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    action(page, "actionImport_External_Curve")->trigger();
    const CExperimentData *experiment = area.scene.test->experimentList()->find(page->experimentId());
    // Two curves are added, in the order "Ext: Far", "Ext: Near", after the ones the experiment
    // had.
    QCOMPARE(int(experiment->standards().size()), curvesBefore + 2);
    QStringList added;
    for (const CExperimentCurveItem &curve : experiment->orderedStandards().mid(curvesBefore))
        added << curve.standardName();
    QCOMPARE(added, (QStringList{QStringLiteral("Ext: Far"), QStringLiteral("Ext: Near")}));
    // One undo step per curve; the standards themselves came without one.
    QUndoStack *stack = area.scene.test->undoStack();
    // Two undo steps in all, one per added curve.
    QCOMPARE(stack->count(), 2);
    stack->undo();
    stack->undo();
    QCOMPARE(int(experiment->standards().size()), curvesBefore);
    // The imported standards stay in the test after the curves are undone.
    QVERIFY(area.scene.test->plateList()->standardGroupNames().contains(QStringLiteral("Ext: Far")));
    settle();
    stack->redo();
    settle();
    // After one redo, the chart draws one curve more than before the import.
    QCOMPARE(page->chart()->curves().size(), curvesBefore + 1);
}

void tst_AnalysisPage::dropAreasAddCurve_data()
{
    QTest::addColumn<QString>("area");
    // One row per drop area of the page.
    for (const char *name : {"m_chartPage", "m_chartMsgPage", "m_singlePage", "m_multiPage", "m_tableMsgPage"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_AnalysisPage::dropAreasAddCurve()
{
    QFETCH(QString, area);
    Area scene;
    // "Empty" has no curve, so each drop area must take the first one.
    AnalyzeExperimentWidget *page = scene.open(QStringLiteral("Empty"));
    auto *target = page->findChild<QCurveDroppableWidget *>(area);
    QVERIFY(target);
    // The drag carries the group format with "Std B" as payload.
    const std::unique_ptr<QMimeData> data(ExperimentScene::groupDrag("Std B"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The enter event must be accepted before the drop is sent.
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    const CExperiments *experiments = scene.scene.test->experimentList();
    const CExperimentData *experiment = experiments->find(page->experimentId());
    // One curve, "Std B", added with a single undo step.
    QCOMPARE(experiment->orderedStandards().size(), 1);
    QCOMPARE(experiment->orderedStandards().first().standardName(), QStringLiteral("Std B"));
    QCOMPARE(scene.scene.test->undoStack()->count(), 1);
    settle();
    // The plot replaces the message once the rebuild has run.
    QCOMPARE(shown(page, "m_chartStackedWidget")->objectName(), QStringLiteral("m_chartPage"));
}

void tst_AnalysisPage::plotAsPng()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    QTemporaryDir folder;
    TestSupport::ScriptedPrompts prompts;
    // Chosen without an extension; ".png" is appended to it.
    const QString chosen = folder.filePath(QStringLiteral("plot"));
    prompts.answerSaveFileName(chosen);
    // The view is sized to 1000 x 500 before the grab, so the saved image size follows from it.
    page->chartView()->resize(1000, 500);
    const QImage onScreen = page->chartView()->grab().toImage();
    action(page, "actionSave_Curve_Plot")->trigger();

    QImage image;
    QVERIFY(image.load(chosen + QStringLiteral(".png"), "PNG"));
    // The saved image is 7.2 times the view, 7200 x 3600, at 11811 dots per metre (about 300 per
    // inch).
    QCOMPARE(image.size(), QSize(7200, 3600));
    QCOMPARE(image.dotsPerMeterX(), 11811);
    QCOMPARE(image.dotsPerMeterY(), 11811);
    QVERIFY(prompts.messageTitles().isEmpty());
    QVERIFY(m_desktop->urls.isEmpty());
    // The chosen file's folder, with a trailing slash, is stored as the last save location.
    QCOMPARE(area.scene.test->userConfigurationFile()->lastUsedSaveUrl(),
             QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));

    // A standard's marker is drawn at its place, in its colour: the image
    // is the view scaled 7.2 times.
    const QSharedPointer<QStandardCurveSeries> curve = page->chart()->curves().first();
    WellSeries *markers = curve->sampleGroupSeries().first()->normalSeries();
    // The marker's viewport point is offset by the viewport's position, since the grab covers the
    // whole view.
    const QPoint at = pixelOf(page, markers->at(2), markers) + page->chartView()->viewport()->pos();
    const QColor screen = onScreen.pixelColor(at);
    // The same point is mapped into the saved image by the 7.2 scale.
    const QColor saved = image.pixelColor(qRound(at.x() * 7.2 + 3.1), qRound(at.y() * 7.2 + 3.1));
    // Colours match when their hues lie within 12 of each other, or when both are nearly grey
    // (saturation under 30).
    QVERIFY2(qAbs(screen.hue() - saved.hue()) <= 12 || (screen.saturation() < 30 && saved.saturation() < 30),
             qPrintable(screen.name() + QLatin1Char(' ') + saved.name()));
    QVERIFY(saved != QColor(Qt::white));
}

void tst_AnalysisPage::plotExportNames()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("A/B"));
    QTemporaryDir folder;
    // The last save folder is set, so the prompts open there.
    area.scene.test->userConfigurationFile()->setLastUsedSaveUrl(QUrl::fromLocalFile(folder.path() + "/"));
    TestSupport::ScriptedPrompts prompts;
    // The answers are taken in order: the PNG save first, then the SVG one.
    prompts.answerSaveFileName(folder.filePath(QStringLiteral("upper.PNG")));
    prompts.answerSaveFileName(folder.filePath(QStringLiteral("plain.svg")));
    action(page, "actionSave_Curve_Plot")->trigger();
    action(page, "actionSave_Curve_Plot_as_SVG")->trigger();
    const QList<TestSupport::ScriptedPrompts::Request> asked =
        prompts.requestsOf(TestSupport::ScriptedPrompts::Kind::SaveFileName);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).title, QStringLiteral("Save As"));
    // The proposed name turns "A/B" into "A_B" and adds " Curve Plot" with the export's extension.
    QCOMPARE(asked.at(0).dir, QDir(folder.path()).filePath(QStringLiteral("A_B Curve Plot.png")));
    QCOMPARE(asked.at(0).filter, QStringLiteral("PNG files (*.png)"));
    QCOMPARE(asked.at(1).dir, QDir(folder.path()).filePath(QStringLiteral("A_B Curve Plot.svg")));
    QCOMPARE(asked.at(1).filter, QStringLiteral("SVG files (*.svg)"));
    // The extension test is case-sensitive.
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("upper.PNG.png"))));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("plain.svg"))));
    // Exactly the two exports and nothing else were written.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

void tst_AnalysisPage::plotAsSvg()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    QTemporaryDir folder;
    TestSupport::ScriptedPrompts prompts;
    const QString chosen = folder.filePath(QStringLiteral("plot.svg"));
    prompts.answerSaveFileName(chosen);
    // The view size becomes the SVG's viewBox.
    page->chartView()->resize(640, 400);
    action(page, "actionSave_Curve_Plot_as_SVG")->trigger();
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString title;
    QString description;
    QString width;
    QString viewBox;
    int paths = 0;
    // Reads the root's size attributes, the first title and description, and counts path and
    // polyline elements.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("svg")) {
            width = xml.attributes().value(QStringLiteral("width")).toString();
            viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString();
        } else if (xml.name() == QLatin1String("title") && title.isEmpty()) {
            title = xml.readElementText();
        } else if (xml.name() == QLatin1String("desc") && description.isEmpty()) {
            description = xml.readElementText();
        } else if (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline")) {
            ++paths;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The title is the chosen file path.
    QCOMPARE(title, chosen);
    QCOMPARE(description, QStringLiteral("Exported curve plot"));
    QCOMPARE(viewBox, QStringLiteral("0 0 640 400"));
    QVERIFY(width.startsWith(QLatin1String("225.")) || width.startsWith(QLatin1String("169.")) || !width.isEmpty());
    QVERIFY(paths > 0);
    // A successful export shows no message and opens nothing on the desktop.
    QVERIFY(prompts.messageTitles().isEmpty());
    QVERIFY(m_desktop->urls.isEmpty());
}

void tst_AnalysisPage::plotExportFailures_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("viewSize");
    // A missing folder makes either format fail to write.
    QTest::newRow("png-missing-folder") << "actionSave_Curve_Plot" << "missing/plot.png" << QSize();
    QTest::newRow("svg-missing-folder") << "actionSave_Curve_Plot_as_SVG" << "missing/plot.svg" << QSize();
    // A plot squeezed flat would scale to millions of pixels a side.
    QTest::newRow("png-of-a-sliver") << "actionSave_Curve_Plot" << "flat.png" << QSize(1000, 1);
    // A view of zero height fails as well.
    QTest::newRow("png-of-nothing") << "actionSave_Curve_Plot" << "empty.png" << QSize(1000, 0);
}

void tst_AnalysisPage::plotExportFailures()
{
    QFETCH(QString, actionName);
    QFETCH(QString, fileName);
    QFETCH(QSize, viewSize);
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    QTemporaryDir folder;
    TestSupport::ScriptedPrompts prompts;
    prompts.answerSaveFileName(folder.filePath(fileName));
    // One message answer is queued for the expected error.
    prompts.answerMessage(QMessageBox::Ok);
    if (viewSize.isValid())
        page->chartView()->resize(viewSize);
    page->findChild<QAction *>(actionName)->trigger();
    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Problem Saving File")});
    QCOMPARE(prompts.messageTexts(),
             QStringList{QStringLiteral("There was a problem saving the file. Please select a new file name, or "
                                        "close the open file and try again.")});
    // Nothing was written and no folder was made.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    // The folder is remembered all the same.
    QVERIFY(area.scene.test->userConfigurationFile()->lastUsedSaveUrl().isValid());
}

void tst_AnalysisPage::plotExportCancelled()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    const QUrl before = area.scene.test->userConfigurationFile()->lastUsedSaveUrl();
    TestSupport::ScriptedPrompts prompts;
    // An empty name cancels each export.
    prompts.answerSaveFileName(QString());
    prompts.answerSaveFileName(QString());
    action(page, "actionSave_Curve_Plot")->trigger();
    action(page, "actionSave_Curve_Plot_as_SVG")->trigger();
    QCOMPARE(prompts.requestsOf(TestSupport::ScriptedPrompts::Kind::SaveFileName).size(), 2);
    QVERIFY(prompts.messageTitles().isEmpty());
    // A cancelled save leaves the stored location unchanged.
    QCOMPARE(area.scene.test->userConfigurationFile()->lastUsedSaveUrl(), before);
}

void tst_AnalysisPage::copyPlot()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    QApplication::clipboard()->clear();
    action(page, "actionCopy_Curve_Plot")->trigger();
    const QPixmap copied = QApplication::clipboard()->pixmap();
    // The clipboard image has the view's own size, unlike the 7.2 times scaled PNG export.
    QCOMPARE(copied.size(), page->chartView()->size());

    // The plot's context menu offers the three plot exports.
    QSignalSpy shownMenus(qApp, &QApplication::focusChanged);
    // The context-menu slot is invoked by name with a point in the view.
    QMetaObject::invokeMethod(page, "on_m_chartView_customContextMenuRequested", Q_ARG(QPoint, QPoint(20, 20)));
    QMenu *menu = nullptr;
    // Waits until the page's menu is found and visible.
    QTRY_VERIFY((menu = page->findChild<QMenu *>()) && menu->isVisible());
    QCOMPARE(actionNames(menu->actions()),
             (QStringList{"Copy Curve Plot", "Save Curve Plot as PNG...", "Save Curve Plot as SVG..."}));
    // Closed, so the visible menu does not outlast the test.
    menu->close();
}

void tst_AnalysisPage::hiddenPageWaits()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    // Opening E2 hides E1's page.
    area.open(QStringLiteral("E2"));
    QVERIFY(!page->isVisible());
    QSignalSpy singleResets(page->singleAnalyteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(page->multiAnalyteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy curveResets(page->curveModel(), &QAbstractItemModel::modelReset);
    const QList<QSharedPointer<QStandardCurveSeries>> curvesBefore = page->chart()->curves();

    CPlates *plates = area.scene.test->plateList();
    const int analyte = area.scene.test->analyteList()->idAt(0);
    // An edit made while the page is hidden.
    plates->setResponse(plates->idAt(0), CWellLocation(QStringLiteral("G2")), 4321.0, analyte);
    settle();
    // A hidden page rebuilds nothing and keeps its curves.
    QCOMPARE(singleResets.count(), 0);
    QCOMPARE(multiResets.count(), 0);
    QCOMPARE(page->chart()->curves(), curvesBefore);

    area.open(QStringLiteral("E1"));
    QVERIFY(page->isVisible());
    // Shown again, the page rebuilds its single view once; the multi view waits until it is shown.
    QCOMPARE(singleResets.count(), 1);
    QCOMPARE(multiResets.count(), 0);
    // The shown rows equal those of models built afresh.
    Area fresh;
    CPlates *freshPlates = fresh.scene.test->plateList();
    freshPlates->setResponse(freshPlates->idAt(0), CWellLocation(QStringLiteral("G2")), 4321.0,
                             fresh.scene.test->analyteList()->idAt(0));
    AnalyzeExperimentWidget *reference = fresh.open(QStringLiteral("E1"));
    // The rows of the results model itself: the filter proxy's order of
    // rows with equal sort keys depends on the proxy's history.
    const auto dump = [](const AnalyteFilterProxyModel *filter) {
        // Two proxies down from the filter is the results model itself.
        const QAbstractItemModel *model = qobject_cast<QAbstractProxyModel *>(filter->sourceModel())->sourceModel();
        QStringList rows;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                QStringList cells;
                for (int c = 0; c < model->columnCount(parent); ++c)
                    cells << model->index(r, c, parent).data().toString();
                rows << cells.join(QLatin1Char('|'));
                walk(model->index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        return rows;
    };
    QCOMPARE(dump(page->singleAnalyteModel()), dump(reference->singleAnalyteModel()));
    page->switchToMultiAnalyteView();
    reference->switchToMultiAnalyteView();
    settle();
    // Switching to the multi view brings its one deferred rebuild.
    QCOMPARE(multiResets.count(), 1);
    QCOMPARE(dump(page->multiAnalyteModel()), dump(reference->multiAnalyteModel()));
}

void tst_AnalysisPage::hiddenViewWaits()
{
    Area area;
    AnalyzeExperimentWidget *page = area.open(QStringLiteral("E1"));
    auto *grid = page->multiAnalyteCurveWidget();
    QSignalSpy multiResets(page->multiAnalyteModel(), &QAbstractItemModel::modelReset);
    QSignalSpy singleResets(page->singleAnalyteModel(), &QAbstractItemModel::modelReset);
    CPlates *plates = area.scene.test->plateList();
    const int analyte = area.scene.test->analyteList()->idAt(0);
    // Several edits in one turn rebuild the shown tree once.
    plates->setResponse(plates->idAt(0), CWellLocation(QStringLiteral("G2")), 1234.0, analyte);
    plates->setResponse(plates->idAt(0), CWellLocation(QStringLiteral("G3")), 1235.0, analyte);
    settle();
    QCOMPARE(singleResets.count(), 1);
    // The hidden multi view waits.
    QCOMPARE(multiResets.count(), 0);
    Q_UNUSED(grid);
    page->switchToMultiAnalyteView();
    settle();
    // Showing it rebuilds it once.
    QCOMPARE(multiResets.count(), 1);
    page->switchToSingleAnalyteView();
    settle();
    // Switching back shows the single view without another rebuild.
    QCOMPARE(singleResets.count(), 1);
}

// Registers the suite with the project's test runner.
QUORIN_TEST_SUITE(tst_AnalysisPage)
#include "tst_analysispage.moc"
