/*
 * Widget tests for the application settings dialog and the user settings dialog, driven the way a
 * user would drive them. init gives each test a new SettingsSandbox and temporary folder, and
 * cleanup restores the working directory and then discards both. Controls are found by object name
 * through child and clicked with QTest; ScriptedPrompts answers file choosers and message boxes in
 * advance and records each request. Checks look at the widgets, at the settings object in memory
 * and, after the sandbox relocates, at a freshly read settings object.
 */
#include "AutoFlagSettingsTableModel.h"
#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "ColumnSetting.h"
#include "FlagDataRule.h"
#include "FlagRuleTableView.h"
#include "FlagRuleUI.h"
#include "InstrumentSettingsDialog.h"
#include "QuorinResources.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "UserSettingsDialog.h"
#include "ViewInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::ScriptedPrompts;
using TestSupport::SettingsSandbox;

namespace {

// Searches all descendants by object name. A missing name logs a warning naming the object and
// returns null.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

QAbstractButton *boxButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // Assumes the dialog's button box is named "buttonBox".
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// Near the left edge: a radio button or check box only takes clicks on its
// indicator and text, not across the whole width its layout gives it.
void click(QAbstractButton *button)
{
    // x is 8 pixels or half the width, whichever is smaller, and y is the middle; a 100x20 button
    // is clicked at (8,10).
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

// Creates an empty file, or truncates an existing one, and reports whether it could be opened. The
// file closes when it goes out of scope.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Remembers whether the dialog was still open when each message box came.
class WatchingPrompts : public ScriptedPrompts
{
public:
    // Set by the test; while it is null, every message records false.
    QWidget *watched = nullptr;
    QList<bool> watchedVisible;

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat textFormat = Qt::PlainText) override
    {
        // Recorded before delegating, so the value is the dialog's visibility at the moment the
        // message box is requested.
        watchedVisible.append(watched && watched->isVisible());
        return ScriptedPrompts::message(parent, icon, title, text, buttons, defaultButton, textFormat);
    }
};

// Names of the rule sets; they are keys of autoFlagRules() and of the flag rule editor's tables.
const QString LUMINEX = QStringLiteral("Luminex");
const QString VORDANE = QStringLiteral("Vordane");
const QString GENERIC = QStringLiteral("Generic");

} // namespace

Q_DECLARE_METATYPE(CInstrumentConfigurationFile::RunOrder)

class tst_SettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Application settings
    void applicationTabs();
    void applicationValues_data();
    void applicationValues();
    void applicationPathsComeBackAbsolute();
    void applicationMissingPathsKept();
    void applicationChoosers_data();
    void applicationChoosers();
    void applicationCancelDiscardsBrowse();
    void applicationUnwritableFileKeepsDialogOpen();
    void applicationRefreshKeepsUnstoredValues();

    // User settings
    void userForm();
    void userApplyWithoutEdits();
    void userThemeNotice_data();
    void userThemeNotice();
    void userOkWithDark();
    void userSpinBoxesClamp_data();
    void userSpinBoxesClamp();
    void userMissingReportEntries();
    void userCancelRestoresRules();
    void userRemovingAllGenericRulesSurvivesRestart();
    void userRefreshKeepsUnstoredValues();
    void userUnwritableFileWarns();

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    std::unique_ptr<QTemporaryDir> m_files;
    QString m_workingDir;
};

void tst_SettingsDialogs::initTestCase()
{
    initQuorinResources();
    // Kept so that cleanup can undo tests that change the current directory.
    m_workingDir = QDir::currentPath();
}

void tst_SettingsDialogs::init()
{
    // Created anew for each test, so settings written by one test are not read by the next.
    m_sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void tst_SettingsDialogs::cleanup()
{
    // The directory is restored before the temporary folder is removed, so the folder is no longer
    // the current one when it goes.
    QDir::setCurrent(m_workingDir);
    m_files.reset();
    m_sandbox.reset();
}

void tst_SettingsDialogs::applicationTabs()
{
    CInstrumentConfigurationFile settings;
    InstrumentSettingsDialog dialog(&settings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Application Settings"));
    // Exact size, so any change to the form's geometry shows up here.
    QCOMPARE(dialog.size(), QSize(429, 337));
    auto *tabs = child<QTabWidget>(&dialog, "m_tabWidget");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Run Test"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Reports"));
    QCOMPARE(tabs->currentWidget(), child<QWidget>(&dialog, "m_outputTab"));
    QVERIFY(tabs->tabBarAutoHide());
    // The removed pages still exist, with their controls.
    QVERIFY(child<QCheckBox>(&dialog, "m_logToFileCheckBox"));
    QVERIFY(child<QCheckBox>(&dialog, "m_resizePlateCheckbox"));
}

