/*
 * Builds the main window's five modal dialogs once, then shows them from the menu actions, while
 * unlocking builds a fresh login dialog each time. initializeCommonDialogs has to run before any
 * of these actions, because they use the stored dialog pointers without checking them.
 */
#include "MainWorkspace.h"
#include "ui_MainWorkspace.h"

#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "ExcelDataTypeDialog.h"
#include "InstrumentSettingsDialog.h"
#include "QAboutDialog.h"
#include "QLoginDialog.h"
#include "SaveAnalysisDialog.h"
#include "SecurityPolicy.h"
#include "UserPrompts.h"
#include "UserSettingsDialog.h"

void MainWorkspace::initializeCommonDialogs()
{
    qDebug() << "Creating common dialogs";
    // The settings dialogs get raw pointers to the configuration files, so m_userConfig and
    // m_instrumentConfig must already be loaded.
    m_userSettingsDialog = new UserSettingsDialog(m_userConfig.data(), 0, this);
    m_userSettingsDialog->setModal(true);
    m_instrumentSettingsDialog = new InstrumentSettingsDialog(m_instrumentConfig.data(), this);
    m_instrumentSettingsDialog->setModal(true);
    m_aboutDialog = new QAboutDialog(this);
    m_aboutDialog->setModal(true);
    m_saveAnalysisDialog = new SaveAnalysisDialog(this);
    m_saveAnalysisDialog->setModal(true);
    m_excelDataTypeDialog = new ExcelDataTypeDialog(this);
    m_excelDataTypeDialog->setModal(true);
}

void MainWorkspace::on_actionUser_triggered()
{
    // Rereads the stored settings so the dialog shows the file's current values.
    m_userSettingsDialog->updateFromSettingsFile();
    m_userSettingsDialog->show();
}

void MainWorkspace::on_actionApplication_triggered()
{
    m_instrumentSettingsDialog->show();
}

bool MainWorkspace::runUnlockDialog()
{
    // Only the logged-on user can unlock: the dialog shows the name fixed.
    auto *dialog = new QLoginDialog(m_securityPolicy->username(), this);
    dialog->setSecurityPolicy(m_securityPolicy.data());
    const bool accepted = UserPrompts::instance()->exec(dialog) == QDialog::Accepted;
    // deleteLater frees the dialog once control returns to the event loop.
    dialog->deleteLater();
    return accepted;
}
