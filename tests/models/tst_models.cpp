/*
 * Checks each standard-curve model (straight line, and the two-component, robust and
 * standard-formula 4PL and 5PL types) against reference fits from a JSON fixture and against
 * objectives recomputed by hand. Helpers blend standards the way the fitting facade does and build
 * a model with the weighting and tolerance its type gets there. They then set parameters, cache
 * standards and fit, in that order. Tests read back curve, blend and inverse results, reach
 * protected members through Probe subclasses, and inspect class-wide lists such as g_xConc and
 * each class's g_yWeights. Objectives take only a parameter vector, so each objective check
 * follows a fit of the matching type.
 */
#include "CurveFit4PL.h"
#include "CurveFit5PL.h"
#include "CurveFit5PLStdFormula.h"
#include "CurveFitLinear.h"
#include "CurveFitRobust4PL.h"
#include "CurveFitRobust5PL.h"
#include "CurveFitUni4PL.h"
#include "AlgLogger.h"
#include "DEPsC.h"
#include "AllocationCounter.h"
#include "testsupport.h"

#include <QFile>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Expected result when EvaluateFittedModel is given NaN in twoComponentMidConcentrationIsEP: NaN
// in gives NaN out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Exposes what the models keep to themselves, for checks only.
template <class Model>
class Probe : public Model
{
public:
    using Model::m_fitMinValue;
};

// Adds to the generic probe the EP component's EC50 and slope, which the two-component tests read
// and overwrite to move the EP curve away from the DE curve.
class Probe4PL : public CurveFit4PL
{
public:
    using CurveFit4PL::m_ec50EP;
    using CurveFit4PL::m_fitMinValue;
    using CurveFit4PL::m_slopeEP;
};

// As Probe4PL, plus the EP asymmetry, which the two-component tests read to build the expected EP
// curve.
class Probe5PL : public CurveFit5PL
{
public:
    using CurveFit5PL::m_asymEP;
    using CurveFit5PL::m_ec50EP;
    using CurveFit5PL::m_fitMinValue;
    using CurveFit5PL::m_slopeEP;
};

using Objective = double (*)(double *);

// Standards as the fitting facade hands them to a model: blended, ascending.
struct Standards {
    // Responses as DE and as EP, handed to CacheStandardSamplesInfo alongside the blended ones.
    QList<double> sortedDEs;
    QList<double> sortedEPs;
    // Blended response per replicate; fit() passes these to both CacheStandardSamplesInfo and
    // FitLogisticCurves.
    QList<double> blended;
    // Concentration per replicate, aligned index for index with blended.
    QList<double> concs;
    // Replicates per level; their sum must match the number of responses, since
    // mismatchedStandardsFail expects -1 when it does not.
    QList<unsigned char> counts;
    // Mid concentration, ratio and mid response produced by the blend; the reference tests compare
    // all three with the fixture before fitting.
    double mConc = 0;
    double mRatio = 0;
    double mDEP = 0;
};

// Blends as the facade does: the two-component types by the DE/EP blend,
// every other type by the strict one. Input highest level first.
Standards blendStandards(int type, QList<double> const &des, QList<double> const &eps, QList<double> const &concs,
                         QList<unsigned char> const &counts)
{
    Standards s;
    // Both blend calls take all eight Standards members as out-parameters, in the order the struct
    // declares them.
    DEPsC blender;
    if (type == SC_TwoComponent4PL || type == SC_TwoComponent5PL)
        blender.BlendStdDEP(des, eps, concs, counts, s.sortedDEs, s.sortedEPs, s.blended, s.concs, s.counts,
                            s.mConc, s.mRatio, s.mDEP);
    else
        blender.BlendStdDEPStrict(des, eps, concs, counts, s.sortedDEs, s.sortedEPs, s.blended, s.concs,
                                  s.counts, s.mConc, s.mRatio, s.mDEP);
    return s;
}

// The weighting mode and tolerance the facade hands to each type.
std::unique_ptr<CurveFit> newModel(int type)
{
    // Stays null for any type the switch does not list, such as SC_Uni4PL; every caller here
    // passes a listed type.
    std::unique_ptr<CurveFit> model;
    switch (type) {
    case SC_Linear:
        model = std::make_unique<Probe<CurveFitLinear>>();
        break;
    case SC_TwoComponent4PL:
        model = std::make_unique<Probe4PL>();
        break;
    case SC_TwoComponent5PL:
        model = std::make_unique<Probe5PL>();
        break;
    case SC_Robust4PL:
        model = std::make_unique<Probe<CurveFitRobust4PL>>();
        break;
    case SC_Robust5PL:
        model = std::make_unique<Probe<CurveFitRobust5PL>>();
        break;
    case SC_StdFormula4PL:
    case SC_StdFormula5PL:
        // Both standard-formula types share one class; the type handed to Initialization is what
        // tells fixed asymmetry from free.
        model = std::make_unique<Probe<CurveFit5PLStdFormula>>();
        break;
    default:
        return model;
    }
    // Robust types weigh by 1/y and the rest by 1/y squared; the robust and standard-formula
    // five-parameter types get tolerance 1e-7, the others 1e-5, and every type gets 2000
    // iterations. Example: SC_Robust5PL gets CF_WeightInverseY and 1e-7, which logLines expects to
    // see in the log as maxTol=1e-07.
    const bool robust = type == SC_Robust4PL || type == SC_Robust5PL;
    const bool tighter = type == SC_Robust5PL || type == SC_StdFormula5PL;
    model->Initialization(robust ? CF_WeightInverseY : CF_WeightInverseYSquared, static_cast<SCTypes>(type), 2000,
                          tighter ? 1e-7 : 1e-5);
    return model;
}

// Reads the minimum the fit reached; each static_cast must name the class newModel built for the
// type, and the default branch serves both standard-formula types.
double fitMinValue(CurveFit *model, int type)
{
    switch (type) {
    case SC_Linear:
        return static_cast<Probe<CurveFitLinear> *>(model)->m_fitMinValue;
    case SC_TwoComponent4PL:
        return static_cast<Probe4PL *>(model)->m_fitMinValue;
    case SC_TwoComponent5PL:
        return static_cast<Probe5PL *>(model)->m_fitMinValue;
    case SC_Robust4PL:
        return static_cast<Probe<CurveFitRobust4PL> *>(model)->m_fitMinValue;
    case SC_Robust5PL:
        return static_cast<Probe<CurveFitRobust5PL> *>(model)->m_fitMinValue;
    default:
        return static_cast<Probe<CurveFit5PLStdFormula> *>(model)->m_fitMinValue;
    }
}

// These static objectives take only the parameter vector, so they score whatever standards and
// weight bases the last fit left in class-wide state; call one only after fitting its own type.
Objective objectiveOf(int type)
{
    switch (type) {
    case SC_Linear:
        return &CurveFitLinear::nm_linear_func;
    case SC_TwoComponent4PL:
        return &CurveFit4PL::nm_lc4p_func;
    case SC_TwoComponent5PL:
        return &CurveFit5PL::nm_lc5p_func;
    case SC_Robust4PL:
        return &CurveFitRobust4PL::lad_lc4p_func;
    case SC_Robust5PL:
        return &CurveFitRobust5PL::lad_lc5p_func;
    default:
        return &CurveFit5PLStdFormula::nm_lc5p_func;
    }
}

// Only logistic types reach this; SC_Linear would fall to the default branch.
double lowestBottomOf(int type)
{
    switch (type) {
    case SC_TwoComponent4PL:
        return CurveFit4PL::g_lowestBottom;
    case SC_TwoComponent5PL:
        return CurveFit5PL::g_lowestBottom;
    case SC_Robust4PL:
        return CurveFitRobust4PL::g_lowestBottom;
    case SC_Robust5PL:
        return CurveFitRobust5PL::g_lowestBottom;
    default:
        return CurveFit5PLStdFormula::g_lowestBottom;
    }
}

