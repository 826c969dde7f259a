/*
 * Main window that imports a test file in the background, builds the four analysis pages for it,
 * and handles saving, closing, locking and logout under the security policy. openFile picks an
 * importer by suffix and runs it on the BackgroundTask; the completion callback hands the result
 * to loadTestIntoAnalysisArea. That method clears the previous test, builds the tab pages, and
 * rewires the save actions and undo/redo. Each page change rebuilds the tool bar and menus from
 * the current page's ToolbarListener. The filter box holds analyte names in single-analyte mode
 * and per-view values, remembered in m_filterByView, in multi-analyte mode. An inactivity timer,
 * restarted by the event filter, locks the workspace when login is required.
 */
#include "MainWorkspace.h"
#include "ui_MainWorkspace.h"

#include "BackgroundTask.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTestData.h"
#include "CUserConfigurationFile.h"
#include "CornerLogoWidget.h"
#include "CurveFittingApi.h"
#include "DocumentUndoStack.h"
#include "ExcelDataTypeDialog.h"
#include "ExcludedWellsWidget.h"
#include "FilterComboBoxWidget.h"
#include "ImporterTable.h"
#include "UserPrompts.h"
#include "ProgramLog.h"
#include "QAboutDialog.h"
#include "QTestInfoWidget.h"
#include "QShowHideColumnWidget.h"
#include "RawDataWidget.h"
#include "ResultsWidget.h"
#include "SaveAnalysisDialog.h"
#include "SecurityPolicy.h"
#include "ToolBarRows.h"
#include "ToolbarListener.h"
#include "ResultsFactory.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>

#include <cstdlib>

