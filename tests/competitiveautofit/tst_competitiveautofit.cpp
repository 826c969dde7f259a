#include "QuantitativeAnalysis.h"

#include "AlgConfig.h"
#include "AlgLogger.h"
#include "CurveFit.h"
#include "WeightedResiduals.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace {

using Counts = QList<int>;

QList<unsigned char> toReps(Counts const &counts)
{
    QList<unsigned char> reps;
    for (int c : counts)
        reps.append(static_cast<unsigned char>(c));
    return reps;
}

// Standards as the program passes them: highest concentration first, the
// blank last, one replicate count per level.
struct Standards {
    QList<double> yResps;
    QList<double> xCs;
    QList<unsigned char> reps;
};

// A falling four-parameter logistic: the response drops from the top at
// zero concentration towards the bottom.
double falling(double x)
{
    const double top = 25000;
    const double bottom = 50;
    const double mid = 120;
    const double hill = 1.1;
    return top + (bottom - top) / (1 + std::pow(mid / (x + 1e-10), hill));
}

// Noise-free standards in 2-fold dilution from 1000, the last level the
// blank; every replicate of a level carries the curve's exact response.
Standards dilution(Counts const &counts)
{
    Standards s;
    double conc = 1000;
    for (qsizetype level = 0; level < counts.size(); ++level) {
        const double x = level == counts.size() - 1 ? 0 : conc;
        for (int r = 0; r < counts.at(level); ++r) {
            s.yResps << falling(x);
            s.xCs << x;
        }
        s.reps << static_cast<unsigned char>(counts.at(level));
        conc /= 2;
    }
    return s;
}

// The fixtures, each named for the decision it shows.

// Eight levels of three: the fits reach the lowest non-blank level at once.
Standards clean()
{
    return dilution({3, 3, 3, 3, 3, 3, 3, 3});
}

// One gross outlier (x0.7) in the lowest non-blank level, a level of three:
// the quartile test flags it and the global removal takes it.
Standards grossOutlier()
{
    Standards s = clean();
    s.yResps[19] *= 0.7;
    return s;
}

// Nine non-blank standards leave no global removal: the pruning next to the
// LLOQ level drops the planted replicate.
Standards prunedReplicate()
{
    Standards s = dilution({1, 1, 1, 3, 3, 2});
    s.yResps[7] *= 1.5;
    return s;
}

// A level of four made of two identical pairs (v, v) and (1.6v, 1.6v): each
// pair maps to its later index, and pruning drops both of the second pair.
Standards duplicatePairs()
{
    Standards s = dilution({1, 1, 1, 2, 4, 2});
    const double v = s.yResps[5];
    s.yResps[6] = v;
    s.yResps[7] = 1.6 * v;
    s.yResps[8] = 1.6 * v;
    return s;
}

// The highest level fully quenched: its mean response is 0, so its
// weighted residuals divide by zero.
Standards zeroTop()
{
    Standards s = clean();
    s.yResps[0] = s.yResps[1] = s.yResps[2] = 0;
    return s;
}

// The highest level's responses cancel: a mean of 0 with non-zero members.
Standards cancellingTop()
{
    Standards s = clean();
    s.yResps[0] = 300;
    s.yResps[1] = -300;
    s.yResps[2] = 0;
    return s;
}

Standards fixture(QString const &name)
{
    if (name == QLatin1String("grossOutlier"))
        return grossOutlier();
    if (name == QLatin1String("prunedReplicate"))
        return prunedReplicate();
    if (name == QLatin1String("duplicatePairs"))
        return duplicatePairs();
    if (name == QLatin1String("zeroTop"))
        return zeroTop();
    if (name == QLatin1String("cancellingTop"))
        return cancellingTop();
    return clean();
}

// The standards without the given input positions.
Standards without(Standards const &s, QList<int> const &removed)
{
    Standards reduced;
    qsizetype start = 0;
    for (unsigned char count : s.reps) {
        int kept = 0;
        for (qsizetype i = start; i < start + count; ++i) {
            if (removed.contains(static_cast<int>(i)))
                continue;
            reduced.yResps << s.yResps.at(i);
            reduced.xCs << s.xCs.at(i);
            ++kept;
        }
        reduced.reps << static_cast<unsigned char>(kept);
        start += count;
    }
    return reduced;
}

// The lowest concentration of the level just above the blank.
double targetOf(Standards const &s)
{
    return s.xCs.at(s.xCs.size() - s.reps.last() - 1);
}

// Every output of one competitive fit.
struct Fit {
    int status = 99;
    QList<double> backCalcConcs;
    QList<QPointF> curve;
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
    QList<double> cvList;
    QList<double> recoveryList;
};

