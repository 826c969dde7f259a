#pragma once

#include "AbstractExcludedWellsModel.h"

// Two rows per well excluded for at least one analyte, the analytes side by
// side: an "Exclude" row of check boxes and a "Reason" row of reasons. The
// analyte titles are those at construction. Owned by its table.
class MultiAnalyteExcludedWellsModel : public AbstractExcludedWellsModel
{
    Q_OBJECT

public:
    explicit MultiAnalyteExcludedWellsModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~MultiAnalyteExcludedWellsModel() override;

    int columnsBeforeAnalytesStart() const;
    bool hasAnyOutlier(const CWellData &well) const;
    // A row of the five leading cells, not yet under the root.
    CTreeItem *createRow(int plateId, const CPlateData &plate, const CWellLocation &location,
                         const CWellData &well, const QString &statistic) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    void updateAnalyteNames();

protected:
    void fillRows() override;
    int clearedAnalyte(const QModelIndex &index) const override;
};
