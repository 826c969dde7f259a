#include "CurveFit5PLStdFormula.h"
#include "CurveFitRobust4PL.h"
#include "CurveFitRobust5PL.h"
#include "CurveFitUni4PL.h"
#include "CurveFitUni5PL.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

// The simplex fits against the best optimum SciPy finds from many starts on
// generated standard sets (tests/fitcorpus/make_fit_corpus.py): the fits
// must reach the optimum of the objective, not a point on a bound or a stall
// of the simplex, on the range of curves labs meet.
class tst_FitCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reachesOptimum_data();
    void reachesOptimum();

private:
    QJsonArray m_sets;
};

namespace {

// One generated set as the default configuration blends it: ascending
// concentrations, a blank at min(0.001, smallest positive / 100), the
// responses as measured, replicate counts lowest level first.
struct Standards {
    QList<double> x;
    QList<double> y;
    QList<unsigned char> reps;
    QList<int> level;
};

Standards blended(QJsonObject const &set)
{
    QJsonArray concs = set.value(QStringLiteral("concs_highest_first")).toArray();
    QJsonArray responses = set.value(QStringLiteral("responses_highest_first")).toArray();
    double smallest = 1e300;
    for (QJsonValue const &c : concs) {
        if (c.toDouble() > 0)
            smallest = std::min(smallest, c.toDouble());
    }
    const double zero = std::min(0.001, smallest / 100);
    Standards s;
    for (qsizetype k = concs.size() - 1; k >= 0; --k) {
        const double c = concs.at(k).toDouble();
        const QJsonArray level = responses.at(k).toArray();
        for (QJsonValue const &r : level) {
            s.x << (c == 0 ? zero : c);
            s.y << r.toDouble();
            s.level << int(s.reps.size());
        }
        s.reps << static_cast<unsigned char>(level.size());
    }
    return s;
}

// The objective the fits minimise, computed here from the model's own curve:
// least squares weighted by 1 / basis^2 (the response, its level mean below
// 0.3), or absolute deviations by 1 / basis (the level median).
double objectiveOf(CurveFit &model, Standards const &s, bool robust)
{
    const qsizetype n = s.y.size();
    double total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QList<double> level;
        for (qsizetype j = 0; j < n; ++j) {
            if (s.level.at(j) == s.level.at(i))
                level << s.y.at(j);
        }
        std::sort(level.begin(), level.end());
        const qsizetype m = level.size();
        const double median = m % 2 ? level.at(m / 2) : (level.at(m / 2 - 1) + level.at(m / 2)) / 2;
        double mean = 0;
        for (double v : level)
            mean += v / double(m);
        const double r = model.EvaluateFittedModel(s.x.at(i)) - s.y.at(i);
        if (robust) {
            total += std::fabs(r) / (median + 1e-10);
        } else {
            const double basis = (s.y.at(i) < 0.3 ? mean : s.y.at(i)) + 1e-10;
            total += r * r / (basis * basis);
        }
    }
    return total;
}

std::unique_ptr<CurveFit> modelOf(int type)
{
    switch (type) {
    case SC_Uni4PL:
        return std::make_unique<CurveFitUni4PL>();
    case SC_Uni5PL:
        return std::make_unique<CurveFitUni5PL>();
    case SC_Robust4PL:
        return std::make_unique<CurveFitRobust4PL>();
    case SC_Robust5PL:
        return std::make_unique<CurveFitRobust5PL>();
    default:
        return std::make_unique<CurveFit5PLStdFormula>();
    }
}

} // namespace

void tst_FitCorpus::initTestCase()
{
    QFile file(TestSupport::testDataPath(QStringLiteral("/fitcorpus/fit_corpus.json")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    m_sets = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("sets")).toArray();
    QVERIFY(m_sets.size() >= 200);
}

void tst_FitCorpus::reachesOptimum_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("tolerance");
    QTest::addRow("uni-4pl") << int(SC_Uni4PL) << 1e-4;
    QTest::addRow("uni-5pl") << int(SC_Uni5PL) << 1e-4;
    QTest::addRow("robust-4pl") << int(SC_Robust4PL) << 1e-3;
    QTest::addRow("robust-5pl") << int(SC_Robust5PL) << 1e-3;
    QTest::addRow("std-formula-4pl") << int(SC_StdFormula4PL) << 1e-4;
    QTest::addRow("std-formula-5pl") << int(SC_StdFormula5PL) << 1e-4;
}

