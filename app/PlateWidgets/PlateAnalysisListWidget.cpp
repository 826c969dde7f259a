/*
 * Builds the side tree of plates from a QPlateGroupTreeModel and turns each chosen row into a
 * showPlateMapEditor request through handleActivated. That method reads the row's depth: plates at
 * the top, then quadrants (rows with a plate id) or groups below them, then groups under
 * quadrants. A QTestDataListController follows the view's selection model and decides where the
 * remove action applies, so it must exist before setEditable or setModel run. Event filters on the
 * tree and its viewport hold back a current-row change made during a left press until the release,
 * while key presses act at once. The context menu of a group row queues commands on the test that
 * add the group to an experiment.
 */
#include "PlateAnalysisListWidget.h"
#include "ui_PlateAnalysisListWidget.h"

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QPlateGroupTreeModel.h"
#include "QTestDataListController.h"
#include "QWellLocationRenderingDelegate.h"

#include <QMenu>
#include <QMouseEvent>

namespace {

// Rows 0 to 3 under a 384-well plate are its quadrants.
CWellLocation::LocationType quadrantOfRow(int row)
{
    // Row 2 gives LocationType(3); row 4 or -1 falls back to WholePlate, so any row outside 0 to 3
    // means the whole plate.
    return row >= 0 && row <= 3 ? CWellLocation::LocationType(row + 1) : CWellLocation::WholePlate;
}

QString quoted(const QString &text)
{
    // Used for action texts, e.g. Plate A becomes "Plate A" with the quotes.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

PlateAnalysisListWidget::PlateAnalysisListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PlateAnalysisListWidget)
{
    ui->setupUi(this);
    // The delegate's line edit stops at 100 characters.
    ui->treeView->setItemDelegate(new QWellLocationRenderingDelegate(ui->treeView));
    // Built on the view's first selection model; setModel hands the controller each later one
    // before the old one is deleted.
    m_controller = new QTestDataListController(ui->treeView->selectionModel(), this);
    m_controller->setActionRequiresValidSelection(ui->actionRemove_Plate);
    // Must follow the controller's creation, since setEditable configures the remove action
    // through it.
    setEditable(true);
    ui->m_plateActionsWidget->hide();
    setFocusProxy(ui->treeView);
    // Key presses reach the tree itself, while mouse presses reach its viewport, so both are
    // watched.
    ui->treeView->installEventFilter(this);
    ui->treeView->viewport()->installEventFilter(this);
}

PlateAnalysisListWidget::~PlateAnalysisListWidget()
{
    // The tree outlives the form's pointers while the children go.
    ui->treeView->viewport()->removeEventFilter(this);
    ui->treeView->removeEventFilter(this);
    delete ui;
}

void PlateAnalysisListWidget::setTest(QSharedPointer<CTest> test)
{
    // Held so the old model goes only after the view has switched to the new one; the check below
    // deletes it only when this widget is its parent, so a model a caller owns is left alone.
    QPlateGroupTreeModel *old = m_model;
    m_test = test;
    setModel(new QPlateGroupTreeModel(test, this));
    // Later: queued signals of the old tree may still be on their way.
    if (old && old->QObject::parent() == this)
        old->deleteLater();
}

void PlateAnalysisListWidget::setModel(QPlateGroupTreeModel *model)
{
    m_model = model;
    // A new model gives the view a fresh selection model and leaves the old one alive, so it is
    // kept here to be deleted by hand.
    QItemSelectionModel *oldSelection = ui->treeView->selectionModel();
    ui->treeView->setModel(model);
    // The controller lets go of the old selection model before it goes.
    m_controller->setSelectionModel(ui->treeView->selectionModel());
    // Setting the same model again keeps the same selection model, which must then not be deleted.
    if (oldSelection && oldSelection != ui->treeView->selectionModel())
        delete oldSelection;
    // With no model the view is empty and nothing is connected.
    if (!model)
        return;
    // Newly inserted rows open their parent at once; the view is the context, so the connection
    // ends with it.
    connect(model, &QAbstractItemModel::rowsInserted, ui->treeView,
            [view = ui->treeView](const QModelIndex &parent) { view->expand(parent); });
    // Connected anew for each selection model; the previous connection went with the deleted one.
    connect(ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &PlateAnalysisListWidget::currentRowChanged);
    ui->treeView->expandAll();
}

QPlateGroupTreeModel *PlateAnalysisListWidget::model() const
{
    return m_model;
}

void PlateAnalysisListWidget::setEditable(bool editable)
{
    m_editable = editable;
    // All three depths are enabled first and then narrowed: editable leaves only depth 0 enabled,
    // read-only leaves none.
    m_controller->enableActionForDepths(ui->actionRemove_Plate, {0, 1, 2});
    m_controller->disableActionForDepths(ui->actionRemove_Plate, editable ? QList<int>{1, 2} : QList<int>{0, 1, 2});
    // Every QAction child of this widget, the form's actions included, takes the same enabled
    // state.
    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions)
        action->setEnabled(editable);
}

