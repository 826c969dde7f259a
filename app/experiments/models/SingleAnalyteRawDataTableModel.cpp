/*
 * Builds the raw-data table for a test: one row per listed well and analyte, holding plate,
 * location and well-ID columns, then one column per raw-signal name, then a checkable Exclude
 * column and an editable reason. The constructor lays out the headers and records where Exclude
 * and Exclude Reason land before calling start(rows). fillRows builds every row's cells from one
 * prototype per row, so each cell carries the roles that identify its well and analyte.
 * evaluateFlags marks rows whose raw cells meet a flag rule. Edits in setData become undo
 * commands, and removeFlagged excludes flagged cells across the raw columns only.
 */
#include "SingleAnalyteRawDataTableModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "MeasuredValue.h"
#include "OutlierCellEdits.h"
#include "WellDataItem.h"

#include <QBrush>

namespace {
// The Flag column comes first; evaluateFlags writes each row's icon and sort key there.
const int FLAG_COLUMN = 0;
// Stored as an int in TextAlignmentRole: right-aligned and vertically centred, used for the
// raw-value headers.
const int ALIGN_RIGHT = int(Qt::AlignRight | Qt::AlignVCenter);
}

SingleAnalyteRawDataTableModel::SingleAnalyteRawDataTableModel(QSharedPointer<CTest> test, QObject *parent,
                                                               Rows rows)
    : AbstractRawDataModel(std::move(test), parent)
{
    // Without a test there are no raw names, which leaves only the six fixed columns.
    if (m_test)
        m_rawNames = m_test->rawDataColumnNames();
    // Example: raw names A and B give Flag, Plate, Location, Well ID, A, B, Exclude, Exclude
    // Reason, so Exclude is column 6 and the reason is column 7.
    const QStringList headers = QStringList{tr("Flag"), tr("Plate"), tr("Location"), tr("Well ID")} + m_rawNames
        + QStringList{tr("Exclude"), tr("Exclude Reason")};
    setColumnCount(int(headers.size()));
    for (int column = 0; column < headers.size(); ++column) {
        auto *header = new QStandardItem(headers.at(column));
        // Only the headers above raw-signal values are right-aligned, matching the alignRight
        // given to their cells in fillRows.
        if (column >= numColumnsToSkip() && column < numColumnsToSkip() + m_rawNames.size())
            header->setData(ALIGN_RIGHT, Qt::TextAlignmentRole);
        setHorizontalHeaderItem(column, header);
    }
    // Looked up by the same translated text that built the list, so both indices stay correct
    // under any translation.
    m_outlierColumn = int(headers.indexOf(tr("Exclude")));
    m_reasonColumn = int(headers.indexOf(tr("Exclude Reason")));
    // Called last, once the columns and their indices exist, with the caller's Rows choice.
    start(rows);
}

SingleAnalyteRawDataTableModel::~SingleAnalyteRawDataTableModel() = default;

int SingleAnalyteRawDataTableModel::outlierColumn() const
{
    return m_outlierColumn;
}

int SingleAnalyteRawDataTableModel::reasonColumn() const
{
    return m_reasonColumn;
}

