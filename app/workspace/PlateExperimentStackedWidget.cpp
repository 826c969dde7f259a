/*
 * Stack of plate editor and experiment analysis pages for one test, keyed by object name so each
 * page is built once and reshown after. The two show methods look up the named item's id, reuse or
 * build the page, then select a well group or a curve and group on it. Experiment pages get result
 * models wrapped in format and filter proxies, rebuild schedulers, and side panel tools chosen by
 * experiment type. Pages that report invalid data, and every page on reset, are removed,
 * disconnected and deleted later.
 */
#include "PlateExperimentStackedWidget.h"

#include "AnalyteFilterProxyModel.h"
#include "AnalyzeExperimentWidget.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "DisplayFormatProxyModel.h"
#include "MultiAnalyteCurvePotencyModel.h"
#include "MultiAnalyteExperimentResultsModel.h"
#include "PlateEditorWidget.h"
#include "QEditMetadataWidget.h"
#include "QGroupOptionsWidget.h"
#include "QShowHideColumnWidget.h"
#include "QStandardCurveTableWidget.h"
#include "QStandardCurveTreeModel.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteCurvePotencyModel.h"
#include "SingleAnalyteExperimentResultsModel.h"

#include <QIcon>
#include <QToolBox>

namespace {

// Experiment pages are keyed by this prefix plus the name, so an experiment called Assay 1 has the
// key "Results View: Assay 1".
const QString EXPERIMENT_KEY_PREFIX = QStringLiteral("Results View: ");

// source model -> format proxy -> filter proxy; the format proxy and the
// source model hang below the filter proxy, which the page takes over.
AnalyteFilterProxyModel *chain(QSharedPointer<CTest> test, QAbstractItemModel *source)
{
    auto *filter = new AnalyteFilterProxyModel();
    auto *format = new DisplayFormatProxyModel(test, filter);
    // The source gets a new parent, so deleting the filter proxy deletes the whole chain; the
    // sources handed in here are made without a parent.
    source->setParent(format);
    format->setSourceModel(source);
    filter->setSourceModel(format);
    return filter;
}

} // namespace

PlateExperimentStackedWidget::PlateExperimentStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
}

PlateExperimentStackedWidget::~PlateExperimentStackedWidget() = default;

void PlateExperimentStackedWidget::setTest(QSharedPointer<CTest> test)
{
    m_test = test;
}

QSharedPointer<CTest> PlateExperimentStackedWidget::test() const
{
    return m_test;
}

// Linear search by object name; the first match becomes current. With no match the current page
// stays and false is returned.
bool PlateExperimentStackedWidget::checkWidgetExistsAndShow(const QString &key)
{
    for (int i = 0; i < count(); ++i) {
        QWidget *page = widget(i);
        if (page->objectName() == key) {
            setCurrentWidget(page);
            return true;
        }
    }
    return false;
}

void PlateExperimentStackedWidget::createAndShowPage(const QString &key, QWidget *page)
{
    // A null page is ignored. There is no duplicate check, so callers test the key first.
    if (!page)
        return;
    page->setObjectName(key);
    addWidget(page);
    setCurrentWidget(page);
}

void PlateExperimentStackedWidget::reset()
{
    // Drops the current page, clamped into range, until none remain; each removal shifts the
    // current index, and the clamp keeps it valid.
    while (count() > 0)
        dropPage(widget(qBound(0, currentIndex(), count() - 1)));
    // The test is released only after every page has gone.
    m_test.reset();
}

void PlateExperimentStackedWidget::showEditPlateWindow(QString plateName, CWellLocation::LocationType locationType,
                                                       QString groupName)
{
    if (!m_test)
        return;
    CPlates *plates = m_test->plateList();
    const int plateId = plates->idAt(plates->indexOf(plateName));
    // Nothing changes unless the name resolves to a non-negative id.
    if (plateId < 0)
        return;
    // The key depends on both the plate name and the location type, so one plate can have a
    // separate page for each location type.
    const QString key = PlateEditorWidget::widgetName(plateName, locationType);
    if (!checkWidgetExistsAndShow(key)) {
        QWidget *page = buildPlatePage(plateId, locationType);
        page->setObjectName(key);
        addWidget(page);
        setCurrentWidget(page);
        // Connected only when the page is built, so a reshown page is never connected twice; the
        // static cast holds because the page was built as a PlateEditorWidget.
        connect(static_cast<PlateEditorWidget *>(page), &GenericTestDataWidget::dataNoLongerValid, this,
                &PlateExperimentStackedWidget::removeInvalidWidget);
    }
    // The group applies to reused and new pages alike; an empty name leaves the selection as it
    // was.
    if (!groupName.isEmpty()) {
        if (auto *editor = qobject_cast<PlateEditorWidget *>(currentWidget()))
            editor->selectWellsWithGroup(groupName);
    }
}

QWidget *PlateExperimentStackedWidget::buildPlatePage(int plateId, CWellLocation::LocationType locationType)
{
    // Made inside the stack: a page moved in afterwards has all its widgets
    // styled a second time for the window's style sheet.
    auto *page = new PlateEditorWidget(plateId, m_test, this, locationType);
    auto *options = new QGroupOptionsWidget(page);
    options->setPlateWidget(page);
    // The options panel comes first in the tool box, the plate details second.
    page->sidePanelWidget()->addItem(options, QIcon(QStringLiteral(":/resources/Settings-48.png")),
                                     tr("Editor Options"));
    // Made without a parent; addItem reparents it into the tool box.
    auto *details = new QEditMetadataWidget(plateId, m_test->plateList(), true, nullptr);
    page->sidePanelWidget()->addItem(details, QIcon(QStringLiteral(":/resources/Edit Property-48.png")),
                                     tr("Plate Details"));
    return page;
}

