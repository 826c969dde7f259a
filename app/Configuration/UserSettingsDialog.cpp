/*
 * Shows the per-user settings in a dialog whose page list selects pages of a stack, copying values
 * between the controls and a settings object. updateFromSettingsFile reads every value into the
 * controls. modifySettings writes them back through the object's setters and stores the file.
 * modifySettings runs for both OK and Apply from the button box's clicked signal, which the button
 * box emits before accepted, so for OK the write comes before the dialog closes. Rejecting reloads
 * the controls, and toggling the theme or the detailed log sets a flag that makes the next write
 * show a restart notice.
 */
#include "UserSettingsDialog.h"
#include "ui_UserSettingsDialog.h"

#include "CUserConfigurationFile.h"
#include "FlagRuleUI.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace {

using ColumnOption = CUserConfigurationFile::ReportColumnOption;

// Checks one of three radio buttons for a report kind. A kind missing from the map shows as "as
// displayed", and any value other than the two named ones shows as "ask me".
void showColumnOption(const QMap<QString, ColumnOption> &options, const QString &kind, QRadioButton *asDisplayed,
                      QRadioButton *allColumns, QRadioButton *askMe)
{
    const auto found = options.constFind(kind);
    if (found == options.cend() || found.value() == CUserConfigurationFile::AsDisplayed)
        asDisplayed->setChecked(true);
    else if (found.value() == CUserConfigurationFile::AllColumns)
        allColumns->setChecked(true);
    else
        askMe->setChecked(true);
}

// Reverse of showColumnOption. When neither given button is checked, "ask me" is assumed, which is
// why that button needs no pointer here.
ColumnOption columnOption(const QRadioButton *asDisplayed, const QRadioButton *allColumns)
{
    if (allColumns->isChecked())
        return CUserConfigurationFile::AllColumns;
    if (asDisplayed->isChecked())
        return CUserConfigurationFile::AsDisplayed;
    return CUserConfigurationFile::AskMe;
}

// A true entry for the kind means the user chooses analytes. A missing kind reads as false and
// selects all analytes.
void showAskForAnalytes(const QMap<QString, bool> &settings, const QString &kind, QRadioButton *all,
                        QRadioButton *choose)
{
    if (settings.value(kind, false))
        choose->setChecked(true);
    else
        all->setChecked(true);
}

} // namespace

UserSettingsDialog::UserSettingsDialog(CUserConfigurationFile *settings, int, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::UserSettingsDialog)
    , m_settings(settings)
{
    m_ui->setupUi(this);
    // List rows map one to one onto stack pages by index, so the two must be kept in the same
    // order in the form.
    connect(m_ui->m_settingsList, &QListWidget::currentRowChanged, m_ui->stackedWidget,
            &QStackedWidget::setCurrentIndex);
    // Selected, not current: the list makes it current when it first gets
    // the focus, which then shows the Display page.
    m_ui->m_settingsList->item(0)->setSelected(true);
    // setupUi has already auto-connected the toggle slots, so loading here fires them;
    // updateFromSettingsFile clears the flag they set.
    updateFromSettingsFile();
}

UserSettingsDialog::~UserSettingsDialog()
{
    delete m_ui;
}

FlagRuleUI *UserSettingsDialog::flagRuleEditor() const
{
    // Returns the page widget itself, which stays owned by the dialog's widget tree.
    return m_ui->m_autoFlagPage;
}

void UserSettingsDialog::updateFromSettingsFile()
{
    if (m_settings->pendingDarkMode())
        m_ui->m_darkRadioButton->setChecked(true);
    else
        m_ui->m_lightRadioButton->setChecked(true);

    m_ui->m_autoFlagPage->setDefaultRules(m_settings->defaultAutoFlagRules());
    m_ui->m_autoFlagPage->setRules(m_settings->autoFlagRules());

    m_ui->m_showIconTextCheckBox->setChecked(m_settings->showIconText());
    m_ui->m_enablePeakwiseLogCheckBox->setChecked(m_settings->getPendingEnablePeakwiseLogFile());

    // setValue clamps to the spin box's range from the form. An out-of-range stored coefficient
    // therefore shows, and is later written back, at the nearest limit.
    m_ui->m_minDCSpinBox->setValue(m_settings->getMddCoefficient());
    m_ui->m_lodCoefficientDoubleSpinBox->setValue(m_settings->getLodCoefficient());

    const QMap<QString, ColumnOption> columnOptions = m_settings->getReportColumnOptions();
    showColumnOption(columnOptions, CUserConfigurationFile::EXCEL_REPORT_KEY, m_ui->m_excelAsDisplayedRadioButton,
                     m_ui->m_excelAllColumnsRadioButton, m_ui->m_excelAskMeRadioButton);
    showColumnOption(columnOptions, CUserConfigurationFile::TEXT_REPORT_KEY, m_ui->m_textAsDisplayedRadioButton,
                     m_ui->m_textAllColumnsRadioButton, m_ui->m_textAskMeRadioButton);

    // The box asks whether to include warnings, while the object stores whether to hide flags. The
    // value is inverted here and again in modifySettings.
    m_ui->m_includeWarningsCheckbox->setChecked(!m_settings->getPdfHideFlags());
    m_ui->m_includeReplicatesCheckbox->setChecked(m_settings->getPdfIncludeReplicates());

    const QMap<QString, bool> askForAnalytes = m_settings->getAskForAnalytesSettings();
    showAskForAnalytes(askForAnalytes, CUserConfigurationFile::PDF_REPORT_KEY, m_ui->m_pdfAllAnalytesRadioButton,
                       m_ui->m_pdfChooseAnalytesRadioButton);
    showAskForAnalytes(askForAnalytes, CUserConfigurationFile::EXCEL_REPORT_KEY,
                       m_ui->m_excelAllAnalytesRadioButton, m_ui->m_excelChooseAnalytesRadioButton);

    m_ui->m_showBelowLoDCheckBox->setChecked(m_settings->getShowResultsBelowLod());
    m_ui->m_showUnitsCheckbox->setChecked(m_settings->getShowUnitsInResultsTable());

    m_ui->m_recoveryBiasSpinBox->setValue(m_settings->getDefaultLLoQRecoveryBias());
    m_ui->m_cVLimitSpinBox->setValue(m_settings->getDefaultLLoQCVLimit());

    // Setting the theme and log controls above fires their toggle slots;
    // a refresh never leaves a notice due.
    m_restartNoticeDue = false;
}

