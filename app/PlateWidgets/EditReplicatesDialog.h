#pragma once

#include "CGroupData.h"
#include "CReplicateData.h"
#include "CWellLocation.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class QAbstractItemModel;
class QStringListModel;
class QStyledItemDelegate;

namespace Ui {
class EditReplicatesDialog;
}

// "Group Details": the name, replicate pattern and dilution series of the
// wells being grouped. Made once per plate map and reused; shown, not run
// modally, so its result arrives through accepted().
class EditReplicatesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditReplicatesDialog(QWidget *parent = nullptr);
    ~EditReplicatesDialog() override;

    void InitializeDialog(const QString &proposedName, const QList<QString> &groupNames,
                          CGroupData::GroupType type, const QList<CWellLocation> &locations, int largestCount);
    void setDilutionModel(QSharedPointer<QAbstractItemModel> model);
    void setDelegate(QStyledItemDelegate *delegate);

    QString groupName() const;
    CGroupData::GroupType type() const;
    QList<CWellLocation> locations() const;
    CReplicateData replicateData() const;

public slots:
    // Rereads the spin boxes: a value typed without leaving the box has not
    // reported editingFinished yet.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_m_groupComboBox_editTextChanged(const QString &text);
    void on_m_ReplicateCountSpinBox_editingFinished();
    void on_m_HorizontalRadioButton_clicked();
    void on_m_VerticalRadioButton_clicked();
    void on_m_AscendingRadioButton_clicked();
    void on_m_DescendingRadioButton_clicked();
    void on_m_DilutionFactorSpinBox_editingFinished();
    void on_m_InsertBlankCheckbox_toggled(bool checked);
    void setStandardControlDilutionOptionsVisible(bool visible);

private:
    void initializeReplicatePattern();
    void initializeDilution();
    void autofill(int row);
    void rememberFactor(double factor);

    Ui::EditReplicatesDialog *ui;
    QSharedPointer<QAbstractItemModel> m_dilutionModel;
    CGroupData::GroupType m_type = CGroupData::StandardCurve;
    QStringListModel *m_groupNames = nullptr;
    int m_largestCount = 1;
    QList<CWellLocation> m_locations;
    CReplicateData m_replicateData;
    double m_lastStandardFactor = 1.0;
    double m_lastUnknownFactor = 1.0;
    double m_lastControlFactor = 1.0;
};
