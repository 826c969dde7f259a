/*
 * Runs the editor page for one plate or one quadrant of a 384-well plate: a plate map over
 * QPlateMapModel and a stacked pair of tables, each fed source model, then
 * DisplayFormatProxyModel, then PlateFilterProxyModel. Changes to wells go through commands queued
 * on the test or through the map widget, and signals of the plates manager update the page's name,
 * its action states and its validity. Rebuild schedulers coalesce a turn's signals and are
 * suspended while the page or a table is not shown. The well actions are enabled only while the
 * map has selected wells, and focusing a table clears that selection. The host must add the side
 * panel's pages before the first show, when their width is fitted once.
 */
#include "PlateEditorWidget.h"
#include "ui_PlateEditorWidget.h"

#include "CAnalytes.h"
#include "CopiedWells.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "DecimalNumberDelegate.h"
#include "DisplayFormatProxyModel.h"
#include "MultiAnalytePlateTableModel.h"
#include "NumberEditing.h"
#include "PlateFilterProxyModel.h"
#include "QPasteWellDataCommand.h"
#include "QPlateMapModel.h"
#include "QRenumberWellsCommand.h"
#include "QSplitterController.h"
#include "RebuildScheduler.h"
#include "SingleAnalytePlateTableModel.h"
#include "UserPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBox>
#include <QToolBar>

namespace {

// Joins plate name and location type in widgetName.
const QString PAGE_KEY_INFIX = QStringLiteral("Quad");
const QString VIEW_NAME = QStringLiteral("Plate");
// The statistic row filters offered for the multi-analyte table.
const QString EXPECTED_CONCENTRATION = QStringLiteral("Expected Concentration");
const QString DILUTION_FACTOR = QStringLiteral("Dilution Factor");

// The paste as the plate would take it: false when the plate would end as it
// is. A grouped well always lands in a new "<name> - Copy" group, so only a
// paste of ungrouped wells onto ungrouped wells can change nothing; that case
// is tried on a copy of the plate with the paste command itself.
bool pasteChangesPlate(const CPlateData &plate, const QMap<CWellLocation, CWellData> &wells)
{
    // The first grouped well on either side settles it without the trial paste.
    for (auto it = wells.cbegin(); it != wells.cend(); ++it) {
        if (it.value().group().type() != CGroupData::Blank
            || plate.wellAt(it.key()).group().type() != CGroupData::Blank)
            return true;
    }
    // The trial runs on a clone in a private CPlates, so neither the real plate nor the undo
    // history is touched.
    CPlates scratch;
    scratch.insertData(0, plate.clone());
    const int scratchId = scratch.idAt(0);
    QScopedPointer<QPasteWellDataCommand> command(new QPasteWellDataCommand(scratchId, wells, &scratch));
    // redo is called directly rather than through the test, and the scoped pointer deletes the
    // command afterwards.
    command->redo();
    const CPlateData *pasted = scratch.find(scratchId);
    // A missing trial plate counts as a change; otherwise the plates are compared with
    // CPlateData's inequality.
    return !pasted || *pasted != plate;
}

// Rows the header samples when fitting column widths.
const int RESIZE_SAMPLE_ROWS = 200;
// At most this many skipped cells are named in the paste warning.
const int SKIPPED_CELLS_NAMED = 10;

} // namespace