void PlateAnalysisListWidget::selectPlate(int row)
{
    if (!m_model)
        return;
    // Row under the root, i.e. a plate.
    const QModelIndex index = m_model->index(row, 0);
    ui->treeView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    handleActivated(index);
}

void PlateAnalysisListWidget::clearSelection()
{
    ui->treeView->clearSelection();
}

QModelIndex PlateAnalysisListWidget::currentIndex() const
{
    const QItemSelectionModel *selection = ui->treeView->selectionModel();
    if (!selection || !selection->hasSelection())
        return QModelIndex();
    const QModelIndexList selected = selection->selectedIndexes();
    // The first selected cell is mapped to column 0, so callers get the row's first-column index
    // whatever column was clicked.
    return selected.isEmpty() ? QModelIndex() : selected.first().siblingAtColumn(0);
}

QString PlateAnalysisListWidget::selectedPlateName() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

bool PlateAnalysisListWidget::isPlate(const QModelIndex &index) const
{
    return !index.parent().isValid();
}

bool PlateAnalysisListWidget::isGroup(const QModelIndex &index) const
{
    // Any row without a PlateIdRole value counts as a group; the depth is not checked.
    return !index.data(CUserRoles::PlateIdRole).isValid();
}

CWellLocation::LocationType PlateAnalysisListWidget::locationTypeForIndex(const QModelIndex &index) const
{
    // Only the row number counts, e.g. the third child gives LocationType(3).
    return quadrantOfRow(index.row());
}

void PlateAnalysisListWidget::updateRemoveActionText(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Plate rows name the plate in the action text; deeper rows blank it; an invalid index keeps
    // the previous text.
    if (!index.parent().isValid())
        ui->actionRemove_Plate->setText(QStringLiteral("Remove ") + quoted(index.data(Qt::DisplayRole).toString()));
    else
        ui->actionRemove_Plate->setText(QString());
}

bool PlateAnalysisListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->treeView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A left press or double-click starts a new press and forgets any row stored by an
            // earlier one.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_pressing = true;
                m_pressedCurrent = QPersistentModelIndex();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_pressing && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // A click: choose the row the press made current (the view's
                // clicked signal follows when the release is on that row).
                m_pressing = false;
                const QModelIndex pressed = m_pressedCurrent;
                m_pressedCurrent = QPersistentModelIndex();
                // A current-row change during the press is chosen now; with none stored, nothing
                // happens here.
                if (pressed.isValid())
                    handleActivated(pressed);
            }
            break;
        case QEvent::MouseMove:
            // The button is up: a drag took the release elsewhere.
            if (!(static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
                m_pressing = false;
                m_pressedCurrent = QPersistentModelIndex();
            }
            break;
        default:
            break;
        }
    } else if (watched == ui->treeView && event->type() == QEvent::KeyPress) {
        // Keyboard navigation chooses at once, whatever a drag left behind.
        m_pressing = false;
        m_pressedCurrent = QPersistentModelIndex();
    }
    // Events are never consumed; the base filter gets every one.
    return QWidget::eventFilter(watched, event);
}

void PlateAnalysisListWidget::currentRowChanged(const QModelIndex &current)
{
    // During a press the row is only remembered; a persistent index follows the row through
    // inserts and removals until release.
    if (m_pressing) {
        m_pressedCurrent = current;
        return;
    }
    handleActivated(current);
}

void PlateAnalysisListWidget::handleActivated(const QModelIndex &index)
{
    updateRemoveActionText(index);
    // An invalid index gives empty text and no parent, so the first branch sets an empty plate
    // name and nothing is emitted.
    const QString text = index.data(Qt::DisplayRole).toString();
    const QModelIndex parent = index.parent();
    QString plateName;
    CWellLocation::LocationType location = CWellLocation::WholePlate;
    QString groupName;
    if (!parent.isValid()) {
        plateName = text;
    } else if (!parent.parent().isValid()) {
        plateName = parent.data(Qt::DisplayRole).toString();
        if (index.data(CUserRoles::PlateIdRole).isValid())
            location = quadrantOfRow(index.row());
        else
            groupName = text;
    } else {
        // Depth 2: e.g. group Std1 under the second quadrant of Plate A emits (Plate A,
        // LocationType(2), Std1).
        plateName = parent.parent().data(Qt::DisplayRole).toString();
        location = quadrantOfRow(parent.row());
        groupName = text;
    }
    if (!plateName.isEmpty())
        emit showPlateMapEditor(plateName, location, groupName);
}