Fit fitOnce(QuantitativeAnalysis &qa, QString const &id, Standards const &s, SCTypes type, int nPoints = 50)
{
    Fit f;
    f.status = qa.fitStandardCurveCIA(id, s.yResps, s.xCs, s.reps, type, nPoints, f.backCalcConcs, f.curve,
                                      f.rSquared, f.lloq, f.slope, f.lod, f.cvList, f.recoveryList);
    return f;
}

// The outputs of one automatic fit, pre-set to values no call writes.
struct AutoFit {
    int status = 99;
    SCTypes type = SC_Linear;
    QList<QPointF> curve{{-7, -7}};
    QList<int> outliers{42};
    double rSquared = 77;
    double lloq = 77;
    double slope = 77;
    double lod = 77;
};

AutoFit autoFitCIA(QuantitativeAnalysis &qa, QString const &id, Standards const &s)
{
    AutoFit a;
    a.status = qa.autoFitStandardCurveCIA(id, s.yResps, s.xCs, s.reps, 50, a.type, a.curve, a.outliers, a.rSquared,
                                          a.lloq, a.slope, a.lod);
    return a;
}

AutoFit autoFit(QuantitativeAnalysis &qa, QString const &id, Standards const &s)
{
    AutoFit a;
    a.status = qa.autoFitStandardCurve(id, s.yResps, s.xCs, s.reps, 50, a.type, a.curve, a.outliers, a.rSquared,
                                       a.lloq, a.slope, a.lod);
    return a;
}

// The model selection over all standards, as the automatic fit's first fit.
AutoFit selectAll(QuantitativeAnalysis &qa, QString const &id, Standards const &s)
{
    AutoFit a;
    QString fittedID;
    a.status = qa.optFitWLSCIA(id, s.yResps, s.xCs, s.reps, 50, fittedID, a.type, a.curve, a.rSquared, a.lloq,
                               a.slope, a.lod);
    delete qa.m_curveFits.take(fittedID);
    return a;
}

// Sets the competitive candidate table for one test and puts it back
// afterwards.
class TableGuard
{
public:
    TableGuard()
    {
        std::copy(std::begin(AutoFitCurvesCIA), std::end(AutoFitCurvesCIA), m_table);
        m_count = AutoFitCurvesCIANum;
    }
    ~TableGuard()
    {
        std::copy(std::begin(m_table), std::end(m_table), AutoFitCurvesCIA);
        AutoFitCurvesCIANum = m_count;
    }

private:
    SCTypes m_table[2];
    int m_count;
};

QStringList keysStartingWith(QuantitativeAnalysis const &qa, QString const &prefix)
{
    QStringList keys;
    for (auto it = qa.m_curveFits.cbegin(); it != qa.m_curveFits.cend(); ++it) {
        if (it.key().startsWith(prefix))
            keys << it.key();
    }
    return keys;
}

QString banner(QString const &words)
{
    return QStringLiteral("\n") + QString(21, QLatin1Char('*')) + words + QString(57, QLatin1Char('*'))
        + QStringLiteral("\n");
}

const QString kAutoBase = QStringLiteral("AFautoCIAInternalTemp$@!");
const QString kOutlierBase = QStringLiteral("identifyCurveOutliersCIA$autoInternalTemp$@!");

} // namespace

class tst_CompetitiveAutofit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void budgets_data();
    void budgets();
    void globalRemovalRule_data();
    void globalRemovalRule();

    void bannersAndIdentifiers_data();
    void bannersAndIdentifiers();
    void searches_data();
    void searches();
    void searchBudgets_data();
    void searchBudgets();
    void twinsServeFallingStandards_data();
    void twinsServeFallingStandards();
    void acceptedAtOnce();
    void firstFitWithoutLLOQ_data();
    void firstFitWithoutLLOQ();
    void failuresLeaveNoWorkingCurves_data();
    void failuresLeaveNoWorkingCurves();
    void singleLevel();
    void zeroMeanLevel_data();
    void zeroMeanLevel();
    void duplicatePairsGetDistinctIdentifiers();
    void modelUnderCallerIdReplaced_data();
    void modelUnderCallerIdReplaced();

private:
    // No working curve of a search is left under base, and the curve kept
    // under "keep" before the search is still the same one.
    void verifyCleanMap(QString const &base, CurveFit *kept);
    // The model kept under id gives the curve's responses.
    void verifyModelDescribes(QString const &id, QList<QPointF> const &curve);
    QString logText() const;

    std::unique_ptr<QTemporaryDir> m_home;
    QuantitativeAnalysisParams m_params;
    std::unique_ptr<QuantitativeAnalysis> m_qa;
};

