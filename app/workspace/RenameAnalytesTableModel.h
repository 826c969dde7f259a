#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class CTest;

// A test's analytes, one row each: original name, current name, marker
// number, units and precision. Edits go to the test's undo stack as
// commands; the cells follow the analytes manager's change signals only,
// so a refused change leaves the old value shown. The report writers build
// it without a view.
class RenameAnalytesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { OriginalName = 0, CurrentName, Id, Units, Precision };
    static constexpr int MAX_NAME_LENGTH = 100;
    static constexpr int MAX_UNITS_LENGTH = 10;

    explicit RenameAnalytesTableModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~RenameAnalytesTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // True when a command went to the test; the cell itself is not written.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    // Bring one cell up to date; ids the model does not hold are ignored.
    void renameAnalyte(int analyteId);
    void changeUnits(int analyteId, const QString &units);
    void changePrecision(int analyteId, int precision);

private:
    void updateCell(int analyteId, int column, const QVariant &value);

    QList<QList<QVariant>> m_rows;
    QSharedPointer<CTest> m_test;
    QList<int> m_analyteIds;
    QStringList m_headers;
};
