#pragma once

#include <QList>
#include <QSortFilterProxyModel>

// Hides the listed source columns.
class QShowHideColumnProxyModel : public QSortFilterProxyModel
{
public:
    explicit QShowHideColumnProxyModel(QObject *parent = nullptr);
    ~QShowHideColumnProxyModel() override;

    // Does not refilter: the list takes effect at the next filtering (a new
    // source model, a reset or the caller's invalidateFilter).
    void setSourceColumnsHidden(const QList<int> &columns);

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    QList<int> m_hiddenColumns;
};
