/*
 * Stores one table's selection and layout as a plain value: every field has its own getter and
 * setter and nothing is checked, so whatever a writer sets is what the table maker receives.
 */
#include "ReportFilter.h"

// Only the analyte, group type and statistic are given here. By default there are no columns and
// no sort column, the order is ascending, no standard or plate is named, and both replicate and
// average rows are included.
ReportFilter::ReportFilter(const QString &analyte, CGroupData::GroupType groupType,
                           const QString &statistic)
    : m_statisticFilter(statistic), m_analyteFilter(analyte), m_groupTypeFilter(groupType)
{
}

QString ReportFilter::statisticFilter() const { return m_statisticFilter; }
void ReportFilter::setStatisticFilter(const QString &statistic) { m_statisticFilter = statistic; }
QString ReportFilter::analyteFilter() const { return m_analyteFilter; }
void ReportFilter::setAnalyteFilter(const QString &analyte) { m_analyteFilter = analyte; }
CGroupData::GroupType ReportFilter::groupTypeFilter() const { return m_groupTypeFilter; }

// Stored as given, including Blank, which the table makers treat as no filter on group type.
void ReportFilter::setGroupTypeFilter(const CGroupData::GroupType &groupType)
{
    m_groupTypeFilter = groupType;
}

QList<QString> ReportFilter::columns() const { return m_columns; }
// The order of the list is kept, and it is the order the columns are written in.
void ReportFilter::setColumns(const QList<QString> &columns) { m_columns = columns; }
QString ReportFilter::sortColumn() const { return m_sortColumn; }
void ReportFilter::setSortColumn(const QString &column) { m_sortColumn = column; }
Qt::SortOrder ReportFilter::sortOrder() const { return m_sortOrder; }
void ReportFilter::setSortOrder(const Qt::SortOrder &order) { m_sortOrder = order; }
QString ReportFilter::standardNameFilter() const { return m_standardNameFilter; }

void ReportFilter::setStandardNameFilter(const QString &standardName)
{
    m_standardNameFilter = standardName;
}

bool ReportFilter::getIncludeReplicates() const { return m_includeReplicates; }
void ReportFilter::setIncludeReplicates(bool includeReplicates) { m_includeReplicates = includeReplicates; }
QString ReportFilter::getPlateNameFilter() const { return m_plateNameFilter; }
// The plate-formatted writer sets this once for each plate before asking for that plate's grids.
void ReportFilter::setPlateNameFilter(const QString &plateName) { m_plateNameFilter = plateName; }
bool ReportFilter::getIncludeAverages() const { return m_includeAverages; }
void ReportFilter::setIncludeAverages(bool includeAverages) { m_includeAverages = includeAverages; }
