/*
 * Shows the machine-wide instrument settings in a dialog and writes the edited values back into
 * the settings object, then stores its file. loadSettings copies values from the object into the
 * controls. The OK handler copies them back and calls writeSettings, and closes the dialog only if
 * that write succeeds. Cancel, and any other reject, reloads the controls first, so edits that
 * were never confirmed are gone the next time the dialog is shown. Each path field shows only a
 * file or folder name and keeps the folder in a dynamic property; the OK handler joins the two
 * back into a full path, and the browse buttons fill both from pickers.
 */
#include "InstrumentSettingsDialog.h"
#include "ui_InstrumentSettingsDialog.h"

#include "CInstrumentConfigurationFile.h"
#include "OutsideText.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The settings object keeps its two switches as these strings. A check box is ticked only on an
// exact match with TRUE_TEXT, so any other stored text, empty included, shows as unticked.
const QString TRUE_TEXT = QStringLiteral("true");
const QString FALSE_TEXT = QStringLiteral("false");
// Quadrant-file type strings. On load, any stored type other than CSV_TYPE selects the text
// button; on OK, the CSV button alone decides which of the two strings is written.
const QString CSV_TYPE = QStringLiteral("csv");
const QString TXT_TYPE = QStringLiteral("txt");

// Name of the dynamic QObject property on a path field that holds the folder part of the path.
const char FOLDER_PROPERTY[] = "folder";

// A field shows a name; the folder that goes with it is kept beside it and
// shown as its tooltip, in plain text (a folder's name may hold markup).
void showIn(QLineEdit *field, const QString &name, const QString &folder)
{
    field->setText(name);
    field->setProperty(FOLDER_PROPERTY, folder);
    field->setToolTip(OutsideText::forToolTip(folder));
}

QString folderOf(const QLineEdit *field)
{
    // Gives an empty string for a field whose folder was never set, because an unset property
    // converts to an empty QString.
    return field->property(FOLDER_PROPERTY).toString();
}

// A file field shows the file's name and keeps its folder. Left as it is
// when nothing exists at the path.
void showFile(QLineEdit *field, const QString &path)
{
    const QFileInfo info(path);
    // If the field was still empty, the OK handler treats that as "keep the stored path".
    if (!info.exists())
        return;
    // absolutePath is the containing folder. A stored path such as C:/srv/server.exe shows
    // server.exe in the field and keeps C:/srv in the property.
    showIn(field, info.fileName(), info.absolutePath());
}

// A folder field shows the folder's own name and keeps its absolute path.
void showFolder(QLineEdit *field, const QString &path)
{
    // Only the folder is stored for this setting, so the field takes the directory form.
    const QDir dir(path);
    if (!dir.exists())
        return;
    // dirName is the last path component: a folder C:/data/configs shows configs, while the
    // property keeps the whole absolute path, which is what the OK handler stores.
    showIn(field, dir.dirName(), dir.absolutePath());
}

} // namespace

InstrumentSettingsDialog::InstrumentSettingsDialog(CInstrumentConfigurationFile *settings, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::InstrumentSettingsDialog)
    , m_settings(settings)
{
    // setupUi must run first, because loadSettings writes into the controls it creates.
    m_ui->setupUi(this);
    loadSettings();
    // The pages stay (their controls are still loaded and stored); only the
    // tabs go.
    m_ui->m_tabWidget->removeTab(m_ui->m_tabWidget->indexOf(m_ui->m_configTab));
    m_ui->m_tabWidget->removeTab(m_ui->m_tabWidget->indexOf(m_ui->m_setupTestTab));
}

InstrumentSettingsDialog::~InstrumentSettingsDialog()
{
    // m_ui is allocated in the constructor and deleted here; the settings object is left alone.
    delete m_ui;
}

void InstrumentSettingsDialog::loadSettings()
{
    m_ui->m_instrumentPresentCheckBox->setChecked(m_settings->instrumentExists() == TRUE_TEXT);
    m_ui->m_logToFileCheckBox->setChecked(m_settings->logMessagesToFile() == TRUE_TEXT);

    showFile(m_ui->m_serverExeLocationLineEdit, m_settings->serverLocation());
    showFile(m_ui->m_algorithmConfigurationFileLocationLineEdit, m_settings->algorithmConfigFileLocation());
    showFolder(m_ui->m_lastUsedConfigurationFileDirectoryLineEdit, m_settings->focusAndWellScanConfigFileLocation());

    m_ui->m_quadrantFileBox->setChecked(m_settings->writeQuadrantFiles());
    if (m_settings->quadFileType() == CSV_TYPE)
        m_ui->m_outputCsvButton->setChecked(true);
    else
        m_ui->m_outputTxtButton->setChecked(true);
    m_ui->m_resizePlateCheckbox->setChecked(m_settings->support96WellPlate());
    // Any run order other than OrderWellId shows as raster, and OK then writes OrderRaster back.
    // An unrecognised stored order is therefore replaced on the first OK.
    if (m_settings->runOrder() == CInstrumentConfigurationFile::OrderWellId)
        m_ui->m_runOrderWellIdButton->setChecked(true);
    else
        m_ui->m_runOrderRasterButton->setChecked(true);
    m_ui->m_hideFlagsCheckbox->setChecked(m_settings->pdfHideFlags());
}