PlateEditorWidget::PlateEditorWidget(int plateId, QSharedPointer<CTest> test, QWidget *parent,
                                     const CWellLocation::LocationType &type)
    : GenericTestDataWidget(plateId, test->plateList(), parent)
    , m_test(test)
    , m_locationType(type)
    , ui(new Ui::PlateEditorWidget)
{
    ui->setupUi(this);
    // A stacked page counts as focused exactly when its table is.
    ui->m_singleAnalytePage->setFocusProxy(ui->m_singleAnalyteTable);
    ui->m_multiAnalytePage->setFocusProxy(ui->m_multiAnalyteTable);

    // The multi-analyte model takes its arguments in another order than the other two.
    m_plateMapModel = new QPlateMapModel(m_test, plateId, this, m_locationType);
    m_singleModel = new SingleAnalytePlateTableModel(m_test, plateId, this, m_locationType);
    m_multiModel = new MultiAnalytePlateTableModel(plateId, m_test, m_locationType, this);
    // Each table gets its own format proxy over its source model and its own filter proxy over
    // that, and the view shows the filter proxy.
    m_singleFormat = new DisplayFormatProxyModel(m_test, this);
    m_singleFormat->setSourceModel(m_singleModel);
    m_multiFormat = new DisplayFormatProxyModel(m_test, this);
    m_multiFormat->setSourceModel(m_multiModel);
    m_singleFilter = new PlateFilterProxyModel(false, false, this);
    m_singleFilter->setSourceModel(m_singleFormat);
    m_multiFilter = new PlateFilterProxyModel(false, false, this);
    m_multiFilter->setSourceModel(m_multiFormat);
    ui->m_singleAnalyteTable->setItemDelegate(new DecimalNumberDelegate(false, this));
    ui->m_multiAnalyteTable->setItemDelegate(new DecimalNumberDelegate(true, this));

    ui->m_singleAnalyteTable->setModel(m_singleFilter);
    ui->m_multiAnalyteTable->setModel(m_multiFilter);
    // Both tables sort by the single model's WellId constant; the multi model's WellId is 2, and
    // the two must stay equal for the multi table to sort by well.
    ui->m_singleAnalyteTable->sortByColumn(SingleAnalytePlateTableModel::WellId, Qt::AscendingOrder);
    ui->m_multiAnalyteTable->sortByColumn(SingleAnalytePlateTableModel::WellId, Qt::AscendingOrder);
    // Fitting the columns measures every cell of the sampled rows; a 384-well
    // plate has thousands of rows of the same few shapes, so the sorted first
    // rows (those the user sees) and a bounded sample set the widths.
    for (QTableView *table : {static_cast<QTableView *>(ui->m_singleAnalyteTable),
                              static_cast<QTableView *>(ui->m_multiAnalyteTable)}) {
        table->horizontalHeader()->setResizeContentsPrecision(RESIZE_SAMPLE_ROWS);
        table->resizeColumnsToContents();
    }
    ui->m_plateMap->setModel(m_plateMapModel);
    // After the map has dropped its selection on a reset, the well actions
    // follow; the reset may come a turn after the edit that caused it.
    connect(m_plateMapModel, &QAbstractItemModel::modelReset, this, &PlateEditorWidget::updateButtonState);

    // One edit announces itself with several signals of the plates manager:
    // the map and the tables rebuild once per turn, and only while shown.
    for (RebuildScheduler *scheduler : {m_plateMapModel->rebuildScheduler(), m_singleModel->rebuildScheduler(),
                                        m_multiModel->rebuildScheduler()})
        scheduler->setCoalescing(true);
    // Switching table pages changes which table may rebuild.
    connect(ui->m_tableStackedWidget, &QStackedWidget::currentChanged, this,
            &PlateEditorWidget::updateRebuildSuspension);
    // Sets suspension for the current page before the first show or hide event.
    updateRebuildSuspension();
    // The locale the number editors use; eventFilter reads it again on a locale change.
    m_singleModel->setNumberLocale(NumberEditing::editorLocale(ui->m_singleAnalyteTable));
    m_multiModel->setNumberLocale(NumberEditing::editorLocale(ui->m_multiAnalyteTable));
    // Both tables report skipped pasted cells through the same warning.
    connect(m_singleModel, &AbstractPlateTableModel::pastedCellsSkipped, this,
            &PlateEditorWidget::warnPastedCellsSkipped);
    connect(m_multiModel, &AbstractPlateTableModel::pastedCellsSkipped, this,
            &PlateEditorWidget::warnPastedCellsSkipped);

    // Map to side panel at 5 to 1; the first show may widen the panel.
    ui->m_leftRightSplitter->setStretchFactor(0, 5);
    ui->m_leftRightSplitter->setStretchFactor(1, 1);
    m_splitterController = new QSplitterController(this);
    m_splitterController->setHorizontalSplitter(ui->m_leftRightSplitter);
    m_splitterController->setVerticalSplitter(ui->m_verticalSplitter);

    // Map selection drives both the well actions and the matching table row.
    connect(ui->m_plateMap, &QWellPlateWidget::selectionChanged, this, &PlateEditorWidget::updateButtonState);
    connect(ui->m_plateMap, &QWellPlateWidget::selectionChanged, this,
            &PlateEditorWidget::highlightSelectedWellInTable);
    CPlates *plates = m_test->plateList();
    connect(plates, &CTestDataManager::dataChanged, this, &PlateEditorWidget::nameChanged);
    connect(plates, &CTestDataManager::dataChanged, this, &PlateEditorWidget::updateButtonState);
    connect(plates, &CPlates::plateSizeChanged, this, &PlateEditorWidget::plateSizeChanged);
    // Table selection changes re-check the well actions, which depend on the map's selection.
    connect(ui->m_singleAnalyteTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlateEditorWidget::updateButtonState);
    connect(ui->m_multiAnalyteTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlateEditorWidget::updateButtonState);

    // Watched for locale changes and for focus.
    ui->m_singleAnalyteTable->installEventFilter(this);
    ui->m_multiAnalyteTable->installEventFilter(this);
}