namespace {

// These suffixes are accepted by drag and drop alongside the results and template extensions;
// droppable lower-cases the suffix first, so "DATA.CSV" also qualifies.
const QStringList DROP_SUFFIXES = {QStringLiteral("csv"), QStringLiteral("dxd"), QStringLiteral("dxr"),
                                   QStringLiteral("xls"), QStringLiteral("xlsx")};

// The name is decoded before its suffix is taken, and only the text after the last dot counts:
// "run.2.csv" gives "csv".
bool droppable(const QUrl &url)
{
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).suffix().toLower();
    return DROP_SUFFIXES.contains(suffix) || suffix == CTest::RESULTS_FILE_EXTENSION
        || suffix == CTest::TEMPLATE_FILE_EXTENSION;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Order matters here. Configuration is loaded before setupUi and the panel set-up, because both
// read m_userConfig for tool bar preferences and recent files. The file named at start-up is
// opened only once the pages and dialogs exist.
MainWorkspace::MainWorkspace(QSharedPointer<SecurityPolicy> policy, const QString &fileToOpen, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(new Ui::MainWorkspace)
    , m_securityPolicy(policy)
    , m_backgroundTask(new BackgroundTask(this))
{
    // While an import runs, the workspace, menu bar and both tool bars are disabled, so nothing
    // can change the test underneath it.
    connect(m_backgroundTask, &BackgroundTask::runningChanged, this, [this](bool running) { setBusy(running); });
    loadConfigurationInformation();
    manageLogFiles();

    // The flag decides whether Open, the recent-files menu and New Template are enabled, both in
    // clearAnalysisArea and in enableFileActions.
    m_analysisPermitted = m_securityPolicy->hasPermission(105);
    qInfo().noquote() << QStringLiteral("Analysis only mode = ") + boolText(m_analysisPermitted);

    qInfo() << "Setting up user interface";
    m_ui->setupUi(this);
    setupAnalysisPanel();
    initializeCommonDialogs();
    warnIfLogFolderUnwritable();

    // Under an audit trail the start-up file is skipped, and the user must open files through the
    // dialog.
    if (!m_securityPolicy->auditTrailRequired()) {
        // An empty path gives an invalid address, which openFile refuses.
        const QUrl url = fileToOpen.isEmpty() ? QUrl()
                                              : QUrl::fromLocalFile(QFileInfo(fileToOpen).absoluteFilePath());
        // A named file that does not open is reported as File > Open does.
        if (!openFile(url) && !fileToOpen.isEmpty())
            reportFileNotOpened();
    }

    qDebug() << "Setting up logout/lock actions";
    const bool loginRequired = m_securityPolicy->loginRequired();
    m_ui->actionLogout->setVisible(loginRequired);
    m_ui->actionLock_Workspace->setVisible(loginRequired);

    // The policy's minutes become milliseconds: a 15-minute timeout gives 900000.
    startInactivityTimer(m_securityPolicy->lockScreenTimeoutMinutes() * 60000);
    updateWindowTitle();

    qInfo() << "Done creating main workspace.";
    // PreventContextMenu stops right-clicks on the two bars from showing the main window's menu
    // for hiding tool bars.
    m_ui->m_actionsToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_ui->m_analyteToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
}

// m_ui is not a QObject child, so it is freed here; the widgets that setupUi built belong to the
// window and go with it.
MainWorkspace::~MainWorkspace()
{
    delete m_ui;
}

bool MainWorkspace::showLogin() const
{
    return m_showLogin;
}

void MainWorkspace::setShowLogin(bool showLogin)
{
    m_showLogin = showLogin;
}

QSharedPointer<CTest> MainWorkspace::test() const
{
    return m_test;
}

QSharedPointer<CUserConfigurationFile> MainWorkspace::userConfiguration() const
{
    return m_userConfig;
}

QSharedPointer<CInstrumentConfigurationFile> MainWorkspace::instrumentConfiguration() const
{
    return m_instrumentConfig;
}

FilterComboBoxWidget *MainWorkspace::filterBox() const
{
    return m_filterBox;
}

QAboutDialog *MainWorkspace::aboutDialog() const
{
    return m_aboutDialog;
}

UserSettingsDialog *MainWorkspace::userSettingsDialog() const
{
    return m_userSettingsDialog;
}

InstrumentSettingsDialog *MainWorkspace::instrumentSettingsDialog() const
{
    return m_instrumentSettingsDialog;
}

QWidget *MainWorkspace::currentTab() const
{
    return m_ui->m_analysisWorkspace->currentWidget();
}

bool MainWorkspace::isLocked() const
{
    return m_ui->m_mainStackedWidget->currentWidget() == m_ui->m_lockScreen;
}

bool MainWorkspace::isLoading() const
{
    return m_backgroundTask->isRunning();
}

int MainWorkspace::inactivityTimeoutMs() const
{
    return m_inactivityTimeoutMs;
}

QTimer *MainWorkspace::inactivityTimer() const
{
    return m_inactivityTimer;
}

int MainWorkspace::analyteMode() const
{
    return m_analyteMode;
}

QAction *MainWorkspace::undoAction() const
{
    return m_undoAction;
}

QAction *MainWorkspace::redoAction() const
{
    return m_redoAction;
}

// Removes the log files judged expired against today's date; this runs before the user interface
// exists.
void MainWorkspace::manageLogFiles()
{
    qInfo() << "Cleaning up log files";
    ProgramLog::removeExpiredLogFiles(QDir(ProgramLog::logDirectory()), QDate::currentDate());
}

// A log folder that cannot be written leaves the program and the libraries
// running without their logs; the user is told once, at the window's start.
void MainWorkspace::warnIfLogFolderUnwritable()
{
    // A folder that ProgramLog already reported as unwritable takes precedence. Otherwise the log
    // directory is checked only when the Peakwise log is enabled, so a disabled log never raises
    // this warning.
    QString folder = ProgramLog::unwritableFolder();
    if (folder.isEmpty() && m_userConfig->getPeakwiseLogEnabled()
        && !ProgramLog::isWritableFolder(ProgramLog::logDirectory()))
        folder = ProgramLog::logDirectory();
    if (folder.isEmpty())
        return;
    qWarning().noquote() << QStringLiteral("Log folder cannot be written: ") + folder;
    UserPrompts::instance()->warning(
        this, tr("Logging Is Off"),
        tr("%1 cannot write its log files to the folder %2. Logging is off until that folder can be written.")
            .arg(QGuiApplication::applicationDisplayName(), QDir::toNativeSeparators(folder)));
}

// ---------------------------------------------------------------- set-up

void MainWorkspace::loadConfigurationInformation()
{
    // A remembered folder that is invalid or no longer exists is replaced with the policy's
    // default and written back at once, so later open dialogs start in a folder that exists.
    m_userConfig = QSharedPointer<CUserConfigurationFile>::create();
    m_userConfig->readSettings();
    const QUrl lastUsed = m_userConfig->lastUsedSaveUrl();
    if (!lastUsed.isValid() || !m_securityPolicy->exists(lastUsed)) {
        const QUrl fallback = m_securityPolicy->defaultSaveOpenUrl();
        qInfo().noquote() << QStringLiteral("Using default save URL: ") + fallback.toString();
        m_userConfig->setLastUsedSaveUrl(fallback);
        m_userConfig->writeSettings(QString());
    }

    m_instrumentConfig = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
    m_instrumentConfig->readSettings();
    qInfo().noquote() << QStringLiteral("alg_config.json location is ")
            + m_instrumentConfig->algorithmConfigFileLocation();

    m_curveFittingApi = QSharedPointer<CurveFittingApi>::create(m_instrumentConfig,
                                                                QSharedPointer<CUserConfigurationFile>());
    // If algorithm initialisation failed, the process ends with status 1 after the message. The
    // prompt has no parent because setupUi has not run yet.
    if (!m_curveFittingApi->algorithmsInitialized()) {
        qCritical() << "Peakwise was not initialized!";
        UserPrompts::instance()->critical(nullptr, tr("Configuration Error"),
                                       QGuiApplication::applicationDisplayName()
                                           + tr(" has detected a configuration error and will now close. You may "
                                                "need to reinstall the application."));
        std::exit(1);
    }
}

void MainWorkspace::setupAnalysisPanel()
{
    qInfo() << "Setting up Analysis Tab";
    // cleanMenu keeps these actions when a page change strips the menus of everything else.
    m_viewActions = {m_ui->actionAnalysis, m_ui->actionRaw_Data, m_ui->actionQC, m_ui->actionTest_Info,
                     m_ui->actionSwitch_to_Single_Analyte, m_ui->actionSwitch_to_Multi_Analyte};
    // Import and Export stay off until a page fills them in on_m_analysisWorkspace_currentChanged.
    m_ui->menuImport->setEnabled(false);
    m_ui->menuExport->setEnabled(false);

    // The default exclusive group means checking one mode action unchecks the other.
    m_analyteModeGroup = new QActionGroup(this);
    m_analyteModeGroup->addAction(m_ui->actionSwitch_to_Single_Analyte);
    m_analyteModeGroup->addAction(m_ui->actionSwitch_to_Multi_Analyte);

    m_filterBox = new FilterComboBoxWidget(m_ui->m_analyteToolbar);
    connect(m_filterBox, &FilterComboBoxWidget::filterValueChanged, this, &MainWorkspace::filterValueChanged);
    m_ui->m_analyteToolbar->addWidget(m_filterBox);

    configureToolbarDisplayPrefs();
    connect(m_userConfig.data(), &CUserConfigurationFile::toolbarPreferencesChanged, this,
            &MainWorkspace::configureToolbarDisplayPrefs);
    // The analyte bar takes a row of its own when the page's actions leave
    // it no room: the mode buttons and the filter box are what a user
    // switches most and must never hide behind an extension button.
    new ToolBarRows(this, {m_ui->m_actionsToolbar, m_ui->m_analyteToolbar});

    // The recent-files menu is built now and rebuilt whenever the user configuration's list
    // changes.
    configureRecentlyOpenedFiles(m_userConfig->getRecentlyOpenedFiles());
    connect(m_userConfig.data(), &CUserConfigurationFile::recentlyOpenedFilesChanged, this,
            &MainWorkspace::configureRecentlyOpenedFiles);

    // These are placeholders: updateUndoRedo swaps them for actions bound to the open test's undo
    // stack.
    m_undoAction = m_ui->actionUndo;
    m_redoAction = m_ui->actionRedo;

    // Adding the action to the window makes its shortcut active anywhere in the window.
    addAction(m_ui->actionEnter_Filter_Text);

    // The window starts on the welcome screen, with the file actions set for no open test and both
    // tool bars hidden.
    clearAnalysisArea();

    connect(m_ui->actionTemplate, &QAction::triggered, this, &MainWorkspace::newTemplate);

    m_ui->m_analysisWorkspace->setCornerWidget(new CornerLogoWidget(m_ui->m_analysisWorkspace),
                                               Qt::BottomRightCorner);
    qInfo() << "Done setting up Analysis Area";
}

// ---------------------------------------------------------------- title

void MainWorkspace::updateWindowTitle()
{
    // The user part and the test part are joined with ", ", for example "user (role), Untitled
    // Template[*]". With neither part present, the title is empty.
    QString testPart;
    bool modified = false;
    if (m_test) {
        testPart = m_test->name();
        // An unnamed test that is not a template shows its data file path in parentheses after
        // "Untitled Test Results".
        if (testPart.isEmpty())
            testPart = m_test->isTemplate()
                ? tr("Untitled Template")
                : tr("Untitled Test Results (") + m_test->dataFilePath() + QLatin1Char(')');
        modified = hasUnsavedChanges();
    }
    QString userPart;
    if (m_securityPolicy->loginRequired())
        userPart = m_securityPolicy->username() + QStringLiteral(" (") + m_securityPolicy->role()
            + QLatin1Char(')');
    QStringList parts;
    if (!userPart.isEmpty())
        parts << userPart;
    if (!testPart.isEmpty())
        parts << testPart;
    QString title = parts.join(QStringLiteral(", "));
    // Qt shows "[*]" as an asterisk only while windowModified is true, and hides it otherwise.
    if (modified)
        title += QStringLiteral("[*]");
    setWindowTitle(title);
    setWindowModified(modified);
}

// ---------------------------------------------------------------- opening

void MainWorkspace::setImporterFactory(ImporterFactory factory)
{
    // A factory set here replaces ImporterTable for every suffix. It has no way to report a
    // cancel, so importerFor leaves cancelled false.
    m_importerFactory = std::move(factory);
}

ResultsFactory *MainWorkspace::importerFor(const QString &suffix, bool *cancelled)
{
    *cancelled = false;
    if (m_importerFactory)
        return m_importerFactory(suffix);
    // Rejecting the spreadsheet-type dialog answers Cancelled; otherwise the dialog's choice
    // selects the generic-input importer or the Luminex one.
    return ImporterTable::create(suffix, [this]() {
        if (UserPrompts::instance()->exec(m_excelDataTypeDialog) != QDialog::Accepted)
            return ImporterTable::Spreadsheet::Cancelled;
        return m_excelDataTypeDialog->genericInputFileSelected() ? ImporterTable::Spreadsheet::GenericInput
                                                                 : ImporterTable::Spreadsheet::Luminex;
    }, cancelled);
}

// Returns true when an import was started, or when the user cancelled the spreadsheet choice.
// Returns false when nothing started: busy, invalid or missing URL, or no importer for the suffix.
// Callers report that as an unreadable file. A failure inside the import itself is reported later
// by loadTestIntoAnalysisArea.
bool MainWorkspace::openFile(const QUrl &url)
{
    // A drop or a queued open while an import runs would start a second one.
    if (m_backgroundTask->isRunning())
        return false;
    if (!url.isValid() || !m_securityPolicy->exists(url))
        return false;

    const QString fileName = url.fileName(QUrl::FullyDecoded);
    // The file's folder is remembered even if the import later fails.
    m_userConfig->setLastUsedSaveUrl(url.adjusted(QUrl::RemoveFilename));

    bool cancelled = false;
    ResultsFactory *importer = importerFor(QFileInfo(fileName).suffix().toLower(), &cancelled);
    // A cancelled spreadsheet choice counts as handled, so the caller shows no error.
    if (cancelled)
        return true;
    if (!importer)
        return false;

    importer->setInstrumentConfigurationFile(m_instrumentConfig);
    importer->setUserConfigurationFile(m_userConfig);
    importer->setSecurityPolicy(m_securityPolicy);

    // Qt::DirectConnection makes cancel() run in the thread that emits cancelling, without waiting
    // for the importer's thread to process events.
    connect(importer, &ResultsFactory::progress, m_backgroundTask, &BackgroundTask::setProgress);
    const QMetaObject::Connection cancel = connect(m_backgroundTask, &BackgroundTask::cancelling, importer,
                                                   &ResultsFactory::cancel, Qt::DirectConnection);
    // The test built by extractResults is moved to the application's main thread, so the GUI can
    // own it and receive its signals.
    const auto import = [importer, url]() {
        importer->extractResults(url);
        if (QSharedPointer<CTest> test = importer->result())
            test->moveToThread(QCoreApplication::instance()->thread());
        return QString();
    };
    // Whether the import stopped is the importer's to say: one that cannot
    // stop delivers its test although Cancel was pressed.
    const auto loaded = [this, importer, fileName, url](BackgroundTask::Outcome) {
        if (importer->wasCancelled())
            return;
        // A null test still goes to loadTestIntoAnalysisArea, which then shows the importer's
        // error and details.
        const QSharedPointer<CTest> test = importer->result();
        loadTestIntoAnalysisArea(test, importer->lastError(), importer->lastErrorDetails());
        // Only a file that opened is worth offering again.
        if (!test || m_test != test)
            return;
        m_userConfig->addRecentlyOpenedFile(url);
        const QStringList warnings = importer->warnings();
        if (!warnings.isEmpty())
            showLoadWarnings(fileName, warnings);
    };
    m_backgroundTask->run(tr("Opening ") + fileName + QStringLiteral("..."), import, loaded);
    disconnect(cancel);
    // deleteLater keeps the importer alive until control returns to an event loop, rather than
    // deleting it here.
    importer->deleteLater();
    return true;
}

void MainWorkspace::showLoadWarnings(const QString &fileName, const QStringList &warnings)
{
    // At most 20 warnings go into the message box, while every warning goes to the log. For
    // example, 23 warnings show 20 lines plus "... and 3 more".
    constexpr int SHOWN = 20;
    for (const QString &warning : warnings)
        qWarning().noquote() << fileName + QStringLiteral(": ") + warning;
    QString text = tr("Quorin opened %1, but some of its contents could not be read:").arg(fileName);
    for (qsizetype i = 0; i < qMin<qsizetype>(warnings.size(), SHOWN); ++i)
        text += QLatin1Char('\n') + warnings.at(i);
    if (warnings.size() > SHOWN)
        text += QLatin1Char('\n') + tr("... and %n more (see the program log).", "", int(warnings.size() - SHOWN));
    UserPrompts::instance()->warning(this, tr("Problems Reading File"), text);
}

void MainWorkspace::loadTestIntoAnalysisArea(QSharedPointer<CTest> test, const QString &error,
                                             const QString &errorDetails)
{
    // A null test means the import failed; a blank error message falls back to the generic
    // invalid-file text.
    if (!test) {
        const QString text = error.isEmpty()
            ? tr("The file specified doesn't seem to be valid. Please try again with a different file.")
            : error;
        // Why the importer refused the file, where it says: the box's text stays as it is.
        if (errorDetails.isEmpty())
            UserPrompts::instance()->critical(this, tr("Error loading file"), text);
        else
            UserPrompts::instance()->detailedMessage(this, QMessageBox::Critical, tr("Error loading file"), text,
                                                     errorDetails);
        return;
    }
    const bool auditTrail = m_securityPolicy->auditTrailRequired();
    // An audit-trail installation refuses files saved without it. A non-audit installation opens a
    // secure file only after the user confirms, and No is the default answer.
    if (auditTrail && !test->secure()) {
        qCritical() << "Can't open file: file is not secure, Dorix is secure";
        UserPrompts::instance()->critical(this, tr("File is not secure"),
                                       tr("The file specified was not saved with 21 CFR Part 11 features enabled, "
                                          "and so cannot be opened by this version of the software."));
        return;
    }
    if (!auditTrail && test->secure()) {
        qInfo() << "Trying to open secure file, Dorix is NOT secure";
        const QMessageBox::StandardButton answer = UserPrompts::instance()->message(
            this, QMessageBox::Warning, tr("File is secure"),
            tr("The file specified was last saved with 21 CFR Part 11 features enabled. Saving the file with this "
               "version of the software will make it incompatible with the 21 CFR Part 11 features of Dorix. Do you "
               "wish to open the file anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    qInfo() << "Loading test info analysis area";
    // Clearing first disconnects the old test and schedules its pages for deletion before any new
    // page exists.
    clearAnalysisArea();
    // A test opens in single-analyte mode: set it before the pages are built,
    // so that none of them is switched to the other view on the way.
    m_analyteMode = 0;
    m_ui->actionSwitch_to_Single_Analyte->setChecked(true);
    m_filterBox->setLabelText(tr("Analyte:"));
    m_test = test;
    // The test's secure flag is overwritten with this installation's setting, replacing the value
    // read from the file.
    m_test->setSecure(auditTrail);

    // updateUndoRedo then replaces the Edit menu's undo and redo with actions bound to this stack.
    m_undoStack = m_test->undoStack();
    updateUndoRedo();
    enableFileActions();

    QTabWidget *tabs = m_ui->m_analysisWorkspace;
    // Each tab takes its icon, text and tool tip from the matching view action.
    const auto addTab = [tabs](QWidget *page, QAction *action) {
        const int index = tabs->addTab(page, action->icon(), action->text());
        tabs->setTabToolTip(index, action->toolTip());
    };
    m_resultsWidget = new ResultsWidget(this);
    m_resultsWidget->setTest(m_test);
    // A page change inside the results widget rebuilds the bars and menus the same way a tab
    // change does.
    connect(m_resultsWidget, &ResultsWidget::currentChanged, this,
            &MainWorkspace::on_m_analysisWorkspace_currentChanged);
    addTab(m_resultsWidget, m_ui->actionAnalysis);
    m_rawDataWidget = new RawDataWidget(m_test);
    addTab(m_rawDataWidget, m_ui->actionRaw_Data);
    // The column widget's name joins "RawData" and the test's data source name, for example
    // "RawDataVordane" for a new template.
    auto *rawDataColumns = new QShowHideColumnWidget(QStringLiteral("RawData") + m_test->dataSourceName(), m_test,
                                                     QList<int>(), m_rawDataWidget);
    rawDataColumns->setCanSaveDefault(true);
    rawDataColumns->setSingleAnalyteView(m_rawDataWidget->singleAnalyteView());
    rawDataColumns->setMultiAnalyteView(m_rawDataWidget->multiAnalyteView());
    QToolBox *rawDataPanel = m_rawDataWidget->sidePanelWidget();
    rawDataPanel->insertItem(rawDataPanel->count(), rawDataColumns, QIcon(QStringLiteral(":/resources/Edit Column-48.png")),
                             tr("Table Columns"));
    m_excludedWellsWidget = new ExcludedWellsWidget(m_test);
    addTab(m_excludedWellsWidget, m_ui->actionQC);
    m_testInfoWidget = new QTestInfoWidget(m_test);
    addTab(m_testInfoWidget, m_ui->actionTest_Info);

    m_ui->m_actionsToolbar->setEnabled(true);
    m_ui->m_actionsToolbar->show();
    m_ui->m_analyteToolbar->setEnabled(true);
    m_ui->m_analyteToolbar->show();
    m_ui->m_mainStackedWidget->setCurrentWidget(m_ui->m_workspacePage);
    for (QAction *action : {m_ui->actionAnalysis, m_ui->actionRaw_Data, m_ui->actionQC, m_ui->actionTest_Info})
        action->setEnabled(true);

    // clearAnalysisArea undoes these connections. Connecting again without that would make one
    // click save once per connection.
    connect(m_ui->actionSave, &QAction::triggered, this, &MainWorkspace::saveTest);
    connect(m_ui->actionSave_As, &QAction::triggered, this, &MainWorkspace::saveTestAs);
    connect(m_ui->actionExport_Template, &QAction::triggered, this, &MainWorkspace::saveTestAsTemplate);
    connect(m_test.data(), &CTest::wasChanged, this, &MainWorkspace::updateWindowTitle);
    connect(m_test.data(), &CTest::wasSaved, this, &MainWorkspace::updateWindowTitle);
    connect(m_test->analyteList(), &CTestDataManager::nameChanged, this, &MainWorkspace::analyteNameChanged);

    updateWindowTitle();
    // The steps run in this order: the Analysis tab becomes current, its first item is selected,
    // single-analyte mode fills the filter box, and the last call sets the bars and menus for the
    // current page.
    m_ui->actionAnalysis->trigger();
    m_resultsWidget->selectInitialItem();
    switchToSingleAnalyteMode();
    on_m_analysisWorkspace_currentChanged();
}

void MainWorkspace::clearAnalysisArea()
{
    qInfo() << "Clear analysis workspace";
    disableFileActions();
    // On the welcome page, Open and the recent files, including each entry, are usable only with
    // analysis permission.
    m_ui->actionOpen->setEnabled(m_analysisPermitted);
    m_ui->menuOpen_RecentFile->setEnabled(m_analysisPermitted);
    m_ui->menuOpen_RecentFile->menuAction()->setEnabled(m_analysisPermitted);
    // The entries too: a greyed-out list on the welcome page opens nothing.
    for (QAction *entry : m_ui->menuOpen_RecentFile->actions())
        entry->setEnabled(m_analysisPermitted);

    // -1 makes the next switch to single-analyte mode start at the first analyte.
    m_lastAnalyteIndex = -1;
    m_filterByView.clear();
    m_filterBox->clear();

    // These disconnects mirror the connects in loadTestIntoAnalysisArea; m_test is still set at
    // this point, so its signals can be unhooked.
    if (m_test) {
        disconnect(m_ui->actionSave, &QAction::triggered, this, &MainWorkspace::saveTest);
        disconnect(m_ui->actionSave_As, &QAction::triggered, this, &MainWorkspace::saveTestAs);
        disconnect(m_ui->actionExport_Template, &QAction::triggered, this, &MainWorkspace::saveTestAsTemplate);
        disconnect(m_test.data(), nullptr, this, nullptr);
        disconnect(m_test->analyteList(), nullptr, this, nullptr);
    }

    QTabWidget *tabs = m_ui->m_analysisWorkspace;
    // Each pass removes the current tab until none are left. Cutting a page's signals stops it
    // from reaching this window on its way out, and deleteLater keeps it alive until control
    // returns to the event loop.
    while (tabs->count() > 0) {
        QWidget *page = tabs->currentWidget();
        tabs->removeTab(tabs->currentIndex());
        page->disconnect();
        page->deleteLater();
    }
    m_resultsWidget = nullptr;
    m_rawDataWidget = nullptr;
    m_excludedWellsWidget = nullptr;
    m_testInfoWidget = nullptr;

    m_test.reset();
    m_ui->m_mainStackedWidget->setCurrentWidget(m_ui->m_welcomeScreen);
    disableContextSensitiveActions();
    m_ui->m_actionsToolbar->setEnabled(false);
    m_ui->m_actionsToolbar->hide();
    m_ui->m_analyteToolbar->setEnabled(false);
    m_ui->m_analyteToolbar->hide();
}

// Asks about the current file first. A new template gets one analyte and one plate. If the plate
// is Plate384 it gets one experiment per quadrant name; otherwise it gets a single experiment.
void MainWorkspace::newTemplate()
{
    if (!okayToCloseCurrentFile())
        return;
    qInfo() << "Creating new template file";
    auto test = QSharedPointer<CTest>::create(m_securityPolicy, m_instrumentConfig, m_userConfig, true);
    test->analyteList()->add(QStringLiteral("Analyte 1"));
    test->plateList()->add();
    const CPlateData *plate = test->plateList()->at(0);
    if (plate && plate->plateSize() == CPlateData::Plate384) {
        for (const QString &name : {plate->quad1Name(), plate->quad2Name(), plate->quad3Name(), plate->quad4Name()})
            test->experimentList()->add(name);
    } else {
        test->experimentList()->add();
    }
    test->setSecure(m_securityPolicy->auditTrailRequired());
    test->setDataSourceName(QStringLiteral("Vordane"));
    loadTestIntoAnalysisArea(test, QString());
}

void MainWorkspace::swapTemplate()
{
    okayToCloseCurrentFile();
}

void MainWorkspace::on_actionSwap_Template_triggered()
{
    swapTemplate();
}

void MainWorkspace::openFileFromDialog()
{
    openFileFromDialog(QString());
}

// Does nothing while an import runs or when the user keeps the current file. The current test
// stays open until a new one loads, so a failed import leaves it in place. An invalid URL from the
// dialog shows no error.
void MainWorkspace::openFileFromDialog(const QString &filter)
{
    if (isLoading() || !okayToCloseCurrentFile())
        return;
    const QUrl url = m_securityPolicy->getOpenFileUrl(this, tr("Open File"), m_userConfig->lastUsedSaveUrl(), filter);
    if (url.isValid() && !openFile(url))
        reportFileNotOpened();
}

void MainWorkspace::reportFileNotOpened()
{
    UserPrompts::instance()->critical(
        this, tr("Error parsing file"),
        tr("The file specified doesn't seem to be valid. Please try again with a different file."));
}

void MainWorkspace::on_actionOpen_triggered()
{
    const QString display = QGuiApplication::applicationDisplayName();
    // Filter entries are joined with ";;", the separator Qt file dialogs use, and the first entry
    // lists every supported suffix.
    const QStringList filters = {
        QStringLiteral("All ") + display + QStringLiteral(" files (*") + CTest::DOT_RESULTS_FILE_EXTENSION
            + QStringLiteral(" *.dxd *.dxt *.dxr *.csv *.xls *.xlsx)"),
        CTest::RESULTS_FILE_FILTER_STRING(),
        QStringLiteral("Vordane Raw Data Files (*.dxd)"),
        QStringLiteral("Vordane Template Files (*.dxt)"),
        QStringLiteral("Vordane Test Results Files (*.dxr)"),
        QStringLiteral("xPONENT Output Files (*.csv)"),
        QStringLiteral("Excel Files (*.xls *.xlsx)"),
    };
    openFileFromDialog(filters.join(QStringLiteral(";;")));
}

void MainWorkspace::on_actionAnalyze_triggered()
{
    openFileFromDialog(QStringLiteral("Raw Data Files (*.dxd);;xPONENT Output Files (*.csv)"));
}

// clear() deletes the old entries along with their connections. Each new entry captures its own
// URL by value, and the list always ends with a separator and Clear List.
void MainWorkspace::configureRecentlyOpenedFiles(const QList<QUrl> &urls)
{
    QMenu *menu = m_ui->menuOpen_RecentFile;
    menu->clear();
    for (const QUrl &url : urls) {
        QAction *action = menu->addAction(url.toLocalFile());
        connect(action, &QAction::triggered, this, [this, url]() { openRecentFile(url); });
    }
    menu->addSeparator();
    QAction *clearList = menu->addAction(tr("Clear List"));
    connect(clearList, &QAction::triggered, this, &MainWorkspace::on_actionClear_List_triggered);
}

void MainWorkspace::openRecentFile(const QUrl &url)
{
    if (isLoading() || !okayToCloseCurrentFile())
        return;
    // A recent file that fails to start opening is dropped from the list after the error is shown.
    if (!openFile(url)) {
        UserPrompts::instance()->critical(
            this, tr("Could not open file"),
            tr("The file specified has been deleted, moved, or is invalid. Please try again with a different file."));
        m_userConfig->removeRecentlyOpenedFile(url);
    }
}

void MainWorkspace::on_actionClear_List_triggered()
{
    m_userConfig->clearRecentlyOpenedFiles();
}

// A drag is accepted only for exactly one file of a droppable type, and never while importing,
// while locked, or under an audit trail.
void MainWorkspace::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls()) {
        event->ignore();
        return;
    }
    if (isLoading() || isLocked() || m_securityPolicy->auditTrailRequired())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.size() == 1 && droppable(urls.first()))
        event->acceptProposedAction();
}

void MainWorkspace::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls()) {
        event->ignore();
        return;
    }
    if (data->urls().size() != 1)
        return;
    QStackedWidget *centre = m_ui->m_mainStackedWidget;
    // The cursor position is mapped into the central stack, so a drag over the menu bar or tool
    // bars is not accepted.
    const QPoint position = centre->mapFrom(this, event->position().toPoint());
    if (centre->isVisible() && centre->rect().contains(position))
        event->acceptProposedAction();
}