void InstrumentSettingsDialog::on_buttonBox_accepted()
{
    // A field that never showed a file keeps the stored path: writing the
    // empty field would turn it into "/".
    const QLineEdit *algorithmField = m_ui->m_algorithmConfigurationFileLocationLineEdit;
    // A field showing algo.json with the folder C:/cfg gives C:/cfg/algo.json; the join always
    // uses '/'.
    const QString algorithmPath = algorithmField->text().isEmpty()
                                      ? m_settings->algorithmConfigFileLocation()
                                      : folderOf(algorithmField) + QLatin1Char('/') + algorithmField->text();
    m_settings->setAlgorithmConfigFileLocation(algorithmPath);

    const QLineEdit *serverField = m_ui->m_serverExeLocationLineEdit;
    const QString serverPath = serverField->text().isEmpty()
                                   ? m_settings->serverLocation()
                                   : folderOf(serverField) + QLatin1Char('/') + serverField->text();
    m_settings->setServerLocation(serverPath);

    // The folder field is judged by its property, not its text. An empty folder means none was
    // found or picked, and the stored location then stays as it is.
    const QString configFolder = folderOf(m_ui->m_lastUsedConfigurationFileDirectoryLineEdit);
    if (!configFolder.isEmpty())
        m_settings->setFocusAndWellScanConfigFileLocation(configFolder);
    qDebug().noquote() << "InstrumentSettingsDialog::on_buttonBox_accepted - config files location:  "
                       << m_settings->focusAndWellScanConfigFileLocation();

    // The switches go back as the same true/false strings that loadSettings compares against.
    QString instrumentExists = m_ui->m_instrumentPresentCheckBox->isChecked() ? TRUE_TEXT : FALSE_TEXT;
    m_settings->setInstrumentExists(instrumentExists);
    m_settings->setLogMessagesToFile(m_ui->m_logToFileCheckBox->isChecked() ? TRUE_TEXT : FALSE_TEXT);
    m_settings->setWriteQuadrantFiles(m_ui->m_quadrantFileBox->isChecked());
    m_settings->setQuadFileType(m_ui->m_outputCsvButton->isChecked() ? CSV_TYPE : TXT_TYPE);
    m_settings->setSupport96WellPlate(m_ui->m_resizePlateCheckbox->isChecked());
    m_settings->setRunOrder(m_ui->m_runOrderWellIdButton->isChecked() ? CInstrumentConfigurationFile::OrderWellId
                                                                      : CInstrumentConfigurationFile::OrderRaster);
    m_settings->setPdfHideFlags(m_ui->m_hideFlagsCheckbox->isChecked());
    qDebug().noquote() << "InstrumentSettingsDialog::on_buttonBox_accepted - algConfig, serverLocation:  "
                       << algorithmPath << ", " << serverPath;

    // The file is machine-wide; an ordinary user may not be allowed to
    // write it. Say so, and keep the dialog open with the edits.
    if (!m_settings->writeSettings(QString())) {
        UserPrompts::instance()->message(
            this, QMessageBox::Warning, tr("Settings Not Saved"),
            tr("The application settings could not be written to the file %1. Your changes are kept until "
               "the program ends.")
                .arg(QDir::toNativeSeparators(m_settings->getFileName())),
            QMessageBox::Ok, QMessageBox::Ok);
        // The setters above have already changed the object in memory, so the new values apply for
        // the rest of the run even though the file was not written.
        return;
    }
    // Only a successful write closes the dialog as Accepted.
    accept();
}

void InstrumentSettingsDialog::on_buttonBox_rejected()
{
    // Goes through the overridden reject, so the Cancel button and the Escape key take the same
    // path.
    reject();
}

void InstrumentSettingsDialog::reject()
{
    // Puts the controls back to the object's current values, which drops edits not confirmed with
    // OK, so the next show() starts from the stored state.
    loadSettings();
    // Handles events queued by the control changes above before the dialog is hidden.
    QCoreApplication::processEvents();
    QDialog::reject();
}

void InstrumentSettingsDialog::on_m_serverFileBrowseButton_clicked()
{
    const QString path = UserPrompts::instance()->openFileName(
        this, QStringLiteral("Select Server Executable File"), QStringLiteral("."), tr("Executable Files (*.exe)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // info.path() is the folder as the picker returned it. It is not made absolute here, unlike
    // the paths shown by loadSettings.
    showIn(m_ui->m_serverExeLocationLineEdit, info.fileName(), info.path());
}

void InstrumentSettingsDialog::on_m_algorithmConfigurationFileBrowseButton_clicked()
{
    const QString path = UserPrompts::instance()->openFileName(
        this, QStringLiteral("Select Algorithm Configuration File"), QStringLiteral("."),
        tr("Configuration Files (*.json)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    showIn(m_ui->m_algorithmConfigurationFileLocationLineEdit, info.fileName(), info.path());
}

void InstrumentSettingsDialog::on_m_lastUsedConfigurationFileDirectoryBrowseButton_clicked()
{
    const QDir current(m_settings->focusAndWellScanConfigFileLocation());
    // Opens at the stored folder when it exists, otherwise at the current directory.
    const QString start = current.exists() ? current.absolutePath() : QDir::currentPath();
    const QString path = UserPrompts::instance()->existingDirectory(
        this, QStringLiteral("Select Configuration File Directory"), start);
    qDebug().noquote() << "InstrumentSettingsDialog::on_m_lastUsedConfigurationFileDirectoryBrowseButton_clicked - "
                          "dir:  "
                       << path;
    if (path.isEmpty())
        return;
    const QDir chosen(path);
    // A returned path that no longer exists is ignored, and the field keeps its previous folder.
    if (!chosen.exists())
        return;
    showIn(m_ui->m_lastUsedConfigurationFileDirectoryLineEdit, chosen.dirName(), chosen.absolutePath());
}