void tst_CompetitiveAutofit::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// A fresh home (the log lives below it) and an initialised facade with its
// log on, for every case.
void tst_CompetitiveAutofit::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    m_params = QuantitativeAnalysisParams();
    QString error;
    const QString config = TestSupport::signedConfigCopy(
        TestSupport::testDataPath(QStringLiteral("/competitiveautofit/alg_config.json")), *m_home, QString(), &error);
    QVERIFY2(!config.isEmpty(), qPrintable(error));
    m_qa = std::make_unique<QuantitativeAnalysis>();
    QVERIFY(m_qa->initialize(config, &m_params, true));
}

void tst_CompetitiveAutofit::cleanup()
{
    m_qa.reset();
    AlgConfig::CleanAlgConfigObj();
    delete AlgLogger::GetAlgLogger();
    m_home.reset();
}

QString tst_CompetitiveAutofit::logText() const
{
    return TestSupport::fileTextFrom(TestSupport::soleLogPath(QStringLiteral("*--competitiveautofit.log")));
}

void tst_CompetitiveAutofit::verifyCleanMap(QString const &base, CurveFit *kept)
{
    QVERIFY2(keysStartingWith(*m_qa, base).isEmpty(), qPrintable(m_qa->m_curveFits.keys().join(QLatin1Char(' '))));
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("keep")), kept);
}

void tst_CompetitiveAutofit::verifyModelDescribes(QString const &id, QList<QPointF> const &curve)
{
    QList<double> xs;
    for (QPointF const &p : curve)
        xs << p.x();
    QList<double> ys;
    QCOMPARE(m_qa->evaluateFittedModel(id, xs, ys), 0);
    QCOMPARE(ys.size(), curve.size());
    for (qsizetype i = 0; i < curve.size(); ++i)
        QUORIN_COMPARE_NUM(ys.at(i), curve.at(i).y(), 1e-12, 1e-12);
}

// A quarter of the non-blank standards (rounded up) in all, a tenth (rounded
// down, at most the candidates) globally, the rest by pruning.
void tst_CompetitiveAutofit::budgets_data()
{
    QTest::addColumn<int>("nonblank");
    QTest::addColumn<int>("candidates");
    QTest::addColumn<int>("maxRemovals");
    QTest::addColumn<int>("global");
    QTest::addColumn<int>("local");

    QTest::newRow("20-nonblank-5-candidates") << 20 << 5 << 5 << 2 << 3;
    QTest::newRow("9-nonblank") << 9 << 3 << 3 << 0 << 3;
    QTest::newRow("21-nonblank-1-candidate") << 21 << 1 << 6 << 1 << 5;
    QTest::newRow("21-nonblank-no-candidate") << 21 << 0 << 6 << 0 << 6;
    QTest::newRow("no-nonblank") << 0 << 2 << 0 << 0 << 0;
}

void tst_CompetitiveAutofit::budgets()
{
    QFETCH(int, nonblank);
    QFETCH(int, candidates);
    QFETCH(int, maxRemovals);
    QFETCH(int, global);
    QFETCH(int, local);

    WeightedResiduals test;
    for (int i = 0; i < candidates; ++i) {
        test.weighted << 1.0 + i;
        test.candidates << i;
    }
    const WeightedResiduals::Budgets b = test.budgets(nonblank);
    QCOMPARE(b.maxRemovals, maxRemovals);
    QCOMPARE(b.global, global);
    QCOMPARE(b.local, local);
}

