/*
 * Owns the generated form, deleted in the destructor, and answers straight from the checked state
 * of its as-displayed button and don't-ask box.
 */
#include "ReportOptionsWidget.h"
#include "ui_ReportOptionsWidget.h"

ReportOptionsWidget::ReportOptionsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ReportOptionsWidget)
{
    ui->setupUi(this);
}

ReportOptionsWidget::~ReportOptionsWidget()
{
    delete ui;
}

bool ReportOptionsWidget::columnsAsDisplayed() const
{
    return ui->m_asDisplayedButton->isChecked();
}

bool ReportOptionsWidget::dontAskAgain() const
{
    return ui->m_dontAskCheckBox->isChecked();
}
