#pragma once

#include "QuantitativeAnalysisRecords.h"
#include "RestartedSimplex.h"
#include "fitwell_export.h"

#include <QList>
#include <QPointF>

#include <utility>

// Weight of a residual in the least-squares objectives: mode 1 weights by
// 1/y, every other mode by 1/y^2.
enum CF_WeightMode : int {
    CF_WeightInverseY = 1,
    CF_WeightInverseYSquared = 2
};

// The abstract standard-curve model. One subclass per model family; the
// library uses a model only through the virtual operations below. The base
// keeps the standards of the latest fit, the fit statistics and limits, and
// implements everything that works on any model through evaluation and
// inversion. The facade owns every model; a model never owns m_params.
//
// Fits hand their data to the minimiser's objective functions through
// class-wide data, so only one fit may run in the process at a time.
class FITWELL_EXPORT CurveFit
{
public:
    CurveFit();

    // The order of the virtual operations is part of the model interface.
    virtual int Initialization(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol) = 0;
    virtual int FitLogisticCurves(QList<double> const &responses, QList<double> const &concs,
                                  double mConc, double mRatio, double mDEP) = 0;
    virtual ~CurveFit();
    virtual void SetQuantitativeAnalysisParams(QuantitativeAnalysisParams *params);
    virtual int InterpolateStandardCurve(QList<QPointF> &points);

    // Single-response inverse of the model.
    virtual int ConcentrationByFittedCurve(double response, double &conc) = 0;
    // Back-calculation of the cached standards.
    virtual int ConcentrationByFittedCurve(QList<double> const &responses, QList<double> &concs);
    virtual int ConcentrationByFittedCurveCIA(QList<double> const &responses, QList<double> &concs);
    // Back-calculation of samples with counting intervals and flags.
    virtual int ConcentrationByFittedCurve(QList<double> const &dePs, QList<double> const &epPs,
                                           QList<double> const &expectedConcs, double alpha,
                                           QList<double> &blendedDEPs, QList<double> &xCEs,
                                           QList<std::pair<double, double>> &intervals,
                                           QList<FittedConcFlag> &FCFlags,
                                           QList<BackCalcFlag> &BCFlags);
    virtual int ConcentrationByFittedCurveCIA(QList<double> const &responses, QList<double> const &expectedConcs,
                                              double alpha, QList<double> &concs,
                                              QList<std::pair<double, double>> &intervals,
                                              QList<FittedConcFlag> &FCFlags,
                                              QList<BackCalcFlag> &BCFlags);
    virtual int ConcentrationByOverflowMeasurement(double response, double &conc);
    virtual int ConcentrationByOverflowMeasurementCIA(double response, double &conc);
    virtual int ConcentrationByUnderflowMeasurement(double response, double &conc);
    virtual int ConcentrationByUnderflowMeasurementCIA(double response, double &conc);
    virtual double EvaluateFittedModel(double conc) = 0;
    // top, bottom, mid concentration, mid blended response, DE-to-EP ratio
    virtual void GetBlendParameters(double &top, double &bottom, double &mConc, double &mDEP, double &mRatio) = 0;
    // top, bottom, C, B, E
    virtual void GetCurveParameters(double &top, double &bottom, double &ec50, double &slope, double &asym) = 0;
    virtual int GetFittedCurveParameters(int &count, QList<QList<double>> &params);
    virtual int CalculateStdGoF(QList<double> const &responses, QList<double> const &concs,
                                QList<double> const &backCalcConcs, QList<unsigned char> const &numReps,
                                bool lloqTopDown, double firstNonblankConc, double &rSquared, double &lloq,
                                QList<double> &cvList, QList<double> &recoveryList);
    virtual int CalculateStdGoFCIA(QList<double> const &responses, QList<double> const &concs,
                                   QList<double> const &backCalcConcs, QList<unsigned char> const &numReps,
                                   bool lloqTopDown, double firstNonblankConc, double &rSquared, double &lloq,
                                   QList<double> &cvList, QList<double> &recoveryList);
    virtual int CalculateCtrlGoF(QList<double> const &expectedConcs, QList<double> const &measuredConcs,
                                 QList<unsigned char> const &numReps, QList<double> &cvList,
                                 QList<double> &recoveryList);
    virtual int CalculatePlateLoDSlope(QList<double> const &deResps, QList<double> const &concs,
                                       QList<unsigned char> const &numReps, double firstNonblankConc,
                                       int thresholdDEs, double &lod, double &slopeDEs);
    virtual int CalculatePlateLoDSlopeCIA(QList<double> const &responses, QList<double> const &concs,
                                          QList<unsigned char> const &numReps, double firstNonblankConc,
                                          double &lod, double &slopeDEs);
    virtual int CalculatePlateLoDSlope(QList<double> const &responses, QList<double> const &concs,
                                       QList<unsigned char> const &numReps, double &lod, double &lowSlope,
                                       double &curveSlope);
    virtual int CalculateStandardCurveSlope(double &slope);
    virtual int FillCurveFittingDetails(FittedCurveDetails &details);