// Responses of 1 make each weighted residual |1 - fitted|; the fence is
// worked out by hand from the sorted values (Q1 at n/4, Q3 at 3n/4).
void tst_CompetitiveAutofit::globalRemovalRule_data()
{
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QList<double>>("fitted");
    QTest::addColumn<int>("tries");
    QTest::addColumn<QList<int>>("candidates");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<Counts>("workCounts");

    // Residuals 0.01 0.02 0.02 0.03 | 0.02 0.01 0.5 0.02: Q1 0.02, Q3 0.03,
    // fence 0.045; only index 6 lies beyond.
    QTest::newRow("fence-example") << Counts{4, 4} << QList<double>{0.99, 0.98, 0.98, 0.97, 0.98, 0.99, 0.5, 0.98} << 1
                                   << QList<int>{6} << QList<int>{6} << Counts{4, 3};
    // Q1 = Q3 = 0.25, so the fence is 0.25: the residuals equal to it are
    // no candidates, only 0.75 at index 3 is.
    QTest::newRow("equal-to-fence-no-candidate")
        << Counts{8} << QList<double>{0.75, 0.75, 0.75, 0.25, 0.75, 0.75, 0.75, 0.75} << 1 << QList<int>{3}
        << QList<int>{3} << Counts{7};
    // Index 1 lies in a level of two: skipped, and its try is used up.
    QTest::newRow("level-of-two-never-reduced")
        << Counts{2, 4, 4} << QList<double>{1, 0.2, 1, 1, 1, 1, 1, 1, 0.6, 1} << 2 << QList<int>{1, 8}
        << QList<int>{8} << Counts{2, 4, 3};
    // Two candidates in one level of three: the larger goes, then the level
    // keeps two and the second stays.
    QTest::newRow("level-of-three-loses-one")
        << Counts{3, 9} << QList<double>{0.3, 1, 0.2, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 2 << QList<int>{0, 2}
        << QList<int>{2} << Counts{2, 9};
    // Only the first `tries` candidates, largest first, are tried.
    QTest::newRow("tries-limit") << Counts{5, 5} << QList<double>{1, 1, 0.7, 1, 1, 1, 1, 0.4, 1, 1} << 1
                                 << QList<int>{2, 7} << QList<int>{7} << Counts{5, 4};
}

void tst_CompetitiveAutofit::globalRemovalRule()
{
    QFETCH(Counts, counts);
    QFETCH(QList<double>, fitted);
    QFETCH(int, tries);
    QFETCH(QList<int>, candidates);
    QFETCH(QList<int>, removed);
    QFETCH(Counts, workCounts);

    const QList<double> ones(fitted.size(), 1.0);
    const QList<unsigned char> reps = toReps(counts);
    WeightedResiduals test;
    QCOMPARE(test.compute(*m_qa, ones, reps, fitted), 0);
    QCOMPARE(test.candidates, candidates);
    QList<unsigned char> work = reps;
    QCOMPARE(test.removeLargest(*m_qa, reps, static_cast<int>(ones.size()), tries, work), removed);
    QCOMPARE(work, toReps(workCounts));
}

void tst_CompetitiveAutofit::bannersAndIdentifiers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("firstFit");

    QTest::newRow("automatic-fit")
        << "auto" << "autoFitStandardCurveCIA: STARTING" << 113
        << "Stat for fitted scType: 16 for scID=AFautoCIAInternalTemp$@!-firstFit_0_type_16 ";
    QTest::newRow("outlier-search") << "identify" << "autoFitStandardCurve: STARTING" << 110
                                    << "Stat for fitted scType: 17 for scID="
                                       "identifyCurveOutliersCIA$autoInternalTemp$@!-firstFit ";
}

void tst_CompetitiveAutofit::bannersAndIdentifiers()
{
    QFETCH(QString, operation);
    QFETCH(QString, words);
    QFETCH(int, length);
    QFETCH(QString, firstFit);

    const Standards s = grossOutlier();
    QString expected = banner(words);
    QCOMPARE(expected.size(), length);
    if (operation == QLatin1String("auto")) {
        QCOMPARE(autoFitCIA(*m_qa, QStringLiteral("AF"), s).status, 0);
        expected += QStringLiteral(" AutoFitCurvesCIANum=2 curvetype[0]=16 curvetype[1]=17\n");
    } else {
        QList<int> outliers;
        QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA5PL, outliers), 0);
        expected += QStringLiteral("\n");
    }
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[Info] ") + expected));
    QVERIFY2(log.contains(firstFit), qPrintable(firstFit));
}

// Each search finds the planted standard; the automatic fit then reaches the
// lowest non-blank level, below the LLOQ of all standards, with exactly
// what an independent fit of the standards without it gives.
void tst_CompetitiveAutofit::searches_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("globalFit");
    QTest::addColumn<QString>("foundBy");

    QTest::newRow("global-removal-finds-outlier") << "grossOutlier" << QList<int>{19} << "-gOLs=1" << "-gOLs=1";
    // Nine non-blank: nothing may go globally, yet the refit runs with 0.
    QTest::newRow("pruning-drops-replicate") << "prunedReplicate" << QList<int>{7} << "-gOLs=0" << "-locOLs7";
}

void tst_CompetitiveAutofit::searches()
{
    QFETCH(QString, fixtureName);
    QFETCH(QList<int>, expected);
    QFETCH(QString, globalFit);
    QFETCH(QString, foundBy);

    const Standards s = fixture(fixtureName);
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_CIA4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QCOMPARE(outliers, expected);
    verifyCleanMap(kOutlierBase, kept);

    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, expected);
    QCOMPARE(a.lloq, targetOf(s));
    verifyCleanMap(kAutoBase, kept);
    QCOMPARE(m_qa->m_curveFits.count(QStringLiteral("AF")), 1);

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("for scID=") + kOutlierBase + globalFit + QLatin1Char(' ')));
    QVERIFY(log.contains(QStringLiteral("for scID=") + kAutoBase + globalFit + QLatin1Char('_')));
    // The refit that reached the target.
    QVERIFY(log.contains(QStringLiteral(",final scID=") + kOutlierBase + foundBy + QStringLiteral(" curveType=")));
    QVERIFY(log.contains(QStringLiteral(",with golopt ID=") + kAutoBase + foundBy + QLatin1Char('_')));

    const AutoFit all = selectAll(*m_qa, QStringLiteral("all"), s);
    QCOMPARE(all.status, 0);
    QVERIFY2(all.lloq == -1 || all.lloq > a.lloq,
             qPrintable(QStringLiteral("%1 against %2").arg(all.lloq).arg(a.lloq)));

    const Fit reduced = fitOnce(*m_qa, QStringLiteral("reduced"), without(s, expected), a.type);
    QCOMPARE(reduced.status, 0);
    QCOMPARE(reduced.lloq, a.lloq);
    QCOMPARE(reduced.rSquared, a.rSquared);
    QCOMPARE(reduced.slope, a.slope);
    QCOMPARE(reduced.lod, a.lod);
    QCOMPARE(reduced.curve, a.curve);
    verifyModelDescribes(QStringLiteral("AF"), a.curve);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("AF"))->GetCurveType(), a.type);
}

