/*
 * Keeps the per-user settings in a user-scope QSettings store. The constructor fills built-in flag
 * rules for each data source. loadConfigurationSettings reads each key with a literal fallback,
 * replacing some maps and merging others. storeConfigurationSettings writes the settings back,
 * escaping table and column names and stripping user info from a URL-form connection string. Most
 * setters change memory only and emit a signal for views, while the recent-template operations
 * call writeSettings at once. The dark palette and the peakwise log switch each go through a
 * pending value and a changed flag that only writeSettingsNeedingRestart clears.
 */
#include "CUserConfigurationFile.h"

#include <QDebug>
#include <QVariant>

namespace {

const QString KEY_TEMPLATE_COUNT = QStringLiteral("RecentlyUsedTemplateCount");
const QString KEY_TEMPLATES = QStringLiteral("RecentlyUsedTemplates");
const QString KEY_LAST_USED_DIRECTORY = QStringLiteral("LastUsedDataDirectory");
const QString KEY_REPORT_TABLE_STATE = QStringLiteral("ReportTableState");
const QString KEY_DEFAULT_DXD_NAME = QStringLiteral("DefaultDxdName");
const QString KEY_CONNECTION_STRING = QStringLiteral("ConnectionString");
const QString KEY_SUPPORT_LEGACY_FILES = QStringLiteral("SupportLegacyFiles");
const QString KEY_DECIMAL_PLACES = QStringLiteral("DecimalPlaces");
const QString KEY_PERCENT_DECIMAL_PLACES = QStringLiteral("PercentDecimalPlaces");
const QString KEY_DARK_MODE = QStringLiteral("DarkMode");
const QString KEY_SHOW_ICON_TEXT = QStringLiteral("ShowIconText");
const QString GROUP_AUTO_FLAG_RULES = QStringLiteral("AutoFlagRules");
const QString KEY_RULES = QStringLiteral("rules");
const QString GROUP_HEADER_STATES = QStringLiteral("HeaderStates");
const QString KEY_PEAKWISE_LOG = QStringLiteral("EnablePeakwiseLogFile");
const QString GROUP_REPORT_COLUMN_OPTIONS = QStringLiteral("ReportColumnOptions");
const QString KEY_PDF_HIDE_FLAGS = QStringLiteral("PdfHideFlags");
const QString KEY_PDF_INCLUDE_REPLICATES = QStringLiteral("PdfIncludeReplicates");
const QString KEY_MDD_COEFF = QStringLiteral("MDDCoeff");
const QString KEY_LOD_COEFF = QStringLiteral("LoDCoeff");
const QString GROUP_ASK_FOR_ANALYTES = QStringLiteral("AskForAnalyteSettings");
const QString KEY_SHOW_RESULTS_BELOW_LOD = QStringLiteral("ShowResultsBelowLod");
const QString KEY_SHOW_UNITS = QStringLiteral("ShowUnitsInResultsTable");
const QString KEY_LLOQ_RECOVERY_BIAS = QStringLiteral("DefaultLLoQRecoveryBias");
const QString KEY_LLOQ_CV_LIMIT = QStringLiteral("DefaultLLoQCVLimit");
const QString KEY_RECENT_FILES = QStringLiteral("RecentlyOpenedFiles");

// These are the caps for the recent-files list (newest first) and the recent-templates list
// (oldest first); loading applies neither of them.
const int MAX_RECENT_FILES = 20;
const int MAX_RECENT_TEMPLATES = 12;

// QSettings reads "/" and "\" in a key as group separators, so column labels
// such as "RP/sec" would vanish on reload. Names without these characters
// (or "%") are stored unchanged.
QString escapeKey(const QString &name)
{
    QString escaped;
    escaped.reserve(name.size());
    for (const QChar c : name) {
        // Example: "RP/sec" becomes "RP%2Fsec" and "5%" becomes "5%25". Escaping "%" itself keeps
        // a name that already contains "%2F" from decoding into "/" later.
        if (c == QLatin1Char('%'))
            escaped += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            escaped += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            escaped += QLatin1String("%5C");
        else
            escaped += c;
    }
    return escaped;
}

// Reverses escapeKey, reading the two hex digits case-insensitively. A "%" followed by any other
// code, or by fewer than two characters, is copied as it stands. Example: in "%252F" the "%25"
// decodes to "%", two characters are skipped and "2F" is copied, giving back "%2F".
QString unescapeKey(const QString &key)
{
    QString name;
    name.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key.at(i) == QLatin1Char('%') && i + 2 < key.size()) {
            const QString code = key.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("25")) {
                name += QLatin1Char('%');
                // Moves to the second code digit, and the loop's increment then steps past it.
                i += 2;
                continue;
            }
            if (code == QLatin1String("2F")) {
                name += QLatin1Char('/');
                i += 2;
                continue;
            }
            if (code == QLatin1String("5C")) {
                name += QLatin1Char('\\');
                i += 2;
                continue;
            }
        }
        name += key.at(i);
    }
    return name;
}