void SingleAnalyteRawDataTableModel::fillRows()
{
    // No test, no plate list or no plates leaves the table with headers only.
    const CPlates *plates = m_test ? m_test->plateList() : nullptr;
    if (!plates || plates->size() == 0)
        return;
    const CAnalytes *analytes = m_test->analyteList();
    const QList<int> analyteIds = analytes->ids();
    QList<QString> analyteNames;
    // Names are fetched once per fill rather than per well; an id with no analyte gets an empty
    // name, so analyteNames stays aligned with analyteIds by index.
    for (int id : analyteIds) {
        const CAnalyteData *analyte = analytes->find(id);
        analyteNames.append(analyte ? analyte->name() : QString());
    }
    for (int plateIndex = 0; plateIndex < plates->size(); ++plateIndex) {
        const CPlateData *plate = plates->at(plateIndex);
        // A null plate entry is skipped; each remaining plate keeps its own id from idAt.
        if (!plate)
            continue;
        const int plateId = plates->idAt(plateIndex);
        const QString plateName = plate->name();
        const QList<CWellLocation> locations = plate->locations();
        for (const CWellLocation &location : locations) {
            const CWellData well = plate->wellAt(location);
            // Wells that isListed rejects get no rows at all.
            if (!isListed(well))
                continue;
            const QVariant locationValue = QVariant::fromValue(location);
            // Each listed well yields one row per analyte, so 96 wells and 3 analytes give 288
            // rows.
            for (int a = 0; a < analyteIds.size(); ++a) {
                const int analyteId = analyteIds.at(a);
                const bool excluded = well.isOutlier(analyteId);
                // What every cell of the row carries, set once and copied:
                // a table of thousands of rows is built in one go.
                WellDataItem prototype;
                prototype.setData(excluded, CUserRoles::OutlierRole);
                prototype.setData(analyteNames.at(a), CUserRoles::AnalyteNameRole);
                prototype.setData(analyteId, CUserRoles::AnalyteIdRole);
                prototype.setData(locationValue, CUserRoles::WellLocationRole);
                prototype.setData(plateId, CUserRoles::PlateIdRole);
                // Every cell of an excluded well's row is struck out through the prototype; the
                // reason cell undoes this below.
                if (excluded)
                    prototype.strikeOut();
                // Each cell is a clone of the prototype with the row's roles already set; an
                // invalid value leaves the display empty, and an empty statistic marks columns
                // that hold no measured value.
                const auto cell = [&prototype](const QVariant &value, const QString &statistic) {
                    WellDataItem *item = prototype.clone();
                    if (value.isValid())
                        item->setData(value, Qt::DisplayRole);
                    item->setStatistic(statistic);
                    return item;
                };
                QList<QStandardItem *> row;
                // Four leading cells and two trailing cells surround the raw values.
                row.reserve(int(m_rawNames.size()) + 6);
                // The Flag cell starts blank; evaluateFlags fills it in.
                row << cell(QVariant(), QString()) << cell(plateName, QString())
                    << cell(location.toString(CWellLocation::WholePlate), QString())
                    << cell(well.replicateGroup(), QStringLiteral("Well ID"));
                // Each name has its column: a well that lacks a name (a
                // failed scan) or holds no number for it leaves that cell
                // empty rather than shifting its other values under the
                // wrong headers.
                const QMap<QString, double> raw = well.rawSignalValues(analyteId);
                for (const QString &name : std::as_const(m_rawNames)) {
                    const auto value = raw.constFind(name);
                    // A name that is in the map but holds the absent marker counts as missing,
                    // just like a name that is not in the map.
                    const bool held = value != raw.constEnd() && !MeasuredValue::isAbsent(*value);
                    // The raw name doubles as the cell's statistic.
                    WellDataItem *item = cell(held ? QVariant(*value) : QVariant(), name);
                    item->alignRight();
                    row.append(item);
                }
                WellDataItem *exclude = cell(QVariant(), QString());
                // The check state mirrors the outlier state, so setData can compare against it and
                // skip clicks that change nothing.
                exclude->setData(excluded ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                row.append(exclude);
                // The reason is never struck out.
                WellDataItem *reason = cell(well.getOutlierReason(analyteId), QStringLiteral("Exclude Reason"));
                if (excluded)
                    reason->clearStrikeOut();
                row.append(reason);
                appendRow(row);
            }
        }
    }
}

// Works in two passes. First, each raw column whose header names a flag rule is checked cell by
// cell, and any hit marks its row; cells in other columns are unflagged. Second, each row's Flag
// cell gets its icon and sort key.
void SingleAnalyteRawDataTableModel::evaluateFlags()
{
    const int rows = rowCount();
    QList<bool> flagged(rows, false);
    const int first = numColumnsToSkip();
    // The raw columns run from the skipped leading columns up to, but not including, Exclude; with
    // no Exclude column the scan runs to the last column.
    const int end = m_outlierColumn < 0 ? columnCount() : m_outlierColumn;
    for (int column = first; column < end; ++column) {
        const QString title = horizontalHeaderItem(column)->text();
        const bool named = m_test->isColumnInFlagRules(title);
        for (int row = 0; row < rows; ++row) {
            auto *cell = static_cast<WellDataItem *>(item(row, column));
            if (!cell)
                continue;
            if (!named)
                cell->unflagItem();
            else if (evaluateFlag(cell, title))
                flagged[row] = true;
        }
    }
    const QBrush transparent(Qt::transparent, Qt::SolidPattern);
    for (int row = 0; row < rows; ++row) {
        QStandardItem *flag = item(row, FLAG_COLUMN);
        flag->setData(transparent, Qt::ForegroundRole);
        // Sort keys order rows as flagged and still kept (0), flagged and already excluded (1),
        // and unflagged (2), so an ascending sort lists the rows still needing attention first.
        if (!flagged.at(row)) {
            flag->setData(QVariant(), Qt::DecorationRole);
            flag->setData(2, CUserRoles::SortKeyRole);
        } else if (flag->data(CUserRoles::OutlierRole).toBool()) {
            flag->setData(m_checkedIcon, Qt::DecorationRole);
            flag->setData(1, CUserRoles::SortKeyRole);
        } else {
            flag->setData(m_warningIcon, Qt::DecorationRole);
            flag->setData(0, CUserRoles::SortKeyRole);
        }
    }
}

// Every valid cell is selectable; only when mayMarkOutliers holds may Exclude be ticked or the
// reason edited.
Qt::ItemFlags SingleAnalyteRawDataTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!mayMarkOutliers())
        return result;
    if (index.column() == m_outlierColumn)
        result |= Qt::ItemIsUserCheckable;
    else if (index.column() == m_reasonColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

bool SingleAnalyteRawDataTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A value equal to what the cell already holds for that role returns false before any command
    // is built.
    if (!index.isValid() || !m_test || index.data(role) == value)
        return false;
    // Plate, analyte and location come from roles every cell received from its row's prototype, so
    // any column of a row identifies the same well and analyte.
    const int plateId = index.data(CUserRoles::PlateIdRole).toInt();
    const int analyteId = index.data(CUserRoles::AnalyteIdRole).toInt();
    const CWellLocation location = index.data(CUserRoles::WellLocationRole).value<CWellLocation>();
    using OutlierCellEdits::Cell;
    // Columns other than Exclude and Reason are passed as Other, and commandFor decides what that
    // means for the role.
    const Cell cell = index.column() == m_outlierColumn ? Cell::Exclude
                      : index.column() == m_reasonColumn ? Cell::Reason
                                                         : Cell::Other;
    QUndoCommand *command = OutlierCellEdits::commandFor(cell, role, value, index.data(role), plateId, location,
                                                         analyteId, m_test->plateList());
    // A null command yields false; otherwise the result is whatever runCommand returns.
    return command && runCommand(command);
}

void SingleAnalyteRawDataTableModel::removeFlagged(const QString &analyteName)
{
    // Example: with Exclude at column 6, the last raw column is 5; the range is inclusive.
    const int last = (m_outlierColumn < 0 ? columnCount() : m_outlierColumn) - 1;
    excludeFlaggedCells(numColumnsToSkip(), last, [&analyteName](const WellDataItem *cell) {
        // An empty name matches every cell, so flagged cells of all analytes are excluded.
        return analyteName.isEmpty() || cell->analyteName() == analyteName;
    });
}
