#pragma once

#include "DocumentUndoStack.h"
#include "InfoItem.h"
#include "NumberFormatter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class CAnalytes;
class CAuditMessage;
class CExperiments;
class CInstrumentConfigurationFile;
class CPlates;
class CUserConfigurationFile;
class CurveFittingApi;
class IAuditable;
class QAuditTrail;
class QUndoCommand;
class SecurityPolicy;

// The open test document: one run's metadata, its analytes, experiments and
// plates managers, the undo stack every edit passes through (doCommand), the
// audit trail of those edits, the shared settings and policy, the test's own
// curve-fitting adapter and its number display rules.
//
// A parentless QObject held by QSharedPointer wherever it goes. Owns the
// stack, the trail and the managers as Qt children; shares the adapter, the
// settings and the policy. Importers build it on a pool thread and move it
// to the GUI thread from there; afterwards only the GUI thread uses it.
class CTest : public QObject
{
    Q_OBJECT

public:
    static const int UNDO_LIMIT = 100;

    // The application's own files: results and templates.
    static inline const QString RESULTS_FILE_EXTENSION = QStringLiteral("quorin");
    static inline const QString TEMPLATE_FILE_EXTENSION = QStringLiteral("template");
    static inline const QString DOT_RESULTS_FILE_EXTENSION = QStringLiteral(".quorin");
    static inline const QString DOT_TEMPLATE_FILE_EXTENSION = QStringLiteral(".template");
    // Built at each call: a string built during static initialisation would
    // miss the display name the application sets later.
    static QString RESULTS_FILE_FILTER_STRING();

    // Null services are replaced by the test's own: settings read from their
    // files and the no-security policy.
    CTest(QSharedPointer<SecurityPolicy> policy, QSharedPointer<CInstrumentConfigurationFile> instrumentSettings,
          QSharedPointer<CUserConfigurationFile> userSettings, bool isTemplate);
    ~CTest() override;

    QString instrumentVersion() const;
    void setInstrumentVersion(const QString &version);
    QString analysisVersion() const;
    void setAnalysisVersion(const QString &version);
    QString assistResults() const;
    void setAssistResults(const QString &assistResults);
    QList<QString> header() const;
    void setHeader(const QList<QString> &header);
    QList<InfoItem> dataFileHeader() const;
    void setDataFileHeader(const QList<InfoItem> &header);
    QString dataFilePath() const;
    void setDataFilePath(const QString &path);
    QDateTime executedOn() const;
    void setExecutedOn(const QDateTime &executedOn);
    QString executedBy() const;
    void setExecutedBy(const QString &executedBy);
    QString serialNumber() const;
    void setSerialNumber(const QString &serialNumber);
    QString originalTemplatePath() const;
    void setOriginalTemplatePath(const QString &path);
    bool isTemplate() const;

    CExperiments *experimentList() const;
    CPlates *plateList() const;
    CAnalytes *analyteList() const;

    QString name() const;
    void setName(const QString &name);
    QString description() const;
    void setDescription(const QString &description);
    // The program's own results or template file; empty for tests imported
    // from other formats.
    QUrl fileName() const;
    void setFileName(const QUrl &fileName);

    // The test's curve-fitting adapter (the name is historical).
    QSharedPointer<CurveFittingApi> signalProcessor() const;
    QSharedPointer<CUserConfigurationFile> userConfigurationFile() const;
    QSharedPointer<CInstrumentConfigurationFile> instrumentConfigurationFile() const;
    DocumentUndoStack *undoStack() const;
    bool secure() const;
    void setSecure(bool secure);
    QAuditTrail *auditTrail() const;
    QSharedPointer<SecurityPolicy> securityPolicy() const;
    // Replaces the test's own reference; the managers keep the policy they
    // were given at construction.
    void setSecurityPolicy(QSharedPointer<SecurityPolicy> policy);

    QString dataSourceName() const;
    // Also loads the source's display rules and sets the response label.
    void setDataSourceName(const QString &name);
    // A copy of the display rules as they are now; fetch again after
    // displayRulesChanged().
    NumberFormatter numberFormatter() const;
    QString responseLabel() const;
    void setResponseLabel(const QString &label);