// The connection string may carry a back end's credentials; the file keeps
// it without user name and password.
QString storableConnectionString(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid() || url.scheme().isEmpty() || (url.userName().isEmpty() && url.password().isEmpty()))
        return text;
    return url.adjusted(QUrl::RemoveUserInfo).toString();
}

QString enumName(const QMetaEnum &metaEnum, int value)
{
    // A value with no enumerator, such as the -1 that enumValue gives for an unknown name, turns
    // into an empty string, which enumValue in turn maps back to -1.
    const char *key = metaEnum.valueToKey(value);
    return key ? QString::fromLatin1(key) : QString(QLatin1String(""));
}

int enumValue(const QMetaEnum &metaEnum, const QString &name)
{
    bool ok = false;
    // Returns -1 when the name matches no enumerator. The match is made on the name's UTF-8 bytes.
    const int value = metaEnum.keyToValue(name.toUtf8().constData(), &ok);
    return ok ? value : -1;
}

} // namespace

const QString CUserConfigurationFile::EXCEL_REPORT_KEY = QStringLiteral("Excel");
const QString CUserConfigurationFile::TEXT_REPORT_KEY = QStringLiteral("Text");
const QString CUserConfigurationFile::PDF_REPORT_KEY = QStringLiteral("PDF");
const int CUserConfigurationFile::MAX_DECIMAL_PLACES = 6;

// Passes no parent, so whoever creates this object is responsible for deleting it. The store is in
// user scope.
CUserConfigurationFile::CUserConfigurationFile()
    : CConfigurationFile(nullptr, QCoreApplication::applicationName(), QSettings::UserScope)
{
    const QString luminex = QStringLiteral("Luminex");
    const QString vordane = QStringLiteral("Vordane");
    const QString generic = QStringLiteral("Generic");
    const QString recovery = QStringLiteral("Recovery");
    // These are the built-in rules per data source. loadConfigurationSettings copies them into the
    // live map before it applies stored sources, so a source without a stored group uses exactly
    // these rules.
    m_defaultAutoFlagRules[luminex] = {
        FlagDataRule(QStringLiteral("Count"), FlagDataRule::LessThan, 35, true),
        FlagDataRule(QStringLiteral("Result CV"), FlagDataRule::GreaterThan, 0.2, true),
        FlagDataRule(recovery, FlagDataRule::LessThan, 0.7, true),
        FlagDataRule(recovery, FlagDataRule::GreaterThan, 1.3, true),
    };
    m_defaultAutoFlagRules[vordane] = {
        FlagDataRule(recovery, FlagDataRule::LessThan, 0.8, true),
        FlagDataRule(recovery, FlagDataRule::GreaterThan, 1.2, true),
        FlagDataRule(QStringLiteral("Noise"), FlagDataRule::LessThan, 5, true),
    };
    m_defaultAutoFlagRules[generic] = {
        FlagDataRule(recovery, FlagDataRule::LessThan, 0.8, true),
        FlagDataRule(recovery, FlagDataRule::GreaterThan, 1.2, true),
    };

    // Excel and Text start as AskMe, but loadConfigurationSettings clears this map, so after a
    // load only the kinds found in the store remain. Storing falls back to AskMe for a missing
    // kind.
    m_reportColumnOptions.insert(EXCEL_REPORT_KEY, AskMe);
    m_reportColumnOptions.insert(TEXT_REPORT_KEY, AskMe);

    // These cached meta-enums turn enumerators into the names stored in the file, and those names
    // back into enumerators.
    m_dataFileNameEnum = QMetaEnum::fromType<DataFileName>();
    m_reportColumnOptionEnum = QMetaEnum::fromType<ReportColumnOption>();
}

