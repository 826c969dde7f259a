#include "MainWorkspace.h"
#include "ui_MainWorkspace.h"

#include "ExcelDataTypeDialog.h"
#include "QAboutDialog.h"
#include "SaveAnalysisDialog.h"

void MainWorkspace::initializeCommonDialogs()
{
    qDebug() << "Creating common dialogs";
    m_aboutDialog = new QAboutDialog(this);
    m_aboutDialog->setModal(true);
    m_saveAnalysisDialog = new SaveAnalysisDialog(this);
    m_saveAnalysisDialog->setModal(true);
    m_excelDataTypeDialog = new ExcelDataTypeDialog(this);
    m_excelDataTypeDialog->setModal(true);
}

void MainWorkspace::on_actionUser_triggered() {}

void MainWorkspace::on_actionApplication_triggered() {}

bool MainWorkspace::runUnlockDialog()
{
    return false;
}
