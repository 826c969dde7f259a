/*
 * Builds the test document and owns its parts. It fills in configuration files and a security
 * policy when none are given, creates the undo stack, audit trail and curve fitter, and hands them
 * to the analyte, experiment and plate managers. Signals are wired so that group renames and
 * removals reach the experiments, analysis-parameter changes reach the fitter and then the plates,
 * and precision or unit changes come out as displayRulesChanged. The rest stores header data,
 * builds number formats from the data source, checks values against that source's auto-flag rules
 * and copies raw run data in from another test.
 */
#include "CTest.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "DocumentUndoStack.h"
#include "FlagDataRule.h"
#include "FormatRule.h"
#include "QAuditTrail.h"
#include "SecurityPolicy.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace {

// The ':' prefix reads from the Qt resource system, so the rules are built into the application
// rather than read from disk.
const QString DISPLAY_RULES_PATH = QStringLiteral(":/configFiles/dataDisplayRules.json");
const QString GENERIC_SOURCE = QStringLiteral("Generic");
// Compared exactly and case-sensitively in setDataSourceName; it is the only source that gets the
// MFI label.
const QString LUMINEX_SOURCE = QStringLiteral("Luminex");
const QString RESPONSE_LABEL = QStringLiteral("Response");
const QString MFI_LABEL = QStringLiteral("MFI");
const QString RESULT_COLUMN = QStringLiteral("Result");

} // namespace

// The number formatter stays default-constructed here, because display rules are only loaded when
// setDataSourceName runs, even though the source name starts as the generic one.
CTest::CTest(QSharedPointer<SecurityPolicy> policy, QSharedPointer<CInstrumentConfigurationFile> instrumentSettings,
             QSharedPointer<CUserConfigurationFile> userSettings, bool isTemplate)
    : QObject(nullptr)
    , m_isTemplate(isTemplate)
    , m_userConfigurationFile(userSettings)
    , m_instrumentConfigurationFile(instrumentSettings)
    , m_securityPolicy(policy)
    , m_dataSourceName(GENERIC_SOURCE)
    , m_responseLabel(RESPONSE_LABEL)
{
    // A missing configuration object is created and read from its stored settings, so the members
    // used below, including the curve fitter's inputs, are never null.
    if (!m_instrumentConfigurationFile) {
        m_instrumentConfigurationFile = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
        m_instrumentConfigurationFile->readSettings();
    }
    if (!m_userConfigurationFile) {
        m_userConfigurationFile = QSharedPointer<CUserConfigurationFile>::create();
        m_userConfigurationFile->readSettings();
    }
    if (!m_securityPolicy)
        m_securityPolicy = QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy(nullptr));

    m_undoStack = new DocumentUndoStack(this);
    m_undoStack->setUndoLimit(m_undoLimit);

    m_auditTrail = new QAuditTrail(this);
    m_auditTrail->setUsername(m_securityPolicy->username());
    m_auditTrail->setHostname(m_securityPolicy->computerName());

    // Built only after both configuration files are known to be non-null, and before the plates,
    // which receive it through setSignalProcessor.
    m_signalProcessor = QSharedPointer<CurveFittingApi>::create(m_instrumentConfigurationFile, m_userConfigurationFile);

    // Analyte edits handed to this manager directly run at once; through
    // doCommand they are undoable like every other edit.
    m_analytes = new CAnalytes(this);
    m_analytes->setSecurityPolicy(m_securityPolicy);
    m_analytes->setAuditTrail(m_auditTrail);

    m_experiments = new CExperiments(this);
    m_experiments->setSecurityPolicy(m_securityPolicy);
    m_experiments->setUndoStack(m_undoStack);
    m_experiments->setAuditTrail(m_auditTrail);

    // Created after the analytes because setAnalytesList below hands them a pointer to that
    // manager.
    m_plates = new CPlates(this);
    m_plates->setSignalProcessor(m_signalProcessor);
    m_plates->setSecurityPolicy(m_securityPolicy);
    m_plates->setUndoStack(m_undoStack);
    m_plates->setAuditTrail(m_auditTrail);
    m_plates->setAnalytesList(m_analytes);

    // Experiments name plate groups only: keep them in step with the plates.
    connect(m_plates, &CPlates::groupRemoved, m_experiments, &CExperiments::groupRemovedOnPlate);
    connect(m_plates, &CPlates::groupRenamed, m_experiments, &CExperiments::groupRenamed);
    connect(m_userConfigurationFile.data(), &CUserConfigurationFile::analysisParametersChanged, this,
            &CTest::analysisParametersChanged);
    // A precision change goes to the formatter first (analytePrecisionChanged) and is announced
    // from there; a unit change is announced directly.
    connect(m_analytes, &CAnalytes::precisionChanged, this, &CTest::analytePrecisionChanged);
    connect(m_analytes, &CAnalytes::unitsChanged, this, &CTest::displayRulesChanged);
    // wasChanged follows the undo stack's clean state, which is also what hasUnsavedChanges
    // reports.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &CTest::wasChanged);
}