void MainWorkspace::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || data->urls().size() != 1)
        return;
    // The drop is accepted even when the user keeps the current file or an import is running; in
    // that case nothing is opened.
    if (!isLoading() && okayToCloseCurrentFile())
        openFile(data->urls().first());
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- saving and closing

bool MainWorkspace::reportSaveResult(bool saved)
{
    // A save the user cancelled stays silent, and any other failure shows the test's last error as
    // details. The result is returned unchanged so callers can act on it.
    if (!saved && m_test && !m_test->lastSaveCancelled())
        UserPrompts::instance()->detailedMessage(this, QMessageBox::Warning, tr("Problem Saving File"),
                                                 tr("There was a problem saving the file. Please select a new "
                                                    "file name, or close the open file and try again."),
                                                 m_test->lastSaveError());
    return saved;
}

void MainWorkspace::saveTest()
{
    if (m_test)
        reportSaveResult(m_test->save());
}

void MainWorkspace::saveTestAs()
{
    if (m_test)
        reportSaveResult(m_test->saveAs());
}

void MainWorkspace::saveTestAsTemplate()
{
    if (m_test)
        reportSaveResult(m_test->saveAsTemplate());
}

// Returns false to keep the current test open. While locked, only Discard or Cancel are offered,
// with Cancel as the default; otherwise Save is the default.
bool MainWorkspace::okayToCloseCurrentFile()
{
    if (!m_test)
        return true;
    if (hasUnsavedChanges()) {
        QString name = m_test->name();
        if (name.isEmpty())
            name = m_test->isTemplate() ? tr("Untitled Template") : tr("Untitled Test Results");
        QMessageBox::StandardButton answer;
        if (isLocked()) {
            answer = UserPrompts::instance()->message(
                this, QMessageBox::Warning, QString(),
                tr("Logged on user has unsaved changes to ") + name + tr(". Discard changes and log off?"),
                QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        } else {
            answer = UserPrompts::instance()->message(this, QMessageBox::Warning, QString(),
                                               tr("Want to save your changes to ") + name + QStringLiteral("?"),
                                               QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                               QMessageBox::Save);
        }
        if (answer == QMessageBox::Save) {
            // A failed or cancelled save keeps the test open: closing it
            // would lose the changes the user just asked to keep.
            if (!reportSaveResult(m_test->save()))
                return false;
        } else if (answer != QMessageBox::Discard) {
            return false;
        }
    }
    // A test holding external curves asks again even after a save or discard, and No keeps it
    // open.
    if (m_test->hasExternalCurves()) {
        const QMessageBox::StandardButton answer = UserPrompts::instance()->message(
            this, QMessageBox::Warning, tr("References to External Standards Will Be Lost"),
            tr("References to external standards are not saved. Please export reports for any experiments "
               "containing external standards before closing this file. Do you still want to close this file?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    return true;
}

bool MainWorkspace::hasUnsavedChanges() const
{
    // A test never saved (an import, a new template) has no name and nothing
    // on disk: it counts as changed from the start, in the title's mark and
    // in the close question alike.
    return m_test && (m_test->name().isEmpty() || m_test->hasUnsavedChanges());
}

void MainWorkspace::on_actionClose_triggered()
{
    if (isLoading())
        return;
    if (okayToCloseCurrentFile())
        clearAnalysisArea();
    // The title is refreshed whether or not the test was closed.
    updateWindowTitle();
}

void MainWorkspace::closeEvent(QCloseEvent *event)
{
    // The import's event loop would otherwise return into a dead window.
    if (isLoading()) {
        event->ignore();
        return;
    }
    // logout asks about unsaved changes and writes the settings; a refusal keeps the window open.
    if (logout())
        event->accept();
    else
        event->ignore();
}

// The close question comes first, so a Cancel leaves the settings unwritten and the policy not
// logged out.
bool MainWorkspace::logout()
{
    if (!okayToCloseCurrentFile())
        return false;
    saveUserSettings();
    saveApplicationSettings();
    m_securityPolicy->logout();
    return true;
}

void MainWorkspace::saveUserSettings()
{
    m_userConfig->writeSettings(QString());
    m_userConfig->writeSettingsNeedingRestart();
}

void MainWorkspace::saveApplicationSettings()
{
    m_instrumentConfig->writeSettings(QString());
}

void MainWorkspace::on_actionExit_triggered()
{
    qInfo() << "Exit action triggered";
    // m_showLogin, read through showLogin(), is false after Exit and follows loginRequired after
    // Logout.
    m_showLogin = false;
    close();
}

void MainWorkspace::on_actionLogout_triggered()
{
    m_showLogin = m_securityPolicy->loginRequired();
    close();
}

// ---------------------------------------------------------------- locking

void MainWorkspace::setLocked(bool locked)
{
    // Locking hides every other visible top-level window and remembers it, so unlocking can show
    // it again. The inactivity timer stops while locked, and on unlock it restarts only when login
    // is required.
    m_ui->m_actionsToolbar->setEnabled(!locked);
    m_ui->m_actionsToolbar->setVisible(!locked);
    m_ui->m_analyteToolbar->setEnabled(!locked);
    m_ui->m_analyteToolbar->setVisible(!locked);
    if (locked) {
        hideAllOpenDialogs();
        m_ui->actionLock_Workspace->setText(tr("Unlock Workspace"));
        m_ui->m_mainStackedWidget->setCurrentWidget(m_ui->m_lockScreen);
        disableFileActions();
        disableOtherMenus();
        m_inactivityTimer->stop();
    } else {
        showAllHiddenDialogs();
        m_ui->actionLock_Workspace->setText(tr("Lock Workspace"));
        m_ui->m_mainStackedWidget->setCurrentWidget(m_ui->m_workspacePage);
        enableFileActions();
        enableOtherMenus();
        if (m_securityPolicy->loginRequired())
            m_inactivityTimer->start(m_inactivityTimeoutMs);
    }
}

void MainWorkspace::lock()
{
    setLocked(true);
}

void MainWorkspace::on_actionLock_Workspace_triggered()
{
    // Hiding the windows under a running import would strand its dialog.
    if (m_backgroundTask->isRunning()) {
        // The lock is deferred under the name "lock" until the task is idle, and then this method
        // runs again.
        m_backgroundTask->whenIdle(QStringLiteral("lock"), [this]() { on_actionLock_Workspace_triggered(); });
        return;
    }
    // When already locked, only the unlock dialog is shown; a true result from it unlocks the
    // workspace.
    if (!isLocked())
        setLocked(true);
    if (runUnlockDialog())
        setLocked(false);
}

void MainWorkspace::startInactivityTimer(int milliseconds)
{
    // Mouse tracking makes plain mouse moves produce MouseMove events. The timer object always
    // exists after this method, but it only runs, and only locks, when login is required.
    setMouseTracking(true);
    m_inactivityTimer = new QTimer(this);
    m_inactivityTimeoutMs = milliseconds;
    qDebug().noquote() << QStringLiteral("Screen timeout (ms) = ") + QString::number(milliseconds);
    if (m_securityPolicy->loginRequired()) {
        qDebug() << "Starting inactivity timer";
        m_inactivityTimer->setSingleShot(true);
        m_inactivityTimer->setInterval(milliseconds);
        m_inactivityTimer->start();
        connect(m_inactivityTimer, &QTimer::timeout, this, &MainWorkspace::on_actionLock_Workspace_triggered);
    }
}

bool MainWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    // Any mouse move or key press restarts the single-shot timer from the full timeout, so it
    // fires only after that much idle time. The event is never consumed.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::KeyPress) && !isLocked()
        && m_securityPolicy->loginRequired() && m_inactivityTimer)
        m_inactivityTimer->start(m_inactivityTimeoutMs);
    Q_UNUSED(watched)
    return false;
}

void MainWorkspace::hideAllOpenDialogs()
{
    qDebug() << "Hiding dialogs";
    // Every visible top-level window other than this one is hidden, whatever kind it is.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != this && window->isVisible()) {
            window->hide();
            m_hiddenDialogs.append(window);
        }
    }
}