PlateEditorWidget::~PlateEditorWidget()
{
    // The stack reports its pages going while the base classes delete the
    // children; this page's part is gone by then.
    disconnect(ui->m_tableStackedWidget, nullptr, this, nullptr);
    delete ui;
}

QString PlateEditorWidget::widgetName(const QString &plateName, const CWellLocation::LocationType &type)
{
    // E.g. plate Plate A with a type of value 2 gives Plate AQuad2.
    return plateName + PAGE_KEY_INFIX + QString::number(int(type));
}

QToolBox *PlateEditorWidget::sidePanelWidget()
{
    return ui->m_toolBoxWidget;
}

void PlateEditorWidget::showEvent(QShowEvent *event)
{
    GenericTestDataWidget::showEvent(event);
    // Rebuilds resume as soon as the page is shown.
    m_hidden = false;
    updateRebuildSuspension();
    // Fitted once only: later shows keep whatever width the user dragged.
    if (!m_sidePanelFitted) {
        m_sidePanelFitted = true;
        fitSidePanelToContents();
    }
}

void PlateEditorWidget::hideEvent(QHideEvent *event)
{
    GenericTestDataWidget::hideEvent(event);
    m_hidden = true;
    updateRebuildSuspension();
}

void PlateEditorWidget::updateRebuildSuspension()
{
    QWidget *current = ui->m_tableStackedWidget->currentWidget();
    // The map is suspended only while the page is hidden; each table also while the other page is
    // current. E.g. shown with the multi page current, the map and the multi table rebuild and the
    // single table waits.
    m_plateMapModel->rebuildScheduler()->setSuspended(m_hidden);
    m_singleModel->rebuildScheduler()->setSuspended(m_hidden || current != ui->m_singleAnalytePage);
    m_multiModel->rebuildScheduler()->setSuspended(m_hidden || current != ui->m_multiAnalytePage);
}

void PlateEditorWidget::warnPastedCellsSkipped(const QStringList &cells)
{
    if (cells.isEmpty())
        return;
    // E.g. 13 cells: the count 13, then ten cell names, then and 3 more.
    QString text = cells.size() == 1
        ? tr("1 pasted cell held no number of 0 or more; its well keeps its value:")
        : tr("%1 pasted cells held no number of 0 or more; their wells keep their values:").arg(cells.size());
    for (const QString &cell : cells.mid(0, SKIPPED_CELLS_NAMED))
        text += QLatin1Char('\n') + cell;
    if (cells.size() > SKIPPED_CELLS_NAMED)
        text += QLatin1Char('\n') + tr("and %1 more").arg(cells.size() - SKIPPED_CELLS_NAMED);
    UserPrompts::instance()->warning(this, tr("Paste Well Data"), text);
}

