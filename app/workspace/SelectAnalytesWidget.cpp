/*
 * Each method delegates to AnalyteCheckList on the form's list widget. setTest stores the test and
 * fills the list, the accessors read the checked rows, and the two buttons check or uncheck every
 * row.
 */
#include "SelectAnalytesWidget.h"
#include "ui_SelectAnalytesWidget.h"

#include "AnalyteCheckList.h"
#include "CTest.h"

SelectAnalytesWidget::SelectAnalytesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SelectAnalytesWidget)
{
    ui->setupUi(this);
}

SelectAnalytesWidget::~SelectAnalytesWidget()
{
    delete ui;
}

void SelectAnalytesWidget::setTest(QSharedPointer<CTest> test)
{
    m_test = test;
    populateList();
}

void SelectAnalytesWidget::populateList()
{
    AnalyteCheckList::populate(ui->m_listWidget, m_test.data());
}

QList<QString> SelectAnalytesWidget::selectedAnalyteNames() const
{
    return AnalyteCheckList::checkedNames(ui->m_listWidget);
}

QList<int> SelectAnalytesWidget::selectedAnalyteIds() const
{
    // Needs the test stored by setTest to turn rows into ids.
    return AnalyteCheckList::checkedIds(ui->m_listWidget, m_test.data());
}

void SelectAnalytesWidget::on_m_selectAllButton_clicked()
{
    AnalyteCheckList::setAll(ui->m_listWidget, true);
}

void SelectAnalytesWidget::on_m_unselectAllButton_clicked()
{
    AnalyteCheckList::setAll(ui->m_listWidget, false);
}
