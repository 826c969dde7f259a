#pragma once

#include <QAbstractItemModel>
#include <QSharedPointer>

class CTest;

// Stand-in for the experiment tree until the experiment views land: one
// top-level row per experiment of the test, showing its name, kept in step
// with the experiments manager. Curves and sample groups are not listed.
class QExperimentsTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    QExperimentsTreeModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QExperimentsTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void onAdded(int index);
    void onAboutToRemove(int index);
    void onRemoved();
    void onNameChanged();
    int managerSize() const;

    QSharedPointer<CTest> m_test;
    // The rows announced so far: the manager changes its list before it
    // signals an addition, and views must see the old count until then.
    int m_rows = 0;
    // Set between the manager's aboutToRemoveData and dataRemoved.
    bool m_removing = false;
};