void PlateEditorWidget::fitSidePanelToContents()
{
    // The stretch factors alone leave the panel a sixth of the page, too
    // narrow for its option texts at common window sizes. The pages are
    // added by whoever hosts this page, so this runs at the first show.
    QToolBox *box = ui->m_toolBoxWidget;
    // No pages yet means nothing to measure.
    if (box->count() == 0)
        return;
    // The least width at which every page shows whole (option texts, titles);
    // the map keeps the rest.
    int contents = 0;
    // The widest minimum width among the pages.
    for (int i = 0; i < box->count(); ++i)
        contents = qMax(contents, box->widget(i)->minimumSizeHint().width());
    // Each page sits in a scroll area: leave room for its vertical bar.
    const int wanted = qMax(box->minimumSizeHint().width(),
                            contents + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box)
                                + 2 * box->frameWidth() + box->contentsMargins().left()
                                + box->contentsMargins().right());
    QSplitter *splitter = ui->m_leftRightSplitter;
    const QList<int> sizes = splitter->sizes();
    // Left as it is when the splitter does not have two panes or the panel is already wide enough.
    if (sizes.size() != 2 || sizes.at(1) >= wanted)
        return;
    // Before layout the sizes can sum to less than the splitter's width, so the larger of the two
    // totals is used.
    const int total = qMax(sizes.at(0) + sizes.at(1), splitter->width() - splitter->handleWidth());
    // The map never goes below its own minimum, so the panel can end narrower than wanted. E.g.
    // total 1000 and wanted 300 give 700 and 300.
    const int left = qMax(total - wanted, splitter->widget(0)->minimumSizeHint().width());
    splitter->setSizes({left, qMax(total - left, 0)});
}

// ---------------------------------------------------------------------------
// Page interface

void PlateEditorWidget::switchToSingleAnalyteView()
{
    ui->m_tableStackedWidget->setCurrentWidget(ui->m_singleAnalytePage);
    // The current analyte is set again with the multi flag off.
    m_plateMapModel->setConcentrationAnalyte(m_plateMapModel->concentrationAnalyte(), false);
}

void PlateEditorWidget::switchToMultiAnalyteView()
{
    // The multi page is shown only when the test has plates and analytes; otherwise the stack
    // stays as it is, yet the map still takes the multi flag.
    if (m_test->plateList()->size() > 0 && m_test->analyteList()->size() > 0)
        ui->m_tableStackedWidget->setCurrentWidget(ui->m_multiAnalytePage);
    // The tables show every analyte now; the map's tooltip keeps the
    // analyte last chosen and says which one it is.
    m_plateMapModel->setConcentrationAnalyte(m_plateMapModel->concentrationAnalyte(), true);
}

QList<QString> PlateEditorWidget::getMultiAnalyteFilterOptions() const
{
    return {EXPECTED_CONCENTRATION, DILUTION_FACTOR};
}

void PlateEditorWidget::filterValueChanged(const QString &value)
{
    // On the single page the value is an analyte name: rows are filtered by it, and the map shows
    // that analyte's concentration when the name is found.
    if (ui->m_tableStackedWidget->currentWidget() == ui->m_singleAnalytePage) {
        m_singleFilter->setAnalyteRowFilter(value);
        const CAnalytes *analytes = m_test->analyteList();
        const int index = analytes->indexOf(value);
        if (index >= 0)
            m_plateMapModel->setConcentrationAnalyte(analytes->idAt(index), false);
    } else
        m_multiFilter->setStatisticRowFilter(value);
}

void PlateEditorWidget::configureActionBar(QToolBar *toolBar)
{
    // The same action objects go into the tool bar and the menus, so they share one enabled state.
    toolBar->addSeparator();
    toolBar->addActions({ui->actionGroup_As_Standard, ui->actionGroup_As_Control, ui->actionGroup_As_Unknown,
                         ui->actionClear_Wells});
    toolBar->addSeparator();
    toolBar->addActions({ui->actionCut, ui->actionCopy, ui->actionPaste});
    toolBar->addSeparator();
    toolBar->addAction(ui->actionRenumber_Replicates);
    toolBar->addSeparator();
    toolBar->addActions({ui->actionShow_Replicates, ui->actionHide_Replicates});
    toolBar->addSeparator();
    toolBar->addAction(ui->actionHide_Right_Panel);
}

void PlateEditorWidget::configureEditMenu(QMenu *menu)
{
    menu->addSeparator();
    menu->addActions({ui->actionGroup_As_Standard, ui->actionGroup_As_Control, ui->actionGroup_As_Unknown,
                      ui->actionClear_Wells});
    menu->addSeparator();
    menu->addActions({ui->actionCut, ui->actionCopy, ui->actionPaste});
    menu->addSeparator();
    menu->addAction(ui->actionRenumber_Replicates);
}

