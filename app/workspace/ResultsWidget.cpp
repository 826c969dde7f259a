/*
 * Wires up the analysis area. The two side-panel lists drive the page stack. A test given once to
 * setTest reaches the stack, both lists and a new experiment model, and edit rights come from the
 * test's security policy. Every page-interface call goes on to the stacked page when that page is
 * a ToolbarListener; otherwise it does nothing or returns an empty value. The toolbar and the view
 * menu get the panel-collapse action first. Ctrl+Shift key presses are caught by the event filter
 * in the lists and the stack, and by keyPressEvent anywhere else in the widget.
 */
#include "ResultsWidget.h"
#include "ui_ResultsWidget.h"

#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "ExperimentAnalysisListWidget.h"
#include "PlateAnalysisListWidget.h"
#include "PlateExperimentStackedWidget.h"
#include "QExperimentsTreeModel.h"
#include "QSplitterController.h"
#include "SecurityPolicy.h"

#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

namespace {

// Edit plates and groups.
const int EDIT_PLATES_PERMISSION = 104;

// Tests each flag alone, so the check still passes with Alt or Meta also held.
bool isCtrlShift(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier);
}

} // namespace

ResultsWidget::ResultsWidget(QWidget *parent)
    : ToolbarListenerWidget(parent)
    , ui(new Ui::ResultsWidget)
{
    // Must run first: the side panel, splitter, stack and collapse action used below are all
    // created by it.
    ui->setupUi(this);
    m_plateList = new PlateAnalysisListWidget(this);
    m_experimentList = new ExperimentAnalysisListWidget(this);
    ui->m_leftSidePanel->addSidePanelWidget(m_plateList, tr("Plates"), QIcon(), 1);
    ui->m_leftSidePanel->addSidePanelWidget(m_experimentList, tr("Experiments"), QIcon(), 1);
    // Starting widths come from the members, 100 for the side panel and 600 for the pages, left to
    // right.
    ui->splitter->setSizes({m_leftPanelSize, m_rightPanelSize});
    m_splitterController = new QSplitterController(this);
    m_splitterController->setHorizontalSplitter(ui->splitter);

    // Show the page first, then clear the other list: clearing must not
    // undo the choice that was just made.
    PlateExperimentStackedWidget *stack = ui->m_analysisWidgets;
    connect(m_plateList, &PlateAnalysisListWidget::showPlateMapEditor, stack,
            &PlateExperimentStackedWidget::showEditPlateWindow);
    connect(m_experimentList, &ExperimentAnalysisListWidget::showSelectedExperimentResults, stack,
            &PlateExperimentStackedWidget::showExperimentResults);
    connect(m_plateList, &PlateAnalysisListWidget::showPlateMapEditor, m_experimentList,
            &ExperimentAnalysisListWidget::clearSelection);
    connect(m_experimentList, &ExperimentAnalysisListWidget::showSelectedExperimentResults, m_plateList,
            &PlateAnalysisListWidget::clearSelection);
    // Re-emitted without the index, so listeners learn only that the shown page changed.
    connect(stack, &QStackedWidget::currentChanged, this, &ResultsWidget::currentChanged);
    connect(ui->actionHide_Left_Panel, &QAction::triggered, this, &ResultsWidget::toggleLeftPanelCollapsed);

    // All three send their key presses through eventFilter first, so Ctrl+Shift+P and Ctrl+Shift+E
    // work wherever focus sits among them.
    m_plateList->installEventFilter(this);
    m_experimentList->installEventFilter(this);
    stack->installEventFilter(this);
}

ResultsWidget::~ResultsWidget()
{
    delete ui;
}

void ResultsWidget::setTest(QSharedPointer<CTest> test)
{
    m_test = test;
    ui->m_analysisWidgets->setTest(test);
    m_plateList->setTest(test);
    // The model is a child of the list, so it lives as long as the list; each call builds a new
    // one.
    m_experimentList->setModel(new QExperimentsTreeModel(test, m_experimentList));
    // Editing stays off when there is no test or no security policy, not only when the permission
    // is missing.
    const bool editable = test && test->securityPolicy()
                          && test->securityPolicy()->hasPermission(EDIT_PLATES_PERMISSION);
    m_experimentList->setEditable(editable);
    m_plateList->setEditable(editable);
}

QSharedPointer<CTest> ResultsWidget::test() const
{
    return m_test;
}

bool ResultsWidget::offersExperiments() const
{
    // False for a missing test, a template, or a test with no experiments, so a template only ever
    // starts on a plate.
    return m_test && !m_test->isTemplate() && m_test->experimentList()->size() > 0;
}

