/*
 * Builds and keeps a flat table of raw signal values. It has one row per listed well and
 * raw-signal name, the test's analytes as side-by-side columns, and an Exclude box at the end. The
 * constructor lays out the headers from the analyte names of that moment, then start() leads to
 * fillRows(). fillRows() clones per-well prototype items so that every cell carries the plate id
 * and well location, and analyte cells also carry their analyte id and outlier state.
 * evaluateFlags() reads those roles back to mark flagged cells and to set each row's flag icon and
 * sort key. A check of the Exclude box becomes one undo command that excludes or restores the well
 * for every analyte.
 */
#include "MultiAnalyteRawDataModel.h"

#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "MeasuredValue.h"
#include "OutlierCellEdits.h"
#include "QSelectOutliersCommand.h"
#include "WellDataItem.h"

#include <QHash>

namespace {
// Column that shows a row's flag icon and holds its sort key; the other leading columns are plate,
// location and well ID.
const int FLAG_COLUMN = 0;
const int ALIGN_RIGHT = int(Qt::AlignRight | Qt::AlignVCenter);
}

MultiAnalyteRawDataModel::MultiAnalyteRawDataModel(QSharedPointer<CTest> test, QObject *parent, Rows rows)
    : AbstractRawDataModel(std::move(test), parent)
{
    // Without a test the table has only the four leading columns and Exclude.
    const QStringList analytes = m_test ? m_test->analyteList()->currentNames() : QStringList();
    const QStringList headers =
        QStringList{tr("Flag"), tr("Plate"), tr("Location"), tr("Well ID")} + analytes + QStringList{tr("Exclude")};
    // Worked: analytes A and B give seven headers (Flag, Plate, Location, Well ID, A, B, Exclude),
    // so Exclude sits at column 6, which is what outlierColumn() returns.
    setColumnCount(int(headers.size()));
    for (int column = 0; column < headers.size(); ++column) {
        auto *header = new QStandardItem(headers.at(column));
        // Only the analyte headers are right-aligned, matching the right-aligned analyte cells
        // made in fillRows().
        if (column >= numColumnsToSkip() && column < numColumnsToSkip() + analytes.size())
            header->setData(ALIGN_RIGHT, Qt::TextAlignmentRole);
        setHorizontalHeaderItem(column, header);
    }
    start(rows);
}

MultiAnalyteRawDataModel::~MultiAnalyteRawDataModel() = default;

int MultiAnalyteRawDataModel::outlierColumn() const
{
    // The Exclude box is the last column, as the constructor lays it out.
    return columnCount() - 1;
}

int MultiAnalyteRawDataModel::getOutlierCheckState(const CWellData &well) const
{
    // Over the test's analytes, as the results tree counts: a well excluded
    // for every analyte but with raw values for some only is checked.
    return OutlierCellEdits::excludedForAllState(well, m_test ? m_test->analyteList()->ids() : QList<int>());
}