void PlateEditorWidget::configureViewMenu(QMenu *menu)
{
    menu->addSeparator();
    menu->addActions({ui->actionShow_Replicates, ui->actionHide_Replicates});
    menu->addSeparator();
    menu->addAction(ui->actionHide_Right_Panel);
}

QString PlateEditorWidget::viewName() const
{
    return VIEW_NAME;
}

void PlateEditorWidget::nameChanged(int id)
{
    // The base call runs first, so widgetName uses the name as the base left it.
    GenericTestDataWidget::nameChanged(id);
    setObjectName(widgetName(m_name, m_locationType));
}

// ---------------------------------------------------------------------------
// Panel slots

void PlateEditorWidget::selectWellsWithGroup(QString groupName)
{
    if (groupName.isEmpty())
        return;
    const CPlateData *plate = m_test->plateList()->find(m_id);
    if (!plate)
        return;
    const CGroupData group = plate->groupWithName(groupName);
    // A name that resolves to a Blank group selects nothing.
    if (group.type() == CGroupData::Blank)
        return;
    ui->m_plateMap->setSelectedIndices(m_plateMapModel->toIndexes(plate->wellsForGroup(group)));
    // Focus goes to the map so cut, copy and paste, which require it, act on these wells.
    ui->m_plateMap->setFocus(Qt::OtherFocusReason);
}

void PlateEditorWidget::setRowSkip(int rowSkip)
{
    ui->m_plateMap->setRowSkip(rowSkip);
}

void PlateEditorWidget::setColumnSkip(int colSkip)
{
    ui->m_plateMap->setColumnSkip(colSkip);
}

void PlateEditorWidget::setNewGroupMode(QGroupOptionsWidget::NewGroupMode mode)
{
    ui->m_plateMap->setGroupMode(mode);
}

// ---------------------------------------------------------------------------
// Actions

void PlateEditorWidget::on_actionGroup_As_Standard_triggered()
{
    makeGroupFromSelected(CGroupData::StandardCurve);
}

void PlateEditorWidget::on_actionGroup_As_Control_triggered()
{
    makeGroupFromSelected(CGroupData::Control);
}

void PlateEditorWidget::on_actionGroup_As_Unknown_triggered()
{
    makeGroupFromSelected(CGroupData::Unknown);
}

void PlateEditorWidget::on_actionClear_Wells_triggered()
{
    // The map widget clears the selected wells.
    ui->m_plateMap->resetSelectedWells();
}

// Cut, copy and paste act on wells only while the map has the focus: with
// the focus elsewhere (the side panel, the tool bar's filter box) the keys
// are not meant for the wells.
void PlateEditorWidget::on_actionCut_triggered()
{
    if (ui->m_plateMap->hasFocus())
        cutPlateWells();
}

void PlateEditorWidget::on_actionCopy_triggered()
{
    if (ui->m_plateMap->hasFocus())
        copyPlateWells();
}

void PlateEditorWidget::on_actionPaste_triggered()
{
    if (ui->m_plateMap->hasFocus())
        pastePlateWells();
}

void PlateEditorWidget::on_actionShow_Replicates_triggered()
{
    // Both filters change, so switching table pages keeps the setting.
    m_singleFilter->setShowReplicates(true);
    m_multiFilter->setShowReplicates(true);
}

void PlateEditorWidget::on_actionHide_Replicates_triggered()
{
    m_singleFilter->setShowReplicates(false);
    m_multiFilter->setShowReplicates(false);
}

void PlateEditorWidget::on_actionHide_Right_Panel_triggered()
{
    m_splitterController->toggleRightPanelCollapsed();
}

void PlateEditorWidget::on_actionRenumber_Replicates_triggered()
{
    // Renumbers the whole plate through an undoable command.
    m_test->doCommand(new QRenumberWellsCommand(m_id, m_test->plateList(), nullptr));
}

// ---------------------------------------------------------------------------
// Context menus: parentless, deleted when closed.