void MainWorkspace::showAllHiddenDialogs()
{
    // A QPointer becomes null if its window was deleted while locked, and such entries are
    // skipped.
    for (const QPointer<QWidget> &window : std::as_const(m_hiddenDialogs)) {
        if (window)
            window->show();
    }
    m_hiddenDialogs.clear();
}

void MainWorkspace::maybeShowDialog(QWidget *widget)
{
    if (!widget)
        return;
    // A widget asked to show while locked is queued and appears on unlock instead.
    if (isLocked())
        m_hiddenDialogs.append(widget);
    else
        widget->show();
}

// ---------------------------------------------------------------- actions and menus

void MainWorkspace::disableFileActions()
{
    qDebug() << "Disable file actions";
    // Exit, Lock and Logout stay usable in every state; everything else in File, recent files,
    // Import and Export is turned off.
    const QList<QAction *> keep = {m_ui->actionExit, m_ui->actionLock_Workspace, m_ui->actionLogout};
    const QList<QMenu *> menus = {m_ui->menuFile, m_ui->menuOpen_RecentFile, m_ui->menuImport, m_ui->menuExport};
    for (QMenu *menu : menus) {
        for (QAction *action : menu->actions()) {
            if (!keep.contains(action))
                action->setEnabled(false);
        }
    }
}

