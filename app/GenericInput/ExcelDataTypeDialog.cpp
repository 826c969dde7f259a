#include "ExcelDataTypeDialog.h"

#include "ui_ExcelDataTypeDialog.h"

ExcelDataTypeDialog::ExcelDataTypeDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::ExcelDataTypeDialog)
{
    m_ui->setupUi(this);
    // No setting stores the choice yet: the box is never offered.
    m_ui->m_alwaysDoThisBox->hide();
}

ExcelDataTypeDialog::~ExcelDataTypeDialog()
{
    delete m_ui;
}

bool ExcelDataTypeDialog::genericInputFileSelected() const
{
    return m_ui->m_genericInputBox->isChecked();
}

bool ExcelDataTypeDialog::bioPlexMultiAnalyteFileSelected() const
{
    return m_ui->m_bioPlexMultiBox->isChecked();
}