void tst_SettingsDialogs::applicationValues_data()
{
    QTest::addColumn<QString>("instrumentExists");
    QTest::addColumn<QString>("logToFile");
    QTest::addColumn<QString>("quadFileType");
    QTest::addColumn<int>("runOrder");
    QTest::addColumn<bool>("flags");
    QTest::addColumn<bool>("instrumentChecked");
    QTest::addColumn<bool>("logChecked");
    QTest::addColumn<bool>("csvChecked");
    QTest::addColumn<bool>("wellIdChecked");
    QTest::addColumn<QString>("writtenInstrument");
    QTest::addColumn<QString>("writtenLog");
    QTest::addColumn<QString>("writtenType");
    QTest::addColumn<int>("writtenOrder");

    // Only the exact lowercase texts "true" and "csv" turn the controls on. Run order 1 selects
    // the well-id button, and OK writes back the same texts.
    QTest::newRow("exact-texts") << "true" << "true" << "csv" << 1 << true << true << true << true << true
                                 << "true" << "true" << "csv" << 1;
    // "TRUE", "True" and "CSV" count as other texts: the boxes are unchecked, and OK writes
    // "false", "false" and "txt".
    QTest::newRow("capitals-are-other-texts") << "TRUE" << "True" << "CSV" << 0 << false << false << false << false
                                              << false << "false" << "false" << "txt" << 0;
    // Run order 2 matches neither button, so raster is checked and 0 is written. An empty log
    // setting is written back as "false".
    QTest::newRow("unknown-run-order") << "false" << "" << "txt" << 2 << true << false << false << false << false
                                       << "false" << "false" << "txt" << 0;
}

void tst_SettingsDialogs::applicationValues()
{
    QFETCH(QString, instrumentExists);
    QFETCH(QString, logToFile);
    QFETCH(QString, quadFileType);
    QFETCH(int, runOrder);
    QFETCH(bool, flags);
    QFETCH(bool, instrumentChecked);
    QFETCH(bool, logChecked);
    QFETCH(bool, csvChecked);
    QFETCH(bool, wellIdChecked);
    QFETCH(QString, writtenInstrument);
    QFETCH(QString, writtenLog);
    QFETCH(QString, writtenType);
    QFETCH(int, writtenOrder);

    {
        CInstrumentConfigurationFile settings;
        settings.setInstrumentExists(instrumentExists);
        settings.setLogMessagesToFile(logToFile);
        settings.setQuadFileType(quadFileType);
        settings.setRunOrder(static_cast<CInstrumentConfigurationFile::RunOrder>(runOrder));
        settings.setPdfHideFlags(flags);
        // Set to opposite values, so each check box is shown to follow its own setting.
        settings.setWriteQuadrantFiles(!flags);

        InstrumentSettingsDialog dialog(&settings);
        dialog.show();
        // Waiting for exposure lets the later mouse click reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(child<QCheckBox>(&dialog, "m_instrumentPresentCheckBox")->isChecked(), instrumentChecked);
        QCOMPARE(child<QCheckBox>(&dialog, "m_logToFileCheckBox")->isChecked(), logChecked);
        QCOMPARE(child<QRadioButton>(&dialog, "m_outputCsvButton")->isChecked(), csvChecked);
        QCOMPARE(child<QRadioButton>(&dialog, "m_outputTxtButton")->isChecked(), !csvChecked);
        QCOMPARE(child<QRadioButton>(&dialog, "m_runOrderWellIdButton")->isChecked(), wellIdChecked);
        QCOMPARE(child<QRadioButton>(&dialog, "m_runOrderRasterButton")->isChecked(), !wellIdChecked);
        QCOMPARE(child<QCheckBox>(&dialog, "m_hideFlagsCheckbox")->isChecked(), flags);
        QCOMPARE(child<QCheckBox>(&dialog, "m_quadrantFileBox")->isChecked(), !flags);

        // OK writes the controls' state back, normalising texts; for example, "CSV" becomes "txt"
        // because the csv button was unchecked.
        click(boxButton(&dialog, QDialogButtonBox::Ok));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.instrumentExists(), writtenInstrument);
        QCOMPARE(settings.logMessagesToFile(), writtenLog);
        QCOMPARE(settings.quadFileType(), writtenType);
        QCOMPARE(int(settings.runOrder()), writtenOrder);
    }

    // The file holds what OK wrote.
    QVERIFY(m_sandbox->relocate());
    // Starts empty and only reads the file, so every value checked below comes from what OK saved.
    CInstrumentConfigurationFile reread;
    reread.readSettings();
    QCOMPARE(reread.instrumentExists(), writtenInstrument);
    QCOMPARE(reread.logMessagesToFile(), writtenLog);
    QCOMPARE(reread.quadFileType(), writtenType);
    QCOMPARE(int(reread.runOrder()), writtenOrder);
    // The two flags round-trip as well, each still the opposite of the other.
    QCOMPARE(reread.pdfHideFlags(), flags);
    QCOMPARE(reread.writeQuadrantFiles(), !flags);
}