CUserConfigurationFile::~CUserConfigurationFile() = default;

void CUserConfigurationFile::loadConfigurationSettings()
{
    QSettings *store = settings();

    m_reportColumnOptions.clear();

    // The count is taken as stored, without the 0 to 12 bound that setRecentlyUsedTemplateCount
    // applies.
    m_recentlyUsedTemplateCount = store->value(KEY_TEMPLATE_COUNT, 12).toInt();
    m_recentlyUsedTemplates = store->value(KEY_TEMPLATES, QStringList()).toStringList();

    QUrl lastUsed = store->value(KEY_LAST_USED_DIRECTORY, QUrl()).toUrl();
    if (lastUsed.isValid() && !lastUsed.path().endsWith(QLatin1Char('/')))
        lastUsed.setPath(lastUsed.path(QUrl::FullyDecoded) + QLatin1Char('/'), QUrl::DecodedMode);
    m_lastUsedDataDirectory = lastUsed;

    m_reportTableState = store->value(KEY_REPORT_TABLE_STATE, QByteArray()).toByteArray();

    const QString dxdName = store->value(KEY_DEFAULT_DXD_NAME, enumName(m_dataFileNameEnum, UseDate)).toString();
    // An unknown stored name yields -1, which is kept in the enum as is. With no key, the fallback
    // is the name of UseDate.
    m_defaultDxdName = static_cast<DataFileName>(enumValue(m_dataFileNameEnum, dxdName));

    m_connectionString = store->value(KEY_CONNECTION_STRING, QString()).toString();
    m_supportLegacyFiles = store->value(KEY_SUPPORT_LEGACY_FILES, false).toBool();
    m_decimalPlaces = store->value(KEY_DECIMAL_PLACES, 3).toInt();
    m_percentDecimalPlaces = store->value(KEY_PERCENT_DECIMAL_PLACES, 1).toInt();
    m_darkMode = store->value(KEY_DARK_MODE, false).toBool();
    m_showIconText = store->value(KEY_SHOW_ICON_TEXT, true).toBool();

    // A stored source replaces its built-in list, even with an empty one.
    m_autoFlagRules = m_defaultAutoFlagRules;
    store->beginGroup(GROUP_AUTO_FLAG_RULES);
    const QStringList sources = store->childGroups();
    for (const QString &source : sources) {
        QList<FlagDataRule> &rules = m_autoFlagRules[source];
        rules.clear();
        // Each source's rules sit under "<source>/rules" inside the group, as one variant list.
        const QVariantList stored = store->value(source + QLatin1Char('/') + KEY_RULES).toList();
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const QVariant &element = stored.at(i);
            // A default-built rule in its place would be a live "Recovery <
            // 0.7" rule that the user never made.
            if (element.metaType() != QMetaType::fromType<FlagDataRule>()) {
                // The index in the warning is the position in the stored list, counting skipped
                // entries too.
                qWarning().noquote()
                    << QStringLiteral("CUserConfigurationFile: skipped flag rule %1 of source \"%2\": not a flag rule")
                           .arg(i)
                           .arg(source);
                continue;
            }
            const FlagDataRule rule = element.value<FlagDataRule>();
            if (!rule.isValid()) {
                qWarning().noquote()
                    << QStringLiteral("CUserConfigurationFile: skipped flag rule %1 of source \"%2\": unreadable")
                           .arg(i)
                           .arg(source);
                continue;
            }
            rules.append(rule);
        }
    }
    store->endGroup();

    store->beginGroup(GROUP_HEADER_STATES);
    const QStringList tables = store->childGroups();
    for (const QString &tableKey : tables) {
        // Entries are merged into the maps already in memory rather than replacing them. A column
        // held in memory but absent from the store survives the load, and a stored column
        // overrides the one in memory.
        QMap<QString, ColumnSetting> &columns = m_headerStates[unescapeKey(tableKey)];
        store->beginGroup(tableKey);
        const QStringList columnKeys = store->childKeys();
        for (const QString &columnKey : columnKeys) {
            const QVariant value = store->value(columnKey);
            // Names are unescaped, so "RP%2Fsec" comes back as "RP/sec". A value of any other type
            // becomes a default-built ColumnSetting instead of being dropped.
            columns.insert(unescapeKey(columnKey), value.metaType() == QMetaType::fromType<ColumnSetting>()
                                                       ? value.value<ColumnSetting>()
                                                       : ColumnSetting());
        }
        store->endGroup();
    }
    store->endGroup();

    m_peakwiseLogEnabled = store->value(KEY_PEAKWISE_LOG, false).toBool();

    store->beginGroup(GROUP_REPORT_COLUMN_OPTIONS);
    const QStringList reportKinds = store->childKeys();
    for (const QString &kind : reportKinds) {
        // Options are stored by enumerator name, and a name that is not in ReportColumnOption
        // gives -1.
        const int option = enumValue(m_reportColumnOptionEnum, store->value(kind).toString());
        m_reportColumnOptions.insert(kind, static_cast<ReportColumnOption>(option));
    }
    store->endGroup();

    m_pdfHideFlags = store->value(KEY_PDF_HIDE_FLAGS, false).toBool();
    m_pdfIncludeReplicates = store->value(KEY_PDF_INCLUDE_REPLICATES, true).toBool();
    m_mddCoefficient = store->value(KEY_MDD_COEFF, 2.5).toDouble();
    m_lodCoefficient = store->value(KEY_LOD_COEFF, 2.5).toDouble();

    // The pending value follows the store only while no change is waiting. That way a reload does
    // not undo a choice made in this session before writeSettingsNeedingRestart has run.
    if (!m_darkModeChanged)
        m_pendingDarkMode = m_darkMode;
    if (!m_peakwiseLogChanged)
        m_pendingPeakwiseLogEnabled = m_peakwiseLogEnabled;

    store->beginGroup(GROUP_ASK_FOR_ANALYTES);
    const QStringList askKinds = store->childKeys();
    // These are merged into the map, so kinds not found in the store keep their in-memory value.
    for (const QString &kind : askKinds)
        m_askForAnalytes.insert(kind, store->value(kind, true).toBool());
    store->endGroup();

    m_showResultsBelowLod = store->value(KEY_SHOW_RESULTS_BELOW_LOD, false).toBool();
    m_showUnitsInResultsTable = store->value(KEY_SHOW_UNITS, false).toBool();
    m_lloqRecoveryBias = store->value(KEY_LLOQ_RECOVERY_BIAS, 20).toInt();
    m_lloqCvLimit = store->value(KEY_LLOQ_CV_LIMIT, 20).toInt();

    // An absent key gives an invalid variant that fails canConvert, which leaves the list empty.
    // Entries that cannot become a QUrl are dropped, and the cap of 20 is not applied here.
    m_recentlyOpenedFiles.clear();
    const QVariant recent = store->value(KEY_RECENT_FILES);
    if (recent.canConvert<QVariantList>()) {
        const QVariantList entries = recent.toList();
        for (const QVariant &entry : entries) {
            if (entry.canConvert<QUrl>())
                m_recentlyOpenedFiles.append(entry.toUrl());
        }
    }
}