    static double CalculateFittingWeight(double w);
    // The objectives' last step; returns the value unchanged.
    static double ApplyConstrainsOnFittedParameters(double value, double bottomOffset);

    int CacheStandardSamplesInfo(QList<double> const &DEs, QList<double> const &EPs,
                                 QList<double> const &DEPs, QList<double> const &concs,
                                 QList<unsigned char> const &numReps);
    int GetStandardSamples(QList<double> &DEs, QList<double> &concs, QList<unsigned char> &numReps);
    // The type Initialization was given; the similarity test compares it.
    SCTypes GetCurveType() const { return m_scType; }
    double ComputeMean(QList<double> values);
    double ComputeVar(QList<double> values);

    // Start values of the logistic fits.
    int CalculateInitialParameters(QList<double> const &responses, double &top, int &topIndex,
                                   double &yBot, double &logBottomOffset, double &lowestBottom);
    // The same for the competitive-assay fits; note the argument order.
    int InitializeParameters(QList<double> const &responses, int &topIndex, double &top,
                             double &yBot, double &lowestBottom, double &logBottomOffset);
    double determineMidConcentration(QList<double> const &responses, QList<double> const &concs,
                                     double targetResponse);
    int FitLSLine(QList<double> const &x, QList<double> const &y, double &intercept, double &slope);

    // Straight-line and spline forms of the back-calculations.
    int ConcentrationByFittedLine(QList<double> const &responses, QList<double> &concs);
    int ConcentrationByFittedLine(QList<double> const &dePs, QList<double> const &epPs,
                                  QList<double> const &expectedConcs, double alpha,
                                  QList<double> &blendedDEPs, QList<double> &xCEs,
                                  QList<std::pair<double, double>> &intervals,
                                  QList<FittedConcFlag> &FCFlags, QList<BackCalcFlag> &BCFlags);
    bool CheckWellResponseStdReplicates(double response, int sampleIndex);

    // Data of the fit in progress, read by the objective functions.
    static QList<double> g_xConc;
    static QList<double> g_yDEPp;
    static double g_mConc;
    static CF_WeightMode g_weightMode;

protected:
    // The level statistic that weights each response of a fit.
    enum class WeightBasis { LevelMean, LevelMedian };

