#pragma once

#include "AbstractRawDataModel.h"

// The raw signal values with one row per read well and analyte and one
// column per raw-signal name (the names of the first read well); the user
// excludes or restores the well for the row's analyte and edits the reason.
// Owned by its parent: the raw-data page, or a report writer.
class SingleAnalyteRawDataTableModel : public AbstractRawDataModel
{
    Q_OBJECT

public:
    SingleAnalyteRawDataTableModel(QSharedPointer<CTest> test, QObject *parent = nullptr, Rows rows = Rows::Now);
    ~SingleAnalyteRawDataTableModel() override;

    int outlierColumn() const override;
    int reasonColumn() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // "Exclude Flagged" for one analyte, or every analyte for an empty name.
    void removeFlagged(const QString &analyteName);

protected:
    void fillRows() override;
    void evaluateFlags() override;

private:
    QList<QString> m_rawNames;
    int m_outlierColumn = -1;
    int m_reasonColumn = -1;
};