void tst_SettingsDialogs::applicationPathsComeBackAbsolute()
{
    const QDir files(m_files->path());
    QVERIFY(files.mkpath(QStringLiteral("bin")) && files.mkpath(QStringLiteral("configs")));
    QVERIFY(touch(files.filePath(QStringLiteral("bin/server.exe"))));
    QVERIFY(touch(files.filePath(QStringLiteral("alg_config.json"))));
    // The relative paths set below are resolved against this folder.
    QVERIFY(QDir::setCurrent(files.path()));

    CInstrumentConfigurationFile settings;
    settings.setServerLocation(QStringLiteral("bin/server.exe"));
    settings.setAlgorithmConfigFileLocation(QStringLiteral("alg_config.json"));
    settings.setFocusAndWellScanConfigFileLocation(QStringLiteral("configs"));
    InstrumentSettingsDialog dialog(&settings);

    auto *server = child<QLineEdit>(&dialog, "m_serverExeLocationLineEdit");
    // The field shows only the file name, and its tooltip shows the absolute folder.
    QCOMPARE(server->text(), QStringLiteral("server.exe"));
    QCOMPARE(TestSupport::shownToolTip(server->toolTip()), files.absoluteFilePath(QStringLiteral("bin")));
    QCOMPARE(child<QLineEdit>(&dialog, "m_lastUsedConfigurationFileDirectoryLineEdit")->text(),
             QStringLiteral("configs"));

    dialog.show();
    click(boxButton(&dialog, QDialogButtonBox::Ok));
    // OK stores absolute paths; "bin/server.exe" comes back as the temporary folder's
    // bin/server.exe.
    QCOMPARE(settings.serverLocation(), files.absoluteFilePath(QStringLiteral("bin/server.exe")));
    QCOMPARE(settings.algorithmConfigFileLocation(), files.absoluteFilePath(QStringLiteral("alg_config.json")));
    QCOMPARE(settings.focusAndWellScanConfigFileLocation(), files.absoluteFilePath(QStringLiteral("configs")));
}

void tst_SettingsDialogs::applicationMissingPathsKept()
{
    // All three paths lie under a "nowhere" folder that is never created.
    const QString missingServer = m_files->filePath(QStringLiteral("nowhere/server.exe"));
    const QString missingConfig = m_files->filePath(QStringLiteral("nowhere/alg_config.json"));
    const QString missingFolder = m_files->filePath(QStringLiteral("nowhere/configs"));

    CInstrumentConfigurationFile settings;
    settings.setServerLocation(missingServer);
    settings.setAlgorithmConfigFileLocation(missingConfig);
    settings.setFocusAndWellScanConfigFileLocation(missingFolder);
    InstrumentSettingsDialog dialog(&settings);
    // A missing server file leaves the field empty, and a missing folder leaves the tooltip empty.
    QVERIFY(child<QLineEdit>(&dialog, "m_serverExeLocationLineEdit")->text().isEmpty());
    QVERIFY(child<QLineEdit>(&dialog, "m_lastUsedConfigurationFileDirectoryLineEdit")->toolTip().isEmpty());

    dialog.show();
    click(boxButton(&dialog, QDialogButtonBox::Ok));
    // Not "/" and not empty: the fields never showed a file.
    QCOMPARE(settings.serverLocation(), missingServer);
    QCOMPARE(settings.algorithmConfigFileLocation(), missingConfig);
    QCOMPARE(settings.focusAndWellScanConfigFileLocation(), missingFolder);
}

void tst_SettingsDialogs::applicationChoosers_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("cancelled");

    // Six rows: three choosers, each once with an answer ("-chosen") and once dismissed
    // ("-cancelled").
    for (bool cancelled : {false, true}) {
        const char *suffix = cancelled ? "-cancelled" : "-chosen";
        QTest::newRow(qPrintable(QStringLiteral("server") + suffix))
            << "m_serverFileBrowseButton" << "m_serverExeLocationLineEdit" << false << cancelled;
        QTest::newRow(qPrintable(QStringLiteral("algorithm") + suffix))
            << "m_algorithmConfigurationFileBrowseButton" << "m_algorithmConfigurationFileLocationLineEdit" << false
            << cancelled;
        QTest::newRow(qPrintable(QStringLiteral("folder") + suffix))
            << "m_lastUsedConfigurationFileDirectoryBrowseButton" << "m_lastUsedConfigurationFileDirectoryLineEdit"
            << true << cancelled;
    }
}

