/*
 * Checks the relative-potency tables of an experiment against the plates manager's own similarity
 * records. makePotency builds a test whose standards follow a shifted power law, so every potency
 * to expect is a known shift factor. PotencyModels puts the single-analyte and side-by-side models
 * behind the results proxy chain and hangs a QAbstractItemModelTester on every layer. Each test
 * reads cells, headers and roles, or drives renames, plate edits and control changes, and compares
 * what the models show with compared() and figureOf(). CurvePotencyResults, the cache the tables
 * read, is checked on its own at the end.
 */
#include "AlgConfig.h"
#include "AnalyteFilterProxyModel.h"
#include "AnalyzeExperimentWidget.h"
#include "CAnalytes.h"
#include "CCurveInfo.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "CurvePotencyResults.h"
#include "FakeSecurityPolicy.h"
#include "MultiAnalyteCurvePotencyModel.h"
#include "NumberFormatter.h"
#include "PlateExperimentStackedWidget.h"
#include "QuantitativeAnalysis.h"
#include "RebuildScheduler.h"
#include "RenameAnalyteCommand.h"
#include "ResultsFixture.h"
#include "SingleAnalyteCurvePotencyModel.h"
#include "SuitabilityTesting.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The shifted power law y = scale (k c)^0.8 on ten two-fold levels from 0.5
// in triplicate: curve k is curve 1 moved by the factor k in concentration,
// so its potency against curve 1 is k and the curves are parallel.
double powerLaw(double k, double c, double scale)
{
    // Example: k = 2, c = 1, scale 1000 gives 1000 · 2^0.8 ≈ 1741. Because (k c)^0.8 = k^0.8 ·
    // c^0.8, every curve is curve 1 times a constant factor, the same shape moved along log
    // concentration.
    return scale * std::pow(k * c, 0.8);
}

// Everything a test needs from one built document: the test, the policy it was made with, the id
// of the relative-potency experiment and the analyte ids in creation order, X first and Y second.
struct Potency
{
    QSharedPointer<CTest> test;
    // The same policy object makeTest receives, kept so a test can reach it after construction.
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy;
    // Stays -1 until makePotency stores the id that experiments->add returns.
    int experiment = -1;
    QList<int> analytes;
};

// Analytes "X" (scale 1000) and "Y" (scale 3000); standards "A" (k = 1),
// "B" (k = 2) on plate "P1", "C" (k = 4) on plate "P2"; the relative-potency
// experiment "RP" compares A (its first curve), B and C, every analyte 4PL.
Potency makePotency(const TestSupport::TestEnvironment &environment, const QList<double> &shifts = {1, 2, 4})
{
    Potency p;
    // The policy is created before the test because makeTest takes it as an argument.
    p.policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    p.test = environment.makeTest(false, p.policy);
    CAnalytes *analytes = p.test->analyteList();
    for (const QString &name : {QStringLiteral("X"), QStringLiteral("Y")}) {
        const int id = analytes->add(name);
        // Each analyte gets its own marker number from the count already added: 31 for X, 32 for
        // Y.
        analytes->setMarkerNumber(id, 31 + p.analytes.size());
        p.analytes << id;
    }
    CPlates *plates = p.test->plateList();
    const int first = plates->add(QStringLiteral("P1"));
    const int second = plates->add(QStringLiteral("P2"));
    // Both plates are set to 96 wells before any grouping, so the rows 0 to 5 and columns 0 to 9
    // used below exist on them.
    plates->changePlateSize(first, CPlateData::Plate96);
    plates->changePlateSize(second, CPlateData::Plate96);
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    CExperiments *experiments = p.test->experimentList();
    p.experiment = experiments->add(QStringLiteral("RP"));
    experiments->setExperimentType(p.experiment, CExperimentData::RelativePotency);
    // One fit map, 4PL for every analyte, serves all three standard curves.
    CCurveFitMap fit = analytes->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    // Only as many standards as shifts are built; noControlOrOneCurve passes a single shift to get
    // a one-curve experiment.
    for (int s = 0; s < shifts.size(); ++s) {
        // The first two standards share P1, A on rows 0–2 and B on rows 3–5; the third, C, starts
        // again at row 0 on P2.
        const int plate = s < 2 ? first : second;
        const int firstRow = s < 2 ? 3 * s : 0;
        QList<CWellLocation> wells;
        // Thirty wells per standard: ten concentration levels in columns 0–9, each level three
        // rows deep.
        for (int level = 0; level < 10; ++level) {
            for (int r = 0; r < 3; ++r)
                wells << CWellLocation(firstRow + r, level);
        }
        // The group takes the standard's name, which is the name addStandardCurve, compared() and
        // the table rows later use.
        plates->groupWells(plate, wells, CGroupData::StandardCurve,
                           CReplicateData(3, CReplicateData::Vertical, 256, CReplicateData::Descending, 2, false),
                           names.at(s));
        for (const CWellLocation &well : wells) {
            // Concentration halves per column: column 0 is 256, column 1 is 128, column 9 is 0.5,
            // the ten two-fold levels from 0.5.
            const double c = 256.0 / std::pow(2.0, well.col());
            for (int a = 0; a < p.analytes.size(); ++a) {
                // Every well carries both analytes; Y's responses are X's times three, a constant
                // factor, so both analytes give the same potencies.
                plates->setExpectedConcentration(plate, well, c, p.analytes.at(a));
                plates->setResponse(plate, well, powerLaw(shifts.at(s), c, a == 0 ? 1000 : 3000), p.analytes.at(a));
            }
            plates->setRunStatus(plate, well, CWellData::RunWithResults);
        }
        // The order of these calls fixes the curve indices: A is curve 0, B curve 1 and C curve 2,
        // the indices setControlCurveIndex and CurvePotencyResults take.
        experiments->addStandardCurve(p.experiment, names.at(s), fit, QColor(), true);
    }
    return p;
}