void tst_CompetitiveAutofit::searchBudgets_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("budgets");

    // 21 non-blank: at most ceil(5.25) = 6; globally floor(2.1) = 2, but
    // the quartile test flags the planted standard alone, so 1 and 5 left.
    QTest::newRow("21-nonblank") << "grossOutlier"
                                 << "nonblank_pts=21 tot std pts=8 max_removals=6 global_ols_rem=1 local_ols=5";
    // Nine non-blank: ceil(2.25) = 3, floor(0.9) = 0.
    QTest::newRow("9-nonblank") << "prunedReplicate"
                                << "nonblank_pts=9 tot std pts=6 max_removals=3 global_ols_rem=0 local_ols=3";
}

void tst_CompetitiveAutofit::searchBudgets()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, budgets);

    const Standards s = fixture(fixtureName);
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QCOMPARE(autoFitCIA(*m_qa, QStringLiteral("AF"), s).status, 0);

    const QString log = logText();
    const QString figures = QStringLiteral("LLOQ=\\S+ RSquared=\\S+ LOD=\\S+ slopeCurve=\\S+ ");
    for (QString const &head : {QStringLiteral("identifyCurveOutliersCIA after first fitStandardCurveCIA: "),
                                QStringLiteral("autoFitStandardCurveCIA after first OptFit: ")}) {
        const QRegularExpression line(QStringLiteral("\\[Info\\] ") + QRegularExpression::escape(head) + figures
                                      + QRegularExpression::escape(budgets) + QStringLiteral(" resid-med=\\S+\n"));
        QVERIFY2(line.match(log).hasMatch(), qPrintable(log.mid(log.indexOf(head), 300)));
    }
}

// The non-competitive entries hand falling standards to the twins and
// return exactly what the twins return.
void tst_CompetitiveAutofit::twinsServeFallingStandards_data()
{
    QTest::addColumn<QString>("fixtureName");

    QTest::newRow("accepted-at-once") << "clean";
    QTest::newRow("global-removal") << "grossOutlier";
    QTest::newRow("pruning") << "prunedReplicate";
}

void tst_CompetitiveAutofit::twinsServeFallingStandards()
{
    QFETCH(QString, fixtureName);

    const Standards s = fixture(fixtureName);
    const AutoFit twin = autoFitCIA(*m_qa, QStringLiteral("T"), s);
    const AutoFit entry = autoFit(*m_qa, QStringLiteral("E"), s);
    QCOMPARE(twin.status, 0);
    QCOMPARE(entry.status, twin.status);
    QCOMPARE(entry.type, twin.type);
    QCOMPARE(entry.curve, twin.curve);
    QCOMPARE(entry.outliers, twin.outliers);
    QCOMPARE(entry.rSquared, twin.rSquared);
    QCOMPARE(entry.lloq, twin.lloq);
    QCOMPARE(entry.slope, twin.slope);
    QCOMPARE(entry.lod, twin.lod);

    for (SCTypes type : {SC_CIA4PL, SC_CIA5PL}) {
        QList<int> twinOutliers{42};
        QList<int> entryOutliers{42};
        QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, type, twinOutliers), 0);
        QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, type, entryOutliers), 0);
        QCOMPARE(entryOutliers, twinOutliers);
    }

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("bCIAssay=1")));
    QVERIFY(!log.contains(QStringLiteral("autoFitStandardCurve: before remove global outliers")));
    QVERIFY(!log.contains(QStringLiteral("identifyCurveOutliers: STARTING")));
}

