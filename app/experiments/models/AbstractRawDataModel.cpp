/*
 * Shared base of the raw-data tables. The constructor gives the model a RebuildScheduler whose
 * rebuild is refresh(). start() either builds the rows at once or leaves the scheduler suspended
 * with a request pending, then routes the plate and analyte managers' change signals to the
 * scheduler and rule changes to determineFlaggedWells(). refresh() and populateModel() run the
 * subclass's fillRows() (and, for refresh, evaluateFlags()) inside one model reset with signals
 * blocked. Batch exclusion and other undo commands reach the test only when its security policy
 * grants MarkOutliers.
 */
#include "AbstractRawDataModel.h"

#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "ExperimentPermissions.h"
#include "FlagDataRule.h"
#include "MultiPlateSelectOutliersCommand.h"
#include "OutlierWell.h"
#include "RebuildScheduler.h"
#include "SecurityPolicy.h"
#include "WellDataItem.h"

#include <QSignalBlocker>
#include <QUndoCommand>

namespace {
// The count numColumnsToSkip() reports: the first four cells of each row are the well's leading
// cells, before any value column.
const int LEADING_COLUMNS = 4;
}

AbstractRawDataModel::AbstractRawDataModel(QSharedPointer<CTest> test, QObject *parent)
    : QStandardItemModel(parent)
    , m_test(std::move(test))
    , m_warningIcon(QStringLiteral(":/resources/warn-triangle.png"))
    , m_checkedIcon(QStringLiteral(":/resources/icons8-checked-48.png"))
    , m_flagIcon(FlagDataRule::FLAG_ICON_PATH)
    , m_scheduler(new RebuildScheduler([this] { refresh(); }, this))
{
}

AbstractRawDataModel::~AbstractRawDataModel() = default;

void AbstractRawDataModel::start(Rows rows)
{
    // Without a test nothing is connected and no rows are built; the model keeps only its headers.
    if (!m_test)
        return;
    if (rows == Rows::Now) {
        refresh();
    } else {
        // Whoever asked for this resumes the scheduler when the rows are wanted.
        m_scheduler->setSuspended(true);
        m_scheduler->request();
    }
    CPlates *plates = m_test->plateList();
    // Plate data and name changes and analyte renames go through the scheduler rather than to
    // refresh() directly, so its suspension also holds them back.
    connect(plates, &CTestDataManager::dataChanged, m_scheduler, &RebuildScheduler::request);
    connect(plates, &CTestDataManager::nameChanged, m_scheduler, &RebuildScheduler::request);
    // A rule change re-evaluates the rows there are; it never rebuilds them.
    connect(m_test->userConfigurationFile().data(), &CUserConfigurationFile::autoFlagRulesChanged, this,
            &AbstractRawDataModel::determineFlaggedWells);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, m_scheduler, &RebuildScheduler::request);
}

int AbstractRawDataModel::numColumnsToSkip() const
{
    return LEADING_COLUMNS;
}

RebuildScheduler *AbstractRawDataModel::rebuildScheduler() const
{
    return m_scheduler;
}

bool AbstractRawDataModel::mayMarkOutliers() const
{
    // A null test or a null policy counts as no permission.
    return m_test && m_test->securityPolicy()
        && m_test->securityPolicy()->hasPermission(ExperimentPermissions::MarkOutliers);
}

// One reset for the whole table: the proxies and views above re-sort and
// re-measure once, not once per row or cell.
void AbstractRawDataModel::populateModel()
{
    beginResetModel();
    {
        // Blocked signals keep the per-row insert and change signals of removeRows and fillRows
        // from reaching views; the blocker ends before endResetModel() so that the reset itself is
        // still announced.
        const QSignalBlocker blocker(this);
        removeRows(0, rowCount());
        fillRows();
    }
    endResetModel();
}

void AbstractRawDataModel::determineFlaggedWells()
{
    {
        const QSignalBlocker blocker(this);
        evaluateFlags();
    }
    // One dataChanged over the whole table; the guard avoids asking for index(-1, -1) on an empty
    // model.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void AbstractRawDataModel::refresh()
{
    beginResetModel();
    {
        const QSignalBlocker blocker(this);
        removeRows(0, rowCount());
        fillRows();
        evaluateFlags();
    }
    endResetModel();
}

bool AbstractRawDataModel::isListed(const CWellData &well)
{
    // A well with NoRunStatus or in a Blank group gets no row.
    return well.getRunStatus() != CWellData::NoRunStatus && well.group().type() != CGroupData::Blank;
}

bool AbstractRawDataModel::evaluateFlag(WellDataItem *cell, const QString &column) const
{
    // A value the well lacks is no number: nothing to compare.
    const QVariant value = cell->data(Qt::DisplayRole);
    // An invalid display value unflags the cell; a valid one is compared as a double against the
    // rules for this column name.
    if (value.isValid()) {
        const QPair<bool, QString> match = m_test->checkValueAgainstFlagRules(value.toDouble(), column);
        if (match.first) {
            cell->flagItem(match.second, m_flagIcon);
            return true;
        }
    }
    cell->unflagItem();
    return false;
}

void AbstractRawDataModel::excludeFlaggedCells(int first, int last,
                                               const std::function<bool(const WellDataItem *)> &accept)
{
    if (!mayMarkOutliers())
        return;
    // Marks are grouped by plate id so that one command, and thus one undo step, covers every
    // plate.
    QMap<int, QList<OutlierWell>> marks;
    const int rows = rowCount();
    for (int column = first; column <= last; ++column) {
        for (int row = 0; row < rows; ++row) {
            const auto *cell = static_cast<const WellDataItem *>(item(row, column));
            // Item slots without a cell are skipped, and so are cells already marked as outliers,
            // so the well keeps the reason it already has.
            if (!cell || !cell->isFlagged() || cell->isOutlier() || !accept(cell))
                continue;
            marks[cell->plateId()].append(
                OutlierWell(cell->analyteId(), cell->wellLocation(), cell->data(Qt::ToolTipRole).toString()));
        }
    }
    auto *command = new MultiPlateSelectOutliersCommand(marks, m_test->plateList());
    command->setText(tr("Exclude Flagged Wells"));
    m_test->doCommand(command);
}

bool AbstractRawDataModel::runCommand(QUndoCommand *command)
{
    if (!mayMarkOutliers()) {
        // The command is deleted when refused, so the caller must not use it after this call in
        // either case.
        delete command;
        return false;
    }
    return m_test->doCommand(command);
}
