#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class BackgroundTask;
class CInstrumentConfigurationFile;
class CTest;
class CUserConfigurationFile;
class CurveFittingApi;
class ExcelDataTypeDialog;
class ExcludedWellsWidget;
class FilterComboBoxWidget;
class InstrumentSettingsDialog;
class QAboutDialog;
class QAction;
class QActionGroup;
class QMenu;
class QTestInfoWidget;
class QTimer;
class DocumentUndoStack;
class RawDataWidget;
class ResultsFactory;
class ResultsWidget;
class SaveAnalysisDialog;
class SecurityPolicy;
class ToolbarListener;
class UserSettingsDialog;

namespace Ui {
class MainWorkspace;
}

// The program's one main window: menus, the page tool bar and the analyte
// tool bar, and a stacked centre with the workspace (the open test's four
// pages as tabs), the welcome page and the lock screen. Keeps at most one
// open test; every file route ends in openFile, every test that reaches the
// window passes loadTestIntoAnalysisArea, and every route that would drop
// the test first asks okayToCloseCurrentFile. Owns its own settings pair and
// curve-fitting adapter; start-up builds one per pass of the login loop.
class MainWorkspace : public QMainWindow
{
    Q_OBJECT

public:
    MainWorkspace(QSharedPointer<SecurityPolicy> policy, const QString &fileToOpen, QWidget *parent = nullptr);
    ~MainWorkspace() override;

    bool showLogin() const;
    void setShowLogin(bool showLogin);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Read access for tests and the screenshot program.
    QSharedPointer<CTest> test() const;
    QSharedPointer<CUserConfigurationFile> userConfiguration() const;
    QSharedPointer<CInstrumentConfigurationFile> instrumentConfiguration() const;
    FilterComboBoxWidget *filterBox() const;
    QAboutDialog *aboutDialog() const;
    UserSettingsDialog *userSettingsDialog() const;
    InstrumentSettingsDialog *instrumentSettingsDialog() const;
    QWidget *currentTab() const;
    bool isLocked() const;
    bool isLoading() const;
    int inactivityTimeoutMs() const;
    QTimer *inactivityTimer() const;
    int analyteMode() const;
    QAction *undoAction() const;
    QAction *redoAction() const;

    bool okayToCloseCurrentFile();
    bool hasUnsavedChanges() const;

    // Opens raw data or xPONENT files through the Open dialog; no action of
    // the form triggers it, so it is not a by-name slot.
    void on_actionAnalyze_triggered();

    // Replaces the choice of importer by suffix (tests: slow or failing
    // importers); an empty function restores the table.
    using ImporterFactory = std::function<ResultsFactory *(const QString &suffix)>;
    void setImporterFactory(ImporterFactory factory);

