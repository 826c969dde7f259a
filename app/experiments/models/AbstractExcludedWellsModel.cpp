/*
 * Base of the excluded-wells tree models: the constructor writes one title per column into the
 * root and makes a scheduler whose rebuild reruns populateModel. start builds the rows once and
 * then routes plate data, group-rename and analyte-rename signals to that scheduler. populateModel
 * empties the root inside a model reset and lets the subclass's fillRows append rows. Each row
 * keeps its plate id and location under roles in column 0; plateIdOf and locationOf read them back
 * when clearOutliers gathers the exclusions to restore.
 */
#include "AbstractExcludedWellsModel.h"

#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserRoles.h"
#include "ExperimentPermissions.h"
#include "MultiPlateSelectOutliersCommand.h"
#include "OutlierWell.h"
#include "RebuildScheduler.h"
#include "SecurityPolicy.h"

#include <QUndoCommand>

AbstractExcludedWellsModel::AbstractExcludedWellsModel(QSharedPointer<CTest> test, const QList<QString> &titles,
                                                       QObject *parent)
    : QTreeModel(parent)
    , m_test(std::move(test))
    , m_root(new CTreeItem(nullptr))
    , m_scheduler(new RebuildScheduler([this] { populateModel(); }, this))
{
    for (int column = 0; column < titles.size(); ++column)
        m_root->setData(column, titles.at(column), Qt::DisplayRole);
}

AbstractExcludedWellsModel::~AbstractExcludedWellsModel()
{
    delete m_root;
}

void AbstractExcludedWellsModel::start()
{
    // Without a test nothing is built or connected, so the model stays empty and never rebuilds.
    if (!m_test)
        return;
    populateModel();
    CPlates *plates = m_test->plateList();
    connect(plates, &CTestDataManager::dataChanged, m_scheduler, &RebuildScheduler::request);
    connect(plates, &CPlates::groupRenamed, m_scheduler, &RebuildScheduler::request);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, m_scheduler, &RebuildScheduler::request);
}

CTreeItem *AbstractExcludedWellsModel::root() const
{
    return m_root;
}

RebuildScheduler *AbstractExcludedWellsModel::rebuildScheduler() const
{
    return m_scheduler;
}

bool AbstractExcludedWellsModel::mayMarkOutliers() const
{
    return m_test && m_test->securityPolicy()
        && m_test->securityPolicy()->hasPermission(ExperimentPermissions::MarkOutliers);
}

void AbstractExcludedWellsModel::populateModel()
{
    beginResetModel();
    // The old rows are removed between the begin and end of the reset, so views never see a
    // half-built tree; with no test the model is left empty.
    m_root->removeAllChildren();
    if (m_test)
        fillRows();
    endResetModel();
}

bool AbstractExcludedWellsModel::isListable(const CWellData &well)
{
    return well.group().type() != CGroupData::Blank;
}

QMap<int, QList<QVariant>> AbstractExcludedWellsModel::leadingCells(int plateId, const CPlateData &plate,
                                                                   const CWellLocation &location,
                                                                   const CWellData &well)
{
    QMap<int, QList<QVariant>> cells;
    cells[Qt::DisplayRole] = {plate.name(), location.toString(CWellLocation::WholePlate), well.replicateGroup(),
                              well.group().name(), well.sampleID()};
    cells[CUserRoles::PlateIdRole] = {plateId};
    cells[CUserRoles::WellLocationRole] = {QVariant::fromValue(location)};
    return cells;
}

int AbstractExcludedWellsModel::plateIdOf(const QModelIndex &index)
{
    return index.siblingAtColumn(0).data(CUserRoles::PlateIdRole).toInt();
}

CWellLocation AbstractExcludedWellsModel::locationOf(const QModelIndex &index)
{
    return index.siblingAtColumn(0).data(CUserRoles::WellLocationRole).value<CWellLocation>();
}

bool AbstractExcludedWellsModel::runCommand(QUndoCommand *command)
{
    // A refused command is deleted here, so a caller hands it over and must not use it after this
    // call.
    if (!mayMarkOutliers()) {
        delete command;
        return false;
    }
    return m_test->doCommand(command);
}

void AbstractExcludedWellsModel::clearOutliers(const QModelIndexList &indexes)
{
    if (!mayMarkOutliers())
        return;
    // Exclusions are grouped by plate id so that one command covers every plate; e.g. indexes on
    // plates 3, 3 and 5 give two entries, holding two wells and one well.
    QMap<int, QList<OutlierWell>> marks;
    for (const QModelIndex &index : indexes) {
        // Invalid indexes and those of another model are skipped, as are indexes the subclass maps
        // to -1.
        if (!index.isValid() || index.model() != this)
            continue;
        const int analyteId = clearedAnalyte(index);
        if (analyteId < 0)
            continue;
        // Every restored well gets an empty reason.
        marks[plateIdOf(index)].append(OutlierWell(analyteId, locationOf(index), QString()));
    }
    if (marks.isEmpty())
        return;
    // The command notes each well's mark and reason before it restores it,
    // so undo gives back the reasons too.
    auto *command = new MultiPlateSelectOutliersCommand(marks, m_test->plateList());
    // false makes the command restore the listed wells instead of excluding them.
    command->setShouldExclude(false);
    command->setText(tr("Modify Outliers"));
    // doCommand is called directly: the permission was already checked at the top.
    m_test->doCommand(command);
}