void PlateExperimentStackedWidget::showExperimentResults(QString experimentName, QString standardName,
                                                         QString groupName)
{
    if (!m_test)
        return;
    CExperiments *experiments = m_test->experimentList();
    const int experimentId = experiments->idAt(experiments->indexOf(experimentName));
    if (experimentId < 0)
        return;
    // Unlike plate pages, the key uses only the experiment name.
    const QString key = EXPERIMENT_KEY_PREFIX + experimentName;
    if (!checkWidgetExistsAndShow(key)) {
        QWidget *page = buildExperimentPage(experimentId);
        page->setObjectName(key);
        addWidget(page);
        setCurrentWidget(page);
        connect(static_cast<AnalyzeExperimentWidget *>(page), &GenericTestDataWidget::dataNoLongerValid, this,
                &PlateExperimentStackedWidget::removeInvalidWidget);
    }
    // Curve and group are passed on every call, even when empty.
    if (auto *analysis = qobject_cast<AnalyzeExperimentWidget *>(currentWidget()))
        analysis->setCurveAndSampleGroup(standardName, groupName);
}

QWidget *PlateExperimentStackedWidget::buildExperimentPage(int experimentId)
{
    CExperiments *experiments = m_test->experimentList();
    // The cast assumes experiment entries are CExperimentData; a null result takes the
    // quantitative branch below.
    const auto *experiment = static_cast<const CExperimentData *>(experiments->find(experimentId));
    // The same curve model goes to the analysis page and to the curve editor panel below.
    auto *curveModel = new QStandardCurveTreeModel(experimentId, m_test, nullptr);

    AnalyteFilterProxyModel *single = nullptr;
    AnalyteFilterProxyModel *multi = nullptr;
    QList<RebuildScheduler *> schedulers;
    QString columnKey;
    if (experiment && experiment->type() == CExperimentData::RelativePotency) {
        auto *singleSource = new SingleAnalyteCurvePotencyModel(experimentId, m_test, nullptr);
        auto *multiSource = new MultiAnalyteCurvePotencyModel(experimentId, m_test, nullptr);
        single = chain(m_test, singleSource);
        multi = chain(m_test, multiSource);
        // Both potency tables start compared against the first curve, index 0.
        singleSource->setControlCurveIndex(0);
        multiSource->setControlCurveIndex(0);
        // The single-analyte scheduler goes first, matching the order the page expects below.
        schedulers = {singleSource->rebuildScheduler(), multiSource->rebuildScheduler()};
        columnKey = QStringLiteral("RelativePotency");
    } else {
        auto *singleSource = new SingleAnalyteExperimentResultsModel(experimentId, m_test, nullptr);
        auto *multiSource = new MultiAnalyteExperimentResultsModel(experimentId, m_test, nullptr);
        single = chain(m_test, singleSource);
        multi = chain(m_test, multiSource);
        schedulers = {singleSource->rebuildScheduler(), multiSource->rebuildScheduler()};
        // The sort is stable: the last column decides, ties fall back to
        // the earlier ones from the last backwards.
        for (AnalyteFilterProxyModel *proxy : {single, multi}) {
            for (int column : {2, 8, 9, 1, 3})
                proxy->sort(column, Qt::AscendingOrder);
        }
        // The column panel's key differs by experiment type.
        columnKey = QStringLiteral("Quantitative");
    }

    auto *page = new AnalyzeExperimentWidget(experimentId, m_test, curveModel, single, multi, nullptr);
    // One edit announces itself with several signals: the results rebuild
    // once per turn, and only while their page and their tree are shown.
    page->setResultsRebuildSchedulers(schedulers.value(0), schedulers.value(1));
    // Parented to the page, so it goes with it.
    auto *curves = new QStandardCurveTableWidget(experimentId, m_test, curveModel, page);
    page->sidePanelWidget()->addItem(curves, QIcon(QStringLiteral(":/resources/std-curve-plot.png")),
                                     tr("Curve Editor"));
    // The column panel drives both of the page's tree views.
    auto *columns = new QShowHideColumnWidget(columnKey, m_test, QList<int>(), page);
    columns->setCanSaveDefault(true);
    columns->setSingleAnalyteView(page->singleAnalyteTreeView());
    columns->setMultiAnalyteView(page->multiAnalyteTreeView());
    page->sidePanelWidget()->addItem(columns, QIcon(QStringLiteral(":/resources/Edit Column-48.png")),
                                     tr("Table Columns"));
    // Made without a parent; addItem reparents it into the tool box.
    auto *details = new QEditMetadataWidget(experimentId, experiments, true, nullptr);
    page->sidePanelWidget()->addItem(details, QIcon(QStringLiteral(":/resources/Edit Property-48.png")),
                                     tr("Experiment Details"));
    return page;
}

void PlateExperimentStackedWidget::removeInvalidWidget()
{
    // sender() is the page whose dataNoLongerValid fired; a page already gone from the stack is
    // ignored.
    auto *page = qobject_cast<QWidget *>(sender());
    if (page && indexOf(page) >= 0)
        dropPage(page);
}

void PlateExperimentStackedWidget::dropPage(QWidget *page)
{
    // Removal lets the stack pick another current page. Disconnecting stops every signal the page
    // sends, and deferred deletion keeps a page from being deleted inside its own signal.
    removeWidget(page);
    QObject::disconnect(page, nullptr, nullptr, nullptr);
    page->deleteLater();
}