void tst_SettingsDialogs::applicationChoosers()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, fieldName);
    QFETCH(bool, folder);
    QFETCH(bool, cancelled);

    const QDir files(m_files->path());
    // Both "old" and "new" hold both files, so either choice points at existing files.
    QVERIFY(files.mkpath(QStringLiteral("old")) && files.mkpath(QStringLiteral("new")));
    for (const char *name : {"old/server.exe", "old/alg_config.json", "new/server.exe", "new/alg_config.json"})
        QVERIFY(touch(files.filePath(QString::fromLatin1(name))));

    CInstrumentConfigurationFile settings;
    settings.setServerLocation(files.filePath(QStringLiteral("old/server.exe")));
    settings.setAlgorithmConfigFileLocation(files.filePath(QStringLiteral("old/alg_config.json")));
    settings.setFocusAndWellScanConfigFileLocation(files.filePath(QStringLiteral("old")));
    // The setting behind the field is picked by a substring of the field's object name: "server",
    // "algorithm", or otherwise the folder.
    const QString before = fieldName.contains(QLatin1String("server")) ? settings.serverLocation()
                         : fieldName.contains(QLatin1String("algorithm")) ? settings.algorithmConfigFileLocation()
                                                                          : settings.focusAndWellScanConfigFileLocation();
    const QString chosen = folder ? files.filePath(QStringLiteral("new"))
                         : fieldName.contains(QLatin1String("server"))
                             ? files.filePath(QStringLiteral("new/server.exe"))
                             : files.filePath(QStringLiteral("new/alg_config.json"));

    ScriptedPrompts prompts;
    InstrumentSettingsDialog dialog(&settings);
    dialog.show();
    auto *field = dialog.findChild<QLineEdit *>(fieldName);
    const QString textBefore = field->text();
    // The answer is queued before the click. A cancel is an empty string, which is what a
    // dismissed chooser returns.
    if (folder)
        prompts.answerExistingDirectory(cancelled ? QString() : chosen);
    else
        prompts.answerOpenFileName(cancelled ? QString() : chosen);
    // The buttons sit on a removed tab: not clickable by mouse, still wired.
    dialog.findChild<QPushButton *>(buttonName)->click();

    // Exactly one chooser was requested for one click.
    QCOMPARE(prompts.requests().size(), 1);
    const ScriptedPrompts::Request request = prompts.requests().constFirst();
    if (folder) {
        QCOMPARE(request.title, QStringLiteral("Select Configuration File Directory"));
        // The folder chooser opens at the stored folder as an absolute path; the file choosers
        // open at ".".
        QCOMPARE(request.dir, files.absoluteFilePath(QStringLiteral("old")));
    } else {
        QCOMPARE(request.dir, QStringLiteral("."));
        // The filter ends with "(*.exe)" for the server and "(*.json)" for the algorithm file.
        QVERIFY(request.filter.endsWith(fieldName.contains(QLatin1String("server")) ? QLatin1String("(*.exe)")
                                                                                    : QLatin1String("(*.json)")));
    }

    // On a choice the field shows only its file name, for example "server.exe"; on a cancel the
    // field is unchanged.
    QCOMPARE(field->text(), cancelled ? textBefore : QFileInfo(chosen).fileName());
    click(boxButton(&dialog, QDialogButtonBox::Ok));
    const QString after = fieldName.contains(QLatin1String("server")) ? settings.serverLocation()
                        : fieldName.contains(QLatin1String("algorithm")) ? settings.algorithmConfigFileLocation()
                                                                         : settings.focusAndWellScanConfigFileLocation();
    // OK stores the full chosen path, or keeps the earlier value after a cancel.
    QCOMPARE(after, cancelled ? before : chosen);
}

void tst_SettingsDialogs::applicationCancelDiscardsBrowse()
{
    const QDir files(m_files->path());
    QVERIFY(touch(files.filePath(QStringLiteral("stored.json"))));
    QVERIFY(touch(files.filePath(QStringLiteral("browsed.json"))));
    CInstrumentConfigurationFile settings;
    settings.setAlgorithmConfigFileLocation(files.filePath(QStringLiteral("stored.json")));

    ScriptedPrompts prompts;
    InstrumentSettingsDialog dialog(&settings);
    dialog.show();
    prompts.answerOpenFileName(files.filePath(QStringLiteral("browsed.json")));
    child<QPushButton>(&dialog, "m_algorithmConfigurationFileBrowseButton")->click();
    auto *field = child<QLineEdit>(&dialog, "m_algorithmConfigurationFileLocationLineEdit");
    QCOMPARE(field->text(), QStringLiteral("browsed.json"));
    // A second, unrelated edit shows that Cancel reverts more than the browsed path.
    child<QCheckBox>(&dialog, "m_instrumentPresentCheckBox")->setChecked(true);

    click(boxButton(&dialog, QDialogButtonBox::Cancel));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // After Cancel the form shows the stored values again, and the settings object never saw
    // either edit.
    QCOMPARE(field->text(), QStringLiteral("stored.json"));
    QVERIFY(!child<QCheckBox>(&dialog, "m_instrumentPresentCheckBox")->isChecked());
    QCOMPARE(settings.algorithmConfigFileLocation(), files.filePath(QStringLiteral("stored.json")));
    QVERIFY(settings.instrumentExists() != QLatin1String("true"));
}

void tst_SettingsDialogs::applicationUnwritableFileKeepsDialogOpen()
{
    // A folder where the file should be cannot be replaced by a file, not
    // even by root.
    const QString file = m_sandbox->filePath(QSettings::SystemScope);
    // mkpath creates a folder where the settings file should be, so writing it must fail.
    QVERIFY(QDir().mkpath(file));

    CInstrumentConfigurationFile settings;
    ScriptedPrompts prompts;
    InstrumentSettingsDialog dialog(&settings);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QCheckBox>(&dialog, "m_instrumentPresentCheckBox")->setChecked(true);
    // Queued for the warning that OK is expected to raise.
    prompts.answerMessage(QMessageBox::Ok);
    click(boxButton(&dialog, QDialogButtonBox::Ok));

    QCOMPARE(prompts.requests().size(), 1);
    QCOMPARE(prompts.requests().constFirst().icon, QMessageBox::Warning);
    // The warning names the path in native separators.
    QVERIFY2(prompts.messageTexts().constFirst().contains(QDir::toNativeSeparators(file)),
             qPrintable(prompts.messageTexts().constFirst()));
    // The dialog stays open with the user's edit intact, so it can be retried.
    QVERIFY(dialog.isVisible());
    QVERIFY(child<QCheckBox>(&dialog, "m_instrumentPresentCheckBox")->isChecked());
}

