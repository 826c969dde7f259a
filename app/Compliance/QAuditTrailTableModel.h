#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QMetaObject>
#include <QSharedPointer>

class CTest;

// A test's audit trail as a read-only eight-column table. Follows the trail
// by itself: every change of it resets the model.
class QAuditTrailTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        SignatureColumn = 0,
        TimeColumn,
        UserColumn,
        ComputerColumn,
        DescriptionColumn,
        EntityColumn,
        BeforeColumn,
        AfterColumn,
        ColumnCount
    };

    explicit QAuditTrailTableModel(QObject *parent = nullptr);
    ~QAuditTrailTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A null test shows no rows. The previous test's trail is no longer
    // followed.
    void setTest(QSharedPointer<CTest> test);
    QSharedPointer<CTest> test() const { return m_test; }

public slots:
    void reset();

private:
    QIcon m_signatureIcon;
    QSharedPointer<CTest> m_test;
    QMetaObject::Connection m_trailConnection;
};