// Runs a fit in the order the models need: analysis parameters, then cached standards, then the
// fit itself with the blend's mid values. Returns the model's status, which these tests expect to
// be 0 on success and -1 on rejected standards.
int fit(CurveFit *model, Standards const &s, QuantitativeAnalysisParams *params)
{
    model->SetQuantitativeAnalysisParams(params);
    model->CacheStandardSamplesInfo(s.sortedDEs, s.sortedEPs, s.blended, s.concs, s.counts);
    return model->FitLogisticCurves(s.blended, s.concs, s.mConc, s.mRatio, s.mDEP);
}

QList<double> doubles(QJsonValue const &value)
{
    QList<double> out;
    for (QJsonValue const &v : value.toArray())
        out.append(v.toDouble());
    return out;
}

// Each count is narrowed to unsigned char, the type the models take for replicates per level.
QList<unsigned char> counts(QJsonValue const &value)
{
    QList<unsigned char> out;
    for (QJsonValue const &v : value.toArray())
        out.append(static_cast<unsigned char>(v.toInt()));
    return out;
}

QJsonArray referenceSets()
{
    // A fixture without a "sets" array yields an empty array, which addReferenceRows turns into a
    // failing row and referenceFixture into a type-set mismatch.
    return TestSupport::loadJsonFixture(TestSupport::testDataPath(QStringLiteral("/models/model_references.json")))
        .value(QStringLiteral("sets"))
        .toArray();
}

// One row per reference set of the wanted types; a missing fixture gives one
// empty row, which fails.
void addReferenceRows(bool line)
{
    QTest::addColumn<QJsonObject>("set");
    const QJsonArray sets = referenceSets();
    if (sets.isEmpty())
        QTest::newRow("fixture missing") << QJsonObject();
    for (QJsonValue const &v : sets) {
        const QJsonObject set = v.toObject();
        // Keeps Linear sets when line is true and every other type when it is false; a 4PL set
        // with line true compares false == true and is skipped.
        if ((set.value(QStringLiteral("type")).toInt() == SC_Linear) == line)
            QTest::newRow(qPrintable(set.value(QStringLiteral("name")).toString())) << set;
    }
}

Standards standardsOf(QJsonObject const &set)
{
    // Blends a fixture set's raw DEs, EPs, concentrations and counts by the rule its type uses.
    return blendStandards(set.value(QStringLiteral("type")).toInt(), doubles(set.value(QStringLiteral("DEs"))),
                          doubles(set.value(QStringLiteral("EPs"))), doubles(set.value(QStringLiteral("concs"))),
                          counts(set.value(QStringLiteral("counts"))));
}

// The minimiser's vector for the reference parameters of a set.
QList<double> referenceVector(int type, QJsonObject const &p, double lowestBottom)
{
    auto v = [&](const char *key) { return p.value(QLatin1String(key)).toDouble(); };
    // The minimiser stores the bottom as log10 of its height above the lowest bottom: A =
    // lowestBottom + 10 gives 1, the offset the two-component objective check below also uses.
    const double offset = std::log10(v("A") - lowestBottom);
    // Two-component vectors carry a DE and an EP part after offset and top D; the 5PL layout
    // appends each part's asymmetry after its slope.
    if (type == SC_TwoComponent4PL)
        return {offset, v("D"), v("C_DE"), v("B_DE"), v("C_EP"), v("B_EP")};
    if (type == SC_TwoComponent5PL)
        return {offset, v("D"), v("C_DE"), v("B_DE"), v("E_DE"), v("C_EP"), v("B_EP"), v("E_EP")};
    // Type 14 ignores the asymmetry entry; a value far from 1 shows that.
    return {offset, v("D"), v("C"), v("B"), type == SC_StdFormula4PL ? 7.0 : v("E")};
}

// Rising standards from y = 40 + 20000 / (1 + (300 / x)^1.2), ascending, one
// level per concentration.
void risingStandards(QList<double> const &concs, int reps, QList<double> &x, QList<double> &y,
                     QList<unsigned char> &levelCounts)
{
    // Clears the outputs first, so callers can refill the same lists for a second fit.
    x.clear();
    y.clear();
    levelCounts.clear();
    for (int level = 0; level < concs.size(); ++level) {
        const double c = concs.at(level);
        // Level mean of the curve; for c = 300 the power term is 1, so f = 40 + 10000 = 10040.
        const double f = 40 + 20000 / (1 + std::pow(300 / c, 1.2));
        for (int r = 0; r < reps; ++r) {
            x.append(c);
            // Replicates spread in 2 % steps around f, symmetric so their mean is f: three
            // replicates get 0.98, 1.00 and 1.02 times f, two get 0.99 and 1.01.
            y.append(f * (1 + 0.02 * (r - (reps - 1) / 2.0)));
        }
        levelCounts.append(static_cast<unsigned char>(reps));
    }
}

// All logistic types, in the order the per-type rows are added.
const QList<int> kLogisticTypes = {SC_TwoComponent4PL, SC_TwoComponent5PL, SC_Robust4PL, SC_Robust5PL,
                                   SC_StdFormula4PL, SC_StdFormula5PL};

void addLogisticTypeRows()
{
    QTest::addColumn<int>("type");
    for (int type : kLogisticTypes)
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type;
}

