/*
 * Table model over the test's analytes, with one row per analyte holding its original name,
 * current name, ID, units and precision. Rows are copied once at construction. Edits go to the
 * test as undo commands. Cells change only when the analyte list's nameChanged, unitsChanged or
 * precisionChanged signals arrive, and each is found by analyte id. Analytes added later get no
 * row.
 */
#include "RenameAnalytesTableModel.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CTest.h"
#include "ChangeAnalytePrecisionCommand.h"
#include "OutsideText.h"
#include "QSetUnitsCommand.h"
#include "RenameAnalyteCommand.h"

RenameAnalytesTableModel::RenameAnalytesTableModel(QSharedPointer<CTest> test, QObject *parent)
    : QAbstractTableModel(parent)
    , m_test(test)
    , m_headers({QStringLiteral("Original Name"), QStringLiteral("Current Name"), QStringLiteral("ID"),
                 QStringLiteral("Units"), QStringLiteral("Precision")})
{
    CAnalytes *analytes = m_test ? m_test->analyteList() : nullptr;
    if (!analytes)
        return;
    const QList<int> ids = analytes->ids();
    // m_analyteIds and m_rows grow together, so row r shows the analyte whose id is at index r;
    // ids the list cannot find are skipped from both.
    for (int id : ids) {
        const CAnalyteData *found = analytes->find(id);
        if (!found)
            continue;
        const CAnalyteData analyte = *found;
        m_analyteIds.append(id);
        m_rows.append({analyte.originalName(), analyte.name(), analyte.markerNumber(), analyte.units(),
                       analyte.precision()});
    }
    connect(analytes, &CAnalytes::nameChanged, this, &RenameAnalytesTableModel::renameAnalyte);
    connect(analytes, &CAnalytes::unitsChanged, this, &RenameAnalytesTableModel::changeUnits);
    connect(analytes, &CAnalytes::precisionChanged, this, &RenameAnalytesTableModel::changePrecision);
}

RenameAnalytesTableModel::~RenameAnalytesTableModel() = default;

int RenameAnalytesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RenameAnalytesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant RenameAnalytesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

QVariant RenameAnalytesTableModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles carry data, and both return the same stored value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    if (index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0
        || index.column() >= m_rows.at(index.row()).size())
        return QVariant();
    return m_rows.at(index.row()).at(index.column());
}

bool RenameAnalytesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_test || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // An equal value pushes nothing; for example, retyping the current name returns false before
    // any name checks.
    const QVariant current = data(index, role);
    if (current == value)
        return false;
    const QString oldValue = current.toString();
    const int analyteId = m_analyteIds.at(index.row());
    CAnalytes *analytes = m_test->analyteList();

    QUndoCommand *command = nullptr;
    switch (index.column()) {
    case Precision:
        // Precision takes the value's integer form; no range is checked here.
        command = new ChangeAnalytePrecisionCommand(analyteId, value.toInt(), analytes);
        break;
    case Units:
        command = new QSetUnitsCommand(analyteId, analytes, OutsideText::writableName(value.toString()));
        break;
    case CurrentName: {
        // The rename command is pushed whether or not the manager takes the
        // name, so a name the manager would refuse never reaches the stack.
        // A pasted name may carry characters no file can hold.
        const QString name = OutsideText::writableName(value.toString());
        // A name that is empty, longer than MAX_NAME_LENGTH or already used by an analyte is
        // refused with false.
        if (name.isEmpty() || name.size() > MAX_NAME_LENGTH || analytes->currentNames().contains(name))
            return false;
        command = new RenameAnalyteCommand(oldValue, name, analyteId, analytes);
        break;
    }
    default:
        return false;
    }
    // m_rows is not changed here; the cell updates only when the analyte list signals the change.
    m_test->doCommand(command);
    return true;
}

Qt::ItemFlags RenameAnalytesTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // An invalid index gets no flags at all, not even enabled.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Current name, units and precision are editable; original name and ID stay read-only.
    switch (index.column()) {
    case CurrentName:
    case Units:
    case Precision:
        return flags | Qt::ItemIsEditable;
    default:
        return flags;
    }
}

void RenameAnalytesTableModel::renameAnalyte(int analyteId)
{
    // The slot receives only the id, so the new name is read from the list.
    const CAnalyteData *analyte = m_test ? m_test->analyteList()->find(analyteId) : nullptr;
    if (analyte)
        updateCell(analyteId, CurrentName, analyte->name());
}

void RenameAnalytesTableModel::changeUnits(int analyteId, const QString &units)
{
    updateCell(analyteId, Units, units);
}

void RenameAnalytesTableModel::changePrecision(int analyteId, int precision)
{
    updateCell(analyteId, Precision, precision);
}

void RenameAnalytesTableModel::updateCell(int analyteId, int column, const QVariant &value)
{
    // An id with no row, such as an analyte added after construction, is ignored.
    const int row = m_analyteIds.indexOf(analyteId);
    if (row < 0)
        return;
    m_rows[row][column] = value;
    const QModelIndex cell = index(row, column);
    // Both roles are named because data() serves the same value to each.
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}
