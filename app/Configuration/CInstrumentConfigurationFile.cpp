/*
 * Sets up the instrument-wide settings in three steps. The constructor seeds every member with a
 * default, some taken from the executable's folder and some from the working directory.
 * loadConfigurationSettings then overlays each key found in the system-scope store, using the
 * member's current value as the fallback. storeConfigurationSettings writes back only the keys
 * this program itself changes. The constructor must run before a load, because a key missing from
 * the store keeps the value the constructor set.
 */
#include "CInstrumentConfigurationFile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString KEY_SERVER_LOCATION = QStringLiteral("ServerLocation");
const QString KEY_ALGORITHM_CONFIG = QStringLiteral("AlgorithmConfigFileLocation");
const QString KEY_FOCUS_CONFIG = QStringLiteral("FocusAndWellScanConfigFileLocation");
const QString KEY_INSTRUMENT_EXISTS = QStringLiteral("InstrumentExists");
const QString KEY_LOG_TO_FILE = QStringLiteral("LogMessagesToFile");
const QString KEY_LOG_FILTER_RULES = QStringLiteral("LogFilterRules");
const QString KEY_WRITE_QUADRANT_FILES = QStringLiteral("WriteQuadrantFiles");
const QString KEY_QUADRANT_FILE_TYPE = QStringLiteral("QuadrantFileType");
const QString KEY_ALLOW_96_WELL_PLATE = QStringLiteral("Allow96WellPlate");
const QString KEY_RUN_ORDER = QStringLiteral("RunOrderType");
const QString KEY_INSTRUMENT_PDF_HIDE_FLAGS = QStringLiteral("PdfHideFlags");

} // namespace

CInstrumentConfigurationFile::CInstrumentConfigurationFile(QObject *parent)
    : CConfigurationFile(parent, QCoreApplication::applicationName(), QSettings::SystemScope)
{
    // The server and algorithm-config paths default to the executable's folder, while the focus
    // and well-scan location defaults to the working directory at the moment of construction.
    const QString appDir = QCoreApplication::applicationDirPath();
    m_serverLocation = appDir + QLatin1String("/DorixServer.exe");
    m_algorithmConfigFileLocation = appDir + QLatin1String("/alg_config.json");
    m_focusAndWellScanConfigFileLocation = QDir::currentPath();
    // These two flags are kept as the text "true" or "false" rather than as bool, and they are
    // read and written as strings.
    m_instrumentExists = QStringLiteral("false");
    m_logMessagesToFile = QStringLiteral("true");
    m_logFilterRules = QStringLiteral("*.debug=false");
    m_writeQuadrantFiles = false;
    m_quadFileType = QStringLiteral("txt");
    m_support96WellPlate = false;
    m_runOrder = OrderWellId;
    m_pdfHideFlags = false;

    // When no alg_config.json sits next to the executable, the path is resolved against the
    // working directory two levels up. canonicalFilePath gives an empty string if that file is
    // missing too, so the member can end up empty.
    if (!QFileInfo(m_algorithmConfigFileLocation).isFile()) {
        qDebug() << "Directory is " << QDir::currentPath();
        m_algorithmConfigFileLocation =
            QFileInfo(QDir::current(), QStringLiteral("../../brevon_data/alg_config.json")).canonicalFilePath();
        qDebug() << "No alg_config.json in local directory, using file at " << m_algorithmConfigFileLocation;
    }
}

CInstrumentConfigurationFile::~CInstrumentConfigurationFile() = default;

void CInstrumentConfigurationFile::loadConfigurationSettings()
{
    QSettings *store = settings();
    // Each read falls back to the member's current value, so a key absent from the store keeps the
    // constructor default or whatever a setter put there before the load.
    m_serverLocation = store->value(KEY_SERVER_LOCATION, m_serverLocation).toString();
    m_algorithmConfigFileLocation = store->value(KEY_ALGORITHM_CONFIG, m_algorithmConfigFileLocation).toString();
    m_instrumentExists = store->value(KEY_INSTRUMENT_EXISTS, m_instrumentExists).toString();
    m_logMessagesToFile = store->value(KEY_LOG_TO_FILE, m_logMessagesToFile).toString();
    m_focusAndWellScanConfigFileLocation =
        store->value(KEY_FOCUS_CONFIG, m_focusAndWellScanConfigFileLocation).toString();
    m_writeQuadrantFiles = store->value(KEY_WRITE_QUADRANT_FILES, m_writeQuadrantFiles).toBool();
    m_quadFileType = store->value(KEY_QUADRANT_FILE_TYPE, m_quadFileType).toString();
    m_support96WellPlate = store->value(KEY_ALLOW_96_WELL_PLATE, m_support96WellPlate).toBool();

    // Anything that is not one of the enumeration's values gives the raster
    // order, as a failed variant conversion would.
    bool ok = false;
    const int runOrder = store->value(KEY_RUN_ORDER, int(m_runOrder)).toInt(&ok);
    // Example: a stored 1 gives OrderWellId, while a stored 0, 2 or "abc" gives OrderRaster. With
    // no key at all, the fallback is the current order's number, which then goes through the same
    // test.
    m_runOrder = (ok && runOrder == OrderWellId) ? OrderWellId : OrderRaster;

    m_logFilterRules = store->value(KEY_LOG_FILTER_RULES, m_logFilterRules).toString();
    m_pdfHideFlags = store->value(KEY_INSTRUMENT_PDF_HIDE_FLAGS, m_pdfHideFlags).toBool();
}

void CInstrumentConfigurationFile::storeConfigurationSettings()
{
    // "ServerLocation", "AlgorithmConfigFileLocation" and "Allow96WellPlate"
    // are read but never written: only an administrator puts them there.
    QSettings *store = settings();
    store->setValue(KEY_INSTRUMENT_EXISTS, m_instrumentExists);
    store->setValue(KEY_LOG_TO_FILE, m_logMessagesToFile);
    store->setValue(KEY_FOCUS_CONFIG, m_focusAndWellScanConfigFileLocation);
    store->setValue(KEY_WRITE_QUADRANT_FILES, m_writeQuadrantFiles);
    store->setValue(KEY_QUADRANT_FILE_TYPE, m_quadFileType);
    // Written as a plain int so that the toInt path in loadConfigurationSettings reads it back.
    store->setValue(KEY_RUN_ORDER, int(m_runOrder));
    store->setValue(KEY_LOG_FILTER_RULES, m_logFilterRules);
    store->setValue(KEY_INSTRUMENT_PDF_HIDE_FLAGS, m_pdfHideFlags);
}