// Both potency models for one Potency, each behind the results proxy chain, with a model tester on
// each of the six models involved.
struct PotencyModels
{
    SingleAnalyteCurvePotencyModel *single = nullptr;
    MultiAnalyteCurvePotencyModel *multi = nullptr;
    // The outer filter proxy of each chain; its sourceModel() is the middle layer between it and
    // the potency model.
    std::unique_ptr<AnalyteFilterProxyModel> singleChain;
    std::unique_ptr<AnalyteFilterProxyModel> multiChain;
    // Declared last, so the testers are destroyed before the proxies and models they watch, since
    // members go in reverse order of declaration.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // control is the curve index both models compare against; empty title lists are handed to the
    // models as they are.
    explicit PotencyModels(const Potency &p, int control = 0, const QList<QString> &singleTitles = {},
                    const QList<QString> &multiTitles = {})
    {
        single = new SingleAnalyteCurvePotencyModel(p.experiment, p.test, singleTitles);
        multi = new MultiAnalyteCurvePotencyModel(p.experiment, p.test, multiTitles);
        singleChain.reset(ResultsFixture::chain(p.test, single));
        multiChain.reset(ResultsFixture::chain(p.test, multi));
        // The testers are attached before the control index is set, so any signals
        // setControlCurveIndex and later edits emit are checked as well; a broken signal sequence
        // fails the running QtTest function.
        for (QAbstractItemModel *model :
             {static_cast<QAbstractItemModel *>(single), static_cast<QAbstractItemModel *>(multi),
              singleChain->sourceModel(), multiChain->sourceModel(),
              static_cast<QAbstractItemModel *>(singleChain.get()),
              static_cast<QAbstractItemModel *>(multiChain.get())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        single->setControlCurveIndex(control);
        multi->setControlCurveIndex(control);
    }
};

// Display text of column c for every row, top to bottom; an empty list for a model with no rows.
QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, c).data().toString();
    return texts;
}

// What a figure shows for a similarity record: written from the rule, not
// from the models' code.
QVariant figureOf(const SuitabilityTesting &r, const QString &figure)
{
    const QString na = QStringLiteral("N/A");
    // Parallelism is shown whether or not the pair is suitable, and reads N/A only when negative:
    // an unsuitable record with parallelism 0.4 still shows 0.4.
    if (figure == QLatin1String("Parallelism"))
        return r.parallelism >= 0 ? QVariant(r.parallelism) : QVariant(na);
    // The three potency figures need a suitable pair; otherwise all three read N/A.
    if (!r.suitable)
        return na;
    if (figure == QLatin1String("Relative Potency"))
        return r.relativePotency;
    // Any other figure name falls through to the upper limit, so callers pass only the four names
    // the tables use.
    return figure == QLatin1String("CI Low") ? r.potencyLowerLimit : r.potencyUpperLimit;
}

