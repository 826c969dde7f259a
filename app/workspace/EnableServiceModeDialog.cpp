/*
 * Password dialog with a permanence checkbox that is visible only when canBePermanent is set. It
 * returns the typed text without checking it and reports permanence only from a visible, ticked
 * box.
 */
#include "EnableServiceModeDialog.h"
#include "ui_EnableServiceModeDialog.h"

EnableServiceModeDialog::EnableServiceModeDialog(bool canBePermanent, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::EnableServiceModeDialog)
{
    m_ui->setupUi(this);
    m_ui->m_permaCheckbox->setVisible(canBePermanent);
    // Removes the help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

EnableServiceModeDialog::~EnableServiceModeDialog()
{
    delete m_ui;
}

QString EnableServiceModeDialog::password() const
{
    return m_ui->m_passwordLineEdit->text();
}

bool EnableServiceModeDialog::isPermanent() const
{
    // A hidden box cannot have been ticked by the user.
    return !m_ui->m_permaCheckbox->isHidden() && m_ui->m_permaCheckbox->isChecked();
}
