/*
 * Sets up the library facade and holds the helpers its operations share. initialize runs at most
 * one full pass. It checks the parameter record, prepares the log folder, loads the algorithm
 * configuration, keeps the record and opens the hourly log. Only the end of that pass marks the
 * facade initialized, so a call that fails can be made again. Kept models belong to m_curveFits
 * until cleanUp, which the destructor calls. getFittedCurveParameters looks a model up by
 * identifier and reports a missing one through reportMissingModel.
 */
#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "CurveFit.h"
#include "AlgLog.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

using AlgLog::logWith;
using AlgLog::num;

// Each count sits beside its array instead of being derived from it, so a program that writes the
// tables must keep the two in step.
SCTypes QuantitativeAnalysis::BestFitCurves[4] = {SC_Uni4PL, SC_Uni5PL, SC_Robust4PL, SC_Robust5PL};
int QuantitativeAnalysis::BestFitCurvesNum = 4;
SCTypes QuantitativeAnalysis::AutoFitCurves[2] = {SC_Uni4PL, SC_Uni5PL};
int QuantitativeAnalysis::AutoFitCurvesNum = 2;

// The competitive tables live at namespace scope; the header declares them extern and exported.
SCTypes AutoFitCurvesCIA[2] = {SC_CIA4PL, SC_CIA5PL};
int AutoFitCurvesCIANum = 2;
SCTypes BestFitCurvesCIA[4] = {SC_CIA4PL, SC_CIA5PL, SC_CIARobust4PL, SC_CIARobust5PL};
int BestFitCurvesCIANum = 4;

QuantitativeAnalysis::QuantitativeAnalysis()
    : m_params(nullptr)
    , m_initialized(false)
{
}

QuantitativeAnalysis::~QuantitativeAnalysis()
{
    // Deletes every kept model, so nothing handed out by m_curveFits outlives the facade.
    cleanUp();
}

bool QuantitativeAnalysis::initialize(QString configPath, QuantitativeAnalysisParams *params, bool enableLog)
{
    if (m_initialized)
        return true;

    // Every fit reads the record; refusing here keeps a facade without one
    // from ever fitting.
    if (!params) {
        std::fprintf(stderr, "Critical: Failed to get analysis parameters\n");
        std::fflush(stderr);
        return false;
    }

    // The stamp changes only on the hour, so every initialize in the same hour names the same
    // files, which are opened for appending.
    const QString hourStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.HH"));
    const QString logDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/Logs/");

    // A log folder that cannot be written is no reason to refuse fitting:
    // the library runs without its log.
    if (enableLog && !QDir().mkpath(logDir)) {
        std::fprintf(stderr, "Warning: Failed to create log directory %s; running without the log\n",
                     logDir.toUtf8().constData());
        std::fflush(stderr);
        enableLog = false;
    }

    // A null result means the configuration could not be built from configPath; the facade stays
    // uninitialized and keeps no params.
    AlgConfig *config = AlgConfig::GetAlgConfig(configPath);
    if (!config) {
        const QByteArray path = configPath.toUtf8();
        std::fprintf(stderr, "Critical: Failed to get configuration instance for %s\n", path.constData());
        std::fflush(stderr);
        if (enableLog) {
            // The critical line goes to its own dated file only while logging is still enabled,
            // that is, once the log folder exists; standard error gets the message either way.
            QFile critical(logDir + hourStamp + QStringLiteral("--peakwise-critical.log"));
            if (critical.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                const QString when = QDate::currentDate().toString(Qt::TextDate) + QLatin1Char(' ')
                    + QTime::currentTime().toString(Qt::TextDate) + QStringLiteral(": ");
                critical.write(when.toUtf8()
                               + " Critical error in creating alg config obj, locating or parssing alg config file, "
                               + path + "\n");
            }
        }
        return false;
    }

    // Stored only after the configuration loaded, so a failed call leaves m_params as it was.
    m_params = params;

    if (enableLog) {
        // The log file name joins the folder, the hour stamp, "--" and the configured LogFile
        // name.
        AlgLogger *log = AlgLogger::GetAlgLogger(logDir + hourStamp + QStringLiteral("--") + config->LogFile);
        if (!log) {
            std::fprintf(stderr, "Warning: Failed to open the algorithm log in %s; running without it\n",
                         logDir.toUtf8().constData());
            std::fflush(stderr);
        }
        logWith(AlgLog::Info, [&] {
            return QStringLiteral("QuantitativeAnalysis is initialized successfully with ") + configPath
                + QStringLiteral("\n") + QStringLiteral(" CurveFittingMaxTol=")
                + num(config->CurveFittingMaxTol) + QStringLiteral(" CurveFittingMaxIters=")
                + num(config->CurveFittingMaxIters) + QStringLiteral(" SlopeLODDEThreshold=")
                + num(config->SlopeLODDEThreshold) + QStringLiteral(" \nLLOQCalculationDir=")
                + num(config->LLOQCalculationDir ? 1 : 0);
        });
    }

    // Reached only when params and configuration are both present; a failed log folder or logger
    // does not stop it.
    m_initialized = true;
    return true;
}

void QuantitativeAnalysis::cleanUp()
{
    // The map owns each model; clearing after the deletes keeps a later cleanUp or fit from
    // deleting a pointer twice.
    for (CurveFit *model : std::as_const(m_curveFits))
        delete model;
    m_curveFits.clear();
}

int QuantitativeAnalysis::getFittedCurveParameters(QString scID, int &count, QList<QList<double>> &params)
{
    // value() with a null default looks the identifier up without inserting an entry.
    CurveFit *model = m_curveFits.value(scID, nullptr);
    if (!model) {
        reportMissingModel(scID, true);
        return -2;
    }
    // Any nonzero status from the model becomes -1, which keeps -2 for an unknown identifier.
    return model->GetFittedCurveParameters(count, params) == 0 ? 0 : -1;
}

AlgConfig *QuantitativeAnalysis::GetAlgConfig()
{
    return AlgConfig::GetAlgConfig();
}

AlgLogger *QuantitativeAnalysis::GetAlgLogger()
{
    return AlgLogger::GetAlgLogger();
}

std::vector<std::size_t> QuantitativeAnalysis::SortIndexesByValueDescending(std::vector<double> const &values)
{
    std::vector<std::size_t> indexes(values.size());
    std::iota(indexes.begin(), indexes.end(), std::size_t(0));
    // Not-a-number values go last: std::sort needs a strict weak ordering.
    std::sort(indexes.begin(), indexes.end(), [&values](std::size_t a, std::size_t b) {
        const double va = values[a];
        const double vb = values[b];
        // Comparisons with not-a-number are false, so the second clause alone puts numbers ahead
        // of not-a-number values, and two of those count as equal; for {2, NaN, 5} the order is
        // {2, 0, 1}.
        return va > vb || (!std::isnan(va) && std::isnan(vb));
    });
    return indexes;
}

void QuantitativeAnalysis::reportMissingModel(QString const &scID, bool stdErrFallback)
{
    if (AlgLog::isOpen()) {
        logWith(AlgLog::Fatal, [&] {
            return QStringLiteral("No standard curve object associated with ID for scID=") + scID;
        });
    } else if (stdErrFallback) {
        // This fallback line does not include the identifier.
        std::fprintf(stderr, "No standard curve object associated with ID:.\n");
        std::fflush(stderr);
    }
}