// Each type reaches SciPy's best objective within its tolerance on at least
// 99 % of the sets and never lands above 1.01 x it; where it does reach it,
// the concentrations a least-squares curve gives between 5 % and 95 % of its
// height agree with SciPy's curve within 1 % on at least 99 % of the sets.
void tst_FitCorpus::reachesOptimum()
{
    QFETCH(int, type);
    QFETCH(double, tolerance);
    const bool robust = type == SC_Robust4PL || type == SC_Robust5PL;
    const bool five = type == SC_Uni5PL || type == SC_Robust5PL || type == SC_StdFormula5PL;
    // As the facade configures the fits by default.
    const double maxTol = five ? 1e-7 : 1e-5;
    const CF_WeightMode mode = robust ? CF_WeightInverseY : CF_WeightInverseYSquared;

    int misses = 0;
    int farMisses = 0;
    int curveMisses = 0;
    QStringList report;
    for (QJsonValue const &value : std::as_const(m_sets)) {
        const QJsonObject set = value.toObject();
        const QString name = set.value(QStringLiteral("name")).toString();
        const QJsonObject reference = set.value(QStringLiteral("fits")).toObject().value(QString::number(type)).toObject();
        const double best = reference.value(QStringLiteral("objective")).toDouble();
        const Standards s = blended(set);

        std::unique_ptr<CurveFit> model = modelOf(type);
        QCOMPARE(model->Initialization(mode, static_cast<SCTypes>(type), 2000, maxTol), 0);
        model->CacheStandardSamplesInfo(s.y, s.y, s.y, s.x, s.reps);
        const double mDEP = *std::max_element(s.y.cbegin(), s.y.cend());
        QCOMPARE(model->FitLogisticCurves(s.y, s.x, s.x.last(), 1, mDEP), 0);
        const double ours = objectiveOf(*model, s, robust);
        const double ratio = ours / best;
        // Noise-free sets have an optimum near 0, where the ratio says
        // nothing: below 1e-12 in squared relative residuals, 1e-9 in
        // absolute ones, both fits are exact.
        if (ratio > 1 + tolerance && ours - best > (robust ? 1e-9 : 1e-12)) {
            ++misses;
            if (ratio > 1.01)
                ++farMisses;
            report << QStringLiteral("%1 objective ratio %2 (ours %3, SciPy %4)")
                          .arg(name)
                          .arg(ratio, 0, 'g', 8)
                          .arg(ours, 0, 'g', 8)
                          .arg(best, 0, 'g', 8);
            continue;
        }
        // Absolute deviations have flat directions: curves of one objective
        // value may differ, so only the least-squares curves are compared.
        if (robust)
            continue;
        double worst = 0;
        double worstResponse = 0;
        for (QJsonValue const &pairValue : reference.value(QStringLiteral("backcalc")).toArray()) {
            const QJsonArray pair = pairValue.toArray();
            double conc = 0;
            model->ConcentrationByFittedCurve(pair.at(0).toDouble(), conc);
            const double expected = pair.at(1).toDouble();
            const double deviation = std::fabs(conc - expected) / std::fabs(expected);
            if (!(deviation <= worst)) {
                worst = deviation;
                worstResponse = pair.at(0).toDouble();
            }
        }
        if (!(worst <= 0.01)) {
            ++curveMisses;
            report << QStringLiteral("%1 concentration at response %2 off by %3 %")
                          .arg(name)
                          .arg(worstResponse)
                          .arg(100 * worst, 0, 'g', 3);
        }
    }
    for (QString const &line : std::as_const(report))
        qInfo("miss: %s", qPrintable(line));

    // Known shortfalls, each set listed above when the test runs:
    // - 5PL: two optima lie on the mirrored branch (A above D, negative
    //   slope: the asymmetry bends the other end), which no start of the fit
    //   reaches; one of them is 1.1 % above. (A start there would move the
    //   fits of many more sets to that branch, where SciPy did not search.)
    //   On one set (set182) the curve differs by 4 % at an objective lower
    //   than SciPy's: the optimum runs off along a flat valley (slope
    //   growing, asymmetry shrinking towards 0), where any two points of
    //   equal objective give different curves.
    // - robust 5PL: the same two sets (set038 1.015 x, set170 1.034 x) have
    //   their optimum of absolute deviations on the mirrored branch too.
    QEXPECT_FAIL("uni-5pl", "optimum on the mirrored branch (set038, 1.011 x)", Continue);
    QEXPECT_FAIL("robust-5pl", "optimum on the mirrored branch (set038 1.015 x, set170 1.034 x)", Continue);
    QVERIFY2(farMisses == 0, qPrintable(QStringLiteral("%1 sets above 1.01 x the optimum").arg(farMisses)));
    QVERIFY2(misses * 100 <= m_sets.size(),
             qPrintable(QStringLiteral("%1 misses of %2 sets").arg(misses).arg(m_sets.size())));
    QVERIFY2(curveMisses * 100 <= m_sets.size(),
             qPrintable(QStringLiteral("%1 curves off of %2 sets").arg(curveMisses).arg(m_sets.size())));
}

QTEST_GUILESS_MAIN(tst_FitCorpus)
#include "tst_fitcorpus.moc"
