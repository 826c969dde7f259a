#pragma once

#include "CGroupData.h"
#include "CWellLocation.h"

#include <QList>

#include <QSortFilterProxyModel>
#include <QString>

// Keeps the rows of one analyte, one statistic and one kind of group, and
// sorts well ids, numbers, check boxes and status icons by what they mean
// before falling back to text. Group type Blank (3) means "no group filter".
class AnalyteFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit AnalyteFilterProxyModel(QObject *parent = nullptr);

    int analyteKeyColumn() const;
    void setAnalyteKeyColumn(int column);
    int statisticKeyColumn() const;
    void setStatisticKeyColumn(int column);
    int groupDataKeyColumn() const;
    // Takes effect at the next filtering.
    void setGroupDataKeyColumn(int column);

    QString analyteFilter() const;
    QString statisticFilter() const;

public slots:
    // An empty text switches the filter off; matches are exact and case-sensitive.
    // The rows are filtered again only when the filter changes: a report sets
    // the same filters table after table.
    void setAnalyteRowFilter(QString analyte);
    void setStatisticRowFilter(QString statistic);
    void setGroupTypeRowFilter(CGroupData::GroupType type);

    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // What lessThan reads of a cell, read and parsed once: a sort compares
    // each cell many times.
    struct SortKey
    {
        bool known = false;
        bool isLocation = false;
        bool isNumber = false;
        bool hasCheck = false;
        bool hasSortKey = false;
        QString text;
        CWellLocation location;
        double number = 0.0;
        int check = 0;
        int sortKey = 0;
    };
    static SortKey readSortKey(const QModelIndex &index);
    void forgetSortKeys();

    // Of the top-level cells of the sorted column, by source row; emptied
    // whenever the source model changes.
    mutable QList<SortKey> m_sortKeys;
    mutable int m_sortKeyColumn = -1;

    int m_analyteKeyColumn = 0;
    int m_statisticKeyColumn = 0;
    int m_groupDataKeyColumn = 0;
    QString m_analyteFilter;
    QString m_statisticFilter;
    CGroupData::GroupType m_groupTypeFilter = CGroupData::Blank;
};