// Fits a model of the type to rising standards (8 levels x 3).
std::unique_ptr<CurveFit> fittedRising(int type, QuantitativeAnalysisParams *params, double mConc = 30)
{
    QList<double> x, y;
    QList<unsigned char> levelCounts;
    // Eight levels of three replicates, 24 points ascending; the fourth level, 30, is the default
    // mid concentration.
    risingStandards({0.5, 2, 8, 30, 120, 500, 2000, 8000}, 3, x, y, levelCounts);
    Standards s;
    // DE, EP and blended are the same responses, with mRatio set to 1 to match.
    s.sortedDEs = y;
    s.sortedEPs = y;
    s.blended = y;
    s.concs = x;
    s.counts = levelCounts;
    s.mConc = mConc;
    s.mRatio = 1;
    // The first replicate at concentration 30 (index 9 = 3 levels x 3): 0.98 x f(30), where f(30)
    // = 40 + 20000 / (1 + 10^1.2) ≈ 1227, so about 1202.
    s.mDEP = y.at(9);
    std::unique_ptr<CurveFit> model = newModel(type);
    // A failed fit returns null, which each caller turns into a failed QVERIFY(model).
    if (fit(model.get(), s, params) != 0)
        model.reset();
    return model;
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name without the suffix.
class tst_Models : public QObject
{
    Q_OBJECT

private slots:
    void referenceFixture();
    void lineMatchesPolyfit_data();
    void lineMatchesPolyfit();
    void logisticMatchesScipy_data();
    void logisticMatchesScipy();

    void lineThroughExactPoints_data();
    void lineThroughExactPoints();
    void lineUndetermined_data();
    void lineUndetermined();
    void lineWeightBases();
    void flatLineInverse();
    void lineParameterReports();

    void mismatchedStandardsFail_data();
    void mismatchedStandardsFail();
    void blendValuesReported_data();
    void blendValuesReported();
    void invertsAtBottomAndTop_data();
    void invertsAtBottomAndTop();
    void bottomAboveLowestBottom_data();
    void bottomAboveLowestBottom();
    void fourParameterAsymmetryIsOne_data();
    void fourParameterAsymmetryIsOne();

    void robustWeightBases_data();
    void robustWeightBases();
    void robustSecondFitOwnBases();

    void twoComponentMidConcentrationIsEP_data();
    void twoComponentMidConcentrationIsEP();
    void twoComponentMidResponseInvertsThroughEP_data();
    void twoComponentMidResponseInvertsThroughEP();
    void twoComponentListInverse_data();
    void twoComponentListInverse();
    void twoComponentSameCurveAfterAnotherFit_data();
    void twoComponentSameCurveAfterAnotherFit();

    void stdFormulaWeightBasisAtThreshold_data();
    void stdFormulaWeightBasisAtThreshold();
    void stdFormulaFixedAsymmetry();
    void stdFormulaZeroConcentrationIsBottom_data();
    void stdFormulaZeroConcentrationIsBottom();

    void logLines_data();
    void logLines();

    void objectivesDoNotAllocate_data();
    void objectivesDoNotAllocate();

private:
    // Default-constructed parameters handed to fits through fit() and lineParameterReports; tests
    // that call CacheStandardSamplesInfo directly otherwise leave them unset.
    QuantitativeAnalysisParams m_params;
};

void tst_Models::referenceFixture()
{
    // Collects every type in the fixture; the comparison fails on a missing type and on any extra
    // one.
    QSet<int> types;
    for (QJsonValue const &v : referenceSets())
        types.insert(v.toObject().value(QStringLiteral("type")).toInt());
    QCOMPARE(types, (QSet<int>{SC_Linear, SC_TwoComponent4PL, SC_TwoComponent5PL, SC_Robust4PL, SC_Robust5PL,
                               SC_StdFormula4PL, SC_StdFormula5PL}));
}

void tst_Models::lineMatchesPolyfit_data()
{
    addReferenceRows(true);
}

void tst_Models::lineMatchesPolyfit()
{
    QFETCH(QJsonObject, set);
    QVERIFY(!set.isEmpty());
    const Standards s = standardsOf(set);
    // The linear type blends by the strict rule; the ratio it produces must match the fixture's
    // before the fit is judged.
    QUORIN_COMPARE_NUM(s.mRatio, set.value(QStringLiteral("mRatio")).toDouble(), 1e-12, 0);

    std::unique_ptr<CurveFit> model = newModel(SC_Linear);
    QCOMPARE(fit(model.get(), s, &m_params), 0);

    // A line reports slope and intercept in the top and bottom slots; c, b and e only receive the
    // remaining outputs.
    double slope = 0, intercept = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(slope, intercept, c, b, e);
    QUORIN_COMPARE_NUM(slope, set.value(QStringLiteral("slope")).toDouble(), 1e-9, 0);
    QUORIN_COMPARE_NUM(intercept, set.value(QStringLiteral("intercept")).toDouble(), 1e-9, 1e-12);

    // The closed form is the optimum; the simplex reports its own minimum,
    // which cannot be lower and, restarted, lies close to it.
    const double reference = set.value(QStringLiteral("objective")).toDouble();
    const double minimum = fitMinValue(model.get(), SC_Linear);
    // A simplex minimum below the closed-form optimum by more than 1e-9 relative would mean the
    // two objectives differ.
    QVERIFY2(minimum >= reference * (1 - 1e-9), qPrintable(QString::number(minimum, 'g', 17)));
    QUORIN_COMPARE_NUM(minimum, reference, 1e-4, 0);
    double atLine[2] = {set.value(QStringLiteral("intercept")).toDouble(), set.value(QStringLiteral("slope")).toDouble()};
    // The objective vector is (intercept, slope), so evaluating it at the reference line ties the
    // model's objective to the fixture's.
    QUORIN_COMPARE_NUM(CurveFitLinear::nm_linear_func(atLine), reference, 1e-9, 0);

    // Inversion is the line's own, unbounded.
    const double response = 10 * s.blended.last();
    double conc = 0;
    // Ten times the highest blended response lies beyond every standard, so no clamping may occur;
    // the expected value divides by slope + 1e-10.
    QCOMPARE(model->ConcentrationByFittedCurve(response, conc), 0);
    QUORIN_COMPARE_NUM(conc, (response - intercept) / (slope + 1e-10), 1e-12, 0);
}

void tst_Models::logisticMatchesScipy_data()
{
    addReferenceRows(false);
}

void tst_Models::logisticMatchesScipy()
{
    QFETCH(QJsonObject, set);
    QVERIFY(!set.isEmpty());
    const int type = set.value(QStringLiteral("type")).toInt();
    const Standards s = standardsOf(set);
    // Blend outputs are compared before fitting, so a later mismatch points at the model, not the
    // blend.
    QUORIN_COMPARE_NUM(s.mConc, set.value(QStringLiteral("mConc")).toDouble(), 1e-12, 0);
    QUORIN_COMPARE_NUM(s.mRatio, set.value(QStringLiteral("mRatio")).toDouble(), 1e-12, 0);
    QUORIN_COMPARE_NUM(s.mDEP, set.value(QStringLiteral("mDEP")).toDouble(), 1e-12, 0);

    std::unique_ptr<CurveFit> model = newModel(type);
    QCOMPARE(fit(model.get(), s, &m_params), 0);

    // The model's objective is the one the reference solver minimised.
    const double reference = set.value(QStringLiteral("objective")).toDouble();
    // lowestBottomOf is read after the fit, since bottomAboveLowestBottom shows the fit sets it
    // from the standards.
    QList<double> p = referenceVector(type, set.value(QStringLiteral("params")).toObject(), lowestBottomOf(type));
    QUORIN_COMPARE_NUM(objectiveOf(type)(p.data()), reference, 1e-9, 0);

    // And the fit reaches its optimum. The eight-parameter two-component fit
    // stalled 1.3 % above it at the facade's 1e-5 (each restart rebuilt the
    // same simplex); the wider simplex of the extra starts now reaches it.
    // The robust five-parameter fit stopped 0.12 % above it on the kinks of
    // the absolute deviations (its curve 0.7 % off, its inverse 5 %
    // mid-range); the extra starts for absolute deviations now reach it.
    QString message;
    // The reached minimum must lie within 1e-4 relative of the objective at the reference
    // parameters.
    QVERIFY2(TestSupport::fuzzyCompare(fitMinValue(model.get(), type), reference, 1e-4, 0, &message),
             qPrintable(message));

    // Each curve point is [concentration, response], compared at 2e-3 relative.
    for (QJsonValue const &v : set.value(QStringLiteral("curve")).toArray()) {
        const QJsonArray point = v.toArray();
        QUORIN_COMPARE_NUM(model->EvaluateFittedModel(point.at(0).toDouble()), point.at(1).toDouble(), 2e-3, 0);
    }
    // Each inverse pair is [response, concentration]; the inverse must succeed and land within 1
    // %.
    for (QJsonValue const &v : set.value(QStringLiteral("inverse")).toArray()) {
        const QJsonArray pair = v.toArray();
        double conc = 0;
        QCOMPARE(model->ConcentrationByFittedCurve(pair.at(0).toDouble(), conc), 0);
        QUORIN_COMPARE_NUM(conc, pair.at(1).toDouble(), 1e-2, 0);
    }
}

void tst_Models::lineThroughExactPoints_data()
{
    // Exact data must give the same line under both weightings, since every residual can be zero.
    QTest::addColumn<int>("mode");
    QTest::newRow("weights 1/y") << int(CF_WeightInverseY);
    QTest::newRow("weights 1/y^2") << int(CF_WeightInverseYSquared);
}

void tst_Models::lineThroughExactPoints()
{
    QFETCH(int, mode);
    const QList<double> x = {1, 2, 3};
    const QList<double> y = {2, 4, 6};
    const QList<unsigned char> reps = {1, 1, 1};
    CurveFitLinear model;
    model.Initialization(static_cast<CF_WeightMode>(mode), SC_Linear, 2000, 1e-5);
    model.CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model.FitLogisticCurves(y, x, 0, 1, 0), 0);

    double slope = 0, intercept = 0, c = 0, b = 0, e = 0;
    model.GetCurveParameters(slope, intercept, c, b, e);
    // The intercept is checked absolutely at 1e-12, as a relative error against 0 means nothing.
    QUORIN_COMPARE_NUM(slope, 2.0, 1e-12, 0);
    QUORIN_COMPARE_NUM(intercept, 0.0, 0, 1e-12);
    double conc = 0;
    model.ConcentrationByFittedCurve(5, conc);
    // The inverse divides by slope + 1e-10, so 5 maps to 5 / (2 + 1e-10) ≈ 2.5 - 1.25e-10, just
    // under 2.5, which the next check relies on.
    QUORIN_COMPARE_NUM(conc, (5 - intercept) / (slope + 1e-10), 1e-15, 0);
    QVERIFY(conc < 2.5);
}