void MainWorkspace::enableFileActions()
{
    qDebug() << "Setting state of file actions";
    m_ui->actionOpen->setEnabled(m_analysisPermitted);
    m_ui->menuOpen_RecentFile->setEnabled(m_analysisPermitted);
    m_ui->menuOpen_RecentFile->menuAction()->setEnabled(m_analysisPermitted);
    for (QAction *action : m_ui->menuOpen_RecentFile->actions())
        action->setEnabled(m_analysisPermitted);
    m_ui->actionTemplate->setEnabled(m_analysisPermitted);
    // Save, Save As and Close need an open test, and Export Template is offered only for a test
    // that is not a template.
    if (m_test) {
        m_ui->actionExport_Template->setEnabled(!m_test->isTemplate());
        m_ui->actionSave_As->setEnabled(true);
        m_ui->actionSave->setEnabled(true);
        m_ui->actionClose->setEnabled(true);
    }
    qDebug().noquote() << QStringLiteral("Menu open is ") + boolText(m_ui->menuOpen_RecentFile->isEnabled());
}

void MainWorkspace::disableOtherMenus()
{
    m_ui->menuEdit->setEnabled(false);
    m_ui->menuSettings->setEnabled(false);
    m_ui->menuHelp->setEnabled(false);
}

void MainWorkspace::enableOtherMenus()
{
    m_ui->menuEdit->setEnabled(true);
    m_ui->menuSettings->setEnabled(true);
    m_ui->menuHelp->setEnabled(true);
}

