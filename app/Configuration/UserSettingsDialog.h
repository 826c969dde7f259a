#pragma once

#include <QDialog>

class CUserConfigurationFile;
class FlagRuleUI;
class QAbstractButton;

namespace Ui {
class UserSettingsDialog;
}

// Edits the per-user settings in place: display, analysis coefficients, the
// flag rules of each data source, report options and logging. Apply and OK
// write every control into the settings object (whose setters announce the
// changes) and store the file. The theme and the detailed log take effect at
// the next start, which a notice says after they were changed. The settings
// object is not owned and must outlive the dialog. Modal, shown with show().
class UserSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The int is kept for the callers' signature; it has no effect.
    UserSettingsDialog(CUserConfigurationFile *settings, int unused, QWidget *parent = nullptr);
    ~UserSettingsDialog() override;

    // Fills every control from the settings object as it is in memory
    // (pending restart choices included); the object is not reloaded, so
    // this run's unstored values survive.
    void updateFromSettingsFile();
    void modifySettings();

    FlagRuleUI *flagRuleEditor() const;

public slots:
    void reject() override;

private slots:
    void on_buttonBox_clicked(QAbstractButton *button);
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_m_darkRadioButton_toggled(bool checked);
    void on_m_enablePeakwiseLogCheckBox_toggled(bool checked);

private:
    Ui::UserSettingsDialog *m_ui;
    CUserConfigurationFile *m_settings;
    bool m_restartNoticeDue = false;
};