void tst_Models::lineUndetermined_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QList<unsigned char>>("reps");
    // All responses at one concentration give no spread in x to fit a slope from, so the fit must
    // return -1.
    QTest::newRow("one concentration") << QList<double>{5, 5, 5, 5} << QList<double>{1.0, 1.2, 3.0, 3.5}
                                       << QList<unsigned char>{2, 2};
    // 0.3 is not exact in binary, so a spread computed from three copies may come out as rounding
    // noise rather than zero; the fit must still refuse.
    QTest::newRow("one concentration, rounding-prone")
        << QList<double>{0.3, 0.3, 0.3} << QList<double>{0.7, 1.3, 2.9} << QList<unsigned char>{1, 1, 1};
    // One point cannot fix a line.
    QTest::newRow("single standard") << QList<double>{10} << QList<double>{4} << QList<unsigned char>{1};
}

void tst_Models::lineUndetermined()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(QList<unsigned char>, reps);
    CurveFitLinear model;
    model.Initialization(CF_WeightInverseYSquared, SC_Linear, 2000, 1e-5);
    model.CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model.FitLogisticCurves(y, x, 0, 1, 0), -1);
}

void tst_Models::lineWeightBases()
{
    // Responses below 0.3 take their level's mean as weight basis.
    const QList<double> x = {1, 1, 10, 10};
    // Level 1 responses 0.1 and 0.2 both lie below 0.3 and take their mean 0.15; 1.0 and 1.2 keep
    // their own.
    const QList<double> y = {0.1, 0.2, 1.0, 1.2};
    const QList<unsigned char> reps = {2, 2};
    CurveFitLinear model;
    model.Initialization(CF_WeightInverseYSquared, SC_Linear, 2000, 1e-5);
    model.CacheStandardSamplesInfo(y, y, y, x, reps);
    // The fit fills the class-wide weight bases that the static objective reads below.
    QCOMPARE(model.FitLogisticCurves(y, x, 0, 1, 0), 0);

    const QList<double> bases = {0.15, 0.15, 1.0, 1.2};
    // Any vector works, as the check is the objective's formula, not the fit: for k = 0 the
    // residual is 0.05 + 0.09 - 0.1 = 0.04, giving 0.0016 / 0.15^2 ≈ 0.071.
    double p[2] = {0.05, 0.09};
    double expected = 0;
    for (int k = 0; k < 4; ++k) {
        const double r = p[0] + p[1] * x.at(k) - y.at(k);
        expected += r * r / ((bases.at(k) + 1e-10) * (bases.at(k) + 1e-10));
    }
    QUORIN_COMPARE_NUM(CurveFitLinear::nm_linear_func(p), expected, 1e-13, 0);
}

void tst_Models::flatLineInverse()
{
    const QList<double> x = {1, 2, 3};
    const QList<double> y = {5, 5, 5};
    const QList<unsigned char> reps = {1, 1, 1};
    CurveFitLinear model;
    model.Initialization(CF_WeightInverseYSquared, SC_Linear, 2000, 1e-5);
    model.CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model.FitLogisticCurves(y, x, 0, 1, 0), 0);

    double slope = 0, intercept = 0, c = 0, b = 0, e = 0;
    model.GetCurveParameters(slope, intercept, c, b, e);
    // Flat responses fit a zero slope at the level value 5.
    QVERIFY2(std::fabs(slope) < 1e-13, qPrintable(QString::number(slope)));
    QUORIN_COMPARE_NUM(intercept, 5.0, 1e-14, 0);
    double conc = 0;
    // Inverting any other response divides by slope + 1e-10: (6 - 5) / 1e-10 = 1e10.
    model.ConcentrationByFittedCurve(6, conc);
    QUORIN_COMPARE_NUM(conc, 1e10, 1e-4, 0);
}

void tst_Models::lineParameterReports()
{
    const QList<double> x = {1, 1, 4, 4, 9, 9};
    const QList<double> y = {3.1, 2.9, 9.2, 8.8, 18.9, 19.3};
    const QList<unsigned char> reps = {2, 2, 2};
    CurveFitLinear model;
    model.Initialization(CF_WeightInverseYSquared, SC_Linear, 2000, 1e-5);
    model.SetQuantitativeAnalysisParams(&m_params);
    model.CacheStandardSamplesInfo(y, y, y, x, reps);
    // The values after the lists are mid concentration 4, ratio 1.25 and mid response 9, which
    // GetBlendParameters must echo back.
    QCOMPARE(model.FitLogisticCurves(y, x, 4, 1.25, 9), 0);

    double slope = 0, intercept = 0, c = 0, b = 0, e = 0;
    model.GetCurveParameters(slope, intercept, c, b, e);
    // A line has no EC50, slope exponent or asymmetry; all three read zero.
    QCOMPARE(c, 0.0);
    QCOMPARE(b, 0.0);
    QCOMPARE(e, 0.0);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    model.GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    // The blend report's top and bottom slots carry slope and intercept for a line.
    QCOMPARE(top, slope);
    QCOMPARE(bottom, intercept);
    QCOMPARE(mConc, 4.0);
    QCOMPARE(mDEP, 9.0);
    QCOMPARE(mRatio, 1.25);

    int count = 0;
    QList<QList<double>> lists;
    model.GetFittedCurveParameters(count, lists);
    // One parameter row: a leading 0, slope, intercept and three zeros.
    QCOMPARE(lists, (QList<QList<double>>{{0, slope, intercept, 0, 0, 0}}));

    // The curve points lie on the line, linearly in the concentration.
    QList<QPointF> points = {QPointF(0, 0), QPointF(50, 0), QPointF(115, 0)};
    // Only x is set; InterpolateStandardCurve fills each point's y from the line.
    model.InterpolateStandardCurve(points);
    for (QPointF const &point : points)
        QUORIN_COMPARE_NUM(point.y(), intercept + slope * point.x(), 1e-14, 1e-14);
}

void tst_Models::mismatchedStandardsFail_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QList<unsigned char>>("reps");
    // Six responses in three levels of two; each row breaks one length: counts summing to 4 or 7,
    // five concentrations, or no standards at all.
    const QList<double> x = {1, 1, 10, 10, 100, 100};
    const QList<double> y = {1, 1.1, 5, 5.2, 9, 9.4};
    for (int type : QList<int>{SC_Linear, SC_TwoComponent4PL, SC_TwoComponent5PL, SC_Robust4PL, SC_Robust5PL,
                               SC_StdFormula4PL, SC_StdFormula5PL}) {
        QTest::newRow(qPrintable(QStringLiteral("type %1, counts short").arg(type)))
            << type << x << y << QList<unsigned char>{2, 2};
        QTest::newRow(qPrintable(QStringLiteral("type %1, counts long").arg(type)))
            << type << x << y << QList<unsigned char>{2, 2, 3};
        QTest::newRow(qPrintable(QStringLiteral("type %1, concentrations short").arg(type)))
            << type << x.mid(0, 5) << y << QList<unsigned char>{2, 2, 2};
        QTest::newRow(qPrintable(QStringLiteral("type %1, no standards").arg(type)))
            << type << QList<double>() << QList<double>() << QList<unsigned char>();
    }
}