    // R squared and the standard error of the fit with this many parameters.
    void storeGoodnessOfFit(double rSquared, qsizetype n, int parameters);
    // Every model's Initialization: the settings its later fits run with.
    void storeFitSettings(CF_WeightMode weightMode, SCTypes scType, int maxIters, double maxTol);
    // The inputs of FitLogisticCurves must be non-empty, in step, and covered
    // by the cached replicate counts, which give each response its weight
    // basis in bases. Otherwise logs className's Critical line and fails.
    bool prepareFitInputs(const char *className, QList<double> const &responses, QList<double> const &concs,
                          WeightBasis basis, QList<double> &bases) const;
    // Hands the fit in progress to the objective functions; classWeights is
    // the model's own class-wide list of weight bases.
    void storeFitData(QList<double> const &responses, QList<double> const &concs, QList<double> const &bases,
                      QList<double> &classWeights, double mConc, double mRatio, double mDEP);
    // The parameters the extra starts of a logistic fit move: the log offset
    // of the bottom at index 0 with its start value, and the asymmetries of
    // a five-parameter model.
    static RestartedSimplex::Layout logisticLayout(double logOffsetStart, QList<double> const &responses,
                                                   int asymmetry = -1, int secondAsymmetry = -1);
    // A rising single-curve logistic model as the shared fit drives it:
    // y = A + (D - A) / (1 + (C / x)^B)^E over (log10(A - lowest bottom), D,
    // C, B[, E]); each model keeps only its objective and weight basis.
    struct RisingLogistic {
        const char *className;
        WeightBasis basis;
        int parameters;       // 4, or 5 with the asymmetry
        bool asymmetryFitted; // false: a fifth parameter the objective ignores, E is 1
        RestartedSimplex::Objective objective;
        RestartedSimplex::Objective companion; // smooth companion of the objective, or null
        QList<double> *classWeights;          // the model's class-wide weight bases
        double *lowestBottom;                 // the model's class-wide bound of the bottom
        // The weighted residuals of a least-squares objective, or null.
        RestartedSimplex::Residuals residuals = nullptr;
        // The terms of an objective of absolute deviations, or null.
        RestartedSimplex::Residuals absoluteTerms = nullptr;
        // See RestartedSimplex::Layout::heldByLeastSquares.
        bool heldByLeastSquares = false;
    };
    // The fitted curve of fitRisingLogistic.
    struct LogisticCurve {
        double bottom = 0;
        double top = 0;
        double ec50 = 0;
        double slope = 1;
        double asym = 1;
    };
    // Start values, the fit with its extra starts and the log lines of a
    // rising single-curve model; -1 when the inputs do not match.
    int fitRisingLogistic(RisingLogistic const &model, QList<double> const &responses, QList<double> const &concs,
                          double mConc, double mRatio, double mDEP, LogisticCurve &curve);

    // Every simplex-fitted logistic model as one skeleton: where its
    // parameters sit in the minimiser's vector (A = lowest bottom + 10^p0 at
    // index 0 for all), how it starts and what it minimises. A model of two
    // components (DE below the mid concentration, EP from it) shares the
    // bottom and top between them.
    struct LogisticModel {
        const char *className;
        WeightBasis basis;
        // A competitive-assay curve, falling from D: starts from the smallest
        // response as bottom, the mid response's concentration and slope -1.
        bool falling;
        int parameters;     // length of the vector, at most 8
        int top;            // index of D
        int components;     // 1, or 2 for the DE and EP components
        int ec50[2];
        int slope[2];
        int asymmetry[2];   // -1: no asymmetry in the vector
        bool asymmetryFitted; // false: E is 1 whatever the vector holds
        RestartedSimplex::Objective objective;
        RestartedSimplex::Objective companion; // smooth companion of the objective, or null
        QList<double> *classWeights;          // the model's class-wide weight bases
        double *lowestBottom;                 // the model's class-wide bound of the bottom
        // The weighted residuals of a least-squares objective, or null.
        RestartedSimplex::Residuals residuals = nullptr;
        // The terms of an objective of absolute deviations, or null.
        RestartedSimplex::Residuals absoluteTerms = nullptr;
        // See RestartedSimplex::Layout::heldByLeastSquares.
        bool heldByLeastSquares = false;
    };
    // The start of a logistic fit: the smallest response, the bottom's log
    // offset, the start curve (every component starts alike) and the vector.
    struct LogisticStart {
        double yBot = 0;
        double offset = 0;
        LogisticCurve curve;
        double params[8] = {};
    };
    // Checks the inputs (-1 with the Critical line when they do not match),
    // finds the start values and hands the data to the objective.
    int startLogisticFit(LogisticModel const &model, QList<double> const &responses, QList<double> const &concs,
                         double mConc, double mRatio, double mDEP, LogisticStart &start);
    // The fit from start.params with the extra starts; leaves the best vector
    // there and its objective in m_fitMinValue.
    RestartedSimplex::Result runLogisticFit(LogisticModel const &model, QList<double> const &responses,
                                            LogisticStart &start);
    // Component k of a fitted vector.
    static LogisticCurve logisticComponent(LogisticModel const &model, double const *params, int k = 0);
    // Start value of the rising logistic fits' mid-point, from the mid
    // concentration and the concentration of the highest response.
    static double initialEc50(double mConc, double topConc);
    // The pieces of the fits' log lines that all models share:
    // "<class>::FitLogisticCurves <heading> yBot=<yBot>",
    static QString initialValuesText(const char *className, const char *heading, double yBot);
    // " Bot=.. Top=.. EC50DE=.. sDE=.." of the rising logistic fits,
    static QString logisticStartText(double bottom, double top, double ec50, double slope);
    // " Cm=.. mRatio=.. mDEP=.. maxIters=.. maxTol=..",
    QString fitSettingsText(double mConc, double mRatio, double mDEP) const;
    // "<class>::FitLogisticCurves <heading> <minimum> tol <tol> iters <n>",
    static QString fitOutcomeText(const char *className, const char *heading, RestartedSimplex::Result const &fit);
    // " LowestB=.. CalBot=.. Bot=.. Top=.." of the rising logistic fits.
    static QString logisticEndsText(double lowestBottom, double offset, double bottom, double top);
    // GetBlendParameters with the model's own top and bottom.
    void blendParameters(double modelTop, double modelBottom, double &top, double &bottom, double &mConc,
                         double &mDEP, double &mRatio) const;
    // A logistic curve's response ends as bottom below top: a fit may end
    // with the bottom parameter above the top (the same curve as the usual
    // one with the slope negated: rising from the top parameter up to the
    // bottom one, or for a competitive assay falling from bottom to top).
    static void orderCurveEnds(double &bottom, double &top);
    // GetBlendParameters of a single logistic curve: its lower and upper
    // response ends as bottom and top (orderCurveEnds).
    void logisticBlendParameters(double modelTop, double modelBottom, double &top, double &bottom, double &mConc,
                                 double &mDEP, double &mRatio) const;
    // The fixed ends of a single logistic curve's inverse: true with conc
    // 1e-5 when the response lies at or beyond the curve's end at
    // concentration 0 (the bottom for a positive slope, the top for a
    // negative one), with 1e7 at or beyond its other end; false strictly
    // between, where the closed form inverts. With the bottom below the top
    // and a positive slope: at or below the bottom 1e-5, else at or above
    // the top 1e7.
    static bool logisticInverseAtEnd(double response, double bottom, double top, double slope, double &conc);