void UserSettingsDialog::modifySettings()
{
    // Every control is written on each Apply or OK, whether or not it changed.
    m_settings->setPendingDarkMode(m_ui->m_darkRadioButton->isChecked());
    m_settings->setAutoFlagRules(m_ui->m_autoFlagPage->getRules());
    m_settings->setShowIconText(m_ui->m_showIconTextCheckBox->isChecked());
    m_settings->setPendingEnablePeakwiseLogFile(m_ui->m_enablePeakwiseLogCheckBox->isChecked());
    m_settings->setShowResultsBelowLod(m_ui->m_showBelowLoDCheckBox->isChecked());
    m_settings->setShowUnitsInResultsTable(m_ui->m_showUnitsCheckbox->isChecked());
    m_settings->setReportColumnOption(CUserConfigurationFile::EXCEL_REPORT_KEY,
                                      columnOption(m_ui->m_excelAsDisplayedRadioButton,
                                                   m_ui->m_excelAllColumnsRadioButton));
    m_settings->setReportColumnOption(CUserConfigurationFile::TEXT_REPORT_KEY,
                                      columnOption(m_ui->m_textAsDisplayedRadioButton,
                                                   m_ui->m_textAllColumnsRadioButton));
    m_settings->setPdfHideFlags(!m_ui->m_includeWarningsCheckbox->isChecked());
    m_settings->setPdfIncludeReplicates(m_ui->m_includeReplicatesCheckbox->isChecked());
    m_settings->setAskForAnalyteSetting(CUserConfigurationFile::PDF_REPORT_KEY,
                                        m_ui->m_pdfChooseAnalytesRadioButton->isChecked());
    m_settings->setAskForAnalyteSetting(CUserConfigurationFile::EXCEL_REPORT_KEY,
                                        m_ui->m_excelChooseAnalytesRadioButton->isChecked());
    // The four analysis values go through one call in the order recovery bias, CV limit, LoD
    // coefficient, MDD coefficient. Swapping arguments would store each value in the wrong place.
    m_settings->setAnalysisParameters(m_ui->m_recoveryBiasSpinBox->value(), m_ui->m_cVLimitSpinBox->value(),
                                      m_ui->m_lodCoefficientDoubleSpinBox->value(), m_ui->m_minDCSpinBox->value());
    // The values stay in memory for this run either way; the user learns
    // that they will be gone at the next start.
    if (!m_settings->writeSettings(QString())) {
        UserPrompts::instance()->message(
            this, QMessageBox::Warning, tr("Settings Not Saved"),
            tr("Your settings could not be written to the file %1. Your changes are kept until the program ends.")
                .arg(QDir::toNativeSeparators(m_settings->getFileName())),
            QMessageBox::Ok, QMessageBox::Ok);
    }

    // The notice is shown at most once per change: the flag is cleared after it and is set again
    // only by a later toggle.
    if (m_restartNoticeDue) {
        UserPrompts::instance()->message(this, QMessageBox::Information, tr("Restart Required"),
                                         tr("Some changes will take affect after restart"), QMessageBox::Ok,
                                         QMessageBox::Ok);
        m_restartNoticeDue = false;
    }
}

void UserSettingsDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::StandardButton which = m_ui->buttonBox->standardButton(button);
    // Cancel and any other button fall through without writing.
    if (which == QDialogButtonBox::Ok || which == QDialogButtonBox::Apply)
        modifySettings();
}

void UserSettingsDialog::on_buttonBox_accepted()
{
    accept();
}

void UserSettingsDialog::on_buttonBox_rejected()
{
    reject();
}

void UserSettingsDialog::reject()
{
    // Drops unapplied edits by reloading the controls. Values applied earlier stay, because the
    // object itself is not reloaded.
    updateFromSettingsFile();
    QCoreApplication::processEvents();
    QDialog::reject();
}

void UserSettingsDialog::on_m_darkRadioButton_toggled(bool)
{
    // Any toggle counts, including one back to the stored value, so switching away and back again
    // still brings the notice.
    m_restartNoticeDue = true;
}

void UserSettingsDialog::on_m_enablePeakwiseLogCheckBox_toggled(bool)
{
    m_restartNoticeDue = true;
}