void tst_Models::mismatchedStandardsFail()
{
    QFETCH(int, type);
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(QList<unsigned char>, reps);
    std::unique_ptr<CurveFit> model = newModel(type);
    // No analysis parameters are set; the check concerns only the standards' lengths.
    model->CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model->FitLogisticCurves(y, x, 10, 1, 5), -1);
}

void tst_Models::blendValuesReported_data()
{
    addLogisticTypeRows();
}

void tst_Models::blendValuesReported()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    // Top and bottom in the blend report must equal the curve parameters exactly.
    model->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    double cTop = 0, cBottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(cTop, cBottom, c, b, e);
    QCOMPARE(top, cTop);
    QCOMPARE(bottom, cBottom);
    QCOMPARE(mConc, 30.0);
    QCOMPARE(mRatio, 1.0);
    QVERIFY(mDEP > 0);
    // A rising curve through the standards.
    QVERIFY2(top > 19000 && top < 21500, qPrintable(QString::number(top)));
    // The data curve runs from 40 at zero concentration to 40 + 20000 = 20040, which the top
    // window above and this bottom window bracket.
    QVERIFY2(bottom > 0 && bottom < 200, qPrintable(QString::number(bottom)));
}

void tst_Models::invertsAtBottomAndTop_data()
{
    addLogisticTypeRows();
}

void tst_Models::invertsAtBottomAndTop()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    double conc = 0;
    // A response equal to the bottom clamps to 1e-5 and one equal to the top to 1e7.
    model->ConcentrationByFittedCurve(bottom, conc);
    QCOMPARE(conc, 1e-5);
    model->ConcentrationByFittedCurve(top, conc);
    QCOMPARE(conc, 1e7);
    // Inside the range the inverse undoes the evaluation.
    for (double x : {1.0, 30.0, 700.0}) {
        // Concentrations below, at and above the mid concentration 30, so both sides of any split
        // are covered.
        model->ConcentrationByFittedCurve(model->EvaluateFittedModel(x), conc);
        QUORIN_COMPARE_NUM(conc, x, 1e-6, 0);
    }
}

void tst_Models::bottomAboveLowestBottom_data()
{
    addLogisticTypeRows();
}

void tst_Models::bottomAboveLowestBottom()
{
    // Smallest response 0.2, at most 0.3: the start offset is log10(0.3), and
    // the fitted bottom still lies above 0.6 x 0.2.
    QFETCH(int, type);
    // The response at 0.01 is 0.2, the smallest, so the lowest bottom becomes 0.6 x 0.2 = 0.12.
    const QList<double> x = {0.01, 0.01, 1, 1, 3, 3, 10, 10, 30, 30, 100, 100};
    const QList<double> y = {0.2, 0.24, 0.3, 0.34, 0.55, 0.6, 1.2, 1.3, 2.1, 2.2, 2.8, 2.9};
    const QList<unsigned char> reps = {2, 2, 2, 2, 2, 2};
    std::unique_ptr<CurveFit> model = newModel(type);
    model->CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model->FitLogisticCurves(y, x, 3, 1, 0.6), 0);
    // QCOMPARE on doubles is fuzzy, so it tolerates the rounding in 0.6 * 0.2.
    QCOMPARE(lowestBottomOf(type), 0.6 * 0.2);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    QVERIFY2(bottom > 0.12, qPrintable(QString::number(bottom, 'g', 17)));
}

void tst_Models::fourParameterAsymmetryIsOne_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("robust") << int(SC_Robust4PL);
    QTest::newRow("two-component") << int(SC_TwoComponent4PL);
    QTest::newRow("standard formula") << int(SC_StdFormula4PL);
}

void tst_Models::fourParameterAsymmetryIsOne()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    QCOMPARE(e, 1.0);
    FittedCurveDetails details;
    // A marker value: FillCurveFittingDetails must leave curveType alone while setting asymmetry
    // to 1.
    details.curveType = 7;
    model->FillCurveFittingDetails(details);
    QCOMPARE(details.asymmetry, 1.0);
    QCOMPARE(details.curveType, 7);
}

void tst_Models::robustWeightBases_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<QList<unsigned char>>("reps");
    QTest::addColumn<QList<double>>("bases");
    for (int type : {int(SC_Robust4PL), int(SC_Robust5PL)}) {
        // With two replicates the basis is their mean: 0.9 and 0.5 give 0.7.
        QTest::newRow(qPrintable(QStringLiteral("type %1, pairs: mean of two").arg(type)))
            << type << QList<double>{0.9, 0.5, 4, 6, 30, 20, 80, 81}
            << QList<unsigned char>{2, 2, 2, 2} << QList<double>{0.7, 0.7, 5, 5, 25, 25, 80.5, 80.5};
        // With three the basis is the middle value once sorted: 0.9, 0.2, 0.5 give 0.5.
        QTest::newRow(qPrintable(QStringLiteral("type %1, triples: the middle one").arg(type)))
            << type << QList<double>{0.9, 0.2, 0.5, 7, 4, 50, 30, 20, 25, 90, 80, 85}
            << QList<unsigned char>{3, 3, 3, 3}
            << QList<double>{0.5, 0.5, 0.5, 7, 7, 7, 25, 25, 25, 85, 85, 85};
        // Mixed sizes follow the median rule: 1, 3, 2, 2 sort to 1, 2, 2, 3 and give 2; 40, 90,
        // 80, 85 give (80 + 85) / 2 = 82.5; the single 200 is its own.
        QTest::newRow(qPrintable(QStringLiteral("type %1, mixed counts").arg(type)))
            << type << QList<double>{1, 3, 2, 2, 10, 14, 40, 90, 80, 85, 200}
            << QList<unsigned char>{4, 2, 4, 1}
            << QList<double>{2, 2, 2, 2, 12, 12, 82.5, 82.5, 82.5, 82.5, 200};
    }
}

void tst_Models::robustWeightBases()
{
    QFETCH(int, type);
    QFETCH(QList<double>, y);
    QFETCH(QList<unsigned char>, reps);
    QFETCH(QList<double>, bases);
    QList<double> x;
    // Levels at 0.1, 1, 10, 100: one decade per level, each repeated by its count.
    double c = 0.1;
    for (unsigned char n : reps) {
        for (int r = 0; r < n; ++r)
            x.append(c);
        c *= 10;
    }
    std::unique_ptr<CurveFit> model = newModel(type);
    model->CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model->FitLogisticCurves(y, x, 1, 1, 5), 0);
    // Each robust class keeps its own class-wide bases; the fit must leave exactly the expected
    // list.
    QCOMPARE(type == SC_Robust4PL ? CurveFitRobust4PL::g_yWeights : CurveFitRobust5PL::g_yWeights, bases);
}

void tst_Models::robustSecondFitOwnBases()
{
    QList<double> x, y;
    QList<unsigned char> reps;
    risingStandards({0.5, 2, 8, 30, 120, 500, 2000, 8000}, 3, x, y, reps);
    CurveFitRobust5PL first;
    first.Initialization(CF_WeightInverseY, SC_Robust5PL, 2000, 1e-7);
    first.CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(first.FitLogisticCurves(y, x, 30, 1, 100), 0);
    // 24 bases from the first fit, one per standard.
    QCOMPARE(CurveFitRobust5PL::g_yWeights.size(), 24);

    risingStandards({1, 10, 100, 1000}, 2, x, y, reps);
    CurveFitRobust5PL second;
    second.Initialization(CF_WeightInverseY, SC_Robust5PL, 2000, 1e-7);
    second.CacheStandardSamplesInfo(y, y, y, x, reps);
    // The second fit has 8 standards; its bases must replace the first fit's 24, not extend or
    // keep them.
    QCOMPARE(second.FitLogisticCurves(y, x, 10, 1, 100), 0);
    QList<double> expected;
    // Two replicates per level, so each basis is the pair's mean, which is also its median.
    for (int i = 0; i < y.size(); i += 2)
        expected << (y.at(i) + y.at(i + 1)) / 2 << (y.at(i) + y.at(i + 1)) / 2;
    QCOMPARE(CurveFitRobust5PL::g_yWeights, expected);
}