void PlateEditorWidget::on_m_plateMap_customContextMenuRequested(const QPoint &point)
{
    // The menu shares the well actions, so they are enabled and disabled as in the tool bar.
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({ui->actionGroup_As_Standard, ui->actionGroup_As_Control, ui->actionGroup_As_Unknown,
                      ui->actionClear_Wells});
    menu->addSeparator();
    menu->addActions({ui->actionCut, ui->actionCopy, ui->actionPaste});
    menu->popup(ui->m_plateMap->mapToGlobal(point));
}

void PlateEditorWidget::showTableMenu(QWidget *viewport, const QPoint &point)
{
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({ui->actionShow_Replicates, ui->actionHide_Replicates});
    menu->popup(viewport->mapToGlobal(point));
}

void PlateEditorWidget::on_m_singleAnalyteTable_customContextMenuRequested(const QPoint &point)
{
    showTableMenu(ui->m_singleAnalyteTable->viewport(), point);
}

void PlateEditorWidget::on_m_multiAnalyteTable_customContextMenuRequested(const QPoint &point)
{
    showTableMenu(ui->m_multiAnalyteTable->viewport(), point);
}

// ---------------------------------------------------------------------------
// Selection

bool PlateEditorWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Each table's model takes the new locale of its own editor.
    if (event->type() == QEvent::LocaleChange) {
        if (watched == ui->m_singleAnalyteTable)
            m_singleModel->setNumberLocale(NumberEditing::editorLocale(ui->m_singleAnalyteTable));
        else if (watched == ui->m_multiAnalyteTable)
            m_multiModel->setNumberLocale(NumberEditing::editorLocale(ui->m_multiAnalyteTable));
    }
    if (event->type() == QEvent::FocusIn
        && (watched == ui->m_singleAnalyteTable || watched == ui->m_multiAnalyteTable)) {
        // At most one selection driven by the user; with the well actions off,
        // the table's own Copy and Paste keys reach it.
        ui->m_plateMap->clearSelection();
        updateButtonState();
    }
    // The base filter sees every event; none is consumed here.
    return GenericTestDataWidget::eventFilter(watched, event);
}

QList<QAction *> PlateEditorWidget::wellActions() const
{
    // The seven actions that updateButtonState enables only while map wells are selected.
    return {ui->actionGroup_As_Standard, ui->actionGroup_As_Control, ui->actionGroup_As_Unknown,
            ui->actionClear_Wells, ui->actionCut, ui->actionCopy, ui->actionPaste};
}

void PlateEditorWidget::updateButtonState()
{
    const bool enabled = hasWellsSelected();
    for (QAction *action : wellActions())
        action->setEnabled(enabled);
}

void PlateEditorWidget::highlightSelectedWellInTable()
{
    const QList<CWellLocation> locations = ui->m_plateMap->selectedLocations();
    if (locations.isEmpty())
        return;
    // The table is found among the children of the current stacked page.
    auto *table = ui->m_tableStackedWidget->currentWidget()->findChild<QTableView *>();
    if (!table || !table->model())
        return;
    table->clearSelection();
    const CWellLocation &last = locations.last();
    // E.g. the last selected well B3 gives B and 3: the row letter and the 1-based column for this
    // location type.
    const QString letter = QString(last.rowAlpha(m_locationType));
    const QString number = QString::number(last.col(m_locationType) + 1);
    QAbstractItemModel *model = table->model();
    // The unformatted values: a display rule could dress the column number.
    for (int row = 0; row < model->rowCount(); ++row) {
        // Columns 0 and 1 are read as the well's row letter and column number.
        if (model->index(row, 0).data(Qt::EditRole).toString() == letter
            && model->index(row, 1).data(Qt::EditRole).toString() == number) {
            // Every matching row is selected and scrolled to; only the last selected well is
            // looked for.
            table->selectRow(row);
            table->scrollTo(model->index(row, 0), QAbstractItemView::EnsureVisible);
        }
    }
}

bool PlateEditorWidget::hasWellsSelected() const
{
    return !ui->m_plateMap->selectedIndexes().isEmpty();
}

void PlateEditorWidget::makeGroupFromSelected(CGroupData::GroupType type)
{
    ui->m_plateMap->groupSelectedWells(type);
}

