#pragma once

#include "AbstractExcludedWellsModel.h"

// One row per excluded well and analyte: plate, location, well id, group,
// sample id, the ticked "Exclude" box and the reason. Unticking restores the
// well for that analyte. Owned by its parent: the excluded-wells table, or a
// report writer, which may remove columns it does not print.
class SingleAnalyteExcludedWellsModel : public AbstractExcludedWellsModel
{
    Q_OBJECT

public:
    enum Column { Plate, Location, WellId, Group, SampleId, Exclude, Reason };

    explicit SingleAnalyteExcludedWellsModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~SingleAnalyteExcludedWellsModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool isOutlier(int row) const;

protected:
    void fillRows() override;
    int clearedAnalyte(const QModelIndex &index) const override;
};