// A first fit that already reaches the lowest non-blank level ends the
// search: the automatic fit keeps the selection's model under the caller's
// identifier, the outlier search destroys every working model, neither
// touches the outlier list or writes its summary.
void tst_CompetitiveAutofit::acceptedAtOnce()
{
    const Standards s = clean();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_CIA4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));
    // Leftovers of earlier searches go too, destroyed.
    QCOMPARE(fitOnce(*m_qa, kOutlierBase + QStringLiteral("-locOLs3"), s, SC_CIA4PL).status, 0);
    QCOMPARE(fitOnce(*m_qa, kAutoBase + QStringLiteral("-locOLs3"), s, SC_CIA4PL).status, 0);

    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QCOMPARE(outliers, QList<int>{42});
    verifyCleanMap(kOutlierBase, kept);

    const AutoFit all = selectAll(*m_qa, QStringLiteral("all"), s);
    QCOMPARE(all.lloq, targetOf(s));
    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, QList<int>{42});
    QCOMPARE(a.type, all.type);
    QCOMPARE(a.curve, all.curve);
    QCOMPARE(a.rSquared, all.rSquared);
    QCOMPARE(a.lloq, all.lloq);
    QCOMPARE(a.slope, all.slope);
    QCOMPARE(a.lod, all.lod);
    verifyCleanMap(kAutoBase, kept);
    verifyModelDescribes(QStringLiteral("AF"), a.curve);

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurve: found optimal curve with curveType=16 mapLen=")));
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurveCIA: without removing any points, found optimal "
                                        "curve with curveType=")));
    QVERIFY(!log.contains(QStringLiteral("-gOLs=")));
    QVERIFY(!log.contains(QStringLiteral("debug before return")));
}

// Without any LLOQ the selection qualifies no type: the first fit is
// repeated as a single fit of the table's first type under the first-fit
// identifier, and the global refit falls back the same way under its own.
void tst_CompetitiveAutofit::firstFitWithoutLLOQ_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("table-16-17") << 16 << 17;
    QTest::newRow("table-17-16") << 17 << 16;
}

void tst_CompetitiveAutofit::firstFitWithoutLLOQ()
{
    QFETCH(int, first);
    QFETCH(int, second);

    TableGuard guard;
    AutoFitCurvesCIA[0] = static_cast<SCTypes>(first);
    AutoFitCurvesCIA[1] = static_cast<SCTypes>(second);
    // No level passes a CV limit below 0.
    m_params.lloqCvLimit = -1;
    const Standards s = grossOutlier();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_CIA4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));

    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.lloq, -1.0);
    QCOMPARE(a.type, static_cast<SCTypes>(first));
    verifyCleanMap(kAutoBase, kept);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("AF"))->GetCurveType(), static_cast<SCTypes>(first));
    verifyModelDescribes(QStringLiteral("AF"), a.curve);
    QVERIFY(!m_qa->m_curveFits.contains(QString()));

    const QString type = QString::number(first);
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurveCIA: Redo the first fit for: ") + kAutoBase
                         + QStringLiteral("-firstFit curveType=") + type + QStringLiteral(" mapLen=")));
    QVERIFY(log.contains(QStringLiteral("Stat for fitted scType: ") + type + QStringLiteral(" for scID=") + kAutoBase
                         + QStringLiteral("-firstFit ")));
    const QRegularExpression globalSingleFit(QStringLiteral("Stat for fitted scType: ") + type
                                             + QStringLiteral(" for scID=") + QRegularExpression::escape(kAutoBase)
                                             + QStringLiteral("-gOLs=\\d+ "));
    QVERIFY(globalSingleFit.match(log).hasMatch());
    QVERIFY(log.contains(QStringLiteral("[Info] autoFitStandardCurveCIA: Never found better SC by removing any "
                                        "outliers, so scFittedType=")
                         + type + QStringLiteral(",LLOQ=-1,")));

    // The outlier search has nothing to repeat: its search simply runs.
    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QVERIFY(!outliers.contains(42));
    verifyCleanMap(kOutlierBase, kept);
}

void tst_CompetitiveAutofit::failuresLeaveNoWorkingCurves_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("critical");

    const QString autoFirst = QStringLiteral("autoFitStandardCurveCIA: failed to do first optFitWLS for sanity check "
                                             "and locating global outliers of AF");
    const QString outlierFirst = kOutlierBase + QStringLiteral("-firstFit identifyCurveOutliersCIA: rsq=");

    // Through the non-competitive entry, which hands the falling standards on.
    QTest::newRow("auto-unsupported-table") << "entry-auto" << "unsupported" << -2 << autoFirst;
    QTest::newRow("auto-unequal-lengths") << "auto" << "unequalLengths" << -1 << autoFirst;
    QTest::newRow("auto-empty") << "auto" << "empty" << -1 << autoFirst;
    QTest::newRow("auto-zero-count") << "auto" << "zeroCount" << -1 << autoFirst;
    QTest::newRow("auto-counts-short") << "auto" << "countsShort" << -1 << autoFirst;
    // No type qualifies and the repeat with the unsupported first type fails.
    QTest::newRow("auto-redo-fails") << "auto" << "redoUnsupported" << -2
                                     << "autoFitStandardCurveCIA: Failed to do the first fit for: "
                                        "AFautoCIAInternalTemp$@!-firstFit with std-pts=8 mapLen=";
    QTest::newRow("identify-unsupported-type") << "entry-identify" << "unsupported" << -2 << outlierFirst;
    QTest::newRow("identify-unequal-lengths") << "identify" << "unequalLengths" << -1 << outlierFirst;
    QTest::newRow("identify-empty") << "identify" << "empty" << -1 << outlierFirst;
    QTest::newRow("identify-zero-count") << "identify" << "zeroCount" << -1 << outlierFirst;
    QTest::newRow("identify-counts-short") << "identify" << "countsShort" << -1 << outlierFirst;
}