void tst_SettingsDialogs::applicationRefreshKeepsUnstoredValues()
{
    // A value set in memory this run is shown, not replaced by the file's.
    CInstrumentConfigurationFile settings;
    // File values are read first; the in-memory change comes after.
    settings.readSettings();
    settings.setQuadFileType(QStringLiteral("csv"));
    InstrumentSettingsDialog dialog(&settings);
    // The constructor already shows the in-memory value, before the dialog is shown.
    QVERIFY(child<QRadioButton>(&dialog, "m_outputCsvButton")->isChecked());
    dialog.show();
    click(boxButton(&dialog, QDialogButtonBox::Cancel));
    // Cancel refreshes the form from the settings object, which still holds "csv".
    QVERIFY(child<QRadioButton>(&dialog, "m_outputCsvButton")->isChecked());
    QCOMPARE(settings.quadFileType(), QStringLiteral("csv"));
}

// The user's file cannot be written (a folder in its place stops root too):
// Ok warns with the file's name, and the values stay for this run.
void tst_SettingsDialogs::userUnwritableFileWarns()
{
    const QString file = m_sandbox->filePath(QSettings::UserScope);
    QVERIFY(QDir().mkpath(file));
    CUserConfigurationFile settings;
    settings.readSettings();
    // readSettings points at the sandbox's user file, the path now taken by a folder.
    QCOMPARE(settings.getFileName(), file);
    // The default is on, so unchecking it below is a real change.
    QVERIFY(settings.showIconText());
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QCheckBox>(&dialog, "m_showIconTextCheckBox")->setChecked(false);
    prompts.answerMessage(QMessageBox::Ok);
    // Must be set before the click. QTest fails the test if the expected warning never arrives,
    // and without this line the warning would go to the test log.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not synchronise the settings file")));
    click(boxButton(&dialog, QDialogButtonBox::Ok));

    QCOMPARE(prompts.messageTitles(), QStringList{QStringLiteral("Settings Not Saved")});
    QCOMPARE(prompts.requests().constFirst().icon, QMessageBox::Warning);
    QVERIFY2(prompts.messageTexts().constFirst().contains(QDir::toNativeSeparators(file)),
             qPrintable(prompts.messageTexts().constFirst()));
    // The unchecked value stays in memory for this run even though the file could not be written.
    QVERIFY(!settings.showIconText());
}

void tst_SettingsDialogs::userForm()
{
    CUserConfigurationFile settings;
    UserSettingsDialog dialog(&settings, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("User Settings"));
    // Exact size, so any change to the form's geometry shows up here.
    QCOMPARE(dialog.size(), QSize(604, 599));
    auto *list = child<QListWidget>(&dialog, "m_settingsList");
    auto *stack = child<QStackedWidget>(&dialog, "stackedWidget");
    QStringList pages;
    for (int i = 0; i < list->count(); ++i)
        pages << list->item(i)->text();
    // Page names, in list order, as the form spells them.
    QCOMPARE(pages, QStringList({"Display", "Analysis", "Auto-Flag", "Reports", "Logging"}));
    // Selected, not current.
    QVERIFY(list->item(0)->isSelected());
    // Row 0 is selected but there is no current row, and the stack shows page 1; stack indexes do
    // not follow list rows.
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(stack->currentIndex(), 1);
    // The flag rule editor is page 2 of the stack.
    QCOMPARE(stack->widget(2), dialog.flagRuleEditor());

    // Making row 3 current switches the stack to the reports page.
    list->setCurrentRow(3);
    QCOMPARE(stack->currentWidget(), child<QWidget>(&dialog, "m_reportsPage"));
    // The title is compared exactly as the form spells it.
    QCOMPARE(child<QWidget>(&dialog, "m_excelBox")->property("title").toString(), QStringLiteral("Excel Repors"));
}

void tst_SettingsDialogs::userApplyWithoutEdits()
{
    CUserConfigurationFile settings;
    settings.readSettings();
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Spies are attached after the dialog is built, so they count only what Apply emits.
    QSignalSpy toolbar(&settings, &CUserConfigurationFile::toolbarPreferencesChanged);
    QSignalSpy analysis(&settings, &CUserConfigurationFile::analysisParametersChanged);
    QSignalSpy rules(&settings, &CUserConfigurationFile::autoFlagRulesChanged);
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    // Apply without edits emits the toolbar signal once and no analysis or rule signal. It asks
    // nothing, keeps the dialog open and writes the user file.
    QCOMPARE(toolbar.count(), 1);
    QCOMPARE(analysis.count(), 0);
    QCOMPARE(rules.count(), 0);
    QVERIFY(prompts.requests().isEmpty());
    QVERIFY(dialog.isVisible());
    QVERIFY(QFile::exists(m_sandbox->filePath(QSettings::UserScope)));
}

