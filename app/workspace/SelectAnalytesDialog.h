/*
 * Declares the dialog form of the analyte check list: setTest fills the list, and the owner reads
 * back the names or ids of the checked analytes.
 */
#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace Ui {
class SelectAnalytesDialog;
}

// The analyte check list of SelectAnalytesWidget as a dialog with OK and
// Cancel.
class SelectAnalytesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SelectAnalytesDialog(QWidget *parent = nullptr);
    ~SelectAnalytesDialog() override;

    void setTest(QSharedPointer<CTest> test);
    void populateList();
    QList<QString> selectedAnalyteNames() const;
    QList<int> selectedAnalyteIds() const;

private slots:
    void on_m_selectAllButton_clicked();
    void on_m_unselectAllButton_clicked();

private:
    // Kept for selectedAnalyteIds, which maps checked rows to ids through the test.
    QSharedPointer<CTest> m_test;
    Ui::SelectAnalytesDialog *ui;
};