// The plates manager's record for curve against reference, both fitted 4PL for one analyte; the
// tests treat it as the oracle for every cell.
SuitabilityTesting compared(CTest &test, const QString &reference, const QString &curve, int analyte)
{
    return test.plateList()->relativePotency(CCurveInfo(reference, CCurveFit::FourPL, analyte),
                                             CCurveInfo(curve, CCurveFit::FourPL, analyte));
}

} // namespace

// Test functions share one environment made in initTestCase; each builds its own document through
// makePotency, so no test depends on another's edits.
class tst_PotencyModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cellsEqualThePlatesManager();
    void shiftedPowerLaw();
    void rowOrders();
    void noControlOrOneCurve_data();
    void noControlOrOneCurve();
    void curveWithoutFit();
    void unsuitableCurveOnThePage();
    void titles_data();
    void titles();
    void renames();
    void rebuildTriggers();
    void readOnly();
    void resultsCache();

private:
    // Made once for the whole run and borrowed by every test function.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_PotencyModels::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // The run stops here if the environment could not be set up, with its error text as the
    // message.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

// Every cell, through the format and filter proxies, is the plates
// manager's similarity record for its curve and analyte, shown by the rule.
void tst_PotencyModels::cellsEqualThePlatesManager()
{
    const Potency p = makePotency(*m_environment);
    CTest &test = *p.test;
    PotencyModels models(p);
    const QList<QString> figures = {"Parallelism", "Relative Potency", "CI Low", "CI High"};
    // Formats a value as a table cell would, through the display rule for the figure's column and
    // the given analyte; the tests pass -1 for cells that carry no analyte.
    const auto shown = [&](const QString &figure, int analyte, const QVariant &value) {
        return test.numberFormatter().formatRuleForColumn(figure, analyte).formatAsString(value);
    };
    const QAbstractItemModel &single = *models.singleChain;
    // Two compared curves, B and C, times two analytes; A is the control and gets no row of its
    // own.
    QCOMPARE(single.rowCount(), 4);
    for (int row = 0; row < single.rowCount(); ++row) {
        const QString curve = single.index(row, 0).data().toString();
        const int analyte = single.index(row, 0).data(CUserRoles::AnalyteIdRole).toInt();
        QVERIFY(p.analytes.contains(analyte));
        // The record is fetched from the curve and analyte the row itself reports, so a change of
        // row order cannot hide a wrong value.
        const SuitabilityTesting record = compared(test, QStringLiteral("A"), curve, analyte);
        for (int f = 0; f < figures.size(); ++f) {
            const QModelIndex index = single.index(row, f + 1);
            QCOMPARE(index.data().toString(), shown(figures.at(f), analyte, figureOf(record, figures.at(f))));
            QCOMPARE(index.data(CUserRoles::StatisticRole).toString(), figures.at(f));
            QCOMPARE(index.data(CUserRoles::AnalyteIdRole).toInt(), analyte);
            // Only the right-alignment bit is compared, leaving the vertical part of the alignment
            // free.
            QCOMPARE(index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        }
    }
    const QAbstractItemModel &multi = *models.multiChain;
    // Two compared curves times four figures; the analytes are columns here.
    QCOMPARE(multi.rowCount(), 8);
    for (int row = 0; row < multi.rowCount(); ++row) {
        const QString curve = multi.index(row, 0).data().toString();
        const QString figure = multi.index(row, 0).data(CUserRoles::StatisticRole).toString();
        // Figures repeat in a fixed order inside each curve's block, so row % 4 picks the figure:
        // row 5 is C's Relative Potency.
        QCOMPARE(figure, figures.at(row % 4));
        for (int a = 0; a < p.analytes.size(); ++a) {
            const QModelIndex index = multi.index(row, 1 + a);
            const SuitabilityTesting record = compared(test, QStringLiteral("A"), curve, p.analytes.at(a));
            // These cells carry no analyte: the format is the figure's own.
            QCOMPARE(index.data().toString(), shown(figure, -1, figureOf(record, figure)));
            QCOMPARE(index.data(CUserRoles::StatisticRole).toString(), figure);
            QVERIFY(!index.data(CUserRoles::AnalyteIdRole).isValid());
            QVERIFY(!index.data(CUserRoles::AnalyteNameRole).isValid());
        }
    }
}

// The oracle: k = 2 against k = 1 is twice as potent and parallel.
void tst_PotencyModels::shiftedPowerLaw()
{
    const Potency p = makePotency(*m_environment);
    PotencyModels models(p);
    // Rows 0 and 2 are B for X and for Y, rows 1 and 3 are C; column 1 is Parallelism and column 2
    // Relative Potency. B reads 2 and C reads 4, the shifts against A, and the parallel curves
    // give parallelism 1.
    for (int row : {0, 2}) {
        QCOMPARE(models.single->index(row, 0).data().toString(), QStringLiteral("B"));
        QUORIN_COMPARE_NUM(models.single->index(row, 2).data().toDouble(), 2.0, 1e-6, 0.0);
        QUORIN_COMPARE_NUM(models.single->index(row, 1).data().toDouble(), 1.0, 1e-6, 0.0);
        QCOMPARE(models.single->index(row + 1, 0).data().toString(), QStringLiteral("C"));
        QUORIN_COMPARE_NUM(models.single->index(row + 1, 2).data().toDouble(), 4.0, 1e-6, 0.0);
    }
    // In the side-by-side model row 0 is B's Parallelism, row 1 B's Relative Potency and row 5 C's
    // Relative Potency; columns 1 and 2 are X and Y.
    for (int a = 0; a < 2; ++a) {
        QUORIN_COMPARE_NUM(models.multi->index(1, 1 + a).data().toDouble(), 2.0, 1e-6, 0.0);
        QUORIN_COMPARE_NUM(models.multi->index(0, 1 + a).data().toDouble(), 1.0, 1e-6, 0.0);
        QUORIN_COMPARE_NUM(models.multi->index(5, 1 + a).data().toDouble(), 4.0, 1e-6, 0.0);
    }
}

void tst_PotencyModels::rowOrders()
{
    const Potency p = makePotency(*m_environment);
    PotencyModels models(p);
    // Single rows are grouped by analyte first, then by curve in experiment order.
    QCOMPARE(column(*models.single, 0), (QStringList{"B", "C", "B", "C"}));
    QStringList analytes;
    for (int row = 0; row < models.single->rowCount(); ++row)
        analytes << models.single->index(row, 0).data(CUserRoles::AnalyteNameRole).toString();
    QCOMPARE(analytes, (QStringList{"X", "X", "Y", "Y"}));
    // Side-by-side rows are grouped by curve, each with its block of four figures.
    QCOMPARE(column(*models.multi, 0), (QStringList{"B", "B", "B", "B", "C", "C", "C", "C"}));
    QStringList statistics;
    for (int row = 0; row < models.multi->rowCount(); ++row)
        statistics << models.multi->index(row, 0).data(CUserRoles::StatisticRole).toString();
    QCOMPARE(statistics, (QStringList{"Parallelism", "Relative Potency", "CI Low", "CI High", "Parallelism",
                                      "Relative Potency", "CI Low", "CI High"}));
    // Column 4 is the last of Curve plus four figures.
    QCOMPARE(models.single->horizontalHeaderItem(4)->text(), QStringLiteral("CI High"));
    // Curve plus one column per analyte makes 3.
    QCOMPARE(models.multi->columnCount(), 3);
    QCOMPARE(models.multi->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Y"));
    // Another control: B is compared with, A and C are the rows.
    models.single->setControlCurveIndex(1);
    // A takes B's place in the rows; A's potency against B is 1/2 = 0.5, since B is A shifted by
    // 2.
    QCOMPARE(column(*models.single, 0), (QStringList{"A", "C", "A", "C"}));
    QUORIN_COMPARE_NUM(models.single->index(0, 2).data().toDouble(), 0.5, 1e-6, 0.0);
}

void tst_PotencyModels::noControlOrOneCurve_data()
{
    // Each row leaves nothing to compare: with one curve the control has no partner, and -1 and 3
    // point at none of A, B and C.
    QTest::addColumn<int>("curves");
    QTest::addColumn<int>("control");
    QTest::newRow("one curve") << 1 << 0;
    QTest::newRow("control -1") << 3 << -1;
    QTest::newRow("control past the curves") << 3 << 3;
}

void tst_PotencyModels::noControlOrOneCurve()
{
    QFETCH(int, curves);
    QFETCH(int, control);
    QList<double> shifts = {1, 2, 4};
    const Potency p = makePotency(*m_environment, shifts.mid(0, curves));
    PotencyModels models(p, control);
    // No rows, but the default columns stay in place, and the index reads back as given rather
    // than clamped.
    QCOMPARE(models.single->rowCount(), 0);
    QCOMPARE(models.multi->rowCount(), 0);
    QCOMPARE(models.single->columnCount(), 5);
    QCOMPARE(models.multi->columnCount(), 3);
    QCOMPARE(models.single->controlCurveIndex(), control);
}

// A curve whose standard lies on no plate is never fitted: "N/A" throughout.
void tst_PotencyModels::curveWithoutFit()
{
    const Potency p = makePotency(*m_environment);
    // A fourth curve named after no group on any plate; it becomes curve 3 of the experiment.
    CCurveFitMap fit = p.test->analyteList()->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    p.test->experimentList()->addStandardCurve(p.experiment, QStringLiteral("Gone"), fit, QColor(), true);
    PotencyModels models(p);
    // Three compared curves (B, C, Gone) per analyte make 6 rows, with Gone last in each analyte's
    // group, at rows 2 and 5.
    QCOMPARE(models.single->rowCount(), 6);
    for (int row : {2, 5}) {
        QCOMPARE(models.single->index(row, 0).data().toString(), QStringLiteral("Gone"));
        for (int c = 1; c < 5; ++c)
            QCOMPARE(models.single->index(row, c).data().toString(), QStringLiteral("N/A"));
    }
    // Rows 8 to 11 are Gone's block of four figures in the side-by-side table, read through the
    // proxies so the shown text is checked; columns 1 and 2 are X and Y.
    for (int row = 8; row < 12; ++row) {
        for (int c = 1; c < 3; ++c)
            QCOMPARE(models.multiChain->index(row, c).data().toString(), QStringLiteral("N/A"));
    }
}

// Curve C made twice as steep as the control (y = scale (4 c)^1.6): its
// log-log slope differs from A's far beyond the equivalence margin that the
// shipped configuration sets (0.7), so the library finds the pair
// unsuitable. Both trees of the page show its parallelism and "N/A" for the
// potency and its limits, while the parallel curve B keeps its potency of 2.
void tst_PotencyModels::unsuitableCurveOnThePage()
{
    const Potency p = makePotency(*m_environment);
    // The library keeps the configuration it loaded first for the whole run;
    // the fixture's margin of 0 counts every pair parallel. The shipped
    // margin is set on it for this test alone.
    AlgConfig *config = QuantitativeAnalysis::GetAlgConfig();
    QVERIFY(config);
    const double fixtureMargin = config->ParallelEquivForRP;
    // The guard restores the fixture's margin even when a QVERIFY below returns early, so the
    // tests that run later keep the margin of 0.
    const auto restore = qScopeGuard([config, fixtureMargin] { config->ParallelEquivForRP = fixtureMargin; });
    config->ParallelEquivForRP = 0.7;
    CTest &test = *p.test;
    CPlates *plates = test.plateList();
    // P2 is found by name and turned into its id; it holds only curve C.
    const int second = plates->idAt(plates->indexOf(QStringLiteral("P2")));
    // Only wells of group C are rewritten; A and B keep their power-law responses, so A against B
    // stays parallel.
    for (const CWellLocation &well : plates->find(second)->locations()) {
        if (plates->find(second)->wellAt(well).group().name() != QLatin1String("C"))
            continue;
        const double c = 256.0 / std::pow(2.0, well.col());
        for (int a = 0; a < p.analytes.size(); ++a)
            plates->setResponse(second, well, (a == 0 ? 1000 : 3000) * std::pow(4 * c, 1.6), p.analytes.at(a));
    }
    // The library must agree on both verdicts first; otherwise the page checks below would prove
    // nothing.
    for (int analyte : p.analytes) {
        QVERIFY(!compared(test, QStringLiteral("A"), QStringLiteral("C"), analyte).suitable);
        QVERIFY(compared(test, QStringLiteral("A"), QStringLiteral("B"), analyte).suitable);
    }

    // The real page is built and shown, so its tree views hold the models the page makes for
    // itself, not those from PotencyModels.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *stack = new PlateExperimentStackedWidget(&window);
    stack->setTest(p.test);
    layout->addWidget(stack);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    stack->showExperimentResults(QStringLiteral("RP"), QString(), QString());
    auto *page = qobject_cast<AnalyzeExperimentWidget *>(stack->currentWidget());
    QVERIFY(page);
    // Lets pending events run before the views' models are read.
    QCoreApplication::processEvents();

    const QString na = QStringLiteral("N/A");
    // Expected parallelism text for one curve and analyte; formatAnalyte is the analyte whose rule
    // formats it, or -1 for the side-by-side cells.
    const auto parallelismText = [&](const QString &curve, int analyte, int formatAnalyte) {
        const SuitabilityTesting record = compared(test, QStringLiteral("A"), curve, analyte);
        return test.numberFormatter()
            .formatRuleForColumn(QStringLiteral("Parallelism"), formatAnalyte)
            .formatAsString(record.parallelism);
    };
    const QAbstractItemModel &single = *page->singleAnalyteTreeView()->model();
    QCOMPARE(single.rowCount(), 4);
    // Counts C's rows, so the end check proves both analytes of C were seen.
    int unsuitable = 0;
    for (int row = 0; row < single.rowCount(); ++row) {
        const QString curve = single.index(row, 0).data().toString();
        const int analyte = single.index(row, 0).data(CUserRoles::AnalyteIdRole).toInt();
        const QString parallelism = single.index(row, 1).data().toString();
        QVERIFY2(parallelism != na, qPrintable(curve));
        QCOMPARE(parallelism, parallelismText(curve, analyte, analyte));
        if (curve == QLatin1String("C")) {
            for (int c = 2; c < 5; ++c)
                QCOMPARE(single.index(row, c).data().toString(), na);
            ++unsuitable;
        } else {
            QUORIN_COMPARE_NUM(single.index(row, 2).data().toDouble(), 2.0, 1e-6, 0.0);
        }
    }
    QCOMPARE(unsuitable, 2);

    // The side-by-side tree is read only after switching and another processEvents.
    page->switchToMultiAnalyteView();
    QCoreApplication::processEvents();
    const QAbstractItemModel &multi = *page->multiAnalyteTreeView()->model();
    QCOMPARE(multi.rowCount(), 8);
    for (int row = 0; row < multi.rowCount(); ++row) {
        const QString curve = multi.index(row, 0).data().toString();
        const QString figure = multi.index(row, 0).data(CUserRoles::StatisticRole).toString();
        for (int a = 0; a < p.analytes.size(); ++a) {
            const QString shown = multi.index(row, 1 + a).data().toString();
            // Parallelism is shown for every curve, C included; C's potency and limits read N/A,
            // and any figure of B must show something other than N/A.
            if (figure == QLatin1String("Parallelism"))
                QCOMPARE(shown, parallelismText(curve, p.analytes.at(a), -1));
            else if (curve == QLatin1String("C"))
                QCOMPARE(shown, na);
            else
                QVERIFY2(shown != na, qPrintable(curve + QLatin1Char(' ') + figure));
        }
    }
}

void tst_PotencyModels::titles_data()
{
    // singleColumns holds the expected row-0 text (B for X) under each single title; multiTitles
    // are the titles of the side-by-side model.
    QTest::addColumn<QStringList>("singleTitles");
    QTest::addColumn<QStringList>("singleColumns");
    QTest::addColumn<QStringList>("multiTitles");

    // Each column is what its title names; an unknown title keeps an empty column.
    QTest::newRow("bogus title") << QStringList{"Curve", "Bogus", "Relative Potency"}
                                 << QStringList{"B", "", "2"} << QStringList{"Curve", "Y", "Nobody"};
    // A title naming the analyte shows X at row 0, and a side-by-side title list need not start
    // with Curve.
    QTest::newRow("analyte column") << QStringList{"Curve", "Analyte", "Relative Potency"}
                                    << QStringList{"B", "X", "2"} << QStringList{"Nobody", "X"};
}

void tst_PotencyModels::titles()
{
    QFETCH(QStringList, singleTitles);
    QFETCH(QStringList, singleColumns);
    QFETCH(QStringList, multiTitles);
    const Potency p = makePotency(*m_environment);
    PotencyModels models(p, 0, singleTitles, multiTitles);
    // The column count follows the title list, unknown titles included.
    QCOMPARE(models.single->columnCount(), singleTitles.size());
    for (int c = 0; c < singleColumns.size(); ++c) {
        const QVariant value = models.single->index(0, c).data();
        bool number = false;
        const double v = value.toDouble(&number);
        // A cell holding a double is compared as a number within the given tolerance, so B's
        // potency matches "2" despite rounding; any other value, an empty one included, is
        // compared as text.
        if (number && value.metaType() == QMetaType::fromType<double>())
            QUORIN_COMPARE_NUM(v, singleColumns.at(c).toDouble(), 1e-6, 0.0);
        else
            QCOMPARE(value.toString(), singleColumns.at(c));
    }
    QCOMPARE(models.multi->columnCount(), multiTitles.size());
    // The row count stays 8 whatever the titles: two curves times four figures.
    QCOMPARE(models.multi->rowCount(), 8);
    for (int c = 0; c < multiTitles.size(); ++c) {
        QCOMPARE(models.multi->headerData(c, Qt::Horizontal).toString(), multiTitles.at(c));
        for (int row = 0; row < models.multi->rowCount(); ++row) {
            const QModelIndex index = models.multi->index(row, c);
            // Every cell names its row's figure, so a filter keeps whole rows.
            QCOMPARE(index.data(CUserRoles::StatisticRole).toString(),
                     models.multi->index(row, 0).data(CUserRoles::StatisticRole).toString());
            if (multiTitles.at(c) == QLatin1String("Nobody"))
                QCOMPARE(index.data().toString(), QString());
            else if (multiTitles.at(c) == QLatin1String("Curve"))
                QCOMPARE(index.data().toString(), row < 4 ? QStringLiteral("B") : QStringLiteral("C"));
            else
                QVERIFY(!index.data().toString().isEmpty());
        }
    }
}

void tst_PotencyModels::renames()
{
    const Potency p = makePotency(*m_environment);
    CTest &test = *p.test;
    PotencyModels models(p);
    // Coalescing is turned on for both models' rebuild schedulers before any edit; the
    // processEvents calls below give them a turn of the event loop.
    models.single->rebuildScheduler()->setCoalescing(true);
    models.multi->rebuildScheduler()->setCoalescing(true);

    // The group of a compared curve: renamed in place first.
    QSignalSpy removed(models.single, &QAbstractItemModel::rowsRemoved);
    QVERIFY(test.plateList()->renameGroup(QStringLiteral("B"), QStringLiteral("Bee")));
    // No rows were removed, so the name changed in the existing rows rather than through a
    // rebuild.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(column(*models.single, 0), (QStringList{"Bee", "C", "Bee", "C"}));
    QCoreApplication::processEvents();

    // An analyte: the single cells carry the new name, the multi column is
    // retitled and still found after a rebuild.
    QVERIFY(test.doCommand(new RenameAnalyteCommand(QStringLiteral("X"), QStringLiteral("Ex"), p.analytes.first(),
                                                    test.analyteList())));
    // The header is retitled on the model and on the outer proxy alike.
    QCOMPARE(models.multi->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ex"));
    QCOMPARE(models.multiChain->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ex"));
    QCOMPARE(models.single->index(0, 2).data(CUserRoles::AnalyteNameRole).toString(), QStringLiteral("Ex"));
    // After a full rebuild the column still finds the renamed analyte's values: B's potency under
    // Ex is still 2.
    models.multi->repopulateModel();
    QCoreApplication::processEvents();
    QUORIN_COMPARE_NUM(models.multi->index(1, 1).data().toDouble(), 2.0, 1e-6, 0.0);
    // Analytes added later get no column.
    test.analyteList()->add(QStringLiteral("Z"));
    models.multi->repopulateModel();
    QCoreApplication::processEvents();
    // Still Curve, Ex and Y after the rebuild.
    QCOMPARE(models.multi->columnCount(), 3);
}

void tst_PotencyModels::rebuildTriggers()
{
    const Potency p = makePotency(*m_environment);
    CTest &test = *p.test;
    PotencyModels models(p);
    // Another experiment's curve: the single table follows every
    // experiment, the multi table only its own.
    const int other = test.experimentList()->add(QStringLiteral("Other"));
    QSignalSpy singleRemoved(models.single, &QAbstractItemModel::rowsRemoved);
    QSignalSpy multiRemoved(models.multi, &QAbstractItemModel::rowsRemoved);
    CCurveFitMap fit = test.analyteList()->newCurveFitMap();
    // A curve in the other experiment, named like RP's control; its fit map keeps the defaults
    // newCurveFitMap gives.
    test.experimentList()->addStandardCurve(other, QStringLiteral("A"), fit, QColor(), true);
    // One rowsRemoved from the single model shows it rebuilt; the multi model emitted none.
    QCOMPARE(singleRemoved.count(), 1);
    QCOMPARE(multiRemoved.count(), 0);
    // A plate edit rebuilds both, with the new numbers: B's responses now
    // four times higher in concentration.
    CPlates *plates = test.plateList();
    // A copy of plate P1, taken before the edits, so group names and expected concentrations are
    // read from a fixed state while responses change.
    const CPlateData plate = *plates->find(plates->idAt(0));
    for (const CWellLocation &well : plate.locations()) {
        const CWellData data = plate.wellAt(well);
        if (data.group().name() != QLatin1String("B"))
            continue;
        for (int a = 0; a < p.analytes.size(); ++a)
            plates->setResponse(plates->idAt(0), well,
                                powerLaw(4, data.expectedConcentration(p.analytes.at(a)), a == 0 ? 1000 : 3000),
                                p.analytes.at(a));
    }
    // B's X potency in single row 0 and B's Relative Potency under Y in the multi table both read
    // 4 now.
    QUORIN_COMPARE_NUM(models.single->index(0, 2).data().toDouble(), 4.0, 1e-6, 0.0);
    QUORIN_COMPARE_NUM(models.multi->index(1, 2).data().toDouble(), 4.0, 1e-6, 0.0);
    // The experiment removed: empty tables, no crash.
    test.experimentList()->remove(p.experiment);
    models.single->repopulateModel();
    models.multi->repopulateModel();
    QCOMPARE(models.single->rowCount(), 0);
    QCOMPARE(models.multi->rowCount(), 0);
}

void tst_PotencyModels::readOnly()
{
    const Potency p = makePotency(*m_environment);
    PotencyModels models(p);
    for (const QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(models.single),
                                            static_cast<QAbstractItemModel *>(models.multi)}) {
        // Data cells are selectable and enabled but carry no edit or check flag in either model;
        // the invalid root index has no flags at all.
        QCOMPARE(model->flags(model->index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(model->flags(QModelIndex()), Qt::NoItemFlags);
    }
}

void tst_PotencyModels::resultsCache()
{
    const Potency p = makePotency(*m_environment);
    CTest &test = *p.test;
    // The cache on its own, without any model; no control is set until setControlCurveIndex is
    // called.
    CurvePotencyResults results(p.experiment, p.test);
    QSignalSpy changed(&results, &CurvePotencyResults::potenciesChanged);
    // Before any control or calculation, a potency reads -1.
    QCOMPARE(results.potency(1, p.analytes.first()), -1.0);
    results.recalculatePotencies();
    // Recalculating without a control computes nothing and emits no signal.
    QCOMPARE(changed.count(), 0);
    results.setControlCurveIndex(0);
    QCOMPARE(results.potency(1, p.analytes.first()), -1.0);
    results.recalculatePotencies();
    // With control 0, A, the recalculation fills the cache and emits potenciesChanged once.
    QCOMPARE(changed.count(), 1);
    // Curve 1 is B and curve 2 is C in the experiment's order; every cached figure must equal the
    // plates manager's record exactly.
    for (int curve : {1, 2}) {
        for (int analyte : p.analytes) {
            const SuitabilityTesting record = compared(test, QStringLiteral("A"), curve == 1 ? "B" : "C", analyte);
            QCOMPARE(results.parallelism(curve, analyte), record.parallelism);
            QCOMPARE(results.potency(curve, analyte), record.relativePotency);
            QCOMPARE(results.ciLow(curve, analyte), record.potencyLowerLimit);
            QCOMPARE(results.ciHigh(curve, analyte), record.potencyUpperLimit);
        }
    }
    // C's Y potency against A is its shift, 4.
    QUORIN_COMPARE_NUM(results.potency(2, p.analytes.last()), 4.0, 1e-6, 0.0);
    // The control itself and unknown pairs are not cached.
    QCOMPARE(results.potency(0, p.analytes.first()), -1.0);
    QCOMPARE(results.ciHigh(7, p.analytes.first()), -1.0);
    // A plate edit recalculates.
    test.plateList()->setSampleId(test.plateList()->idAt(0), CWellLocation(0, 0), QStringLiteral("s"));
    QCOMPARE(changed.count(), 2);
    // Control 5 points at no curve: recalculating emits nothing more, and the potency of B reads
    // -1 again.
    results.setControlCurveIndex(5);
    results.recalculatePotencies();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(results.potency(1, p.analytes.first()), -1.0);
}

QUORIN_TEST_SUITE(tst_PotencyModels)

#include "tst_potencymodels.moc"
