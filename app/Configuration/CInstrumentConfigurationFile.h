/*
 * Declares the instrument-wide settings object as plain getter and setter pairs over members. The
 * constructor seeds those members, loadConfigurationSettings overwrites them from the store and
 * storeConfigurationSettings writes them back. The setters change memory only, so nothing reaches
 * the store until the store method runs.
 */
#pragma once

#include "CConfigurationFile.h"

// The application-wide settings (system scope). No change signals: readers
// see a change the next time they ask.
class CInstrumentConfigurationFile : public CConfigurationFile
{
    Q_OBJECT

public:
    // A fixed underlying type: a stored order the program does not know
    // (the settings file is outside input) is still a value it can hold.
    enum RunOrder : int {
        OrderRaster = 0,
        OrderWellId = 1
    };
    // Q_ENUM registers the enumeration with the meta-object system, so QMetaEnum and debug output
    // know its enumerator names.
    Q_ENUM(RunOrder)

    explicit CInstrumentConfigurationFile(QObject *parent = nullptr);
    ~CInstrumentConfigurationFile() override;

    QString serverLocation() const { return m_serverLocation; }
    void setServerLocation(const QString &serverLocation) { m_serverLocation = serverLocation; }

    QString algorithmConfigFileLocation() const { return m_algorithmConfigFileLocation; }
    void setAlgorithmConfigFileLocation(const QString &location) { m_algorithmConfigFileLocation = location; }

    QString focusAndWellScanConfigFileLocation() const { return m_focusAndWellScanConfigFileLocation; }
    void setFocusAndWellScanConfigFileLocation(const QString &location)
    {
        m_focusAndWellScanConfigFileLocation = location;
    }

    QString instrumentExists() const { return m_instrumentExists; }
    // Takes a non-const reference, so callers must pass a named QString rather than a temporary or
    // a literal.
    void setInstrumentExists(QString &instrumentExists) { m_instrumentExists = instrumentExists; }

    QString logMessagesToFile() const { return m_logMessagesToFile; }
    void setLogMessagesToFile(const QString &logMessagesToFile) { m_logMessagesToFile = logMessagesToFile; }

    QString logFilterRules() const { return m_logFilterRules; }
    void setLogFilterRules(const QString &logFilterRules) { m_logFilterRules = logFilterRules; }

    bool writeQuadrantFiles() const { return m_writeQuadrantFiles; }
    void setWriteQuadrantFiles(bool writeQuadrantFiles) { m_writeQuadrantFiles = writeQuadrantFiles; }

    QString quadFileType() const { return m_quadFileType; }
    void setQuadFileType(const QString &quadFileType) { m_quadFileType = quadFileType; }

    bool support96WellPlate() const { return m_support96WellPlate; }
    void setSupport96WellPlate(bool support96WellPlate) { m_support96WellPlate = support96WellPlate; }

    RunOrder runOrder() const { return m_runOrder; }
    // Any RunOrder is accepted here, but after a store and reload only 1 comes back as OrderWellId
    // and every other number returns as OrderRaster.
    void setRunOrder(const RunOrder &runOrder) { m_runOrder = runOrder; }

    bool pdfHideFlags() const { return m_pdfHideFlags; }
    void setPdfHideFlags(bool pdfHideFlags) { m_pdfHideFlags = pdfHideFlags; }

    void loadConfigurationSettings() override;
    void storeConfigurationSettings() override;

private:
    QString m_serverLocation;
    QString m_algorithmConfigFileLocation;
    QString m_focusAndWellScanConfigFileLocation;
    // Holds text, "false" by default, not a parsed boolean.
    QString m_instrumentExists;
    QString m_logMessagesToFile;
    QString m_logFilterRules;
    // The constructor overwrites these in-class initializers, setting the same values again.
    bool m_writeQuadrantFiles = false;
    QString m_quadFileType;
    bool m_support96WellPlate = false;
    RunOrder m_runOrder = OrderWellId;
    bool m_pdfHideFlags = false;
};
