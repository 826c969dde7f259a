#pragma once

#include <QMap>
#include <QSortFilterProxyModel>
#include <QString>

// Keeps the rows whose cells show exactly the given text in every column that
// has one (case-sensitive); each column is read under its own role, the
// display role by default.
class QMultiColumnFilterModel : public QSortFilterProxyModel
{
public:
    explicit QMultiColumnFilterModel(QObject *parent = nullptr);
    ~QMultiColumnFilterModel() override;

    void setFilterStringForColumn(int column, const QString &text);
    void setFilterRoleForColumn(int column, int role);
    // Qt::DisplayRole (0) for a column without a role of its own.
    int filterRoleForColumn(int column) const;
    void clearPatternForColumn(int column);
    // Removes every text; the roles stay.
    void clearAll();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QMap<int, QString> m_filterTexts;
    QMap<int, int> m_filterRoles;
};
