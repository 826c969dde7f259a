/*
 * Shows the test's experiments as a flat, one-column list of names and keeps its row count in step
 * with the experiment manager's signals. The constructor records the manager's size and connects
 * four signals. An addition becomes a row insert, and the aboutToRemove and removed pair brackets
 * a row removal. Any count that disagrees with the manager falls back to a full reset, and a name
 * change repaints every row.
 */
#include "QExperimentsTreeModel.h"

#include "CExperiments.h"
#include "CTest.h"

QExperimentsTreeModel::QExperimentsTreeModel(QSharedPointer<CTest> test, QObject *parent)
    : QAbstractItemModel(parent)
    , m_test(test)
{
    // Without a test the model stays at zero rows and listens to nothing.
    if (!m_test)
        return;
    m_rows = managerSize();
    CTestDataManager *experiments = m_test->experimentList();
    connect(experiments, &CTestDataManager::dataAdded, this, &QExperimentsTreeModel::onAdded);
    connect(experiments, &CTestDataManager::aboutToRemoveData, this, &QExperimentsTreeModel::onAboutToRemove);
    connect(experiments, &CTestDataManager::dataRemoved, this, &QExperimentsTreeModel::onRemoved);
    connect(experiments, &CTestDataManager::nameChanged, this, &QExperimentsTreeModel::onNameChanged);
}

QExperimentsTreeModel::~QExperimentsTreeModel() = default;

QModelIndex QExperimentsTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Rows are checked against the announced count, not the manager's size, so no index points
    // past what views were told.
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex QExperimentsTreeModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int QExperimentsTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QExperimentsTreeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QExperimentsTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_test || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Reads the manager live at that row; a null entry yields an empty value.
    const CTestData *experiment = m_test->experimentList()->at(index.row());
    return experiment ? QVariant(experiment->name()) : QVariant();
}

int QExperimentsTreeModel::managerSize() const
{
    return m_test ? m_test->experimentList()->size() : 0;
}

void QExperimentsTreeModel::onAdded(int index)
{
    // Only a single append at a position from 0 to m_rows becomes an insert. With 3 rows, the
    // manager at 4 and index 3, row 3 is inserted; with the manager at 5, the model resets.
    if (managerSize() != m_rows + 1 || index < 0 || index > m_rows) {
        beginResetModel();
        m_rows = managerSize();
        endResetModel();
        return;
    }
    beginInsertRows(QModelIndex(), index, index);
    ++m_rows;
    endInsertRows();
}

void QExperimentsTreeModel::onAboutToRemove(int index)
{
    // An out-of-range index leaves m_removing false, so onRemoved never ends a removal that was
    // not begun.
    if (index < 0 || index >= m_rows)
        return;
    m_removing = true;
    beginRemoveRows(QModelIndex(), index, index);
}

void QExperimentsTreeModel::onRemoved()
{
    if (m_removing) {
        m_removing = false;
        --m_rows;
        endRemoveRows();
    }
    // Unannounced removals and any other drift end in a reset to the manager's count.
    if (m_rows != managerSize()) {
        beginResetModel();
        m_rows = managerSize();
        endResetModel();
    }
}

void QExperimentsTreeModel::onNameChanged()
{
    // The signal carries no position, so every row is marked changed.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::DisplayRole, Qt::EditRole});
}
