#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;
class CUserConfigurationFile;
class QStandardItemModel;

namespace Ui {
class ImportStandardCurveDialog;
}

// Brings Standard Curve groups of another results file into the open test
// as external standards ("Ext: " + the group's name), so a curve can be
// fitted to standards run on another plate. Made per use by the analysis
// page and run modally through UserPrompts::exec; afterwards the caller
// reads getAddedExternalNames() and destroys the dialog. The additions go
// straight to the plates manager: no undo step, no audit record.
class ImportStandardCurveDialog : public QDialog
{
    Q_OBJECT

public:
    ImportStandardCurveDialog(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~ImportStandardCurveDialog() override;

    // The names the last OK added, in order; empty when nothing was ticked
    // or no file was read.
    QList<QString> getAddedExternalNames() const;

public slots:
    void on_m_openRawDataFileBtn_clicked();
    void on_buttonBox_accepted();

private:
    // One plate row per plate of the imported test, a checkable row per
    // Standard Curve group under it.
    QStandardItemModel *buildGroupTree(const CTest &imported);
    static bool shareMarkerNumber(const CTest &first, const CTest &second);

    QSharedPointer<CUserConfigurationFile> m_userSettings;
    QSharedPointer<CTest> m_test;
    QSharedPointer<CTest> m_importedTest;
    Ui::ImportStandardCurveDialog *m_ui = nullptr;
    QList<QString> m_addedNames;
};