void tst_Models::twoComponentMidConcentrationIsEP_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("four-parameter") << int(SC_TwoComponent4PL);
    QTest::newRow("five-parameter") << int(SC_TwoComponent5PL);
}

void tst_Models::twoComponentMidConcentrationIsEP()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    model->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    double cDE = 0, bDE = 0, eDE = 0;
    model->GetCurveParameters(top, bottom, cDE, bDE, eDE);
    // Four-parameter components have no asymmetry, so eEP stays 1.
    double cEP = 0, bEP = 0, eEP = 1;
    if (type == SC_TwoComponent4PL) {
        auto *probe = static_cast<Probe4PL *>(model.get());
        // The level means of these standards lie on one curve (C 300, B 1.2),
        // the optimum of the four-parameter objective: the fit reaches it
        // with both components on it. The EP component is moved apart here
        // so that the split shows which one serves the mid concentration.
        QUORIN_COMPARE_NUM(cDE, 300, 1e-4, 0);
        QUORIN_COMPARE_NUM(bDE, 1.2, 1e-4, 0);
        QUORIN_COMPARE_NUM(probe->m_ec50EP, 300, 1e-4, 0);
        QUORIN_COMPARE_NUM(probe->m_slopeEP, 1.2, 1e-4, 0);
        // Moved apart: EC50 450 and slope 1.5 against the fitted 300 and 1.2.
        probe->m_ec50EP = 450;
        probe->m_slopeEP = 1.5;
        cEP = probe->m_ec50EP;
        bEP = probe->m_slopeEP;
    } else {
        // The five-parameter components are used as fitted; the check below requires them to
        // differ.
        auto *probe = static_cast<Probe5PL *>(model.get());
        cEP = probe->m_ec50EP;
        bEP = probe->m_slopeEP;
        eEP = probe->m_asymEP;
    }
    // The components differ, or the test would not tell them apart.
    QVERIFY(std::fabs(cEP - cDE) > 1e-6 * cEP || std::fabs(bEP - bDE) > 1e-6);

    // Rising form with bottom and top shared by both components; the 1e-10 keeps c / x finite at x
    // = 0.
    auto curve = [&](double x, double c, double b, double e) {
        return bottom + (top - bottom) / std::pow(1 + std::pow(c / (x + 1e-10), b), e);
    };
    // At exactly the mid concentration the EP component serves.
    QUORIN_COMPARE_NUM(model->EvaluateFittedModel(mConc), curve(mConc, cEP, bEP, eEP), 1e-14, 0);
    // The largest double below 30, so anything under the mid concentration goes to the DE
    // component.
    const double below = std::nextafter(mConc, 0.0);
    QUORIN_COMPARE_NUM(model->EvaluateFittedModel(below), curve(below, cDE, bDE, eDE), 1e-14, 0);
    QUORIN_COMPARE_NUM(model->EvaluateFittedModel(kNaN), kNaN, 0, 0);

    // The fit's objective splits the same way: the standards at the mid
    // concentration (30) are weighed against the EP component.
    const bool five = type == SC_TwoComponent5PL;
    // Eight entries cover the 5PL layout (offset, top, C_DE, B_DE, E_DE, C_EP, B_EP, E_EP); the
    // 4PL reads six, with its EP part at entries 4 and 5.
    double p[8] = {1.0, 20500, 200, 0.9, 1.1, 400, 1.3, 0.8};
    if (!five) {
        p[4] = 400;
        p[5] = 1.3;
    }
    // Offset 1.0 puts the bottom at lowest bottom + 10^1.
    const double a = (five ? CurveFit5PL::g_lowestBottom : CurveFit4PL::g_lowestBottom) + 10;
    const QList<double> &xs = CurveFit::g_xConc;
    const QList<double> &ys = CurveFit::g_yDEPp;
    const QList<double> &bases = five ? CurveFit5PL::g_yWeights : CurveFit4PL::g_yWeights;
    // The three replicates at 30 are the ones scored against the EP component.
    QCOMPARE(xs.count(30.0), 3);
    double expected = 0;
    for (int i = 0; i < xs.size(); ++i) {
        // Standards below 30 use the DE part, those at or above it the EP part.
        const bool de = xs.at(i) < 30;
        const double c = de ? p[2] : (five ? p[5] : p[4]);
        const double b = de ? p[3] : (five ? p[6] : p[5]);
        const double e = five ? (de ? p[4] : p[7]) : 1.0;
        const double f = a + (p[1] - a) / std::pow(1 + std::pow(c / (xs.at(i) + 1e-10), b), e);
        expected += (f - ys.at(i)) * (f - ys.at(i)) / ((bases.at(i) + 1e-10) * (bases.at(i) + 1e-10));
    }
    QUORIN_COMPARE_NUM(objectiveOf(type)(p), expected, 1e-13, 0);
}

void tst_Models::twoComponentMidResponseInvertsThroughEP_data()
{
    twoComponentMidConcentrationIsEP_data();
}

void tst_Models::twoComponentMidResponseInvertsThroughEP()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, mConc = 0, mDEP = 0, mRatio = 0;
    model->GetBlendParameters(top, bottom, mConc, mDEP, mRatio);
    double cDE = 0, bDE = 0, eDE = 0;
    model->GetCurveParameters(top, bottom, cDE, bDE, eDE);
    double cEP = 0, bEP = 0, eEP = 1;
    if (type == SC_TwoComponent4PL) {
        auto *probe = static_cast<Probe4PL *>(model.get());
        // The fit puts both components on the one curve of these standards
        // (see twoComponentMidConcentrationIsEP): moved apart to tell them
        // apart.
        probe->m_ec50EP = 450;
        probe->m_slopeEP = 1.5;
        cEP = probe->m_ec50EP;
        bEP = probe->m_slopeEP;
    } else {
        auto *probe = static_cast<Probe5PL *>(model.get());
        cEP = probe->m_ec50EP;
        bEP = probe->m_slopeEP;
        eEP = probe->m_asymEP;
    }
    QVERIFY(std::fabs(cEP - cDE) > 1e-6 * cEP || std::fabs(bEP - bDE) > 1e-6);
    // Inverse of the rising form; the trailing -1e-10 takes back the +1e-10 added to x in the
    // forward curve.
    auto inverse = [&](double y, double c, double b, double e) {
        return c * std::pow(std::pow((top - bottom) / (y - bottom + 1e-10), 1 / e) - 1, -1 / b) - 1e-10;
    };
    // The mid response must lie strictly inside the curve for both sides of the split to be
    // reachable.
    QVERIFY(mDEP > bottom && mDEP < top);
    double conc = 0;
    // A response at the mid response inverts through EP; the next double below it, through DE.
    model->ConcentrationByFittedCurve(mDEP, conc);
    QUORIN_COMPARE_NUM(conc, inverse(mDEP, cEP, bEP, eEP), 1e-12, 0);
    const double below = std::nextafter(mDEP, 0.0);
    model->ConcentrationByFittedCurve(below, conc);
    QUORIN_COMPARE_NUM(conc, inverse(below, cDE, bDE, eDE), 1e-12, 0);
}