    // Cleans the program log folder of files older than the retention window.
    static void manageLogFiles();

public slots:
    void analyteNameChanged(int id);
    void swapTemplate();
    void newTemplate();
    void openFileFromDialog(const QString &filter);
    void openFileFromDialog();
    bool openFile(const QUrl &url);
    void clearAnalysisArea();
    void updateUndoRedo();
    void updateWindowTitle();
    void on_actionExit_triggered();
    void on_actionUser_triggered();
    void on_actionClose_triggered();
    void on_actionAbout_triggered();
    void on_actionApplication_triggered();
    void on_actionOpen_triggered();
    void on_actionVordane_Help_triggered();
    void on_actionLogout_triggered();
    void on_actionLock_Workspace_triggered();
    void on_actionAnalysis_triggered();
    void on_actionRaw_Data_triggered();
    void on_actionTest_Info_triggered();
    void on_actionQC_triggered();
    void on_actionSwap_Template_triggered();
    void on_m_analysisWorkspace_currentChanged();
    void on_actionSwitch_to_Single_Analyte_triggered();
    void on_actionSwitch_to_Multi_Analyte_triggered();
    void lock();
    bool logout();
    void filterValueChanged(QString newFilterValue);
    void configureToolbarDisplayPrefs();
    void configureRecentlyOpenedFiles(const QList<QUrl> &urls);
    void disableContextSensitiveActions();
    void switchToSingleAnalyteMode();
    void switchToMultiAnalyteMode();
    void on_actionEnter_Filter_Text_triggered();
    void on_actionClear_List_triggered();
    void maybeShowDialog(QWidget *widget);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void saveTest();
    void saveTestAs();
    void saveTestAsTemplate();

private:
    void warnIfLogFolderUnwritable();
    void loadConfigurationInformation();
    void setupAnalysisPanel();
    void initializeCommonDialogs();
    void loadTestIntoAnalysisArea(QSharedPointer<CTest> test, const QString &error,
                                  const QString &errorDetails = QString());
    // After a load that put its test in the window: what the importer could
    // not read, all of it to the log and the first lines to the user.
    void showLoadWarnings(const QString &fileName, const QStringList &warnings);
    // The message of a file route whose file did not open.
    void reportFileNotOpened();
    ResultsFactory *importerFor(const QString &suffix, bool *cancelled);
    void openRecentFile(const QUrl &url);
    // A failed write warns; a cancelled file dialog is not a failure.
    bool reportSaveResult(bool saved);
    void setLocked(bool locked);
    bool runUnlockDialog();
    void startInactivityTimer(int milliseconds);
    void hideAllOpenDialogs();
    void showAllHiddenDialogs();
    void enableFileActions();
    void disableFileActions();
    void enableOtherMenus();
    void disableOtherMenus();
    void setBusy(bool busy, const QString &text = QString());
    void saveUserSettings();
    void saveApplicationSettings();
    void cleanMenu(QMenu *menu);
    ToolbarListener *currentListener() const;
    void checkViewAction(QAction *action);
    QString analyteNameAt(int position) const;

    Ui::MainWorkspace *m_ui;
    QTimer *m_inactivityTimer = nullptr;
    int m_inactivityTimeoutMs = 0;
    UserSettingsDialog *m_userSettingsDialog = nullptr;
    InstrumentSettingsDialog *m_instrumentSettingsDialog = nullptr;
    QAboutDialog *m_aboutDialog = nullptr;
    SaveAnalysisDialog *m_saveAnalysisDialog = nullptr;
    ExcelDataTypeDialog *m_excelDataTypeDialog = nullptr;
    QSharedPointer<CTest> m_test;
    QSharedPointer<CUserConfigurationFile> m_userConfig;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentConfig;
    QSharedPointer<CurveFittingApi> m_curveFittingApi;
    ResultsWidget *m_resultsWidget = nullptr;
    RawDataWidget *m_rawDataWidget = nullptr;
    ExcludedWellsWidget *m_excludedWellsWidget = nullptr;
    QTestInfoWidget *m_testInfoWidget = nullptr;
    FilterComboBoxWidget *m_filterBox = nullptr;
    // A hidden window may be destroyed while the lock keeps it hidden.
    QList<QPointer<QWidget>> m_hiddenDialogs;
    // The stack belongs to the test, which may go first.
    QPointer<DocumentUndoStack> m_undoStack;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QActionGroup *m_analyteModeGroup = nullptr;
    bool m_analysisPermitted = false;
    bool m_showLogin = false;
    int m_analyteMode = 0;
    QSharedPointer<SecurityPolicy> m_securityPolicy;
    int m_lastAnalyteIndex = -1;
    QMap<QString, QString> m_filterByView;
    QList<QAction *> m_viewActions;
    // The window's runner of long work (imports, the pages' exports): while
    // it runs the event loop keeps turning, drops, opens and closes are
    // refused and a lock waits for the end of the work.
    BackgroundTask *m_backgroundTask = nullptr;
    ImporterFactory m_importerFactory;
};