void CUserConfigurationFile::storeConfigurationSettings()
{
    qDebug().nospace() << "CUserConfigurationFile::storeConfigurationSettings - m_recentlyUsedTemplates:  "
                       << m_recentlyUsedTemplates;

    QSettings *store = settings();
    store->setValue(KEY_TEMPLATE_COUNT, m_recentlyUsedTemplateCount);
    store->setValue(KEY_TEMPLATES, m_recentlyUsedTemplates);
    store->setValue(KEY_LAST_USED_DIRECTORY, m_lastUsedDataDirectory);
    store->setValue(KEY_REPORT_TABLE_STATE, m_reportTableState);
    store->setValue(KEY_DEFAULT_DXD_NAME, enumName(m_dataFileNameEnum, m_defaultDxdName));

    // Credentials are stripped only in the file; the member keeps the full string for the rest of
    // the session.
    store->setValue(KEY_CONNECTION_STRING, storableConnectionString(m_connectionString));
    store->setValue(KEY_SUPPORT_LEGACY_FILES, m_supportLegacyFiles);
    store->setValue(KEY_DECIMAL_PLACES, m_decimalPlaces);
    store->setValue(KEY_PERCENT_DECIMAL_PLACES, m_percentDecimalPlaces);
    // Dark mode and the peakwise log switch are not written here; only writeSettingsNeedingRestart
    // puts them in the store.
    store->setValue(KEY_SHOW_ICON_TEXT, m_showIconText);

    // Groups of sources no longer in the map stay in the file.
    store->beginGroup(GROUP_AUTO_FLAG_RULES);
    for (auto it = m_autoFlagRules.cbegin(); it != m_autoFlagRules.cend(); ++it) {
        QVariantList rules;
        rules.reserve(it.value().size());
        for (const FlagDataRule &rule : it.value())
            rules.append(QVariant::fromValue(rule));
        // Every source in the map is written, the built-in ones included. After a store, they load
        // as stored groups rather than falling back to the defaults.
        store->setValue(it.key() + QLatin1Char('/') + KEY_RULES, rules);
    }
    store->endGroup();

    store->beginGroup(GROUP_HEADER_STATES);
    for (auto table = m_headerStates.cbegin(); table != m_headerStates.cend(); ++table) {
        // Table and column names are escaped so that only this added "/" separates table from
        // column when the key is read back.
        const QString tableKey = escapeKey(table.key()) + QLatin1Char('/');
        for (auto column = table.value().cbegin(); column != table.value().cend(); ++column)
            store->setValue(tableKey + escapeKey(column.key()), QVariant::fromValue(column.value()));
    }
    store->endGroup();

    store->beginGroup(GROUP_REPORT_COLUMN_OPTIONS);
    // Only the Excel and Text kinds are written, as AskMe when absent from the map; other kinds
    // held in memory are not saved.
    for (const QString &kind : {EXCEL_REPORT_KEY, TEXT_REPORT_KEY})
        store->setValue(kind, enumName(m_reportColumnOptionEnum, m_reportColumnOptions.value(kind, AskMe)));
    store->endGroup();

    store->setValue(KEY_PDF_HIDE_FLAGS, m_pdfHideFlags);
    store->setValue(KEY_PDF_INCLUDE_REPLICATES, m_pdfIncludeReplicates);

    store->beginGroup(GROUP_ASK_FOR_ANALYTES);
    // Only Excel and PDF are written, each defaulting to true.
    for (const QString &kind : {EXCEL_REPORT_KEY, PDF_REPORT_KEY})
        store->setValue(kind, m_askForAnalytes.value(kind, true));
    store->endGroup();

    store->setValue(KEY_SHOW_RESULTS_BELOW_LOD, m_showResultsBelowLod);
    store->setValue(KEY_SHOW_UNITS, m_showUnitsInResultsTable);
    store->setValue(KEY_LLOQ_RECOVERY_BIAS, m_lloqRecoveryBias);
    store->setValue(KEY_LLOQ_CV_LIMIT, m_lloqCvLimit);
    store->setValue(KEY_MDD_COEFF, m_mddCoefficient);
    store->setValue(KEY_LOD_COEFF, m_lodCoefficient);

    // Saved as a list of QUrl variants, which is the shape loadConfigurationSettings reads back
    // through toList.
    QVariantList recentFiles;
    recentFiles.reserve(m_recentlyOpenedFiles.size());
    for (const QUrl &url : std::as_const(m_recentlyOpenedFiles))
        recentFiles.append(url);
    store->setValue(KEY_RECENT_FILES, recentFiles);
}

