#pragma once

#include <QAbstractTableModel>
#include <QSharedPointer>

class CTest;

// Stand-in for the multi-analyte results of one experiment until the experiment views land: bound
// to the experiment, it has no rows yet.
class MultiAnalyteExperimentResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    MultiAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~MultiAnalyteExperimentResultsModel() override;

    int experimentId() const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
};