    // Parameters to use when the caller handed none.
    QuantitativeAnalysisParams const &analysisParams() const;
    // True when the cached counts describe exactly the cached standards.
    bool cachedStandardsConsistent() const;
    FittedConcFlag concentrationFlag(double conc) const;
    // One weight basis per response: the mean response of its replicate
    // level (m_stdNumReps). False when the counts do not cover the responses.
    bool groupMeanWeightBases(QList<double> const &responses, QList<double> &bases) const;
    // The extrapolations need four levels or more, read from consistent
    // cached standards; otherwise operation's log line says why not.
    bool canExtrapolate(const char *operation) const;
    // One response on a rising curve: the inverse strictly between bottom
    // and top, else the extrapolation of the end it lies beyond, with the
    // fixed end when that fails.
    double invertOrExtrapolate(double response, double bottom, double top);
    // invertOrExtrapolate for every response; -1 when the cached standards
    // the extrapolations read are inconsistent.
    int concentrationsWithExtrapolation(QList<double> const &responses, QList<double> &concs, double bottom,
                                        double top);
    // One response on a competitive-assay curve: the inverse strictly between
    // bottom and top, else the extrapolation of the end it lies beyond, with
    // the fixed end when that fails. fitted and extrapolated receive what was
    // tried (they stay as given otherwise).
    double competitiveConcentration(double response, double top, double bottom, double &fitted,
                                    double &extrapolated, BackCalcFlag &flag);
    // The Info line for a response that neither the inverse nor an
    // extrapolation resolved.
    void logUnresolvedCompetitive(qsizetype index, double response, double conc, double fitted,
                                  double extrapolated) const;

    SCTypes m_scType;
    // Settings of Initialization and the blend of the latest fit.
    double m_maxTol;
    int m_maxIters;
    double m_mConc;
    double m_mRatio;
    double m_mDEP; // the two-component models invert each side of it by its own component
    double m_lodRespMargin;
    double m_xLOD;
    double m_xLLOQ;
    double m_xMDC;
    QList<double> m_stdDEs;
    QList<double> m_stdEPs;
    QList<double> m_stdDEPs;
    QList<double> m_stdConcs;
    QList<unsigned char> m_stdNumReps;
    double m_fitMinValue;
    double m_rSquared;
    double m_stdError;
    QuantitativeAnalysisParams *m_params;

private:
    Q_DISABLE_COPY(CurveFit)
};