void CUserConfigurationFile::writeSettingsNeedingRestart()
{
    QSettings *store = settings();
    // Only settings changed since the last call are written. Clearing the flag lets the next load
    // bring the pending value back in line with the store.
    if (m_darkModeChanged) {
        store->setValue(KEY_DARK_MODE, m_pendingDarkMode);
        m_darkModeChanged = false;
    }
    if (m_peakwiseLogChanged) {
        store->setValue(KEY_PEAKWISE_LOG, m_pendingPeakwiseLogEnabled);
        m_peakwiseLogChanged = false;
    }
}

void CUserConfigurationFile::setReportTableState(const QByteArray &state)
{
    m_reportTableState = state;
    // Unlike most setters, this one hands the new state to writeSettings straight away.
    writeSettings(QString());
}

void CUserConfigurationFile::setDecimalPlaces(const int &numPlaces)
{
    // Emits on every call, even when the value is unchanged, and does not bound the number by
    // MAX_DECIMAL_PLACES.
    m_decimalPlaces = numPlaces;
    emit decimalPlacesChanged(m_decimalPlaces);
}

void CUserConfigurationFile::setPercentDecimalPlaces(const int &numPlaces)
{
    m_percentDecimalPlaces = numPlaces;
    emit percentDecimalPlacesChanged(m_percentDecimalPlaces);
}

