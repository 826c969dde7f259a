#pragma once

#include "CCurveFit.h"
#include "CGroupData.h"
#include "CWellLocation.h"
#include "ConcentrationEstimate.h"
#include "QuantitativeAnalysisRecords.h"

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include <memory>

class CInstrumentConfigurationFile;
class CUserConfigurationFile;
class CWellData;
class QuantitativeAnalysis;
struct SuitabilityTesting;

// The program's only door into libFitwell: fits standard curves under fresh
// identifiers, picks the competitive-assay model when the standards fall,
// turns responses into concentrations with a validity verdict and computes
// the replicate statistics that views and reports show. Each test owns one
// (shared by pointer), the main window another; every curve fitted for a
// test stays in its adapter's library object until the adapter dies.
//
// libFitwell is not reentrant, whichever object a call goes through, so
// every library call of every adapter is made under one process-wide lock.
// An adapter itself is used by one thread at a time.
class CurveFittingApi
{
public:
    // The smallest raw estimate that counts as a result.
    static const double BOTTOM_CONC;

    // Null settings are replaced by objects read from their files.
    CurveFittingApi(QSharedPointer<CInstrumentConfigurationFile> instrumentSettings,
                    QSharedPointer<CUserConfigurationFile> userSettings);
    ~CurveFittingApi();

    bool algorithmsInitialized() const;
    // The library reads the record at its next call; fitted curves stay.
    void setLLoqParameters(int recoveryBias, int cvLimit);
    void setMddCoefficient(double coefficient);
    void setLodCoefficient(double coefficient);

    // Fits the standards, ordered from the highest concentration down, with
    // one replicate count per replicate group. When nothing is fitted every
    // output but competitive stays as passed; plotPoints and plotLocations
    // are appended to.
    void generateStandardCurve(QList<double> responses, QList<double> concentrations,
                               QList<unsigned char> replicateCounts, CCurveFit::FitOption fit,
                               QList<CWellLocation> locations, QString &curveId, double &lloq, double &rSquared,
                               double &slope, double &lod, double &mdd, QList<double> &parameters,
                               QList<QPointF> &curvePoints, QList<QPointF> &plotPoints,
                               QList<CWellLocation> &plotLocations, bool &competitive);
    // True when the last replicate group's mean response is above the first's.
    bool isCompetitive(const QList<double> &responses, const QList<unsigned char> &replicateCounts) const;
    bool isCompetitive(const QString &curveId) const;
    SCTypes convertUICurveFit(const CCurveFit::FitOption &fit, bool competitive) const;

    // The model searches answer "4PL" when the library reports no model.
    CCurveFit::FitOption optimizeCurveFit(const QList<double> &responses, QList<double> concentrations,
                                          QList<unsigned char> replicateCounts);
    void autoFitStandardCurve(const QList<double> &responses, QList<double> concentrations,
                              QList<unsigned char> replicateCounts, CCurveFit::FitOption &fit, QList<int> &outliers);
    // Indices into responses.
    QList<int> optimizeOutliers(const QList<double> &responses, QList<double> concentrations,
                                const QList<unsigned char> &replicateCounts, const CCurveFit::FitOption &fit,
                                bool competitive);
    // False, with the outputs untouched, when either curve is not one this
    // adapter has fitted.
    bool assessCurvesSimilarity(const QString &referenceId, const QString &testId, double &relativePotency,
                                SuitabilityTesting &result);

    // Validity is judged on the raw estimate; the dilution factor applies
    // afterwards, when asked for (Unknown wells). A curve this adapter has not
    // fitted gives no estimate and no flag, as the library answers for it.
    ConcentrationEstimate estimateConcentration(const CWellData &well, const QString &curveId, int analyte,
                                                bool applyDilution);
    bool resultIsValid(CGroupData::GroupType type, double expected, double estimate,
                       QList<FittedConcFlag> &fittedFlags, QList<BackCalcFlag> &backCalcFlags) const;
    bool isBlank(CGroupData::GroupType type, double expected) const;

    // Replicate statistics over the wells that are not outliers for the
    // analyte and have a response (an absent one counts as no well).
    // Coefficients of variation are fractions, not percent.
    ConcentrationEstimate recovery(const CWellData &well, const QString &curveId, int analyte);
    ConcentrationEstimate averageRecovery(const QList<CWellData> &wells, const QString &curveId, int analyte);
    double averageResponse(const QList<CWellData> &wells, int analyte) const;
    double stdDevResponse(const QList<CWellData> &wells, int analyte) const;
    double coeffVariancePercentResponse(const QList<CWellData> &wells, int analyte) const;
    ConcentrationEstimate averageInterpolatedConcentration(const QList<CWellData> &wells, const QString &curveId,
                                                           int analyte);
    ConcentrationEstimate stdDevConcentration(const QList<CWellData> &wells, const QString &curveId, int analyte);
    ConcentrationEstimate coeffVariancePercentConcentration(const QList<CWellData> &wells, const QString &curveId,
                                                            int analyte);
    double averageDefects(const QList<CWellData> &wells, int analyte) const;
    // Whether the replicate statistics count the well for the analyte.
    static bool counted(const CWellData &well, int analyte);
    static double average(const QList<double> &values);
    // Sample standard deviation around the given mean; 0 for an empty list
    // or a result that is not a number.
    static double stdDev(double mean, QList<double> values);

private:
    // Identifiers count up from 100 across every adapter of the process.
    static QString takeCurveId();
    CCurveFit::FitOption fitOptionForCode(SCTypes code) const;
    SCTypes codeForFitOption(CCurveFit::FitOption fit) const;
    // The estimates of the counted wells, or false at the first invalid one.
    bool countedEstimates(const QList<CWellData> &wells, const QString &curveId, int analyte,
                          QList<double> &values, ConcentrationEstimate *joined);

    static QAtomicInt m_curveIdCount;

    std::unique_ptr<QuantitativeAnalysis> m_analysis;
    QuantitativeAnalysisParams m_params;
    bool m_initialized = false;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentSettings;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
    QMap<SCTypes, CCurveFit::FitOption> m_modelCodes;
    QSet<QString> m_competitiveCurves;
    // The curves the library holds for this adapter: a failed fit still hands
    // out its identifier, and curves of other tests reach views too. The
    // library is asked only about these, so its message for an unknown
    // identifier stays the mark of a real fault.
    QSet<QString> m_fittedCurves;
    // The lists of a one-well estimate, kept so that a warm estimate
    // allocates nothing of its own; used under the library's lock. The flag
    // lists go out shared with the estimate: once the caller lets go of it
    // they are refilled in place.
    struct EstimateScratch
    {
        QList<double> responses;
        QList<double> expected;
        QList<double> concentrations;
        QList<double> blended;
        QList<std::pair<double, double>> intervals;
        QList<FittedConcFlag> fittedFlags;
        QList<BackCalcFlag> backCalcFlags;
    };
    EstimateScratch m_estimateScratch;

    Q_DISABLE_COPY(CurveFittingApi)
};