CTest::~CTest()
{
    // The stack's commands must not reach the test through its signals while
    // it is being taken apart.
    QObject::disconnect(m_undoStack, nullptr, nullptr, nullptr);
    m_undoStack->deleteLater();
}

QString CTest::instrumentVersion() const
{
    return m_instrumentVersion;
}

void CTest::setInstrumentVersion(const QString &version)
{
    m_instrumentVersion = version;
}

QString CTest::analysisVersion() const
{
    return m_analysisVersion;
}

void CTest::setAnalysisVersion(const QString &version)
{
    m_analysisVersion = version;
}

QString CTest::assistResults() const
{
    return m_assistResults;
}

void CTest::setAssistResults(const QString &assistResults)
{
    m_assistResults = assistResults;
}

QList<QString> CTest::header() const
{
    return m_header;
}

void CTest::setHeader(const QList<QString> &header)
{
    m_header = header;
}

QList<InfoItem> CTest::dataFileHeader() const
{
    return m_dataFileHeader;
}

void CTest::setDataFileHeader(const QList<InfoItem> &header)
{
    m_dataFileHeader = header;
}

QString CTest::dataFilePath() const
{
    return m_dataFilePath;
}

void CTest::setDataFilePath(const QString &path)
{
    m_dataFilePath = path;
}

QDateTime CTest::executedOn() const
{
    return m_executedOn;
}

void CTest::setExecutedOn(const QDateTime &executedOn)
{
    m_executedOn = executedOn;
}

QString CTest::executedBy() const
{
    return m_executedBy;
}

void CTest::setExecutedBy(const QString &executedBy)
{
    m_executedBy = executedBy;
}

QString CTest::serialNumber() const
{
    return m_serialNumber;
}

void CTest::setSerialNumber(const QString &serialNumber)
{
    m_serialNumber = serialNumber;
}

QString CTest::originalTemplatePath() const
{
    return m_originalTemplatePath;
}

void CTest::setOriginalTemplatePath(const QString &path)
{
    m_originalTemplatePath = path;
}

bool CTest::isTemplate() const
{
    return m_isTemplate;
}

// The managers are children of this object, so the returned pointers live exactly as long as the
// test.
CExperiments *CTest::experimentList() const
{
    return m_experiments;
}

CPlates *CTest::plateList() const
{
    return m_plates;
}

CAnalytes *CTest::analyteList() const
{
    return m_analytes;
}

QString CTest::name() const
{
    return m_name;
}

void CTest::setName(const QString &name)
{
    m_name = name;
}

QString CTest::description() const
{
    return m_description;
}

void CTest::setDescription(const QString &description)
{
    m_description = description;
}

QUrl CTest::fileName() const
{
    return m_fileName;
}

void CTest::setFileName(const QUrl &fileName)
{
    m_fileName = fileName;
}

QSharedPointer<CurveFittingApi> CTest::signalProcessor() const
{
    return m_signalProcessor;
}

QSharedPointer<CUserConfigurationFile> CTest::userConfigurationFile() const
{
    return m_userConfigurationFile;
}

QSharedPointer<CInstrumentConfigurationFile> CTest::instrumentConfigurationFile() const
{
    return m_instrumentConfigurationFile;
}

DocumentUndoStack *CTest::undoStack() const
{
    return m_undoStack;
}

bool CTest::secure() const
{
    return m_secure;
}

void CTest::setSecure(bool secure)
{
    m_secure = secure;
}

QAuditTrail *CTest::auditTrail() const
{
    return m_auditTrail;
}

QSharedPointer<SecurityPolicy> CTest::securityPolicy() const
{
    return m_securityPolicy;
}

void CTest::setSecurityPolicy(QSharedPointer<SecurityPolicy> policy)
{
    // Only the test's own pointer changes; the managers and the audit trail keep the policy and
    // user name they were given in the constructor.
    m_securityPolicy = policy;
}

QString CTest::dataSourceName() const
{
    return m_dataSourceName;
}