void tst_Models::twoComponentListInverse_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("levels");
    for (int type : {int(SC_TwoComponent4PL), int(SC_TwoComponent5PL)}) {
        QTest::newRow(qPrintable(QStringLiteral("type %1, 3 levels: no extrapolation").arg(type))) << type << 3;
        QTest::newRow(qPrintable(QStringLiteral("type %1, 5 levels: extrapolation").arg(type))) << type << 5;
    }
}

void tst_Models::twoComponentListInverse()
{
    QFETCH(int, type);
    QFETCH(int, levels);
    // With three levels the list inverse clamps; with five it extrapolates, per the row names and
    // the branch below.
    const QList<double> all = {3, 12, 50, 200, 800};
    QList<double> x, y;
    QList<unsigned char> reps;
    risingStandards(all.mid(0, levels), 2, x, y, reps);
    // A rising top end, so that the high-end extrapolation has a slope.
    for (int i = 0; i < y.size(); ++i)
        y[i] += 5 * x.at(i);
    std::unique_ptr<CurveFit> model = newModel(type);
    model->CacheStandardSamplesInfo(y, y, y, x, reps);
    // The third point sets mid concentration and mid response: with two replicates per level,
    // x.at(2) = 12, the second level.
    QCOMPARE(model->FitLogisticCurves(y, x, x.at(2), 1, y.at(2)), 0);

    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    // Half the bottom and 1.5 times the top lie outside the fitted curve at either end.
    const double low = bottom * 0.5;
    const double high = top * 1.5;
    const double mid = model->EvaluateFittedModel(x.at(1));

    // Pre-filled with four stale entries; the list inverse must resize it to one result per
    // response.
    QList<double> concs = {-1, -1, -1, 99};
    QCOMPARE(model->ConcentrationByFittedCurve(QList<double>{low, mid, high}, concs), 0);
    QCOMPARE(concs.size(), 3);

    double expectedLow = 0, expectedHigh = 0, expectedMid = 0;
    // With three levels the list inverse clamps like the single one; with five it takes the
    // underflow and overflow extrapolations.
    if (levels <= 3) {
        expectedLow = 1e-5;
        expectedHigh = 1e7;
    } else {
        QCOMPARE(model->ConcentrationByUnderflowMeasurement(low, expectedLow), 0);
        QCOMPARE(model->ConcentrationByOverflowMeasurement(high, expectedHigh), 0);
    }
    model->ConcentrationByFittedCurve(mid, expectedMid);
    QCOMPARE(concs.at(0), expectedLow);
    QCOMPARE(concs.at(1), expectedMid);
    QCOMPARE(concs.at(2), expectedHigh);

    // The single-response inverse clamps without extrapolating.
    double single = 0;
    model->ConcentrationByFittedCurve(low, single);
    QCOMPARE(single, 1e-5);
}

void tst_Models::twoComponentSameCurveAfterAnotherFit_data()
{
    twoComponentMidConcentrationIsEP_data();
}

void tst_Models::twoComponentSameCurveAfterAnotherFit()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    // Probes straddle 30 (29.9 and 30) and reach past 500, so a shifted split point would change
    // several values.
    const QList<double> probes = {0.5, 8, 20, 29.9, 30, 45, 120, 2000};
    QList<double> before;
    for (double x : probes)
        before.append(model->EvaluateFittedModel(x));

    // Another fit moves the class-wide mid concentration past several probes.
    QList<double> x, y;
    QList<unsigned char> reps;
    risingStandards({1, 10, 100, 1000}, 2, x, y, reps);
    CurveFitUni4PL other;
    other.Initialization(CF_WeightInverseYSquared, SC_Uni4PL, 2000, 1e-5);
    other.CacheStandardSamplesInfo(y, y, y, x, reps);
    // The other model's mid concentration 500 is written to the class-wide g_mConc.
    QCOMPARE(other.FitLogisticCurves(y, x, 500, 1, y.at(6)), 0);
    QCOMPARE(CurveFit::g_mConc, 500.0);

    // Exact equality: the fitted model must keep its own split point.
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(model->EvaluateFittedModel(probes.at(i)), before.at(i));
}

void tst_Models::stdFormulaWeightBasisAtThreshold_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("type 14") << int(SC_StdFormula4PL);
    QTest::newRow("type 15") << int(SC_StdFormula5PL);
}

void tst_Models::stdFormulaWeightBasisAtThreshold()
{
    // 0.3 is its own basis; 0.29 takes its level's mean (0.29 + 0.51) / 2.
    QFETCH(int, type);
    const QList<double> x = {1, 1, 10, 10, 100, 100, 1000, 1000};
    const QList<double> y = {0.29, 0.51, 0.3, 0.7, 1.9, 2.1, 2.9, 3.0};
    const QList<unsigned char> reps = {2, 2, 2, 2};
    const QList<double> bases = {0.4, 0.51, 0.3, 0.7, 1.9, 2.1, 2.9, 3.0};
    std::unique_ptr<CurveFit> model = newModel(type);
    model->CacheStandardSamplesInfo(y, y, y, x, reps);
    QCOMPARE(model->FitLogisticCurves(y, x, 10, 1, 0.5), 0);

    // p[0] = -1 places a 0.1 above the lowest bottom; the formula runs from a at zero
    // concentration to p[1] at large concentration.
    double p[5] = {-1.0, 3.1, 20, 1.1, 0.8};
    const double a = CurveFit5PLStdFormula::g_lowestBottom + std::pow(10.0, p[0]);
    // Type 14 holds asymmetry at 1 whatever p[4] says.
    const double e = type == SC_StdFormula4PL ? 1.0 : p[4];
    double expected = 0;
    for (int i = 0; i < x.size(); ++i) {
        const double f = p[1] + (a - p[1]) / std::pow(1 + std::pow(x.at(i) / p[2], p[3]), e);
        expected += (f - y.at(i)) * (f - y.at(i)) / ((bases.at(i) + 1e-10) * (bases.at(i) + 1e-10));
    }
    QUORIN_COMPARE_NUM(CurveFit5PLStdFormula::nm_lc5p_func(p), expected, 1e-13, 0);
}

void tst_Models::stdFormulaFixedAsymmetry()
{
    std::unique_ptr<CurveFit> model = fittedRising(SC_StdFormula4PL, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    QCOMPARE(e, 1.0);
    // Evaluation follows top + (bottom - top) / (1 + (x / c)^b) to 1e-14 relative.
    for (double x : {0.5, 30.0, 2000.0})
        QUORIN_COMPARE_NUM(model->EvaluateFittedModel(x), top + (bottom - top) / (1 + std::pow(x / c, b)), 1e-14, 0);

    // The objective ignores the asymmetry entry for type 14.
    double p[5] = {1.0, 20000, 300, 1.2, 1.0};
    double q[5] = {1.0, 20000, 300, 1.2, 3.0};
    QCOMPARE(CurveFit5PLStdFormula::nm_lc5p_func(p), CurveFit5PLStdFormula::nm_lc5p_func(q));
}

void tst_Models::stdFormulaZeroConcentrationIsBottom_data()
{
    stdFormulaWeightBasisAtThreshold_data();
}

void tst_Models::stdFormulaZeroConcentrationIsBottom()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    double top = 0, bottom = 0, c = 0, b = 0, e = 0;
    model->GetCurveParameters(top, bottom, c, b, e);
    // With a positive slope (0 / c)^b is 0, so the curve at zero concentration is exactly the
    // bottom.
    QVERIFY(b > 0);
    QCOMPARE(model->EvaluateFittedModel(0), bottom);
}

