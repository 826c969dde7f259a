#pragma once

#include <QDialog>

class CInstrumentConfigurationFile;

namespace Ui {
class InstrumentSettingsDialog;
}

// Edits the application-wide settings in place; OK stores them in their
// file. The controls are the dialog's only state. The settings object is
// not owned and must outlive the dialog. Modal, but shown with show().
class InstrumentSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    InstrumentSettingsDialog(CInstrumentConfigurationFile *settings, QWidget *parent = nullptr);
    ~InstrumentSettingsDialog() override;

    // Fills every control from the settings object as it is in memory, so
    // values this run has not stored yet are neither shown stale nor lost.
    void loadSettings();

public slots:
    void reject() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_m_serverFileBrowseButton_clicked();
    void on_m_algorithmConfigurationFileBrowseButton_clicked();
    void on_m_lastUsedConfigurationFileDirectoryBrowseButton_clicked();

private:
    Ui::InstrumentSettingsDialog *m_ui;
    CInstrumentConfigurationFile *m_settings;
};