void CTest::setDataSourceName(const QString &name)
{
    m_dataSourceName = name;
    // Runs after the name is stored, because the rules are loaded for m_dataSourceName.
    loadNumberFormatting();
    // Overwrites any label set through setResponseLabel: "Luminex" gives the MFI label, and every
    // other source gives Response.
    m_responseLabel = name == LUMINEX_SOURCE ? MFI_LABEL : RESPONSE_LABEL;
}

NumberFormatter CTest::numberFormatter() const
{
    return m_numberFormatter;
}

QString CTest::responseLabel() const
{
    return m_responseLabel;
}

void CTest::setResponseLabel(const QString &label)
{
    m_responseLabel = label;
}

void CTest::reset()
{
    // Only experiments and plates are cleared; analytes, header data and the undo history stay.
    m_experiments->clear();
    m_plates->clear();
}

bool CTest::doCommand(QUndoCommand *command)
{
    // Goes through DocumentUndoStack's static helper rather than the stack's push, and passes its
    // result back to the caller.
    return DocumentUndoStack::pushCommand(m_undoStack, command);
}

void CTest::logMessage(IAuditable *auditable)
{
    m_auditTrail->logMessage(auditable);
}

void CTest::logMessage(const CAuditMessage &message)
{
    m_auditTrail->logMessage(message);
}

void CTest::removeLastAuditMessage()
{
    m_auditTrail->removeLastMessage();
}

bool CTest::hasUnsavedChanges() const
{
    // Unsaved means the stack's index differs from its clean index, so undoing back to the saved
    // point counts as saved again.
    return !m_undoStack->isClean();
}

void CTest::setHasUnsavedChanges(bool unsaved)
{
    // Only clearing has an effect: passing true leaves the clean state as it is.
    if (!unsaved)
        m_undoStack->setClean();
}

void CTest::analytePrecisionChanged(int analyteId, int precision)
{
    // Per-analyte precision lives in the formatter, which is why a precision change counts as a
    // display-rule change.
    m_numberFormatter.setUnitPrecisionForAnalyte(analyteId, precision);
    emit displayRulesChanged();
}

void CTest::analysisParametersChanged()
{
    // The fitter gets the new values before the plates are told, so whatever the plates do in
    // response already uses them.
    m_signalProcessor->setLLoqParameters(m_userConfigurationFile->getDefaultLLoQRecoveryBias(),
                                         m_userConfigurationFile->getDefaultLLoQCVLimit());
    m_signalProcessor->setMddCoefficient(m_userConfigurationFile->getMddCoefficient());
    m_signalProcessor->setLodCoefficient(m_userConfigurationFile->getLodCoefficient());
    m_plates->onAnalysisParametersChanged();
}

void CTest::loadNumberFormatting()
{
    m_numberFormatter.loadRulesFromJsonFile(DISPLAY_RULES_PATH, m_dataSourceName);
    // The Result column's general rule (analyte -1) supplies one precision that is then given to
    // every analyte present now; analytes added later do not get it from here.
    const int precision = m_numberFormatter.formatRuleForColumn(RESULT_COLUMN, -1).displayPrecision();
    // Ids first: each precision change runs our slot, which only touches the rules.
    const QList<int> analyteIds = m_analytes->ids();
    for (int analyteId : analyteIds)
        m_analytes->setPrecision(analyteId, precision);
}

bool CTest::isColumnInFlagRules(const QString &columnName) const
{
    // Rules are grouped by data source, so a source with no rules gives an empty list and false.
    // Unlike checkValueAgainstFlagRules, an inactive rule still counts here.
    const QList<FlagDataRule> rules = m_userConfigurationFile->autoFlagRules().value(m_dataSourceName);
    for (const FlagDataRule &rule : rules) {
        if (rule.columnLabel() == columnName)
            return true;
    }
    return false;
}

QPair<bool, QString> CTest::checkValueAgainstFlagRules(double value, const QString &columnName) const
{
    const QList<FlagDataRule> rules = m_userConfigurationFile->autoFlagRules().value(m_dataSourceName);
    for (const FlagDataRule &rule : rules) {
        // The first active rule for the column that the value triggers decides the result. Its
        // message reads as the column name, " is ", the rule's comparison text, then the target
        // formatted with that column's display rule.
        if (!rule.isActive() || rule.columnLabel() != columnName || !rule.compareValue(value))
            continue;
        const FormatRule format = m_numberFormatter.formatRuleForColumn(columnName, -1);
        return qMakePair(true, columnName + QStringLiteral(" is ") + rule.comparisonLiteral() + QLatin1Char(' ')
                                   + format.formatAsString(QVariant(rule.targetVal())));
    }
    // No active rule was triggered: false with an empty message.
    return qMakePair(false, QString());
}