void CUserConfigurationFile::setPendingDarkMode(bool darkMode)
{
    // Compared with the pending value, not the one in force. Once raised, the changed flag stays
    // set even if the choice goes back to the stored value, and the write then repeats that value.
    if (darkMode == m_pendingDarkMode)
        return;
    m_pendingDarkMode = darkMode;
    m_darkModeChanged = true;
}

void CUserConfigurationFile::setShowIconText(bool showIconText)
{
    m_showIconText = showIconText;
    emit toolbarPreferencesChanged();
}

void CUserConfigurationFile::setAutoFlagRules(const QMap<QString, QList<FlagDataRule>> &rules)
{
    // Emits no signal when the new map equals the current one; this comparison relies on
    // FlagDataRule equality.
    if (rules == m_autoFlagRules)
        return;
    m_autoFlagRules = rules;
    emit autoFlagRulesChanged();
}

void CUserConfigurationFile::setPendingEnablePeakwiseLogFile(bool enable)
{
    if (enable == m_pendingPeakwiseLogEnabled)
        return;
    m_pendingPeakwiseLogEnabled = enable;
    m_peakwiseLogChanged = true;
}

void CUserConfigurationFile::setAnalysisParameters(int lloqRecoveryBias, int lloqCvLimit, double lodCoefficient,
                                                   double mddCoefficient)
{
    // Exact comparison on purpose: a NaN on either side counts as a change.
    const bool changed = lloqRecoveryBias != m_lloqRecoveryBias || lloqCvLimit != m_lloqCvLimit
        || lodCoefficient != m_lodCoefficient || mddCoefficient != m_mddCoefficient;
    // All four values are assigned on every call, and one signal covers them all.
    m_lloqRecoveryBias = lloqRecoveryBias;
    m_lloqCvLimit = lloqCvLimit;
    m_lodCoefficient = lodCoefficient;
    m_mddCoefficient = mddCoefficient;
    if (changed)
        emit analysisParametersChanged();
}