void MultiAnalyteRawDataModel::fillRows()
{
    const CPlates *plates = m_test ? m_test->plateList() : nullptr;
    // Returning when there are no analytes also keeps raw.constFirst() below from running on an
    // empty list.
    if (!plates || plates->size() == 0 || m_test->analyteList()->size() == 0)
        return;
    const QList<int> analyteIds = m_test->analyteList()->ids();
    for (int plateIndex = 0; plateIndex < plates->size(); ++plateIndex) {
        const CPlateData *plate = plates->at(plateIndex);
        if (!plate)
            continue;
        const int plateId = plates->idAt(plateIndex);
        const QString plateName = plate->name();
        const QList<CWellLocation> locations = plate->locations();
        for (const CWellLocation &location : locations) {
            const CWellData well = plate->wellAt(location);
            // isListed decides which wells get rows; the others are skipped before any item is
            // made.
            if (!isListed(well))
                continue;
            QList<QMap<QString, double>> raw;
            QList<bool> excluded;
            // Starts true and turns false at the first analyte the well is not an outlier for.
            bool excludedForAll = true;
            for (int analyteId : analyteIds) {
                raw.append(well.rawSignalValues(analyteId));
                excluded.append(well.isOutlier(analyteId));
                excludedForAll = excludedForAll && excluded.constLast();
            }
            const Qt::CheckState state = Qt::CheckState(getOutlierCheckState(well));
            const QVariant locationValue = QVariant::fromValue(location);
            // The rows of a well follow the raw-signal names of the first analyte, in the map's
            // key order; for each other analyte every name is looked up and may be missing.
            const QList<QString> names = raw.constFirst().keys();
            // What the cells of the well's rows carry, set once and copied.
            WellDataItem prototype;
            prototype.setData(plateId, CUserRoles::PlateIdRole);
            prototype.setData(locationValue, CUserRoles::WellLocationRole);
            // A well excluded for every analyte has its whole row struck out; a well excluded for
            // some analytes has only those analyte cells struck out below.
            if (excludedForAll)
                prototype.strikeOut();
            // One prototype per analyte column, each a clone of the well prototype plus the
            // analyte's id and outlier state; they are never handed to the model, so qDeleteAll
            // frees them once the well's rows are built.
            QList<WellDataItem *> analytePrototypes;
            for (int a = 0; a < analyteIds.size(); ++a) {
                auto *item = prototype.clone();
                item->setData(analyteIds.at(a), CUserRoles::AnalyteIdRole);
                item->setData(excluded.at(a), CUserRoles::OutlierRole);
                if (excluded.at(a))
                    item->strikeOut();
                item->alignRight();
                analytePrototypes.append(item);
            }
            // Every cell is a fresh clone, so the model gets a separate item per cell; an invalid
            // value leaves the display empty, and the statistic is the name that flag rules are
            // matched against.
            const auto cell = [](const WellDataItem &from, const QVariant &value, const QString &statistic) {
                WellDataItem *item = from.clone();
                if (value.isValid())
                    item->setData(value, Qt::DisplayRole);
                item->setStatistic(statistic);
                return item;
            };
            for (const QString &name : names) {
                QList<QStandardItem *> row;
                // Four leading cells, one per analyte, and the Exclude cell.
                row.reserve(int(analyteIds.size()) + 5);
                WellDataItem *flag = cell(prototype, QVariant(), QString());
                // The flag cell holds the all-analyte exclusion in the same role that analyte
                // cells use for their own outlier state.
                flag->setData(excludedForAll, CUserRoles::OutlierRole);
                row << flag << cell(prototype, plateName, QString())
                    << cell(prototype, location.toString(CWellLocation::WholePlate), QString())
                    << cell(prototype, well.replicateGroup(), QStringLiteral("Well ID"));
                for (int a = 0; a < analyteIds.size(); ++a) {
                    // An analyte that lacks the name, or holds no number for
                    // it, has an empty cell: no value, not 0.
                    const auto value = raw.at(a).constFind(name);
                    const bool held = value != raw.at(a).constEnd() && !MeasuredValue::isAbsent(*value);
                    row << cell(*analytePrototypes.at(a), held ? QVariant(*value) : QVariant(), name);
                }
                WellDataItem *exclude = cell(prototype, QVariant(), QString());
                // Every row of the same well shows the same check state, taken from
                // getOutlierCheckState().
                exclude->setData(state, Qt::CheckStateRole);
                row.append(exclude);
                appendRow(row);
            }
            qDeleteAll(analytePrototypes);
        }
    }
}

