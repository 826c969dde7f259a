/*
 * Reads the form's three choices as two flags. The combined choice sets both flags, and each of
 * the other two choices sets one.
 */
#include "OptimizeOptionsDialog.h"
#include "ui_OptimizeOptionsDialog.h"

OptimizeOptionsDialog::OptimizeOptionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OptimizeOptionsDialog)
{
    ui->setupUi(this);
}

OptimizeOptionsDialog::~OptimizeOptionsDialog()
{
    delete ui;
}

void OptimizeOptionsDialog::setOutlierRemovalEnabled(bool enabled)
{
    ui->m_optimizeFitAndOutliers->setEnabled(enabled);
    ui->m_removeOutliers->setEnabled(enabled);
    // When the option is disabled, fit only is checked instead, so a disabled choice cannot remain
    // the answer.
    if (enabled)
        ui->m_optimizeFitAndOutliers->setChecked(true);
    else
        ui->m_optimizeCurveFit->setChecked(true);
}

bool OptimizeOptionsDialog::optimizeFit() const
{
    return ui->m_optimizeCurveFit->isChecked() || ui->m_optimizeFitAndOutliers->isChecked();
}

bool OptimizeOptionsDialog::removeOutliers() const
{
    return ui->m_removeOutliers->isChecked() || ui->m_optimizeFitAndOutliers->isChecked();
}