void tst_Models::logLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("mConc");
    QTest::addColumn<QStringList>("lines");
    // N: any number as the log writes it.
    const QString n = QStringLiteral("[-+0-9.e]+");
    // Each N in a template becomes the number pattern; text is taken by value, so the literal is
    // untouched.
    auto line = [&](QString text) { return text.replace(QLatin1String("N"), n); };
    // Shared tail of every initial-values line: the passed mid concentration, ratio 1, the mid
    // response, 2000 iterations and the type's tolerance.
    const QString blend = QStringLiteral(" Cm=30 mRatio=1 mDEP=N maxIters=2000 maxTol=");
    // The straight line writes one entry: the simplex result, the closed-form line and their
    // differences.
    QTest::newRow("straight line") << int(SC_Linear) << 30.0
                                   << QStringList{line(QStringLiteral(
                                          "CurveFitLinear::FitLogisticCurves fitted min value N tol N iters \\d+"
                                          " nm_intercept=N nm_slope=N\n closed form cf_slope=N cf_intercept=N\n"
                                          " Absolute difference: slope diff=N intercept diff=N"))};
    QTest::newRow("robust 4PL") << int(SC_Robust4PL) << 30.0
                                << QStringList{line(QStringLiteral("CurveFitRobust4PL::FitLogisticCurves initial values: "
                                                                   "yBot=N Bot=N Top=N EC50DE=N sDE=1") + blend + "1e-05"),
                                               line(QStringLiteral("CurveFitRobust4PL::FitLogisticCurves fitted min value N"
                                                                   " tol N iters \\d+ LowestB=N CalBot=N Bot=N Top=N"
                                                                   " EC50DEP=N sDEP=N"))};
    // Without a mid concentration the start mid-point is a third of the
    // concentration of the largest response (8000).
    QTest::newRow("robust 5PL, mConc 0")
        << int(SC_Robust5PL) << 0.0
        << QStringList{line(QStringLiteral("CurveFitRobust5PL::FitLogisticCurves initial values: yBot=N Bot=N Top=N"
                                           " EC50DE=2666.67 sDE=1 aDE=1 Cm=0 mRatio=1 mDEP=N maxIters=2000 maxTol=1e-07")),
                       line(QStringLiteral("CurveFitRobust5PL::FitLogisticCurves fitted min value N tol N iters \\d+"
                                           " LowestB=N CalBot=N Bot=N Top=N EC50DEP=N sDEP=N aDEP=N"))};
    QTest::newRow("two-component 4PL")
        << int(SC_TwoComponent4PL) << 30.0
        << QStringList{line(QStringLiteral("CurveFit4PL::FitLogisticCurves initial values: yBot=N Bot=N Top=N"
                                           " EC50DE=N sDE=1 sEP=1") + blend + "1e-05"),
                       line(QStringLiteral("CurveFit4PL::FitLogisticCurves fitted min value N tol N iters \\d+"
                                           " LowestB=N CalBot=N Bot=N Top=N EC50DE=N sDE=N EC50EP=N sEP=N"))};
    QTest::newRow("two-component 5PL")
        << int(SC_TwoComponent5PL) << 30.0
        << QStringList{line(QStringLiteral("CurveFit5PL::FitLogisticCurves fitted initials: yBot=N Bot=N Top=N"
                                           " EC50DE=N sDE=1 aDE=1 sEP=1 aEP=1") + blend + "1e-05"),
                       line(QStringLiteral("CurveFit5PL::FitLogisticCurves fitted min N tol N iters \\d+"
                                           " LowestB=N CalBot=N Bot=N Top=N EC50DE=N sDE=N aDE=N EC50EP=N sEP=N aEP=N"))};
    // Both standard-formula types start with aDE=1; only the free-asymmetry type may end with an
    // aDEP other than 1.
    QTest::newRow("standard formula, fixed asymmetry")
        << int(SC_StdFormula4PL) << 30.0
        << QStringList{line(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves initial values: yBot=N Bot=N"
                                           " Top=N EC50DE=N sDE=1 aDE=1") + blend + "1e-05"),
                       line(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves fitted min value N tol N"
                                           " iters \\d+ LowestB=N CalBot=N Bot=N Top=N EC50DEP=N sDEP=N aDEP=1"))};
    QTest::newRow("standard formula, free asymmetry")
        << int(SC_StdFormula5PL) << 30.0
        << QStringList{line(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves initial values: yBot=N Bot=N"
                                           " Top=N EC50DE=N sDE=1 aDE=1") + blend + "1e-07"),
                       line(QStringLiteral("CurveFit5PLStdFormula::FitLogisticCurves fitted min value N tol N"
                                           " iters \\d+ LowestB=N CalBot=N Bot=N Top=N EC50DEP=N sDEP=N aDEP=N"))};
}

void tst_Models::logLines()
{
    QFETCH(int, type);
    QFETCH(double, mConc);
    QFETCH(QStringList, lines);
    // The log goes to a temporary directory removed when the test ends.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("fit.log"));
    // Opening the logger at that path before the fit captures the fit's lines.
    QVERIFY(AlgLogger::GetAlgLogger(path));
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params, mConc);
    // Deleting the logger ends logging before the file is read.
    delete AlgLogger::GetAlgLogger();
    QVERIFY(model);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    QString expected;
    // Each expected line follows its own ": [Info] " marker and is followed by a newline and the
    // next line's prefix up to that marker.
    for (QString const &text : lines)
        expected += QStringLiteral(": \\[Info\\] ") + text + QStringLiteral("\n[^\n]*");
    // chopped(6) removes the six characters of the final newline-and-prefix pattern, so with ^ and
    // $ the log must hold exactly these lines, in order, each after a free prefix.
    const QRegularExpression pattern(QStringLiteral("^[^\n]*") + expected.chopped(6) + QStringLiteral("$"));
    QVERIFY2(pattern.match(log).hasMatch(), qPrintable(log));
}

void tst_Models::objectivesDoNotAllocate_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("straight line") << int(SC_Linear);
    for (int type : kLogisticTypes)
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type;
}

void tst_Models::objectivesDoNotAllocate()
{
    QFETCH(int, type);
    std::unique_ptr<CurveFit> model = fittedRising(type, &m_params);
    QVERIFY(model);
    const Objective objective = objectiveOf(type);
    // Eight entries cover the longest parameter vector; shorter objectives read a prefix.
    double p[8] = {1.0, 20000, 300, 1.2, 1.0, 250, 1.1, 1.0};
    double sum = 0;

    // The counter sees a container's allocation (a sanitizer build counts
    // operator new only).
    TestSupport::startCountingAllocations();
    // A growing QList must register, showing the counter works before a zero count below can mean
    // anything.
    QList<double> grown;
    grown.append(1);
    // When the counter misses malloc, an operator new allocation is added so the check still sees
    // one.
    if (!TestSupport::countsMalloc())
        std::make_unique<double>(1.0).reset();
    QVERIFY(TestSupport::stopCountingAllocations() > 0);

    // Copies share the class-wide lists while the objective runs, so a write
    // access there would detach them and allocate.
    const QList<QList<double>> shared{CurveFit::g_xConc, CurveFit::g_yDEPp, CurveFitLinear::g_yWeights,
                                      CurveFitRobust4PL::g_yWeights, CurveFitRobust5PL::g_yWeights,
                                      CurveFit4PL::g_yWeights, CurveFit5PL::g_yWeights,
                                      CurveFit5PLStdFormula::g_yWeights};
    TestSupport::startCountingAllocations();
    // Changing the top each call keeps the calls distinct; the finite sum shows each returned a
    // number.
    for (int i = 0; i < 1000; ++i) {
        p[1] += 0.01;
        sum += objective(p);
    }
    const long allocations = TestSupport::stopCountingAllocations();
    QVERIFY(std::isfinite(sum));
    QCOMPARE(allocations, 0L);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_Models)
#include "tst_models.moc"
