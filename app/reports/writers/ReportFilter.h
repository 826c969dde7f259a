#pragma once

#include "CGroupData.h"

#include <QList>
#include <QString>
#include <Qt>

// Which rows and columns one report table holds: the statistic, analyte,
// group type, standard and plate it is cut to, its columns in output order,
// its sort, and whether replicate and average rows are wanted. A plain
// value that a writer fills and hands to a table maker.
class ReportFilter
{
public:
    // An empty analyte or statistic means no filter on it; group type Blank
    // (3) means every group type.
    ReportFilter(const QString &analyte, CGroupData::GroupType groupType, const QString &statistic);

    QString statisticFilter() const;
    void setStatisticFilter(const QString &statistic);
    QString analyteFilter() const;
    void setAnalyteFilter(const QString &analyte);
    CGroupData::GroupType groupTypeFilter() const;
    void setGroupTypeFilter(const CGroupData::GroupType &groupType);
    // Header texts of the wanted columns, in output order.
    QList<QString> columns() const;
    void setColumns(const QList<QString> &columns);
    // Header text of the column to sort by; empty for the source order.
    QString sortColumn() const;
    void setSortColumn(const QString &column);
    Qt::SortOrder sortOrder() const;
    void setSortOrder(const Qt::SortOrder &order);
    // The standard (standard-curve group) whose rows or curve are wanted.
    QString standardNameFilter() const;
    void setStandardNameFilter(const QString &standardName);
    // Individual-well rows under each roll-up row.
    bool getIncludeReplicates() const;
    void setIncludeReplicates(bool includeReplicates);
    // The plate a plate-formatted table lays out.
    QString getPlateNameFilter() const;
    void setPlateNameFilter(const QString &plateName);
    // Roll-up rows of multi-analyte tables; single-analyte tables always
    // hold theirs.
    bool getIncludeAverages() const;
    void setIncludeAverages(bool includeAverages);

private:
    QString m_statisticFilter;
    QString m_analyteFilter;
    CGroupData::GroupType m_groupTypeFilter;
    QList<QString> m_columns;
    QString m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_standardNameFilter;
    bool m_includeReplicates = true;
    QString m_plateNameFilter;
    bool m_includeAverages = true;
};
