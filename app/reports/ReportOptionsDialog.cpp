#include "ReportOptionsDialog.h"
#include "ui_ReportOptionsDialog.h"

#include "CTest.h"

ReportOptionsDialog::ReportOptionsDialog(bool showColumns, bool showAnalytes, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReportOptionsDialog)
{
    ui->setupUi(this);
    // The removed tab's widget stays a child of the dialog, so its answers
    // keep their defaults and the getters stay safe to call.
    if (!showColumns)
        ui->m_optionsTabWidget->removeTab(ui->m_optionsTabWidget->indexOf(ui->m_columnOptionsTab));
    if (!showAnalytes)
        ui->m_optionsTabWidget->removeTab(ui->m_optionsTabWidget->indexOf(ui->m_analytesTab));
}

ReportOptionsDialog::~ReportOptionsDialog()
{
    delete ui;
}

void ReportOptionsDialog::setTest(QSharedPointer<CTest> test)
{
    ui->m_analytesTab->setTest(test);
}

QList<QString> ReportOptionsDialog::selectedAnalyteNames() const
{
    return ui->m_analytesTab->selectedAnalyteNames();
}

QList<int> ReportOptionsDialog::selectedAnalyteIds() const
{
    return ui->m_analytesTab->selectedAnalyteIds();
}

bool ReportOptionsDialog::columnsAsDisplayed() const
{
    return ui->m_columnOptionsTab->columnsAsDisplayed();
}

bool ReportOptionsDialog::dontAskAgain() const
{
    return ui->m_columnOptionsTab->dontAskAgain();
}
