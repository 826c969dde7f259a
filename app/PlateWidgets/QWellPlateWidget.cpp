/*
 * Wraps the plate table view with a plate map model, the run-status well delegate and a modal
 * group dialog. Its own list of selected indexes follows the view's selection changes and is
 * cleared on every model reset. Grouping takes two steps: groupSelectedWells fills and shows the
 * dialog, and its accepted signal leads to groupDialogAccepted, which issues a grouping command
 * through the test and clears the selection. A model is deleted here only when it has no QObject
 * parent.
 */
#include "QWellPlateWidget.h"
#include "ui_QWellPlateWidget.h"

#include "CPlates.h"
#include "CTest.h"
#include "DecimalNumberDelegate.h"
#include "EditReplicatesDialog.h"
#include "QGroupWellsCommand.h"
#include "QPlateMapModel.h"
#include "QRunWellPlateDataDelegate.h"

#include <QDebug>
#include <QHeaderView>
#include <QMenu>

QWellPlateWidget::QWellPlateWidget(QWidget *parent) : QWidget(parent), ui(new Ui::QWellPlateWidget)
{
    ui->setupUi(this);
    // An empty 96-well plate of a private template until the owner sets
    // its model.
    auto test = QSharedPointer<CTest>::create(QSharedPointer<SecurityPolicy>(),
                                              QSharedPointer<CInstrumentConfigurationFile>(),
                                              QSharedPointer<CUserConfigurationFile>(), true);
    // add returns the new plate's id, which the model then shows.
    const int plateId = test->plateList()->add();
    // Made without a parent, so setModel or the destructor deletes it.
    m_model = new QPlateMapModel(test, plateId, nullptr, CWellLocation::WholePlate);
    ui->tableView->setModel(m_model);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableView->setItemDelegate(new QRunWellPlateDataDelegate(ui->tableView));
    ui->tableView->viewport()->setAttribute(Qt::WA_MouseTracking);
    setFocusProxy(ui->tableView);

    m_groupDialog = new EditReplicatesDialog(this);
    m_groupDialog->setModal(true);
    // Only acceptance is handled; a rejected dialog changes nothing.
    connect(m_groupDialog, &QDialog::accepted, this, &QWellPlateWidget::groupDialogAccepted);
    connectModel();
}

QWellPlateWidget::~QWellPlateWidget()
{
    // The view must let go of the model before a parentless one is deleted.
    QPlateMapModel *model = m_model;
    if (model && !model->parent())
        delete model;
    delete ui;
}

void QWellPlateWidget::connectModel()
{
    // The view makes a new selection model each time a model is set, so setModel calls this again.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QWellPlateWidget::handleSelectionChanged);
    // A reset can change the grid's size, so the stored indexes are dropped with the view's
    // selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &QWellPlateWidget::clearSelection);
}

void QWellPlateWidget::connectCustomContextMenu(QMenu *menu)
{
    if (!menu)
        return;
    ui->tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_contextMenu = menu;
    // UniqueConnection means a second call only swaps the menu; the slot is not connected twice.
    connect(ui->tableView, &QWidget::customContextMenuRequested, this,
            &QWellPlateWidget::ui_tableView_customContextMenuRequested, Qt::UniqueConnection);
}

void QWellPlateWidget::ui_tableView_customContextMenuRequested(const QPoint &point)
{
    qDebug() << "QWellPlateWidget::on_ui_tableView_customContextMenuRequested: " << point;
    if (m_contextMenu)
        m_contextMenu->popup(ui->tableView->viewport()->mapToGlobal(point));
}

void QWellPlateWidget::setModel(QPlateMapModel *model)
{
    QPlateMapModel *oldModel = m_model;
    QItemSelectionModel *oldSelection = ui->tableView->selectionModel();
    m_model = model;
    // The view builds a new selection model here. The old one is deleted just below, and the
    // stored indexes, which belong to the old model, are dropped.
    ui->tableView->setModel(model);
    m_selectedIndexes.clear();
    m_groupDialog->setDelegate(new DecimalNumberDelegate(true, this));
    delete oldSelection;
    // The old model is deleted only if it differs from the new one and no parent owns it.
    if (oldModel && oldModel != model && !oldModel->parent())
        delete oldModel;
    if (m_model)
        connectModel();
}

QPlateMapModel *QWellPlateWidget::model() const
{
    return m_model;
}