void MultiAnalyteRawDataModel::evaluateFlags()
{
    const int rows = rowCount();
    // Analyte columns run from numColumnsToSkip() to columnCount() - 2, the column before Exclude.
    const int first = numColumnsToSkip();
    const int last = columnCount() - 2;
    // Caches per statistic whether any flag rule names it, so isColumnInFlagRules is asked once
    // per name in each pass, not once per cell.
    QHash<QString, bool> named;
    for (int row = 0; row < rows; ++row) {
        // Leading cells are cleared on every pass, since no rule is evaluated on them.
        for (int column = 0; column < first; ++column) {
            if (auto *cell = static_cast<WellDataItem *>(item(row, column)))
                cell->unflagItem();
        }
        bool inUse = false;
        bool excluded = false;
        for (int column = first; column <= last; ++column) {
            auto *cell = static_cast<WellDataItem *>(item(row, column));
            if (!cell)
                continue;
            const QString statistic = cell->statistic();
            auto known = named.constFind(statistic);
            if (known == named.constEnd())
                known = named.insert(statistic, m_test->isColumnInFlagRules(statistic));
            // A cell whose statistic no rule names is cleared, so a flag set under earlier rules
            // does not stay.
            if (!*known) {
                cell->unflagItem();
                continue;
            }
            // A flagged cell of an excluded analyte counts only as excluded; any flagged cell
            // still in use outranks it.
            if (evaluateFlag(cell, statistic)) {
                if (cell->isOutlier())
                    excluded = true;
                else
                    inUse = true;
            }
        }
        // Sort keys order rows with a warning first (0), then rows whose flagged cells are all
        // excluded (1), then unflagged rows (2); for example, a row with one flagged excluded cell
        // and one flagged cell in use gets the warning icon and key 0.
        QStandardItem *flag = item(row, FLAG_COLUMN);
        if (inUse) {
            flag->setData(m_warningIcon, Qt::DecorationRole);
            flag->setData(0, CUserRoles::SortKeyRole);
        } else if (excluded) {
            flag->setData(m_checkedIcon, Qt::DecorationRole);
            flag->setData(1, CUserRoles::SortKeyRole);
        } else {
            flag->setData(QVariant(), Qt::DecorationRole);
            flag->setData(2, CUserRoles::SortKeyRole);
        }
    }
}

Qt::ItemFlags MultiAnalyteRawDataModel::flags(const QModelIndex &index) const
{
    // The box is checkable only in the Exclude column and only for a user allowed to mark
    // outliers; no cell is editable.
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == outlierColumn() && mayMarkOutliers())
        result |= Qt::ItemIsUserCheckable;
    return result;
}

bool MultiAnalyteRawDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A write that matches what the cell already holds in that role makes no command.
    if (!index.isValid() || !m_test || index.data(role) == value)
        return false;
    if (role != Qt::CheckStateRole || index.column() != outlierColumn())
        return false;
    // A partly checked box written by a view counts as not excluded.
    const bool exclude = value.toInt() == Qt::Checked;
    // Worked: a partly checked box (1) given Unchecked yields exclude false and a current value
    // that is not Unchecked, so a command restores the well for every analyte; Checked written
    // onto a checked box returns false.
    const int current = index.data(role).toInt();
    if ((exclude && current == Qt::Checked) || (!exclude && current == Qt::Unchecked))
        return false;
    QMap<CWellLocation, bool> marks;
    // The location comes from the role fillRows() stores on every cell of the row, so the Exclude
    // cell's index names the well.
    marks.insert(index.data(CUserRoles::WellLocationRole).value<CWellLocation>(), exclude);
    // Analyte -1: every analyte of the well.
    return runCommand(new QSelectOutliersCommand(index.data(CUserRoles::PlateIdRole).toInt(), marks,
                                                 m_test->plateList(), -1));
}

void MultiAnalyteRawDataModel::removeAllFlagged(const QString &rawSignalName)
{
    // The range skips the leading columns and Exclude; an empty name matches every analyte cell,
    // otherwise only cells whose statistic equals the name.
    excludeFlaggedCells(numColumnsToSkip(), columnCount() - 2, [&rawSignalName](const WellDataItem *cell) {
        return rawSignalName.isEmpty() || cell->statistic() == rawSignalName;
    });
}
