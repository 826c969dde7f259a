#pragma once

#include <QAbstractTableModel>
#include <QSharedPointer>

class CTest;

// Stand-in for the model of which curves and sample groups of one experiment are shown, until the
// curve views land: bound to the experiment, it has no rows yet.
class QStandardCurveTreeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    QStandardCurveTreeModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QStandardCurveTreeModel() override;

    int experimentId() const;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_experimentId;
    QSharedPointer<CTest> m_test;
};
