#pragma once

#include <QSharedPointer>
#include <QStandardItemModel>

class CReplicateData;
class CTest;

// The group dialog's table of per-analyte highest concentrations: one row
// per analyte, "Analyte", "High Concentration" (1000 at start) and "Action"
// (where the dialog puts the row's "Autofill" button).
class MultiAnalyteDilutionModel : public QStandardItemModel
{
public:
    MultiAnalyteDilutionModel(QSharedPointer<CTest> test, QObject *parent = nullptr);

    // Text for a concentration is read as the number editor reads it; text
    // without a number of 0 or more is refused and the value stays.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void populateReplicateDataWithDilution(CReplicateData &data) const;
    void autoFillFromRow(int row);
};