void CUserConfigurationFile::setShowResultsBelowLod(bool showResults)
{
    if (showResults == m_showResultsBelowLod)
        return;
    m_showResultsBelowLod = showResults;
    emit showResultsBelowLodChanged(m_showResultsBelowLod);
}

void CUserConfigurationFile::setShowUnitsInResultsTable(bool showUnits)
{
    if (showUnits == m_showUnitsInResultsTable)
        return;
    m_showUnitsInResultsTable = showUnits;
    emit showUnitsInResultsChanged(m_showUnitsInResultsTable);
}

void CUserConfigurationFile::addRecentlyOpenedFile(const QUrl &url)
{
    // Moves an existing entry to the front rather than duplicating it. Example: [a, b, c] plus b
    // gives [b, a, c]. A 21st distinct entry drops the oldest one at the end.
    const qsizetype index = m_recentlyOpenedFiles.indexOf(url);
    if (index >= 0)
        m_recentlyOpenedFiles.removeAt(index);
    m_recentlyOpenedFiles.prepend(url);
    while (m_recentlyOpenedFiles.size() > MAX_RECENT_FILES)
        m_recentlyOpenedFiles.removeLast();
    emit recentlyOpenedFilesChanged(m_recentlyOpenedFiles);
}

void CUserConfigurationFile::removeRecentlyOpenedFile(const QUrl &url)
{
    const qsizetype index = m_recentlyOpenedFiles.indexOf(url);
    if (index >= 0)
        m_recentlyOpenedFiles.removeAt(index);
    // Emits even when the URL was not in the list.
    emit recentlyOpenedFilesChanged(m_recentlyOpenedFiles);
}

void CUserConfigurationFile::clearRecentlyOpenedFiles()
{
    m_recentlyOpenedFiles.clear();
    emit recentlyOpenedFilesChanged(m_recentlyOpenedFiles);
}

QUrl CUserConfigurationFile::lastUsedSaveUrl() const
{
    return m_lastUsedDataDirectory.adjusted(QUrl::RemoveFilename);
}

void CUserConfigurationFile::setLastUsedSaveUrl(const QUrl &url)
{
    // An empty or invalid URL is ignored with a warning, and the previous folder is kept.
    if (!url.isValid()) {
        qWarning().noquote().nospace() << "void CUserConfigurationFile::setLastUsedSaveUrl(const QUrl &)"
                                       << " Invalid Url: " << url.toString();
        return;
    }
    m_lastUsedDataDirectory = url;
}

void CUserConfigurationFile::setRecentlyUsedTemplates(const QStringList &templates)
{
    qDebug().nospace() << "CUserConfigurationFile::setRecentlyUsedTemplates - input templates:  " << templates;
    // Keeps only the last twelve entries, which are the newest in this oldest-first list; fifteen
    // inputs keep those at positions 3 to 14. Nothing is written, no signal is sent, and
    // m_recentlyUsedTemplateCount is not applied.
    m_recentlyUsedTemplates.clear();
    if (templates.isEmpty())
        return;
    m_recentlyUsedTemplates = templates.size() > MAX_RECENT_TEMPLATES
        ? templates.mid(templates.size() - MAX_RECENT_TEMPLATES)
        : templates;
    qDebug().nospace() << "CUserConfigurationFile::setRecentlyUsedTemplates - m_recentlyUsedTemplates:  "
                       << m_recentlyUsedTemplates;
}

int CUserConfigurationFile::recentlyUsedTemplateCount() const
{
    qDebug().nospace() << "CUserConfigurationFile::recentlyUsedTemplateCount m_recentlyUsedTemplateCount:  "
                       << m_recentlyUsedTemplateCount;
    return m_recentlyUsedTemplateCount;
}

