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

    void populateReplicateDataWithDilution(CReplicateData &data) const;
    void autoFillFromRow(int row);
};