void QWellPlateWidget::setRowSkip(int skip)
{
    ui->tableView->setRowSkip(skip);
}

void QWellPlateWidget::setColumnSkip(int skip)
{
    ui->tableView->setColumnSkip(skip);
}

void QWellPlateWidget::setGroupMode(QGroupOptionsWidget::NewGroupMode mode)
{
    m_groupMode = mode;
}

void QWellPlateWidget::setSelectionMode(QAbstractItemView::SelectionMode mode)
{
    ui->tableView->setSelectionMode(mode);
}

void QWellPlateWidget::setCurrentIndex(int row, int column)
{
    if (!m_model)
        return;
    // Select with Current adds the cell without clearing the current selection.
    ui->tableView->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Current);
}

QModelIndex QWellPlateWidget::currentIndex() const
{
    return ui->tableView->selectionModel()->currentIndex();
}

QList<QModelIndex> QWellPlateWidget::selectedIndexes() const
{
    // In the order the cells were selected, not in grid order.
    return m_selectedIndexes;
}

QList<CWellLocation> QWellPlateWidget::selectedLocations() const
{
    return m_model ? m_model->toLocations(m_selectedIndexes) : QList<CWellLocation>();
}

QModelIndex QWellPlateWidget::topLeftSelection() const
{
    const QItemSelection selection = ui->tableView->selectionModel()->selection();
    // The top-left of the first selection range, which is not always the topmost-leftmost selected
    // cell.
    return selection.isEmpty() ? QModelIndex() : QModelIndex(selection.first().topLeft());
}

bool QWellPlateWidget::hasFocus() const
{
    return ui->tableView->hasFocus();
}

void QWellPlateWidget::setItemDelegate(QAbstractItemDelegate *delegate)
{
    ui->tableView->setItemDelegate(delegate);
}

void QWellPlateWidget::clearSelection()
{
    ui->tableView->selectionModel()->clear();
    m_selectedIndexes.clear();
}

void QWellPlateWidget::setSelectedIndices(const QList<QModelIndex> &indexes)
{
    clearSelection();
    if (indexes.isEmpty() || !m_model)
        return;
    QItemSelectionModel *selection = ui->tableView->selectionModel();
    for (const QModelIndex &index : indexes)
        selection->select(index, QItemSelectionModel::Select);
    // The last index given becomes the current cell.
    selection->setCurrentIndex(m_model->index(indexes.last().row(), indexes.last().column()),
                               QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void QWellPlateWidget::handleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Each deselected index removes one entry, and the newly selected ones are appended.
    for (const QModelIndex &index : deselected.indexes())
        m_selectedIndexes.removeOne(index);
    m_selectedIndexes.append(selected.indexes());
    emit selectionChanged();
}

void QWellPlateWidget::groupSelectedWells(CGroupData::GroupType type)
{
    if (m_selectedIndexes.isEmpty() || !m_model)
        return;
    QString name;
    if (m_groupMode == QGroupOptionsWidget::Append)
        name = m_lastGroupNames.value(type);
    if (name.isEmpty())
        name = m_model->nextAvailableGroupName(type);
    m_groupDialog->setDilutionModel(m_model->createDilutionModel());
    m_groupDialog->InitializeDialog(name, m_model->groupsOnPlate(type), type, selectedLocations(),
                                    m_selectedIndexes.size());
    m_groupDialog->adjustSize();
    m_groupDialog->show();
    m_groupDialog->raise();
    m_groupDialog->activateWindow();
}

void QWellPlateWidget::groupDialogAccepted()
{
    if (!m_model)
        return;
    const QList<CWellLocation> locations = m_groupDialog->locations();
    const QString name = m_groupDialog->groupName();
    const CGroupData::GroupType type = m_groupDialog->type();
    const CReplicateData pattern = m_groupDialog->replicateData();
    // Remembered per type for Append mode.
    m_lastGroupNames.insert(type, name);
    QSharedPointer<CTest> test = m_model->test();
    test->doCommand(new QGroupWellsCommand(m_model->plateId(), name, type, locations, pattern, test, nullptr));
    clearSelection();
}

void QWellPlateWidget::resetSelectedWells()
{
    if (m_model)
        m_model->resetSelectedWells(m_selectedIndexes);
    // The selection is cleared even when there is no model.
    clearSelection();
}