void MainWorkspace::setBusy(bool busy, const QString &)
{
    m_ui->m_analysisWorkspace->setEnabled(!busy);
    m_ui->menubar->setEnabled(!busy);
    m_ui->m_actionsToolbar->setEnabled(!busy);
    m_ui->m_analyteToolbar->setEnabled(!busy);
}

// The new actions are inserted at the old ones' places before those are removed and deleted later,
// which keeps the menu order. m_undoAction and m_redoAction then point to the stack's own actions,
// which track canUndo and canRedo themselves.
void MainWorkspace::updateUndoRedo()
{
    if (!m_undoStack)
        return;
    QMenu *edit = m_ui->menuEdit;
    QAction *undo = m_undoStack->createUndoAction(edit);
    QAction *redo = m_undoStack->createRedoAction(edit);
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(QIcon(QStringLiteral(":/resources/Undo-48.png")));
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(QIcon(QStringLiteral(":/resources/Redo-48.png")));
    edit->insertAction(m_undoAction, undo);
    edit->insertAction(m_redoAction, redo);
    edit->removeAction(m_undoAction);
    edit->removeAction(m_redoAction);
    m_undoAction->deleteLater();
    m_redoAction->deleteLater();
    m_undoAction = undo;
    m_redoAction = redo;
}

