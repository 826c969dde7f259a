/*
 * Declares the per-user settings object as getter and setter pairs over members that
 * loadConfigurationSettings fills and storeConfigurationSettings writes. Each setting that waits
 * for a restart has a pending value and a changed flag. Signals carry the changes that views
 * follow. The two enumerations are stored by name through the cached QMetaEnum members, so the
 * enumerator names are part of the file format.
 */
#pragma once

#include "CConfigurationFile.h"

#include "ColumnSetting.h"
#include "FlagDataRule.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <QUrl>

// The per-user settings (user scope): display, analysis coefficients, flag
// rules per data source with their built-in defaults, report options, recent
// files and templates, the last used folder and column states of tables.
// Announces the changes that views follow; the dark palette and the
// signal-processing log switch are pending until the next start.
class CUserConfigurationFile : public CConfigurationFile
{
    Q_OBJECT

public:
    // Both enumerations also hold -1 for a stored name that names no
    // enumerator, hence the fixed underlying type.
    enum DataFileName : int {
        // Stored in the file by enumerator name, so renaming an enumerator makes older stored
        // names load as -1.
        UseDate = 0,
        UseTemplate = 1,
        UseDateAndTemplate = 2
    };
    // Q_ENUM is what lets QMetaEnum::fromType in the constructor find these names.
    Q_ENUM(DataFileName)

    enum ReportColumnOption : int {
        AsDisplayed = 0,
        AllColumns = 1,
        AskMe = 2
    };
    Q_ENUM(ReportColumnOption)

    static const QString EXCEL_REPORT_KEY;
    // Of these report-kind keys, Excel and Text name the column options that get stored, and Excel
    // and PDF name the ask-for-analytes flags that get stored.
    static const QString TEXT_REPORT_KEY;
    static const QString PDF_REPORT_KEY;
    // Defined as 6; setDecimalPlaces does not apply it itself.
    static const int MAX_DECIMAL_PLACES;

    CUserConfigurationFile();
    ~CUserConfigurationFile() override;

    void loadConfigurationSettings() override;
    void storeConfigurationSettings() override;
    // Writes the pending dark palette and log switch into the store; they
    // reach the disk with the store's next synchronisation.
    void writeSettingsNeedingRestart();

    // Opaque bytes from the caller, kept and written exactly as they are.
    QByteArray reportTableState() const { return m_reportTableState; }
    void setReportTableState(const QByteArray &state);

    DataFileName defaultDxdName() const { return m_defaultDxdName; }
    // Sends no signal. The value is stored by name, and a value with no name is stored as an empty
    // string.
    void setDefaultDxdName(const DataFileName &name) { m_defaultDxdName = name; }

    QString connectionString() const { return m_connectionString; }
    // The store keeps this string without URL user info, so any credentials set here are gone
    // after a reload.
    void setConnectionString(const QString &connectionString) { m_connectionString = connectionString; }

    bool supportLegacyFiles() const { return m_supportLegacyFiles; }
    // Defaults to true before any load, but a load with no stored key gives false.
    void setSupportLegacyFiles(bool support) { m_supportLegacyFiles = support; }

    int decimalPlaces() const { return m_decimalPlaces; }
    void setDecimalPlaces(const int &numPlaces);

    int percentDecimalPlaces() const { return m_percentDecimalPlaces; }
    void setPercentDecimalPlaces(const int &numPlaces);

    bool darkMode() const { return m_darkMode; }
    // darkMode is the value read at the last load, and pendingDarkMode is the choice that
    // writeSettingsNeedingRestart will write.
    bool pendingDarkMode() const { return m_pendingDarkMode; }
    void setPendingDarkMode(bool darkMode);

    bool showIconText() const { return m_showIconText; }
    void setShowIconText(bool showIconText);

    QMap<QString, QList<FlagDataRule>> autoFlagRules() const { return m_autoFlagRules; }
    void setAutoFlagRules(const QMap<QString, QList<FlagDataRule>> &rules);
    QMap<QString, QList<FlagDataRule>> defaultAutoFlagRules() const { return m_defaultAutoFlagRules; }
    // Takes effect at the next load, which copies these defaults before applying the stored
    // sources.
    void setDefaultAutoFlagRules(const QMap<QString, QList<FlagDataRule>> &rules) { m_defaultAutoFlagRules = rules; }

    // getPeakwiseLogEnabled reports the stored value from the last load, while the pending getter
    // reports the choice still to be written.
    bool getPeakwiseLogEnabled() const { return m_peakwiseLogEnabled; }
    bool getPendingEnablePeakwiseLogFile() const { return m_pendingPeakwiseLogEnabled; }
    void setPendingEnablePeakwiseLogFile(bool enable);

    QMap<QString, ReportColumnOption> getReportColumnOptions() const { return m_reportColumnOptions; }
    // Whatever kinds are set here, only Excel and Text are saved.
    void setReportColumnOptions(const QMap<QString, ReportColumnOption> &options) { m_reportColumnOptions = options; }
    void setReportColumnOption(const QString &reportKind, ReportColumnOption option)
    {
        m_reportColumnOptions.insert(reportKind, option);
    }

    bool getPdfHideFlags() const { return m_pdfHideFlags; }
    void setPdfHideFlags(bool hide) { m_pdfHideFlags = hide; }