void PlateEditorWidget::setPlateMapModel(QPlateMapModel *model)
{
    m_plateMapModel = model;
    ui->m_plateMap->setModel(model);
}

QString PlateEditorWidget::quadrantSuffix(const CWellLocation::LocationType &type) const
{
    // Types outside Quad1 to Quad4 have no suffix, and neither does a quadrant with an empty name;
    // e.g. a quadrant name Q1 gives " (Q1)".
    if (type < CWellLocation::Quad1 || type > CWellLocation::Quad4)
        return QString();
    const CPlateData *plate = m_test->plateList()->find(m_id);
    const QString name = plate ? plate->quadName(type) : QString();
    return name.isEmpty() ? QString() : QStringLiteral(" (") + name + QStringLiteral(")");
}

void PlateEditorWidget::plateSizeChanged()
{
    // A whole-plate page stays valid at any size; a quadrant page becomes invalid once the plate
    // is no longer 384 wells.
    if (m_locationType == CWellLocation::WholePlate)
        return;
    const CPlateData *plate = m_test->plateList()->find(m_id);
    if (plate && plate->plateSize() != CPlateData::Plate384)
        emit dataNoLongerValid();
}

// ---------------------------------------------------------------------------
// Cut, copy and paste of wells

void PlateEditorWidget::copyPlateWells()
{
    const QList<QModelIndex> selected = ui->m_plateMap->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Offsets are measured from the top-left of the selection, with the column difference as x and
    // the row difference as y. E.g. anchor at row 1, column 2 and a well at row 3, column 2 give
    // (0, 2).
    const QModelIndex anchor = ui->m_plateMap->topLeftSelection();
    QList<QPoint> offsets;
    QList<CWellData> wells;
    for (const QModelIndex &index : selected) {
        offsets.append(QPoint(index.column() - anchor.column(), index.row() - anchor.row()));
        // The model returns the CWellData itself under the display role.
        wells.append(m_plateMapModel->data(index, Qt::DisplayRole).value<CWellData>());
    }
    auto *mime = new QMimeData;
    mime->setData(CopiedWells::MIME_FORMAT, CopiedWells::write(offsets, wells));
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

void PlateEditorWidget::pastePlateWells()
{
    if (ui->m_plateMap->selectedIndexes().isEmpty())
        return;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(CopiedWells::MIME_FORMAT))
        return;
    QList<CopiedWells::Entry> entries = CopiedWells::read(mime->data(CopiedWells::MIME_FORMAT));
    // Values of analytes that this test lacks are dropped from the copied wells.
    CopiedWells::keepAnalytes(entries, m_test->analyteList()->ids());
    // Only the top-left of the current selection is used; the pasted shape comes from the
    // clipboard's offsets.
    const QModelIndex anchor = ui->m_plateMap->topLeftSelection();
    const int rows = m_plateMapModel->rowCount();
    const int columns = m_plateMapModel->columnCount();
    QMap<CWellLocation, CWellData> targets;
    for (const CopiedWells::Entry &entry : entries) {
        // Offsets come from outside: add in 64 bits so no sum overflows.
        const qint64 row = qint64(anchor.row()) + entry.offset.y();
        const qint64 column = qint64(anchor.column()) + entry.offset.x();
        // Wells that would land outside the map are dropped without notice.
        if (row < 0 || row >= rows || column < 0 || column >= columns)
            continue;
        // Entries reaching the same location overwrite each other in the map.
        targets.insert(CWellLocation(int(row), int(column), m_locationType), entry.well);
    }
    const CPlateData *plate = m_test->plateList()->find(m_id);
    // Nothing is queued when nothing lands or the paste would leave the plate unchanged, so no
    // empty step reaches the undo history.
    if (targets.isEmpty() || !plate || !pasteChangesPlate(*plate, targets))
        return;
    m_test->doCommand(new QPasteWellDataCommand(m_id, targets, m_test->plateList(), nullptr));
}

void PlateEditorWidget::cutPlateWells()
{
    copyPlateWells();
    // The wells are cleared after copying, so the clipboard holds them as they were.
    ui->m_plateMap->resetSelectedWells();
}
