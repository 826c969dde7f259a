/*
 * Asks which kind of Excel file is being opened, using two radio buttons that share one parent and
 * so exclude each other, with the generic template checked at first. OK accepts the dialog and
 * Cancel rejects it.
 */
#include "ExcelDataTypeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

ExcelDataTypeDialog::ExcelDataTypeDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Excel File Type"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Which kind of Excel file is this?"), this));
    m_genericButton = new QRadioButton(tr("Generic input template"), this);
    m_bioPlexButton = new QRadioButton(tr("Bio-Plex export"), this);
    m_genericButton->setChecked(true);
    layout->addWidget(m_genericButton);
    layout->addWidget(m_bioPlexButton);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ExcelDataTypeDialog::~ExcelDataTypeDialog() = default;

// Because exactly one of the two buttons is checked, false means the Bio-Plex export was chosen.
bool ExcelDataTypeDialog::genericInputFileSelected() const
{
    return m_genericButton->isChecked();
}

// Checking one button unchecks the other through auto-exclusivity.
void ExcelDataTypeDialog::setGenericInputFileSelected(bool generic)
{
    (generic ? m_genericButton : m_bioPlexButton)->setChecked(true);
}