QList<QString> CTest::rawDataColumnNames() const
{
    const QList<int> analyteIds = m_analytes->ids();
    QSet<QString> names;
    // Gathers names over every plate, skipping wells with no run status. The set removes
    // duplicates, and the result is sorted with QString's case-sensitive ordering.
    for (int p = 0; p < m_plates->size(); ++p) {
        const CPlateData *plate = m_plates->at(p);
        if (!plate)
            continue;
        for (int i = 0; i < plate->numWells(); ++i) {
            const CWellData well = plate->wellAt(i);
            if (well.getRunStatus() == CWellData::NoRunStatus)
                continue;
            for (int analyteId : analyteIds)
                well.visitRawSignalValues(analyteId, [&names](const QString &name, double) { names.insert(name); });
        }
    }
    QList<QString> sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<QString> CTest::availableStandardNamesForExperiment(int experimentId) const
{
    const CExperimentData *experiment = m_experiments->find(experimentId);
    // An unknown experiment id uses nothing, so every standard group name is offered.
    const QMap<QString, CCurveFitMap> used = experiment ? experiment->standards() : QMap<QString, CCurveFitMap>();
    QList<QString> names;
    const QList<QString> standards = m_plates->standardGroupNames();
    for (const QString &name : standards) {
        if (!used.contains(name))
            names.append(name);
    }
    return names;
}

// True as soon as any experiment uses a standard whose name is not one of the plates' local
// groups. No experiments, or only local standards, gives false.
bool CTest::hasExternalCurves() const
{
    const QList<QString> local = m_plates->localGroupNames();
    for (int i = 0; i < m_experiments->size(); ++i) {
        const CExperimentData *experiment = m_experiments->at(i);
        if (!experiment)
            continue;
        const QList<CExperimentCurveItem> curves = experiment->orderedStandards();
        for (const CExperimentCurveItem &curve : curves) {
            if (!local.contains(curve.standardName()))
                return true;
        }
    }
    return false;
}

void CTest::loadRawDataFromTest(QSharedPointer<CTest> source)
{
    // A null source or the test itself does nothing; with the test itself, the analyte list would
    // be cleared before it is read from.
    if (!source || source.data() == this)
        return;
    m_header = source->header();
    m_description = source->description();
    // After this clear, the first well copied adds every source analyte by name in the source's
    // order, and later wells find them through indexOf.
    m_analytes->clear();

    const CPlates *sourcePlates = source->plateList();
    const CAnalytes *sourceAnalytes = source->analyteList();
    // Plates are paired by position, and only up to the smaller count; extra plates on either side
    // are left untouched.
    const int plateCount = qMin(m_plates->size(), sourcePlates->size());
    for (int p = 0; p < plateCount; ++p) {
        const int plateId = m_plates->idAt(p);
        const CPlateData *sourcePlate = sourcePlates->at(p);
        const CPlateData *plate = m_plates->at(p);
        if (!sourcePlate || !plate)
            continue;
        // Wells are paired by index up to the smaller well count, and each is written at the
        // location the source plate gives for that index.
        const int wellCount = qMin(sourcePlate->numWells(), plate->numWells());
        for (int w = 0; w < wellCount; ++w) {
            const CWellData well = sourcePlate->wellAt(w);
            const CWellLocation location = sourcePlate->wellLocationAt(w);
            // Every value goes through the plate manager's own setters, so each one is handled as
            // a separate well edit there.
            m_plates->setNoise(plateId, location, well.getNoise());
            m_plates->setDefectsPerDe(plateId, location, well.getDefectsPerDe());
            m_plates->setScanTimeSeconds(plateId, location, well.getScanTimeSeconds());
            m_plates->setRunStatus(plateId, location, well.getRunStatus());
            // Ids of the same analyte differ between the tests: read under
            // the source's id, write under ours.
            for (int a = 0; a < sourceAnalytes->size(); ++a) {
                const CAnalyteData *sourceAnalyte = sourceAnalytes->at(a);
                if (!sourceAnalyte)
                    continue;
                const QString analyteName = sourceAnalyte->name();
                const int sourceId = sourceAnalytes->idAt(a);
                const int index = m_analytes->indexOf(analyteName);
                // An analyte name this test lacks is added, and the new id returned by add is the
                // one written under.
                const int analyteId = index >= 0 ? m_analytes->idAt(index) : m_analytes->add(analyteName);
                m_plates->setResponse(plateId, location, well.response(sourceId), analyteId);
                m_plates->setRawSignalValues(plateId, location, well.rawSignalValues(sourceId), analyteId);
            }
        }
    }
}
