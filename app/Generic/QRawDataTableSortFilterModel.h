#pragma once

#include <QSortFilterProxyModel>

// Sorts cells that hold well locations by row, then column; everything else
// as QSortFilterProxyModel does.
class QRawDataTableSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit QRawDataTableSortFilterModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