    bool getPdfIncludeReplicates() const { return m_pdfIncludeReplicates; }
    void setPdfIncludeReplicates(bool include) { m_pdfIncludeReplicates = include; }

    double getMddCoefficient() const { return m_mddCoefficient; }
    double getLodCoefficient() const { return m_lodCoefficient; }
    void setAnalysisParameters(int lloqRecoveryBias, int lloqCvLimit, double lodCoefficient, double mddCoefficient);

    QMap<QString, bool> getAskForAnalytesSettings() const { return m_askForAnalytes; }
    void setAskForAnalytesSettings(const QMap<QString, bool> &settings) { m_askForAnalytes = settings; }
    // Only the Excel and PDF kinds are saved.
    void setAskForAnalyteSetting(const QString &reportKind, bool ask) { m_askForAnalytes.insert(reportKind, ask); }

    bool getShowResultsBelowLod() const { return m_showResultsBelowLod; }
    void setShowResultsBelowLod(bool showResults);

    bool getShowUnitsInResultsTable() const { return m_showUnitsInResultsTable; }
    void setShowUnitsInResultsTable(bool showUnits);

    int getDefaultLLoQRecoveryBias() const { return m_lloqRecoveryBias; }
    // These two setters emit nothing; setAnalysisParameters changes the same values and sends a
    // signal.
    void setDefaultLLoQRecoveryBias(const int &bias) { m_lloqRecoveryBias = bias; }

    int getDefaultLLoQCVLimit() const { return m_lloqCvLimit; }
    void setDefaultLLoQCVLimit(const int &limit) { m_lloqCvLimit = limit; }

    // Recently opened files, newest first.
    QList<QUrl> getRecentlyOpenedFiles() const { return m_recentlyOpenedFiles; }
    void addRecentlyOpenedFile(const QUrl &url);
    void removeRecentlyOpenedFile(const QUrl &url);
    void clearRecentlyOpenedFiles();

    // The folder that file dialogs start in.
    QUrl lastUsedSaveUrl() const;
    void setLastUsedSaveUrl(const QUrl &url);

    // Recently used templates, oldest first; these operations write the file.
    QStringList recentlyUsedTemplates() const { return m_recentlyUsedTemplates; }
    void setRecentlyUsedTemplates(const QStringList &templates);
    int recentlyUsedTemplateCount() const;
    void setRecentlyUsedTemplateCount(int count);
    void addRecentlyUsedTemplate(const QUrl &templateUrl);
    void removeRecentlyUsedTemplate(const QUrl &templateUrl);

    // Column states of named tables.
    void saveHeaderState(const QString &tableName, const QMap<QString, ColumnSetting> &columns);
    QMap<QString, ColumnSetting> getHeaderState(const QString &tableName) const;

signals:
    void recentlyUsedTemplateAdded(QString &templateFile);
    void recentlyUsedTemplateRemoved(QString &templateFile);
    void recentlyUsedTemplateCountChanged();
    void decimalPlacesChanged(int numPlaces);
    void percentDecimalPlacesChanged(int numPlaces);
    void autoFlagRulesChanged();
    void toolbarPreferencesChanged();
    void showResultsBelowLodChanged(bool showResults);
    void showUnitsInResultsChanged(bool showUnits);
    void analysisParametersChanged();
    void recentlyOpenedFilesChanged(const QList<QUrl> &recentFiles);

private:
    void removeOldestRecentlyUsedTemplate();

    // Starts at MAX_RECENT_TEMPLATES, and a load falls back to the same 12.
    int m_recentlyUsedTemplateCount = 12;
    QStringList m_recentlyUsedTemplates;
    QUrl m_lastUsedDataDirectory;
    QByteArray m_reportTableState;
    DataFileName m_defaultDxdName = UseDate;
    QString m_connectionString;
    bool m_supportLegacyFiles = true;
    int m_decimalPlaces = 3;
    int m_percentDecimalPlaces = 1;
    bool m_darkMode = false;
    bool m_pendingDarkMode = false;
    bool m_showIconText = true;
    QMap<QString, QList<FlagDataRule>> m_autoFlagRules;
    QMap<QString, QList<FlagDataRule>> m_defaultAutoFlagRules;
    // The outer key is the table name and the inner key the column name, both unescaped in memory.
    QMap<QString, QMap<QString, ColumnSetting>> m_headerStates;
    bool m_peakwiseLogEnabled = false;
    bool m_pendingPeakwiseLogEnabled = false;
    // Holds Excel and Text as AskMe until a load clears it.
    QMap<QString, ReportColumnOption> m_reportColumnOptions;
    bool m_pdfHideFlags = false;
    bool m_pdfIncludeReplicates = true;
    double m_mddCoefficient = 2.5;
    double m_lodCoefficient = 2.5;
    QMap<QString, bool> m_askForAnalytes;
    bool m_showResultsBelowLod = false;
    bool m_showUnitsInResultsTable = false;
    int m_lloqRecoveryBias = 20;
    int m_lloqCvLimit = 20;
    QList<QUrl> m_recentlyOpenedFiles;

    // Raised by the pending setters and cleared by writeSettingsNeedingRestart. While a flag is
    // set, a load leaves its pending value alone.
    bool m_darkModeChanged = false;
    bool m_peakwiseLogChanged = false;

    // Set once in the constructor from the two Q_ENUM types.
    QMetaEnum m_dataFileNameEnum;
    QMetaEnum m_reportColumnOptionEnum;
};