void MainWorkspace::cleanMenu(QMenu *menu)
{
    // Everything except the view actions and undo/redo is removed; removeAction leaves those
    // actions alive for the page that added them.
    for (QAction *action : menu->actions()) {
        if (!m_viewActions.contains(action) && action != m_undoAction && action != m_redoAction)
            menu->removeAction(action);
    }
}

ToolbarListener *MainWorkspace::currentListener() const
{
    // A page that is not a ToolbarListener gives null, and the bars and menus then stay empty.
    return dynamic_cast<ToolbarListener *>(currentTab());
}

void MainWorkspace::disableContextSensitiveActions()
{
    for (QMenu *menu : {m_ui->menuEdit, m_ui->menuView, m_ui->menuImport, m_ui->menuExport}) {
        for (QAction *action : menu->actions())
            action->setEnabled(false);
    }
}

// Runs on each tab or results-page change. The previous page's actions are stripped from the tool
// bar and menus, undo/redo and the view and mode actions are re-enabled, and then the new page
// adds its own and is filtered.
void MainWorkspace::on_m_analysisWorkspace_currentChanged()
{
    if (!m_test)
        return;
    // The page's tool bar actions are its own: clear() would delete the
    // widget actions that addWidget made.
    QToolBar *bar = m_ui->m_actionsToolbar;
    for (QAction *action : bar->actions())
        bar->removeAction(action);
    cleanMenu(m_ui->menuEdit);
    cleanMenu(m_ui->menuView);
    cleanMenu(m_ui->menuImport);
    cleanMenu(m_ui->menuExport);

    // disableContextSensitiveActions turns off everything in Edit, so undo and redo are set from
    // the stack again here.
    if (m_undoStack) {
        m_undoAction->setEnabled(m_undoStack->canUndo());
        m_redoAction->setEnabled(m_undoStack->canRedo());
    }
    for (QAction *action : {m_ui->actionAnalysis, m_ui->actionRaw_Data, m_ui->actionQC, m_ui->actionTest_Info,
                            m_ui->actionSwitch_to_Multi_Analyte, m_ui->actionSwitch_to_Single_Analyte})
        action->setEnabled(true);

    ToolbarListener *page = currentListener();
    if (!page)
        return;
    page->configureActionBar(bar);
    page->configureEditMenu(m_ui->menuEdit);
    page->configureViewMenu(m_ui->menuView);
    page->configureExportMenu(m_ui->menuExport);
    page->configureImportMenu(m_ui->menuImport);

    QString value;
    if (m_analyteMode == 1) {
        m_filterBox->setFilterOptions(page->getMultiAnalyteFilterOptions());
        m_filterBox->setFilterOption(m_filterByView.value(page->viewName(), m_filterBox->currentFilterValue()));
        // A value remembered on another page of the view that this one does
        // not offer leaves the box on its first option: the page filters by
        // what the box shows.
        value = m_filterBox->currentFilterValue();
        page->switchToMultiAnalyteView();
    } else {
        page->switchToSingleAnalyteView();
        value = m_filterBox->currentFilterValue();
    }
    page->filterValueChanged(value);
}