void PlateAnalysisListWidget::on_treeView_activated(const QModelIndex &index)
{
    handleActivated(index);
}

void PlateAnalysisListWidget::on_treeView_clicked(const QModelIndex &index)
{
    handleActivated(index);
}

void PlateAnalysisListWidget::on_treeView_customContextMenuRequested(const QPoint &point)
{
    // Empty space gives an invalid index.
    const QModelIndex index = ui->treeView->indexAt(point);
    // A right click also asks for the row's page, even when no menu follows.
    handleActivated(index);
    if (!m_editable || !index.isValid() || !m_test)
        return;

    // Parentless and deleted when it closes, with its sub-menus; every entry
    // carries copies of what its command needs.
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = index.data(Qt::DisplayRole).toString();
    ui->actionRename->setText(QStringLiteral("Rename ") + quoted(name));
    menu->addAction(ui->actionRename);

    // Only group rows get the adding sub-menus; other rows offer just Rename.
    if (!index.data(CUserRoles::PlateIdRole).isValid()) {
        const CGroupData group = index.data(CUserRoles::GroupDataRole).value<CGroupData>();
        CExperiments *experiments = m_test->experimentList();
        // The lambdas hold their own shared pointer, so a later setTest does not change which test
        // their commands go to.
        QSharedPointer<CTest> test = m_test;
        // Standard curve groups list each experiment whose available standard names include the
        // group's name.
        if (group.type() == CGroupData::StandardCurve) {
            auto *curves = new QMenu(QStringLiteral("Add as Standard Curve"), menu);
            for (int position = 0; position < experiments->size(); ++position) {
                const int experimentId = experiments->idAt(position);
                if (!test->availableStandardNamesForExperiment(experimentId).contains(name))
                    continue;
                QAction *action = curves->addAction(experiments->find(experimentId)->name());
                connect(action, &QAction::triggered, this, [test, experimentId, name] {
                    test->doCommand(new QAddStandardCurveCommand(experimentId, test->experimentList(), name,
                                                                 test->analyteList()->newCurveFitMap(), true));
                });
            }
            // Sub-menus with no entries are deleted rather than shown empty.
            if (curves->actions().isEmpty())
                delete curves;
            else
                menu->addMenu(curves);
        }

        // Each experiment's sub-menu lists the standards that do not already hold this group as a
        // sample group; the command gets the standard's position in orderedStandards.
        auto *samples = new QMenu(QStringLiteral("Add as Sample Group"), menu);
        // The colour depends only on the group's type.
        const QColor colour = CGroupData::colorForType(group.type());
        for (int position = 0; position < experiments->size(); ++position) {
            const int experimentId = experiments->idAt(position);
            const CExperimentData *experiment = experiments->find(experimentId);
            auto *experimentMenu = new QMenu(experiment->name(), samples);
            const QList<CExperimentCurveItem> standards = experiment->orderedStandards();
            for (int curve = 0; curve < standards.size(); ++curve) {
                if (standards.at(curve).sampleGroups().contains(name))
                    continue;
                QAction *action = experimentMenu->addAction(standards.at(curve).standardName());
                connect(action, &QAction::triggered, this, [test, experimentId, curve, name, colour] {
                    test->doCommand(
                        new QAddSampleGroupCommand(experimentId, test->experimentList(), curve, name, colour));
                });
            }
            if (experimentMenu->actions().isEmpty())
                delete experimentMenu;
            else
                samples->addMenu(experimentMenu);
        }
        if (samples->actions().isEmpty())
            delete samples;
        else
            menu->addMenu(samples);
    }
    // popup does not block; the menu deletes itself, and its sub-menus with it, when it closes.
    menu->popup(ui->treeView->viewport()->mapToGlobal(point));
}

void PlateAnalysisListWidget::on_actionRename_triggered()
{
    // Edits the selected row, which is not always the row the context menu was opened on.
    const QModelIndex index = currentIndex();
    if (index.isValid())
        ui->treeView->edit(index);
}

void PlateAnalysisListWidget::on_actionCreate_New_Plate_triggered()
{
    // The new plate is appended after the last row; its name and content come from the model.
    if (m_model)
        m_model->insertRows(m_model->rowCount(), 1);
}

void PlateAnalysisListWidget::on_actionRemove_Plate_triggered()
{
    const QModelIndex index = currentIndex();
    // Read before removal, since the selection changes once the row is gone.
    const QString name = selectedPlateName();
    // Only top-level rows are removed; the signal goes out only when the model reports success.
    if (m_model && index.isValid() && !index.parent().isValid() && !name.isEmpty()
        && m_model->removeRows(index.row(), 1))
        emit plateRemoved(name);
    // The text follows whatever row became selected after the removal.
    updateRemoveActionText(currentIndex());
}