void tst_SettingsDialogs::userThemeNotice_data()
{
    QTest::addColumn<bool>("runningDark");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("noticeDue");
    QTest::addColumn<bool>("pendingDark");

    // Choosing dark and then light again still makes the notice due; the pending theme ends light.
    QTest::newRow("dark-then-light") << false << QStringList({"m_darkRadioButton", "m_lightRadioButton"}) << true
                                     << false;
    QTest::newRow("dark") << false << QStringList({"m_darkRadioButton"}) << true << true;
    // Light chosen while the pending theme is dark: the notice is due and the pending theme
    // becomes light.
    QTest::newRow("light-in-dark-run") << true << QStringList({"m_lightRadioButton"}) << true << false;
    // Toggling the logging check box twice also makes the notice due, even though its final state
    // is unchanged.
    QTest::newRow("logging-twice") << false
                                   << QStringList({"m_enablePeakwiseLogCheckBox", "m_enablePeakwiseLogCheckBox"})
                                   << true << false;
    QTest::newRow("nothing") << false << QStringList() << false << false;
}

void tst_SettingsDialogs::userThemeNotice()
{
    QFETCH(bool, runningDark);
    QFETCH(QStringList, clicks);
    QFETCH(bool, noticeDue);
    QFETCH(bool, pendingDark);

    CUserConfigurationFile settings;
    // The starting value shown by the dark radio button is the pending theme set here.
    settings.setPendingDarkMode(runningDark);
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Page 0 holds the theme buttons; making it current lets the mouse reach them.
    child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(0);
    QCOMPARE(child<QRadioButton>(&dialog, "m_darkRadioButton")->isChecked(), runningDark);
    for (const QString &name : clicks) {
        // The logging check box sits on page 4, which is made current before clicking it.
        if (name.contains(QLatin1String("Peakwise")))
            child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(4);
        click(dialog.findChild<QAbstractButton *>(name));
    }
    // The answer is queued only in rows where the notice is expected.
    if (noticeDue)
        prompts.answerMessage(QMessageBox::Ok);
    click(boxButton(&dialog, QDialogButtonBox::Apply));

    QCOMPARE(prompts.messageTitles(), noticeDue ? QStringList({"Restart Required"}) : QStringList());
    if (noticeDue) {
        // The message text is compared exactly as the dialog words it.
        QCOMPARE(prompts.messageTexts(), QStringList({"Some changes will take affect after restart"}));
        QCOMPARE(prompts.requests().constFirst().icon, QMessageBox::Information);
        QCOMPARE(prompts.requests().constFirst().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(settings.pendingDarkMode(), pendingDark);
    // The running theme is the start's.
    QCOMPARE(settings.darkMode(), false);

    // The notice was shown once; a second Apply has nothing to say.
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    // The count is unchanged after a second Apply.
    QCOMPARE(prompts.messageTitles().size(), noticeDue ? 1 : 0);
}

void tst_SettingsDialogs::userOkWithDark()
{
    CUserConfigurationFile settings;
    WatchingPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    prompts.watched = &dialog;
    // Modal, as the dialog is opened in use.
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(0);
    click(child<QRadioButton>(&dialog, "m_darkRadioButton"));
    prompts.answerMessage(QMessageBox::Ok);
    click(boxButton(&dialog, QDialogButtonBox::Ok));

    QCOMPARE(prompts.messageTitles(), QStringList({"Restart Required"}));
    // The notice came while the dialog was still visible, before OK closed it.
    QCOMPARE(prompts.watchedVisible, QList<bool>({true}));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(settings.pendingDarkMode());

    // Reopened: "Dark" although the running theme is light; Cancel shows it
    // again and no notice is due.
    dialog.updateFromSettingsFile();
    dialog.show();
    QVERIFY(child<QRadioButton>(&dialog, "m_darkRadioButton")->isChecked());
    click(boxButton(&dialog, QDialogButtonBox::Cancel));
    // Cancel refreshes from settings, whose pending theme is now dark.
    QVERIFY(child<QRadioButton>(&dialog, "m_darkRadioButton")->isChecked());
    dialog.show();
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    // Still one title: nothing changed since the last notice.
    QCOMPARE(prompts.messageTitles().size(), 1);
}

void tst_SettingsDialogs::userSpinBoxesClamp_data()
{
    QTest::addColumn<int>("bias");
    QTest::addColumn<int>("cvLimit");
    QTest::addColumn<double>("lod");
    QTest::addColumn<double>("mdd");
    QTest::addColumn<int>("shownBias");
    QTest::addColumn<int>("shownCv");
    QTest::addColumn<double>("shownLod");
    QTest::addColumn<double>("shownMdd");

    // A bias of 150 is shown as 99, the largest value the box takes.
    QTest::newRow("bias-150") << 150 << 20 << 2.5 << 2.5 << 99 << 20 << 2.5 << 2.5;
    // An LOD of 0.5 is shown as 1.0, its smallest value.
    QTest::newRow("lod-0.5") << 20 << 20 << 0.5 << 2.5 << 20 << 20 << 1.0 << 2.5;
    // An LOD of 2.46 is shown as 2.5.
    QTest::newRow("lod-2.46") << 20 << 20 << 2.46 << 2.5 << 20 << 20 << 2.5 << 2.5;
    // A CV limit of -5 is shown as 0, and an MDD of 7 as 5.0.
    QTest::newRow("mdd-7-cv-minus-5") << 20 << -5 << 2.5 << 7.0 << 20 << 0 << 2.5 << 5.0;
}

void tst_SettingsDialogs::userSpinBoxesClamp()
{
    QFETCH(int, bias);
    QFETCH(int, cvLimit);
    QFETCH(double, lod);
    QFETCH(double, mdd);
    QFETCH(int, shownBias);
    QFETCH(int, shownCv);
    QFETCH(double, shownLod);
    QFETCH(double, shownMdd);

    CUserConfigurationFile settings;
    settings.setAnalysisParameters(bias, cvLimit, lod, mdd);
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    // Clamping happens in the constructor, before the dialog is shown.
    QCOMPARE(child<QSpinBox>(&dialog, "m_recoveryBiasSpinBox")->value(), shownBias);
    QCOMPARE(child<QSpinBox>(&dialog, "m_cVLimitSpinBox")->value(), shownCv);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "m_lodCoefficientDoubleSpinBox")->value(), shownLod);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "m_minDCSpinBox")->value(), shownMdd);

    dialog.show();
    QSignalSpy analysis(&settings, &CUserConfigurationFile::analysisParametersChanged);
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    // Apply writes the clamped values back and emits the analysis signal once.
    QCOMPARE(analysis.count(), 1);
    QCOMPARE(settings.getDefaultLLoQRecoveryBias(), shownBias);
    QCOMPARE(settings.getDefaultLLoQCVLimit(), shownCv);
    QCOMPARE(settings.getLodCoefficient(), shownLod);
    QCOMPARE(settings.getMddCoefficient(), shownMdd);
}