// Clamps the index into the current names: with 3 analytes, 5 gives the third name and -2 gives
// the first.
QString MainWorkspace::analyteNameAt(int position) const
{
    if (!m_test)
        return QString();
    const QStringList names = m_test->analyteList()->currentNames();
    if (names.isEmpty())
        return QString();
    return names.at(qBound(0, position, int(names.size()) - 1));
}

void MainWorkspace::switchToSingleAnalyteMode()
{
    m_analyteMode = 0;
    m_ui->actionSwitch_to_Single_Analyte->setChecked(true);
    m_filterBox->setLabelText(tr("Analyte:"));
    ToolbarListener *page = currentListener();
    if (!page || !m_test)
        return;
    // The multi-analyte value in use is saved for this view before the box is refilled with
    // analyte names.
    const QString current = m_filterBox->currentFilterValue();
    if (!current.isEmpty())
        m_filterByView.insert(page->viewName(), current);
    m_filterBox->setFilterOptions(m_test->analyteList()->currentNames());
    if (m_lastAnalyteIndex < 0)
        m_lastAnalyteIndex = 0;
    // A position past a shortened list selects the last analyte; a test
    // without analytes selects nothing.
    const QString name = analyteNameAt(m_lastAnalyteIndex);
    page->switchToSingleAnalyteView();
    m_filterBox->setFilterOption(name);
    filterValueChanged(name);
}

void MainWorkspace::switchToMultiAnalyteMode()
{
    m_analyteMode = 1;
    m_ui->actionSwitch_to_Multi_Analyte->setChecked(true);
    // Remembers the selected analyte by position for the return to single mode; a -1 from indexOf
    // becomes 0 on the way back.
    if (m_test)
        m_lastAnalyteIndex = m_test->analyteList()->indexOf(m_filterBox->currentFilterValue());
    m_filterBox->setLabelText(tr("Value:"));
    ToolbarListener *page = currentListener();
    if (!page)
        return;
    m_filterBox->setFilterOptions(page->getMultiAnalyteFilterOptions());
    page->switchToMultiAnalyteView();
    // A value remembered for the view wins; without one, the box keeps its current value.
    m_filterBox->setFilterOption(m_filterByView.value(page->viewName(), m_filterBox->currentFilterValue()));
    filterValueChanged(m_filterBox->currentFilterValue());
}

void MainWorkspace::on_actionSwitch_to_Single_Analyte_triggered()
{
    // Triggering the mode already active does not switch anything and just keeps its action
    // checked.
    if (m_analyteMode == 1)
        switchToSingleAnalyteMode();
    else
        m_ui->actionSwitch_to_Single_Analyte->setChecked(true);
}

void MainWorkspace::on_actionSwitch_to_Multi_Analyte_triggered()
{
    if (m_analyteMode == 0)
        switchToMultiAnalyteMode();
    else
        m_ui->actionSwitch_to_Multi_Analyte->setChecked(true);
}

void MainWorkspace::filterValueChanged(QString newFilterValue)
{
    ToolbarListener *page = currentListener();
    if (!page)
        return;
    page->filterValueChanged(newFilterValue);
    // Only non-empty values in multi-analyte mode are remembered per view.
    if (m_analyteMode == 1 && !newFilterValue.isEmpty())
        m_filterByView.insert(page->viewName(), newFilterValue);
}

void MainWorkspace::analyteNameChanged(int id)
{
    // The box holds analyte names only in single-analyte mode. There the renamed entry is replaced
    // at the analyte's position, and the page is filtered again with the box's current value.
    if (m_analyteMode == 1 || !m_test)
        return;
    CAnalytes *analytes = m_test->analyteList();
    const CTestData *analyte = analytes->find(id);
    if (!analyte)
        return;
    m_filterBox->replaceFilterOptionAt(analytes->indexOf(id), analyte->name());
    filterValueChanged(m_filterBox->currentFilterValue());
}

void MainWorkspace::on_actionEnter_Filter_Text_triggered()
{
    if (m_ui->m_analyteToolbar->isVisible())
        m_filterBox->highlightFilterTextBox();
}

void MainWorkspace::configureToolbarDisplayPrefs()
{
    // This is reapplied whenever the user configuration reports changed tool bar preferences.
    const Qt::ToolButtonStyle style = m_userConfig->showIconText() ? Qt::ToolButtonTextUnderIcon
                                                                   : Qt::ToolButtonIconOnly;
    m_ui->m_actionsToolbar->setToolButtonStyle(style);
    m_ui->m_analyteToolbar->setToolButtonStyle(style);
}

void MainWorkspace::checkViewAction(QAction *action)
{
    // Makes the four view actions behave as one exclusive set without an action group.
    for (QAction *view : {m_ui->actionAnalysis, m_ui->actionRaw_Data, m_ui->actionQC, m_ui->actionTest_Info})
        view->setChecked(view == action);
}

void MainWorkspace::on_actionAnalysis_triggered()
{
    checkViewAction(m_ui->actionAnalysis);
    if (m_resultsWidget)
        m_ui->m_analysisWorkspace->setCurrentWidget(m_resultsWidget);
}

void MainWorkspace::on_actionRaw_Data_triggered()
{
    checkViewAction(m_ui->actionRaw_Data);
    if (m_rawDataWidget)
        m_ui->m_analysisWorkspace->setCurrentWidget(m_rawDataWidget);
}

void MainWorkspace::on_actionQC_triggered()
{
    checkViewAction(m_ui->actionQC);
    if (m_excludedWellsWidget)
        m_ui->m_analysisWorkspace->setCurrentWidget(m_excludedWellsWidget);
}

void MainWorkspace::on_actionTest_Info_triggered()
{
    checkViewAction(m_ui->actionTest_Info);
    if (m_testInfoWidget)
        m_ui->m_analysisWorkspace->setCurrentWidget(m_testInfoWidget);
}

void MainWorkspace::on_actionVordane_Help_triggered()
{
    // Opens the help page in the program's folder with the system's handler for local files.
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Help/Default.htm")));
}

void MainWorkspace::on_actionAbout_triggered()
{
    m_aboutDialog->show();
}
