#pragma once

#include "AbstractRawDataModel.h"

// The raw signal values with one row per read well and raw-signal name and
// the analytes side by side; the user excludes or restores the well for
// every analyte at once. The analyte titles are those at construction.
// Owned by its parent: the raw-data page, or a report writer.
class MultiAnalyteRawDataModel : public AbstractRawDataModel
{
    Q_OBJECT

public:
    MultiAnalyteRawDataModel(QSharedPointer<CTest> test, QObject *parent = nullptr, Rows rows = Rows::Now);
    ~MultiAnalyteRawDataModel() override;

    int outlierColumn() const override;
    // 0 excluded for none of the test's analytes, 2 for every one, else 1.
    int getOutlierCheckState(const CWellData &well) const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // "Exclude Flagged" for one raw-signal name, or every name for an empty one.
    void removeAllFlagged(const QString &rawSignalName);

protected:
    void fillRows() override;
    void evaluateFlags() override;
};