void tst_CompetitiveAutofit::failuresLeaveNoWorkingCurves()
{
    QFETCH(QString, operation);
    QFETCH(QString, setup);
    QFETCH(int, status);
    QFETCH(QString, critical);

    TableGuard guard;
    Standards s = grossOutlier();
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("keep"), s, SC_CIA4PL).status, 0);
    CurveFit *kept = m_qa->m_curveFits.value(QStringLiteral("keep"));
    // Leftovers of earlier failed searches: a failure removes them too.
    QCOMPARE(fitOnce(*m_qa, kAutoBase + QStringLiteral("-locOLs3"), s, SC_CIA4PL).status, 0);
    QCOMPARE(fitOnce(*m_qa, kOutlierBase + QStringLiteral("-locOLs3"), s, SC_CIA4PL).status, 0);

    SCTypes type = SC_CIA4PL;
    if (setup == QLatin1String("unsupported")) {
        AutoFitCurvesCIA[0] = static_cast<SCTypes>(7);
        AutoFitCurvesCIA[1] = static_cast<SCTypes>(7);
        type = static_cast<SCTypes>(7);
    } else if (setup == QLatin1String("redoUnsupported")) {
        AutoFitCurvesCIA[0] = static_cast<SCTypes>(7);
        AutoFitCurvesCIANum = 0;
    } else if (setup == QLatin1String("unequalLengths")) {
        s.yResps.removeLast();
    } else if (setup == QLatin1String("empty")) {
        s = Standards();
    } else if (setup == QLatin1String("zeroCount")) {
        s.reps.insert(3, 0);
    } else if (setup == QLatin1String("countsShort")) {
        s.reps.removeLast();
    }

    if (operation.endsWith(QLatin1String("auto"))) {
        AutoFit a;
        if (operation.startsWith(QLatin1String("entry")))
            a = autoFit(*m_qa, QStringLiteral("AF"), s);
        else
            a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
        QCOMPARE(a.status, status);
        QCOMPARE(a.outliers, QList<int>{42});
        QCOMPARE(a.lloq, -1.0);
        QVERIFY(!m_qa->m_curveFits.contains(QStringLiteral("AF")));
        verifyCleanMap(kAutoBase, kept);
    } else {
        QList<int> outliers{42};
        if (operation.startsWith(QLatin1String("entry")))
            QCOMPARE(m_qa->identifyCurveOutliers(s.yResps, s.xCs, s.reps, type, outliers), status);
        else
            QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, type, outliers), status);
        QCOMPARE(outliers, QList<int>{42});
        verifyCleanMap(kOutlierBase, kept);
    }
    QVERIFY2(logText().contains(QStringLiteral("[Critical] ") + critical), qPrintable(critical));
}

// A single level has no level above the blank: the target is -1, never
// reached, nothing counts as non-blank and nothing may go, so the first
// fit's result comes back.
void tst_CompetitiveAutofit::singleLevel()
{
    Standards s;
    for (double factor : {1.0, 1.1, 0.95}) {
        s.xCs << 100;
        s.yResps << factor * falling(100);
    }
    s.reps << 3;

    const Fit first = fitOnce(*m_qa, QStringLiteral("first"), s, SC_CIA4PL);
    QCOMPARE(first.status, 0);
    QCOMPARE(first.lloq, -1.0);
    QList<int> outliers{42};
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QCOMPARE(outliers, QList<int>{});

    // No type qualifies, so the single fit of the first type stands.
    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, QList<int>{});
    QCOMPARE(a.type, SC_CIA4PL);
    QCOMPARE(a.curve, first.curve);
    QCOMPARE(a.rSquared, first.rSquared);
    QCOMPARE(a.lloq, -1.0);

    const QString log = logText();
    QCOMPARE(log.count(QStringLiteral("nonblank_pts=0 tot std pts=1 max_removals=0 global_ols_rem=0 local_ols=0 ")),
             2);
    QCOMPARE(log.count(QStringLiteral("foundAcceptableLLOQ: targetLLOQIdx=-1,")), 2);
    verifyCleanMap(kAutoBase, nullptr);
    verifyCleanMap(kOutlierBase, nullptr);
}