void CUserConfigurationFile::setRecentlyUsedTemplateCount(int count)
{
    qDebug().nospace() << "CUserConfigurationFile::setRecentlyUsedTemplateCount - new template count:  " << count;
    // Example: 20 becomes 12 and -3 becomes 0. An unchanged count returns before any trimming.
    count = qBound(0, count, MAX_RECENT_TEMPLATES);
    if (count == m_recentlyUsedTemplateCount)
        return;
    // Each trimming removal writes the settings and emits recentlyUsedTemplateRemoved.
    m_recentlyUsedTemplateCount = count;
    // Trimming by position always ends, even for an entry that does not
    // survive a round trip through QUrl.
    while (m_recentlyUsedTemplates.size() > m_recentlyUsedTemplateCount)
        removeOldestRecentlyUsedTemplate();
}

void CUserConfigurationFile::removeRecentlyUsedTemplate(const QUrl &templateUrl)
{
    qDebug().nospace() << "CUserConfigurationFile::removeRecentlyUsedTemplate - template name, recent count:  "
                       << templateUrl << ", " << m_recentlyUsedTemplates.size();
    // The match is against the exact text of QUrl::toString, the form that addRecentlyUsedTemplate
    // stores. The write and the signal happen even when nothing matched.
    const qsizetype index = m_recentlyUsedTemplates.indexOf(templateUrl.toString());
    if (index >= 0)
        m_recentlyUsedTemplates.removeAt(index);
    writeSettings(QString());
    QString localFile = templateUrl.toString(QUrl::PreferLocalFile);
    emit recentlyUsedTemplateRemoved(localFile);
}

void CUserConfigurationFile::removeOldestRecentlyUsedTemplate()
{
    if (m_recentlyUsedTemplates.isEmpty())
        return;
    // The first entry is the oldest. It is parsed back into a URL only so the signal can carry a
    // local path.
    const QUrl oldest(m_recentlyUsedTemplates.constFirst(), QUrl::TolerantMode);
    qDebug().nospace() << "CUserConfigurationFile::removeRecentlyUsedTemplate - template name, recent count:  "
                       << oldest << ", " << m_recentlyUsedTemplates.size();
    m_recentlyUsedTemplates.removeFirst();
    writeSettings(QString());
    QString localFile = oldest.toString(QUrl::PreferLocalFile);
    emit recentlyUsedTemplateRemoved(localFile);
}

void CUserConfigurationFile::addRecentlyUsedTemplate(const QUrl &templateUrl)
{
    qDebug().nospace() << "CUserConfigurationFile::addRecentlyUsedTemplate :  " << templateUrl;
    const QString entry = templateUrl.toString();
    const qsizetype index = m_recentlyUsedTemplates.indexOf(entry);
    if (index < 0) {
        qDebug().nospace() << "CUserConfigurationFile::addRecentlyUsedTemplate - template not in list:  "
                           << templateUrl;
        // A new entry evicts the oldest ones until fewer than twelve remain, using
        // MAX_RECENT_TEMPLATES rather than the user's count. Example: with twelve entries, one
        // eviction and then the append leave twelve.
        while (m_recentlyUsedTemplates.size() >= MAX_RECENT_TEMPLATES)
            removeOldestRecentlyUsedTemplate();
    } else {
        qDebug().nospace() << "CUserConfigurationFile::addRecentlyUsedTemplate - template in list at index:  "
                           << index;
        // An entry that is already present moves to the newest end, with no eviction.
        m_recentlyUsedTemplates.removeAt(index);
    }
    m_recentlyUsedTemplates.append(entry);
    writeSettings(QString());
    qDebug().nospace() << "CUserConfigurationFile::addRecentlyUsedTemplate - appended template:  "
                       << m_recentlyUsedTemplates;
    QString localFile = templateUrl.toString(QUrl::PreferLocalFile);
    emit recentlyUsedTemplateAdded(localFile);
}

void CUserConfigurationFile::saveHeaderState(const QString &tableName, const QMap<QString, ColumnSetting> &columns)
{
    // Replaces the table's whole column map in memory; the change reaches the store only through
    // storeConfigurationSettings.
    m_headerStates.insert(tableName, columns);
}

QMap<QString, ColumnSetting> CUserConfigurationFile::getHeaderState(const QString &tableName) const
{
    // An unknown table gives an empty map.
    return m_headerStates.value(tableName);
}
