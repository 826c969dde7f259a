#pragma once

#include "AnalyteFilterProxyModel.h"

// The well tables' filter: on top of the analyte, statistic and group type
// filters, hides blank-group rows and replicate rows when asked.
class PlateFilterProxyModel : public AnalyteFilterProxyModel
{
public:
    PlateFilterProxyModel(bool showBlankWells, bool showReplicates, QObject *parent = nullptr);
    ~PlateFilterProxyModel() override;

    void setShowBlankWells(bool show);
    void setShowReplicates(bool show);
    void setBlankKeyColumn(int column);
    void setReplicateKeyColumn(int column);
    int blankKeyColumn() const;
    int replicateKeyColumn() const;

    bool isBlank(const QModelIndex &index) const;
    bool isAReplicateOnlyIndex(const QModelIndex &index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_blankKeyColumn = 0;
    int m_replicateKeyColumn = 0;
    bool m_showBlankWells = false;
    bool m_showReplicates = false;
};