// A level of zero mean response makes its weighted residuals infinite or not
// a number: no crash, a finite fence, and none of them is a candidate.
void tst_CompetitiveAutofit::zeroMeanLevel_data()
{
    QTest::addColumn<QString>("fixtureName");

    QTest::newRow("zero-responses") << "zeroTop";
    QTest::newRow("cancelling-responses") << "cancellingTop";
}

void tst_CompetitiveAutofit::zeroMeanLevel()
{
    QFETCH(QString, fixtureName);

    const Standards s = fixture(fixtureName);
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    verifyCleanMap(kAutoBase, nullptr);
    verifyCleanMap(kOutlierBase, nullptr);

    const QString log = logText();
    const QRegularExpression fence(QStringLiteral("\\[Info\\] ResThre=(\\S+) ruq="));
    auto it = fence.globalMatch(log);
    int dumps = 0;
    while (it.hasNext()) {
        bool ok = false;
        const double value = it.next().captured(1).toDouble(&ok);
        QVERIFY(ok && std::isfinite(value));
        ++dumps;
    }
    QCOMPARE(dumps, 2);
    const QRegularExpression candidate(QStringLiteral("GOL=(\\d+),x=\\S+,y=\\S+,(\\S+)\n"));
    it = candidate.globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QVERIFY2(m.captured(1).toInt() > 2, qPrintable(m.captured(0)));
        bool ok = false;
        QVERIFY(std::isfinite(m.captured(2).toDouble(&ok)) && ok);
    }
}

// Both of the pair (1.6v, 1.6v) are pruned in turn and both map to index 8:
// the second refit gets an identifier of its own, so the model handed to the
// caller is the one the returned figures describe.
void tst_CompetitiveAutofit::duplicatePairsGetDistinctIdentifiers()
{
    const Standards s = duplicatePairs();
    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(a.outliers, (QList<int>{8, 8}));
    QList<int> outliers;
    QCOMPARE(m_qa->identifyCurveOutliersCIA(s.yResps, s.xCs, s.reps, SC_CIA4PL, outliers), 0);
    QCOMPARE(outliers, (QList<int>{8, 8}));

    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral("for scID=") + kAutoBase + QStringLiteral("-locOLs8_0_type_16 ")));
    QVERIFY(log.contains(QStringLiteral("for scID=") + kAutoBase + QStringLiteral("-locOLs8-1_0_type_16 ")));
    QVERIFY(log.contains(QStringLiteral("for scID=") + kOutlierBase + QStringLiteral("-locOLs8 ")));
    QVERIFY(log.contains(QStringLiteral("for scID=") + kOutlierBase + QStringLiteral("-locOLs8-1 ")));
    verifyCleanMap(kAutoBase, nullptr);
    verifyCleanMap(kOutlierBase, nullptr);

    // Two standards left out, though the list names one of them twice.
    const Fit reduced = fitOnce(*m_qa, QStringLiteral("reduced"), without(s, {7, 8}), a.type);
    QCOMPARE(reduced.status, 0);
    QCOMPARE(reduced.lloq, a.lloq);
    QCOMPARE(reduced.curve, a.curve);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("AF"))->GetCurveType(), a.type);
    verifyModelDescribes(QStringLiteral("AF"), a.curve);
}

// A model the caller already kept under the identifier is replaced, at once
// and after a search alike.
void tst_CompetitiveAutofit::modelUnderCallerIdReplaced_data()
{
    QTest::addColumn<QString>("fixtureName");

    QTest::newRow("accepted-at-once") << "clean";
    QTest::newRow("after-global-removal") << "grossOutlier";
    QTest::newRow("after-pruning") << "prunedReplicate";
}

void tst_CompetitiveAutofit::modelUnderCallerIdReplaced()
{
    QFETCH(QString, fixtureName);

    const Standards s = fixture(fixtureName);
    QCOMPARE(fitOnce(*m_qa, QStringLiteral("AF"), s, SC_Linear).status, 0);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("AF"))->GetCurveType(), SC_Linear);

    const AutoFit a = autoFitCIA(*m_qa, QStringLiteral("AF"), s);
    QCOMPARE(a.status, 0);
    QCOMPARE(m_qa->m_curveFits.count(QStringLiteral("AF")), 1);
    QCOMPARE(m_qa->m_curveFits.value(QStringLiteral("AF"))->GetCurveType(), a.type);
    verifyModelDescribes(QStringLiteral("AF"), a.curve);
    verifyCleanMap(kAutoBase, nullptr);
    QCOMPARE(m_qa->m_curveFits.size(), 1);
}

QTEST_GUILESS_MAIN(tst_CompetitiveAutofit)
#include "tst_competitiveautofit.moc"
