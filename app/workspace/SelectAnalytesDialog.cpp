/*
 * Works line for line like SelectAnalytesWidget: every method hands the form's list widget, and
 * the test where needed, to AnalyteCheckList. That helper fills the list, reads the checked rows
 * and checks or unchecks them all.
 */
#include "SelectAnalytesDialog.h"
#include "ui_SelectAnalytesDialog.h"

#include "AnalyteCheckList.h"
#include "CTest.h"

SelectAnalytesDialog::SelectAnalytesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SelectAnalytesDialog)
{
    ui->setupUi(this);
}

SelectAnalytesDialog::~SelectAnalytesDialog()
{
    delete ui;
}

void SelectAnalytesDialog::setTest(QSharedPointer<CTest> test)
{
    m_test = test;
    // The list is filled only here; later analyte changes show only after populateList is called
    // again.
    populateList();
}

void SelectAnalytesDialog::populateList()
{
    AnalyteCheckList::populate(ui->m_listWidget, m_test.data());
}

QList<QString> SelectAnalytesDialog::selectedAnalyteNames() const
{
    return AnalyteCheckList::checkedNames(ui->m_listWidget);
}

QList<int> SelectAnalytesDialog::selectedAnalyteIds() const
{
    return AnalyteCheckList::checkedIds(ui->m_listWidget, m_test.data());
}

void SelectAnalytesDialog::on_m_selectAllButton_clicked()
{
    AnalyteCheckList::setAll(ui->m_listWidget, true);
}

void SelectAnalytesDialog::on_m_unselectAllButton_clicked()
{
    AnalyteCheckList::setAll(ui->m_listWidget, false);
}
