/*
 * Decides which well-table rows a view shows. A row must first pass the base analyte filter. Then,
 * while blank wells are hidden, it is dropped if the cell in the blank key column holds a well of
 * a blank group. While replicates are hidden, it is dropped if the cell in the replicate key
 * column is flagged as a replicate. Every setter calls invalidateFilter, so an attached view
 * re-filters at once.
 */
#include "PlateFilterProxyModel.h"

#include "CUserRoles.h"
#include "CWellData.h"

PlateFilterProxyModel::PlateFilterProxyModel(bool showBlankWells, bool showReplicates, QObject *parent)
    : AnalyteFilterProxyModel(parent), m_showBlankWells(showBlankWells), m_showReplicates(showReplicates)
{
}

PlateFilterProxyModel::~PlateFilterProxyModel() = default;

void PlateFilterProxyModel::setShowBlankWells(bool show)
{
    m_showBlankWells = show;
    invalidateFilter();
}

void PlateFilterProxyModel::setShowReplicates(bool show)
{
    m_showReplicates = show;
    invalidateFilter();
}

void PlateFilterProxyModel::setBlankKeyColumn(int column)
{
    m_blankKeyColumn = column;
    invalidateFilter();
}

void PlateFilterProxyModel::setReplicateKeyColumn(int column)
{
    m_replicateKeyColumn = column;
    invalidateFilter();
}

int PlateFilterProxyModel::blankKeyColumn() const
{
    return m_blankKeyColumn;
}

int PlateFilterProxyModel::replicateKeyColumn() const
{
    return m_replicateKeyColumn;
}

bool PlateFilterProxyModel::isBlank(const QModelIndex &index) const
{
    // A cell without well data, or holding a value of another type, counts as not blank, so its
    // row stays visible.
    const QVariant value = index.data(CUserRoles::WellDataRole);
    if (value.metaType() != QMetaType::fromType<CWellData>())
        return false;
    return value.value<CWellData>().group().type() == CGroupData::Blank;
}

bool PlateFilterProxyModel::isAReplicateOnlyIndex(const QModelIndex &index) const
{
    // A cell without the replicate role reads as false, so its row is kept.
    return index.data(CUserRoles::ReplicateRole).toBool();
}

bool PlateFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The base filters run first, so a row they reject is never looked at here.
    if (!AnalyteFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    const QAbstractItemModel *source = sourceModel();
    // Both key columns default to 0 and must point at cells that carry these roles; otherwise
    // neither test matches and the row stays.
    if (!m_showBlankWells && isBlank(source->index(sourceRow, m_blankKeyColumn, sourceParent)))
        return false;
    if (!m_showReplicates && isAReplicateOnlyIndex(source->index(sourceRow, m_replicateKeyColumn, sourceParent)))
        return false;
    return true;
}