void tst_SettingsDialogs::userMissingReportEntries()
{
    CUserConfigurationFile settings;
    // Only the Excel entries are set; the text and PDF entries are absent.
    settings.setReportColumnOptions({{CUserConfigurationFile::EXCEL_REPORT_KEY, CUserConfigurationFile::AllColumns}});
    settings.setAskForAnalytesSettings({{CUserConfigurationFile::EXCEL_REPORT_KEY, true}});
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    // A missing text entry shows "as displayed", and a missing PDF entry shows "all analytes". The
    // Excel ask setting of true checks the choose-analytes button.
    QVERIFY(child<QRadioButton>(&dialog, "m_excelAllColumnsRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>(&dialog, "m_textAsDisplayedRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>(&dialog, "m_pdfAllAnalytesRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>(&dialog, "m_excelChooseAnalytesRadioButton")->isChecked());

    dialog.show();
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    const auto options = settings.getReportColumnOptions();
    // AskMe is passed as the default, so a missing key would not pass for AsDisplayed.
    QCOMPARE(options.value(CUserConfigurationFile::TEXT_REPORT_KEY, CUserConfigurationFile::AskMe),
             CUserConfigurationFile::AsDisplayed);
    QCOMPARE(options.value(CUserConfigurationFile::EXCEL_REPORT_KEY), CUserConfigurationFile::AllColumns);
    const auto ask = settings.getAskForAnalytesSettings();
    // Apply adds the PDF entry with false, the value shown by the all-analytes button.
    QVERIFY(ask.contains(CUserConfigurationFile::PDF_REPORT_KEY));
    QCOMPARE(ask.value(CUserConfigurationFile::PDF_REPORT_KEY), false);
    QCOMPARE(ask.value(CUserConfigurationFile::EXCEL_REPORT_KEY), true);

    // "Ask me every time" is what is left when neither other button is on.
    child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(3);
    click(child<QRadioButton>(&dialog, "m_textAskMeRadioButton"));
    // Clicking this check box makes getPdfHideFlags() return true after Apply.
    click(child<QCheckBox>(&dialog, "m_includeWarningsCheckbox"));
    click(boxButton(&dialog, QDialogButtonBox::Apply));
    QCOMPARE(settings.getReportColumnOptions().value(CUserConfigurationFile::TEXT_REPORT_KEY),
             CUserConfigurationFile::AskMe);
    QVERIFY(settings.getPdfHideFlags());
}

void tst_SettingsDialogs::userCancelRestoresRules()
{
    CUserConfigurationFile settings;
    settings.readSettings();
    // A copy of the stored rules, compared after Cancel.
    const auto stored = settings.autoFlagRules();
    ScriptedPrompts prompts;
    UserSettingsDialog dialog(&settings, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(2);

    FlagRuleTableView *luminex = dialog.flagRuleEditor()->table(LUMINEX);
    QCOMPARE(luminex->getFlagDataRuleList(), stored.value(LUMINEX));
    // The add button appends exactly one rule to the table.
    click(luminex->findChild<QPushButton *>(QStringLiteral("addButton")));
    QCOMPARE(luminex->getFlagDataRuleList().size(), stored.value(LUMINEX).size() + 1);

    QSignalSpy rules(&settings, &CUserConfigurationFile::autoFlagRulesChanged);
    click(boxButton(&dialog, QDialogButtonBox::Cancel));
    // Cancel restores the table's rules, leaves the settings unchanged and emits no rule signal.
    QCOMPARE(luminex->getFlagDataRuleList(), stored.value(LUMINEX));
    QCOMPARE(settings.autoFlagRules(), stored);
    QCOMPARE(rules.count(), 0);
}

void tst_SettingsDialogs::userRemovingAllGenericRulesSurvivesRestart()
{
    QMap<QString, QList<FlagDataRule>> before;
    {
        CUserConfigurationFile settings;
        settings.readSettings();
        before = settings.autoFlagRules();
        // The test needs generic rules to remove, so the defaults must contain some.
        QVERIFY(!before.value(GENERIC).isEmpty());
        ScriptedPrompts prompts;
        UserSettingsDialog dialog(&settings, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        child<QListWidget>(&dialog, "m_settingsList")->setCurrentRow(2);
        auto *selector = dialog.flagRuleEditor()->findChild<QComboBox *>(QStringLiteral("ruleBox"));
        // The combo box picks which rule table the editor shows.
        selector->setCurrentIndex(selector->findText(GENERIC));

        FlagRuleTableView *generic = dialog.flagRuleEditor()->table(GENERIC);
        auto *table = generic->findChild<QTableView *>(QStringLiteral("tableView"));
        // The first row is made current and removed each time, until the table is empty.
        while (generic->model()->rowCount() > 0) {
            table->setCurrentIndex(generic->model()->index(0, 1));
            click(generic->findChild<QPushButton *>(QStringLiteral("removeButton")));
        }
        QSignalSpy rules(&settings, &CUserConfigurationFile::autoFlagRulesChanged);
        click(boxButton(&dialog, QDialogButtonBox::Apply));
        QCOMPARE(rules.count(), 1);
        // The generic key stays, with an empty list.
        QVERIFY(settings.autoFlagRules().contains(GENERIC));
    }

    // The rest runs on a fresh object reading only the file.
    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile fresh;
    fresh.readSettings();
    const auto after = fresh.autoFlagRules();
    QVERIFY(after.contains(GENERIC));
    // The empty generic list is read back empty, and the other rule sets are unchanged.
    QVERIFY(after.value(GENERIC).isEmpty());
    QCOMPARE(after.value(LUMINEX), before.value(LUMINEX));
    QCOMPARE(after.value(VORDANE), before.value(VORDANE));
}

void tst_SettingsDialogs::userRefreshKeepsUnstoredValues()
{
    // The recent file is never created; only its URL is stored.
    const QUrl recent = QUrl::fromLocalFile(m_files->filePath(QStringLiteral("run 7.quorin")));
    ColumnSetting column;
    column.setVisualIndex(3);
    column.setHidden(true);
    {
        CUserConfigurationFile settings;
        settings.readSettings();
        ScriptedPrompts prompts;
        UserSettingsDialog dialog(&settings, 0);

        // Both values are changed in memory after the dialog was built, so the dialog's copy lacks
        // them.
        settings.addRecentlyOpenedFile(recent);
        settings.saveHeaderState(QStringLiteral("Results"), {{QStringLiteral("Conc"), column}});

        // Refresh, Cancel, refresh and OK must all leave these values as they were.
        dialog.updateFromSettingsFile();
        dialog.show();
        click(boxButton(&dialog, QDialogButtonBox::Cancel));
        dialog.updateFromSettingsFile();
        dialog.show();
        click(boxButton(&dialog, QDialogButtonBox::Ok));
        QCOMPARE(settings.getRecentlyOpenedFiles(), QList<QUrl>({recent}));
        const ColumnSetting kept = settings.getHeaderState(QStringLiteral("Results")).value(QStringLiteral("Conc"));
        QCOMPARE(kept.visualIndex(), 3);
        QVERIFY(kept.hidden());
        // Written explicitly, so the reread below shows what the file holds.
        settings.writeSettings(QString());
    }

    QVERIFY(m_sandbox->relocate());
    CUserConfigurationFile fresh;
    fresh.readSettings();
    // A fresh read gets back both the recent file and the column state.
    QCOMPARE(fresh.getRecentlyOpenedFiles(), QList<QUrl>({recent}));
    const QMap<QString, ColumnSetting> stored = fresh.getHeaderState(QStringLiteral("Results"));
    QVERIFY(stored.contains(QStringLiteral("Conc")));
    QCOMPARE(stored.value(QStringLiteral("Conc")).visualIndex(), 3);
    QVERIFY(stored.value(QStringLiteral("Conc")).hidden());
}

QTEST_MAIN(tst_SettingsDialogs)
#include "tst_settingsdialogs.moc"