    // Clears the experiments, then the plates; the analytes stay.
    void reset();

    // The one door for edits; takes ownership of the command. A Fallible
    // command that is not valid, or any command arriving while the stack
    // undoes or redoes, is deleted and gives false; every other command is
    // pushed (and so run) and gives true.
    bool doCommand(QUndoCommand *command);
    void logMessage(IAuditable *auditable);
    void logMessage(const CAuditMessage &message);
    void removeLastAuditMessage();

    bool hasUnsavedChanges() const;
    // False marks the current state as saved; true changes nothing.
    void setHasUnsavedChanges(bool unsaved);

    // Loads the data source's display rules and gives every analyte the
    // precision of the general "Result" rule.
    void loadNumberFormatting();
    // Whether a rule of the data source, active or not, names the column.
    bool isColumnInFlagRules(const QString &columnName) const;
    // The first active rule of the data source for the column whose
    // comparison holds decides: (true, its text). The rules are read from
    // the user settings at every call.
    QPair<bool, QString> checkValueAgainstFlagRules(double value, const QString &columnName) const;
    // Every raw signal name that a read well of the test holds for one of the
    // test's analytes, in name order: wells need not all hold the same names.
    QList<QString> rawDataColumnNames() const;
    // The plates' Standard Curve groups the experiment does not use yet.
    QList<QString> availableStandardNamesForExperiment(int experimentId) const;
    // Whether a curve names a standard that none of the plates carries.
    bool hasExternalCurves() const;
    // Copies header, description and the raw well data of the other test,
    // matching analytes by name.
    void loadRawDataFromTest(QSharedPointer<CTest> source);

    // The user's last save folder.
    QUrl preferredSaveDirectory() const;
    // Asks for a file when told to or when the test has none; writes the
    // test as a results file (or a template) through the policy. Only a
    // successful save that is not a copy renames the test, moves it to the
    // file and marks it saved; a failed one changes nothing and leaves the
    // old file as it was.
    bool writeToFile(bool alwaysAsk, bool asResults, bool asCopy);
    // Whether the last writeToFile ended because the user cancelled its
    // file dialog: a cancel is not a failed write.
    bool lastSaveCancelled() const;
    // Why the last save failed, for the user: the file and the system's
    // reason; empty after a successful or cancelled one.
    QString lastSaveError() const;

public slots:
    bool save();
    bool saveAs();
    // A template copy: the test keeps its name, file and unsaved state.
    bool saveAsTemplate();

signals:
    // The undo stack's clean state flipped.
    void wasChanged();
    void wasSaved(QString fileName);
    void displayRulesChanged();

private slots:
    void analytePrecisionChanged(int analyteId, int precision);
    void analysisParametersChanged();

private:
    QString m_instrumentVersion;
    QString m_analysisVersion;
    QString m_assistResults;
    QList<QString> m_header;
    QList<InfoItem> m_dataFileHeader;
    QString m_dataFilePath;
    QDateTime m_executedOn;
    QString m_executedBy;
    QString m_serialNumber;
    QString m_originalTemplatePath;
    const bool m_isTemplate;
    CExperiments *m_experiments = nullptr;
    CPlates *m_plates = nullptr;
    CAnalytes *m_analytes = nullptr;
    QString m_name;
    QString m_description;
    QUrl m_fileName;
    QSharedPointer<CurveFittingApi> m_signalProcessor;
    QSharedPointer<CUserConfigurationFile> m_userConfigurationFile;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentConfigurationFile;
    DocumentUndoStack *m_undoStack = nullptr;
    int m_undoLimit = UNDO_LIMIT;
    bool m_secure = false;
    QAuditTrail *m_auditTrail = nullptr;
    QSharedPointer<SecurityPolicy> m_securityPolicy;
    QString m_dataSourceName;
    NumberFormatter m_numberFormatter;
    QString m_responseLabel;
    bool m_lastSaveCancelled = false;
    QString m_lastSaveError;
};