void ResultsWidget::selectInitialItem()
{
    // With neither experiments nor plates, nothing is selected and focus stays where it was.
    if (offersExperiments()) {
        m_experimentList->setFocus(Qt::OtherFocusReason);
        m_experimentList->selectExperiment(0);
    } else if (m_test && m_test->plateList()->size() > 0) {
        m_plateList->setFocus(Qt::OtherFocusReason);
        m_plateList->selectPlate(0);
    }
}

void ResultsWidget::toggleLeftPanelCollapsed()
{
    m_splitterController->toggleLeftPanelCollapsed();
}

ToolbarListener *ResultsWidget::currentWidget() const
{
    // Null when the stack shows no page or the page is not a ToolbarListener; every forwarder
    // below checks for this.
    return dynamic_cast<ToolbarListener *>(ui->m_analysisWidgets->currentWidget());
}

PlateAnalysisListWidget *ResultsWidget::plateList() const
{
    return m_plateList;
}

ExperimentAnalysisListWidget *ResultsWidget::experimentList() const
{
    return m_experimentList;
}

PlateExperimentStackedWidget *ResultsWidget::stack() const
{
    return ui->m_analysisWidgets;
}

void ResultsWidget::switchToSingleAnalyteView()
{
    if (ToolbarListener *page = currentWidget())
        page->switchToSingleAnalyteView();
}

void ResultsWidget::switchToMultiAnalyteView()
{
    if (ToolbarListener *page = currentWidget())
        page->switchToMultiAnalyteView();
}

QList<QString> ResultsWidget::getMultiAnalyteFilterOptions() const
{
    if (ToolbarListener *page = currentWidget())
        return page->getMultiAnalyteFilterOptions();
    return {};
}

void ResultsWidget::filterValueChanged(const QString &value)
{
    if (ToolbarListener *page = currentWidget())
        page->filterValueChanged(value);
}

void ResultsWidget::configureActionBar(QToolBar *toolBar)
{
    // The collapse action goes in ahead of the page's own actions; a null toolbar is still passed
    // on to the page.
    if (toolBar) {
        toolBar->show();
        toolBar->addAction(ui->actionHide_Left_Panel);
    }
    if (ToolbarListener *page = currentWidget())
        page->configureActionBar(toolBar);
}

void ResultsWidget::configureEditMenu(QMenu *menu)
{
    if (ToolbarListener *page = currentWidget())
        page->configureEditMenu(menu);
}

void ResultsWidget::configureViewMenu(QMenu *menu)
{
    // As with the toolbar, the collapse action comes before the page's entries, and a null menu
    // still reaches the page.
    if (menu)
        menu->addAction(ui->actionHide_Left_Panel);
    if (ToolbarListener *page = currentWidget())
        page->configureViewMenu(menu);
}

void ResultsWidget::configureExportMenu(QMenu *menu)
{
    if (ToolbarListener *page = currentWidget())
        page->configureExportMenu(menu);
}

void ResultsWidget::configureImportMenu(QMenu *menu)
{
    if (ToolbarListener *page = currentWidget())
        page->configureImportMenu(menu);
}

QString ResultsWidget::viewName() const
{
    if (ToolbarListener *page = currentWidget())
        return page->viewName();
    return QString();
}

void ResultsWidget::focusPlateList()
{
    // Focus moves even when there is no plate to select.
    m_plateList->setFocus(Qt::ShortcutFocusReason);
    if (m_test && m_test->plateList()->size() > 0)
        m_plateList->selectPlate(0);
}

void ResultsWidget::focusExperimentList()
{
    m_experimentList->setFocus(Qt::ShortcutFocusReason);
    // Focus lands on the experiment list even for a template, but nothing is selected there.
    if (offersExperiments())
        m_experimentList->selectExperiment(0);
}

bool ResultsWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress)
        return ToolbarListenerWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Returning false lets keys without both Ctrl and Shift reach the watched widget as usual.
    if (!isCtrlShift(key))
        return false;
    if (key->key() == Qt::Key_P)
        focusPlateList();
    else if (key->key() == Qt::Key_E)
        focusExperimentList();
    // Every Ctrl+Shift key is consumed, not only P and E: Ctrl+Shift+X, for instance, never
    // reaches a list or a page.
    return true;
}

void ResultsWidget::keyPressEvent(QKeyEvent *event)
{
    // From the side panel or the splitter, which have no filter: the keys
    // act the other way round. No key press travels on to the window.
    if (isCtrlShift(event)) {
        if (event->key() == Qt::Key_E)
            focusPlateList();
        else if (event->key() == Qt::Key_P)
            focusExperimentList();
    }
    event->accept();
}
