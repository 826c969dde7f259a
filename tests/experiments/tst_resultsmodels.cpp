/*
 * Tests the two results trees of an experiment: the single tree, with one row per set, curve and
 * analyte, and the multi tree, with one row per set, curve and statistic and one column per
 * analyte. Each test builds a fresh fixture scene with ResultsFixture::make. Most tests wrap both
 * trees in Trees, which puts each behind its proxy chain and every model under a
 * QAbstractItemModelTester. A test then edits plates, settings or cells and compares the shown
 * text with the curve-fitting adapter, with reference numbers, or with a dump of a tree built
 * fresh from the same experiment. Rebuilds go through each tree's rebuild scheduler, so a test
 * either processes events, turns coalescing off, or suspends the scheduler before it reads rows
 * again.
 */
#include "AbstractExperimentResultsTreeModel.h"
#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTreeItem.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "CurveFittingApi.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "CAuditMessage.h"
#include "FakeSecurityPolicy.h"
#include "FlagDataRule.h"
#include "MultiAnalyteExperimentResultsModel.h"
#include "NumberFormatter.h"
#include "QAuditTrail.h"
#include "QCopyableTreeView.h"
#include "QRemoveExperimentCommand.h"
#include "QSelectOutliersCommand.h"
#include "RebuildScheduler.h"
#include "ResultsRebuildSuspender.h"
#include "RenameAnalyteCommand.h"
#include "ResultsFixture.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "StandardCurve.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "ViewInput.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTabWidget>
#include <QUndoStack>

#include <algorithm>
#include <memory>

using ResultsScene = ResultsFixture::Scene;
using Single = SingleAnalyteExperimentResultsModel;
using Multi = MultiAnalyteExperimentResultsModel;

using ExperimentScene::MARK_OUTLIERS;
using ExperimentScene::Snapshot;

namespace {


// Both trees of the fixture's experiment, each behind the analysis area's
// chain, every model of it under a tester.
struct Trees
{
    // Raw pointers to the two trees. Tests call setData and flags on these directly when they do
    // not want the edit to pass through the proxies.
    Single *single = nullptr;
    Multi *multi = nullptr;
    // Each chain is the proxy stack built by ResultsFixture::chain over a tree. Its own
    // sourceModel() is a middle layer, which the testers also watch.
    std::unique_ptr<AnalyteFilterProxyModel> singleChain;
    std::unique_ptr<AnalyteFilterProxyModel> multiChain;
    // Declared after the chains. Members are destroyed in reverse order, so the testers go before
    // the chains they watch.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // coalescing is handed to both trees' rebuild schedulers. With true, a rebuild waits for the
    // event loop. With false, it runs inside the edit that caused it, so tests that read right
    // after an edit, without QCoreApplication::processEvents(), pass false.
    Trees(const ResultsScene &scene, bool coalescing = true)
    {
        // Both trees read the same experiment id and test, so they show the same plate, curves and
        // analytes.
        single = new Single(scene.experiment, scene.test);
        multi = new Multi(scene.experiment, scene.test);
        singleChain.reset(ResultsFixture::chain(scene.test, single));
        multiChain.reset(ResultsFixture::chain(scene.test, multi));
        // Six testers: the two trees, each chain's middle layer and each chain. In QtTest
        // reporting mode, any breach of the model contract during the test fails the test.
        for (QAbstractItemModel *model :
             {static_cast<QAbstractItemModel *>(single), static_cast<QAbstractItemModel *>(multi),
              singleChain->sourceModel(), multiChain->sourceModel(),
              static_cast<QAbstractItemModel *>(singleChain.get()),
              static_cast<QAbstractItemModel *>(multiChain.get())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        // With false, the rows reflect an edit before setData returns, as
        // schedulerOffRebuildsAtOnce checks. With true, they reflect it after events are
        // processed, as schedulerCoalescesAndSuspends checks.
        single->rebuildScheduler()->setCoalescing(coalescing);
        multi->rebuildScheduler()->setCoalescing(coalescing);
    }
};

// The top-level row of the single tree for a well location text (its first
// well) and analyte name, under a standard.
QModelIndex singleRow(const QAbstractItemModel &model, const QString &first, const QString &analyte,
                      const QString &standard = QStringLiteral("Std"))
{
    // Scans top-level rows only. A row matches when its first child's Location, its Analyte and
    // its Standard text all match. The roll-up's own Location lists every well, such as "E1 F1",
    // so the first child is what identifies the set.
    for (int row = 0; row < model.rowCount(); ++row) {
        // On a childless row this index is invalid and its text is empty, so such a row never
        // matches a non-empty location.
        const QModelIndex child = model.index(0, Single::Location, model.index(row, 0));
        if (child.data().toString() == first && model.index(row, Single::Analyte).data().toString() == analyte &&
            model.index(row, Single::Standard).data().toString() == standard)
            return model.index(row, 0);
    }
    // Invalid when nothing matches. Callers check isValid(), or later reads through the invalid
    // index return empty data.
    return QModelIndex();
}

// Multi counterpart of singleRow. Column 2 is Location and column 5 is Standard, as in the multi
// header list. The statistic comes from StatisticRole on column 0, because each set has one
// top-level row per statistic. For example, ("E1", "Result") finds the Result row of the E1 F1 set
// on curve Std.
QModelIndex multiRow(const QAbstractItemModel &model, const QString &first, const QString &statistic,
                     const QString &standard = QStringLiteral("Std"))
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex child = model.index(0, 2, model.index(row, 0));
        // The role's QVariant is compared with the QString, so it must hold text equal to the
        // statistic name.
        if (child.data().toString() == first && model.index(row, 0).data(CUserRoles::StatisticRole) == statistic &&
            model.index(row, 5).data().toString() == standard)
            return model.index(row, 0);
    }
    return QModelIndex();
}

// Another column of the same row under the same parent. It is used to read roll-up cells from a
// row index found by singleRow or multiRow.
QModelIndex cell(const QModelIndex &row, int column)
{
    return row.sibling(row.row(), column);
}

// Builds the expected display text from the formatting rule that the test's NumberFormatter keeps
// for this statistic name and analyte id. The expectations therefore follow whatever precision the
// display uses.
QString formatted(const CTest &test, const QString &statistic, int analyte, const QVariant &value)
{
    return test.numberFormatter().formatRuleForColumn(statistic, analyte).formatAsString(value);
}

// An estimate marked invalid is shown as "-", whatever its value field holds. A valid one is
// formatted like any other value of that statistic.
QString shownEstimate(const CTest &test, const QString &statistic, int analyte, const ConcentrationEstimate &e)
{
    return e.valid ? formatted(test, statistic, analyte, e.value) : QStringLiteral("-");
}

// Wraps TestSupport::fuzzyCompare with the caller's relative tolerance and a fixed 1e-9 as its
// fourth argument. On a mismatch, message receives the text that QNEAR prints.
bool near(double actual, double expected, double relative, QString *message)
{
    return TestSupport::fuzzyCompare(actual, expected, relative, 1e-9, message);
}

// The do/while(false) makes the macro one statement that works after an unbraced if, and it scopes
// message_. QVERIFY2 returns from the enclosing function on failure, so QNEAR belongs in void test
// functions only.
#define QNEAR(actual, expected, relative)                                                                              \
    do {                                                                                                               \
        QString message_;                                                                                              \
        QVERIFY2(near((actual), (expected), (relative), &message_), qPrintable(message_));                             \
    } while (false)

} // namespace

// QtTest runs each private slot as a test. A slot named X_data supplies the rows for X, which
// reads them with QFETCH. Every test builds its own scene, so edits made in one test never reach
// another.
class tst_ResultsModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. If it fails, QtTest runs none of the others.
    void initTestCase();

    void numbersEqualTheAdapter();
    void numbersEqualIndependentReference();
    void warningDecorations_data();
    void warningDecorations();
    void defectRule_data();
    void defectRule();
    void replicateStringAndCheckStates();
    void treeShape();
    void rollupMessage();
    void exclusionIsOneCommand_data();
    void exclusionIsOneCommand();
    void editsUndoAndAudit_data();
    void editsUndoAndAudit();
    void outlierReasonLength_data();
    void outlierReasonLength();
    void numberEdits_data();
    void numberEdits();
    void headersRolesAlignments();
    void showResultsBelowLodRefillsInPlace();
    void flagRulesFollowWithoutReset();
    void rebuildKeepsNoStaleCells_data();
    void rebuildKeepsNoStaleCells();
    void analyteRenameRetitlesMultiInOneReset();
    void suspendedRenameKeepsLastRows();
    void emptyInput_data();
    void emptyInput();
    void withoutPermissionNothingCheckable();
    void experimentRemovedWhileModelsLive();
    void editsThroughView_data();
    void editsThroughView();
    void replicateWithoutValidResult();
    void setWithoutWellInUse_data();
    void setWithoutWellInUse();
    void schedulerCoalescesAndSuspends();
    void schedulerOffRebuildsAtOnce();
    void hiddenPageRebuildsWhenShown();

private:
    // Shared by every test: created in initTestCase, then passed to ResultsFixture::make or used
    // for makeTest to produce each fresh scene.
    std::unique_ptr<TestSupport::TestEnvironment> m_environment;
};

void tst_ResultsModels::initTestCase()
{
    m_environment = std::make_unique<TestSupport::TestEnvironment>();
    // An invalid environment stops the suite here with its own error text, rather than failing
    // later in every test.
    QVERIFY2(m_environment->isValid(), qPrintable(m_environment->error()));
}

// Every number cell of both trees, read through the format and filter
// proxies, is the adapter's value for the row's well, curve and analyte,
// formatted by the test's display rules.
void tst_ResultsModels::numbersEqualTheAdapter()
{
    // A fresh scene with no pending edits. Trees uses default coalescing, but nothing is edited
    // here, so no rebuild is waiting.
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    CPlates *plates = test.plateList();
    // The adapter that the models compute from. The test asks it the same questions per row and
    // compares the formatted answers with the cells.
    CurveFittingApi &adapter = *test.signalProcessor();
    const CPlateData &plate = *plates->find(scene.plate);
    Trees trees(scene);
    const QString response = test.responseLabel();

    // Maps an analyte name shown in a cell to its id, through its position in the analyte list.
    const auto analyteIdOf = [&](const QString &name) {
        return test.analyteList()->idAt(test.analyteList()->indexOf(name));
    };
    // Curve id of a standard's four-parameter curve for one analyte. The expectations assume every
    // curve of the fixture is fitted with FourPL.
    const auto curveIdOf = [&](const QString &standard, int analyte) {
        return plates->standardCurve(standard, CCurveFit::FourPL, analyte).curveId();
    };

    // Single tree.
    const QAbstractItemModel &single = *trees.singleChain;
    // Without rows, every comparison below would pass without checking anything.
    QVERIFY(single.rowCount() > 0);
    int checked = 0;
    for (int row = 0; row < single.rowCount(); ++row) {
        const QModelIndex top = single.index(row, 0);
        // The analyte and curve come from the roll-up's own cells, so each child is checked
        // against the curve its set is listed under.
        const int analyte = analyteIdOf(single.index(row, Single::Analyte).data().toString());
        const QString curveId = curveIdOf(single.index(row, Single::Standard).data().toString(), analyte);
        QVERIFY(!curveId.isEmpty());
        QList<CWellData> wells;
        // Children of a roll-up are its replicate wells. Each is found on the plate by its
        // Location text and kept for the roll-up statistics below.
        for (int c = 0; c < single.rowCount(top); ++c) {
            const CWellLocation location(single.index(c, Single::Location, top).data().toString());
            const CWellData well = plate.wellAt(location);
            wells << well;
            // Whether the well is in an Unknown group is passed to estimateConcentration. It also
            // decides whether Recovery may show a number.
            const bool unknown = well.group().type() == CGroupData::Unknown;
            const ConcentrationEstimate estimate = adapter.estimateConcentration(well, curveId, analyte, unknown);
            QCOMPARE(single.index(c, Single::Result, top).data().toString(),
                     shownEstimate(test, QStringLiteral("Result"), analyte, estimate));
            const ConcentrationEstimate recovery = adapter.recovery(well, curveId, analyte);
            // Recovery needs a valid estimate, a non-Unknown well and a valid recovery. Failing
            // any of them, the cell shows "-".
            QCOMPARE(single.index(c, Single::Recovery, top).data().toString(),
                     estimate.valid && !unknown && recovery.valid
                         ? formatted(test, QStringLiteral("Recovery"), analyte, recovery.value)
                         : QStringLiteral("-"));
            // Responses use the test's response label as statistic name, the same text as the
            // response column's header.
            QCOMPARE(single.index(c, Single::Response, top).data().toString(),
                     formatted(test, response, analyte, well.response(analyte)));
            ++checked;
        }
        // The roll-up's kind is taken from its first replicate. This relies on every row having at
        // least one child, since first() needs a non-empty list.
        const bool unknown = wells.first().group().type() == CGroupData::Unknown;
        // The roll-up result is the adapter's mean of interpolated concentrations over all
        // children. When it is invalid, SD and CV must show "-" as well, whatever the adapter
        // would return for them.
        const ConcentrationEstimate mean = adapter.averageInterpolatedConcentration(wells, curveId, analyte);
        QCOMPARE(single.index(row, Single::Result).data().toString(),
                 shownEstimate(test, QStringLiteral("Result"), analyte, mean));
        QCOMPARE(single.index(row, Single::ResultSd).data().toString(),
                 mean.valid ? formatted(test, QStringLiteral("Result SD"), analyte,
                                        adapter.stdDevConcentration(wells, curveId, analyte).value)
                            : QStringLiteral("-"));
        QCOMPARE(single.index(row, Single::ResultCv).data().toString(),
                 mean.valid ? formatted(test, QStringLiteral("Result CV"), analyte,
                                        adapter.coeffVariancePercentConcentration(wells, curveId, analyte).value)
                            : QStringLiteral("-"));
        const ConcentrationEstimate recovery = adapter.averageRecovery(wells, curveId, analyte);
        QCOMPARE(single.index(row, Single::Recovery).data().toString(),
                 mean.valid && !unknown && recovery.valid
                     ? formatted(test, QStringLiteral("Recovery"), analyte, recovery.value)
                     : QStringLiteral("-"));
        // Response statistics are never "-": they do not depend on a curve, so they are always
        // formatted.
        QCOMPARE(single.index(row, Single::Response).data().toString(),
                 formatted(test, response, analyte, adapter.averageResponse(wells, analyte)));
        QCOMPARE(single.index(row, Single::ResponseCv).data().toString(),
                 formatted(test, response + QStringLiteral(" CV"), analyte,
                           adapter.coeffVariancePercentResponse(wells, analyte)));
        QCOMPARE(single.index(row, Single::ResponseSd).data().toString(),
                 formatted(test, response + QStringLiteral(" SD"), analyte, adapter.stdDevResponse(wells, analyte)));
    }
    // At least one replicate cell must have been compared.
    QVERIFY(checked > 0);

    // Multi tree: the analyte columns of every statistic row.
    const QAbstractItemModel &multi = *trees.multiChain;
    // The multi tree has one column per analyte, in list order, from LEADING_COLUMNS onward. With
    // analytes X and Y, those are LEADING_COLUMNS and LEADING_COLUMNS + 1.
    const QList<int> analytes = test.analyteList()->ids();
    QVERIFY(multi.rowCount() > 0);
    for (int row = 0; row < multi.rowCount(); ++row) {
        const QModelIndex top = multi.index(row, 0);
        // Each top-level row carries one statistic. Its name decides which adapter call the row's
        // analyte cells must equal.
        const QString statistic = top.data(CUserRoles::StatisticRole).toString();
        const QString standard = multi.index(row, 5).data().toString();
        QList<CWellData> wells;
        for (int c = 0; c < multi.rowCount(top); ++c)
            wells << plate.wellAt(CWellLocation(multi.index(c, 2, top).data().toString()));
        // As in the single tree, the set's first well decides whether the whole set counts as
        // Unknown.
        const bool unknownRow = wells.first().group().type() == CGroupData::Unknown;
        for (int a = 0; a < analytes.size(); ++a) {
            const int analyte = analytes.at(a);
            const int column = Multi::LEADING_COLUMNS + a;
            const QString curveId = curveIdOf(standard, analyte);
            QString expected;
            // One branch per statistic name. Expected on an Unknown set is empty text rather than
            // "-". A name matching no branch leaves expected empty, so the cell must then be empty
            // too.
            if (statistic == QLatin1String("Result"))
                expected = shownEstimate(test, statistic, analyte,
                                         adapter.averageInterpolatedConcentration(wells, curveId, analyte));
            else if (statistic == QLatin1String("Result SD"))
                expected = shownEstimate(test, statistic, analyte,
                                         adapter.stdDevConcentration(wells, curveId, analyte));
            else if (statistic == QLatin1String("Result CV"))
                expected = shownEstimate(test, statistic, analyte,
                                         adapter.coeffVariancePercentConcentration(wells, curveId, analyte));
            else if (statistic == QLatin1String("Recovery")) {
                const ConcentrationEstimate recovery = adapter.averageRecovery(wells, curveId, analyte);
                // On the roll-up, an Unknown set shows "-" for Recovery even when the adapter has
                // a valid recovery.
                expected = recovery.valid && !unknownRow ? formatted(test, statistic, analyte, recovery.value)
                                                         : QStringLiteral("-");
            } else if (statistic == response)
                expected = formatted(test, statistic, analyte, adapter.averageResponse(wells, analyte));
            else if (statistic == response + QStringLiteral(" CV"))
                expected = formatted(test, statistic, analyte, adapter.coeffVariancePercentResponse(wells, analyte));
            else if (statistic == response + QStringLiteral(" SD"))
                expected = formatted(test, statistic, analyte, adapter.stdDevResponse(wells, analyte));
            else if (statistic == QLatin1String("Expected"))
                expected = unknownRow ? QString()
                                      : formatted(test, statistic, analyte, wells.first().expectedConcentration(analyte));
            QCOMPARE(multi.index(row, column).data().toString(), expected);
            // The wells below: their own estimates, responses and recoveries.
            for (int c = 0; c < multi.rowCount(top); ++c) {
                // Children show values only for Result, the response, Recovery and Expected. For
                // every other statistic childExpected stays empty, so SD and CV rows have empty
                // children. An invalid child recovery in a known set is empty text, while every
                // child of an Unknown set shows "-".
                const CWellData &well = wells.at(c);
                const bool unknown = well.group().type() == CGroupData::Unknown;
                QString childExpected;
                if (statistic == QLatin1String("Result"))
                    childExpected = shownEstimate(test, statistic, analyte,
                                                  adapter.estimateConcentration(well, curveId, analyte, unknown));
                else if (statistic == response)
                    childExpected = formatted(test, statistic, analyte, well.response(analyte));
                else if (statistic == QLatin1String("Recovery") && !unknownRow) {
                    const ConcentrationEstimate recovery = adapter.recovery(well, curveId, analyte);
                    childExpected = recovery.valid ? formatted(test, statistic, analyte, recovery.value) : QString();
                } else if (statistic == QLatin1String("Recovery"))
                    childExpected = QStringLiteral("-");
                else if (statistic == QLatin1String("Expected") && !unknownRow)
                    childExpected = formatted(test, statistic, analyte, well.expectedConcentration(analyte));
                QCOMPARE(multi.index(c, column, top).data().toString(), childExpected);
            }
        }
    }
}

// The numbers against what the fixture was generated from: noise-free
// standards back-calculate to their levels, the unknown to its in-well
// concentration times its dilution; the roll-up statistics are the mean and
// sample SD of the replicates' results; an excluded replicate leaves them.
void tst_ResultsModels::numbersEqualIndependentReference()
{
    // Coalescing is off, so setResponse and setData below rebuild the tree before they return. No
    // events are processed anywhere in this test.
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene, false);
    // Reads the tree itself, not the chain, so indexes found here can be passed straight to
    // trees.single->setData.
    const Single &single = *trees.single;
    const QString x = QStringLiteral("X");

    // Standards: every level of both analytes.
    int standards = 0;
    for (int row = 0; row < single.rowCount(); ++row) {
        const QModelIndex top = single.index(row, 0);
        // Only sets whose Group column reads "Std" are standards here.
        if (single.index(row, Single::Group).data().toString() != QLatin1String("Std"))
            continue;
        for (int c = 0; c < single.rowCount(top); ++c) {
            const double expected = single.index(c, Single::Expected, top).data().toDouble();
            // An expected value of 0 marks the blank level.
            if (expected == 0) {
                // A blank has no valid estimate.
                QCOMPARE(single.index(c, Single::Result, top).data().toString(), QStringLiteral("-"));
                continue;
            }
            // Tolerance 0.2% relative. Noise-free standards back-calculate almost exactly, so
            // recovery, the result over the expected value, must be close to 1.
            QNEAR(single.index(c, Single::Result, top).data().toDouble(), expected, 2e-3);
            QNEAR(single.index(c, Single::Recovery, top).data().toDouble(), 1.0, 2e-3);
            ++standards;
        }
    }
    // Twelve non-blank standard replicates per analyte across both curves, times two analytes.
    QCOMPARE(standards, 2 * 12);

    // The unknown and the control, for both analytes.
    for (const QString &analyte : {QStringLiteral("X"), QStringLiteral("Y")}) {
        const QModelIndex unknown = singleRow(single, QStringLiteral("E1"), analyte);
        QVERIFY(unknown.isValid());
        // The shown result of the unknown is its in-well concentration multiplied by its dilution,
        // so the tree reports the sample and not the well.
        QNEAR(cell(unknown, Single::Result).data().toDouble(), ResultsFixture::UNKNOWN_IN_WELL * ResultsFixture::DILUTION,
              1e-2);
        // An Unknown has no expected value, so it has no recovery.
        QCOMPARE(cell(unknown, Single::Recovery).data().toString(), QStringLiteral("-"));
        const QModelIndex control = singleRow(single, QStringLiteral("C1"), analyte);
        QNEAR(cell(control, Single::Result).data().toDouble(), ResultsFixture::CONTROL, 1e-2);
        QNEAR(cell(control, Single::Recovery).data().toDouble(), 1.0, 1e-2);
    }

    // Roll-up statistics of a standard level from its two replicates.
    const auto childValues = [&](const QModelIndex &top, int column) {
        // Only children whose Exclude check state is not Qt::Checked are collected. These are
        // exactly the values the roll-up must summarise.
        QList<double> values;
        for (int c = 0; c < single.rowCount(top); ++c) {
            if (single.index(c, Single::Exclude, top).data(Qt::CheckStateRole).toInt() != Qt::Checked)
                values << single.index(c, column, top).data().toDouble();
        }
        return values;
    };
    // The unknown's results differ in the last digits only; raise one
    // replicate's response so the statistics have something to measure.
    CPlates *plates = scene.test->plateList();
    const int analyteX = scene.analytes.first();
    // CURVE_X(30) is the response that back-calculates to 30 in the well on X's curve, so F1's
    // result becomes 30 times the dilution, as checked below. The two replicates now differ by a
    // measurable amount.
    plates->setResponse(scene.plate, CWellLocation(QStringLiteral("F1")), ResultsFixture::CURVE_X(30), analyteX);
    QModelIndex unknown = singleRow(single, QStringLiteral("E1"), x);
    QList<double> results = childValues(unknown, Single::Result);
    QList<double> responses = childValues(unknown, Single::Response);
    QCOMPARE(results.size(), 2);
    QNEAR(results.at(1), 30 * ResultsFixture::DILUTION, 1e-2);
    // The reference mean and sample SD are computed by TestSupport from the children's shown
    // results, independent of the adapter.
    const double mean = TestSupport::mean(results);
    const double sd = TestSupport::sampleSd(results);
    QNEAR(cell(unknown, Single::Result).data().toDouble(), mean, 1e-9);
    QNEAR(cell(unknown, Single::ResultSd).data().toDouble(), sd, 1e-9);
    // CV is compared with sd / mean as a plain ratio, not multiplied by 100.
    QNEAR(cell(unknown, Single::ResultCv).data().toDouble(), sd / mean, 1e-9);
    QNEAR(cell(unknown, Single::Response).data().toDouble(), TestSupport::mean(responses), 1e-12);
    QNEAR(cell(unknown, Single::ResponseSd).data().toDouble(), TestSupport::sampleSd(responses), 1e-9);
    // n counts the included replicates: two here.
    QCOMPARE(cell(unknown, Single::Count).data().toLongLong(), 2);

    // Excluding F1 leaves E1 alone in the statistics and in "n".
    QVERIFY(single.rowCount(unknown) == 2);
    // Child row 1 is F1, since children are listed as E1, F1. The edit resets the tree, so the row
    // is looked up again below instead of reusing unknown.
    QVERIFY(trees.single->setData(trees.single->index(1, Single::Exclude, unknown), Qt::Checked,
                                  Qt::CheckStateRole));
    unknown = singleRow(single, QStringLiteral("E1"), x);
    results = childValues(unknown, Single::Result);
    QCOMPARE(results.size(), 1);
    // With one value left, the mean is that value and the sample SD is shown as 0.
    QNEAR(cell(unknown, Single::Result).data().toDouble(), results.first(), 1e-12);
    QCOMPARE(cell(unknown, Single::ResultSd).data().toDouble(), 0.0);
    QCOMPARE(cell(unknown, Single::Count).data().toLongLong(), 1);
    // The roll-up's Exclude cell lists the excluded wells and is partially checked while some
    // replicates remain.
    QCOMPARE(cell(unknown, Single::Exclude).data().toString(), QStringLiteral("F1"));
    QCOMPARE(cell(unknown, Single::Exclude).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    // The multi tree's roll-up agrees (its exclusion is per analyte here, so
    // it still counts F1 for Y but not for X).
    const QModelIndex multiResult = multiRow(*trees.multi, QStringLiteral("E1"), QStringLiteral("Result"));
    // LEADING_COLUMNS is X's column. The single tree's edit marked F1 only for X, so the multi X
    // value is E1's result alone.
    QNEAR(cell(multiResult, Multi::LEADING_COLUMNS).data().toDouble(), results.first(), 1e-12);

    // All replicates excluded: no mean, SD or CV, struck out.
    QVERIFY(trees.single->setData(cell(unknown, Single::Exclude), Qt::Checked, Qt::CheckStateRole));
    // The setData above checked the roll-up's own box, which excludes every replicate of the set
    // at once. The reset requires a fresh lookup.
    unknown = singleRow(single, QStringLiteral("E1"), x);
    QCOMPARE(cell(unknown, Single::Result).data().toString(), QStringLiteral("-"));
    QCOMPARE(cell(unknown, Single::ResultSd).data().toString(), QStringLiteral("-"));
    QCOMPARE(cell(unknown, Single::ResultCv).data().toString(), QStringLiteral("-"));
    QCOMPARE(cell(unknown, Single::Count).data().toLongLong(), 0);
    // With nothing left, the statistics are struck out, while n stays in the normal font and reads
    // 0.
    QVERIFY(cell(unknown, Single::Result).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(!cell(unknown, Single::Count).data(Qt::FontRole).value<QFont>().strikeOut());
}

void tst_ResultsModels::warningDecorations_data()
{
    // fitted and backCalc are lists of flag values cast to FittedConcFlag and BackCalcFlag. type
    // is a CGroupData::GroupType. An empty icon means the icon must come back invalid.
    QTest::addColumn<QList<int>>("fitted");
    QTest::addColumn<QList<int>>("backCalc");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("icon");

    const int standard = CGroupData::StandardCurve;
    const QString above = QStringLiteral("Response is above the curve - using extrapolated values");
    const QString below = QStringLiteral("Response is below the curve - using extrapolated values");
    // The rows pin each combination. Back-calculation flags alone give EXT with the over icon.
    // Fitted 1 together with back-calculation 1 gives EXT with the under icon. Fitted 1 with
    // back-calculation 0 gives ND.
    QTest::newRow("back {1,2}: above") << QList<int>{} << QList<int>{1, 2} << int(CGroupData::Unknown) << "EXT"
                                       << above << ":/resources/ext-flag-over.png";
    QTest::newRow("back {3}: above") << QList<int>{} << QList<int>{3} << int(CGroupData::Unknown) << "EXT" << above
                                     << ":/resources/ext-flag-over.png";
    QTest::newRow("back {1}, fitted {1}: below") << QList<int>{1} << QList<int>{1} << int(CGroupData::Control)
                                                 << "EXT" << below << ":/resources/ext-flag-under.png";
    QTest::newRow("fitted {1}: ND") << QList<int>{1} << QList<int>{0} << standard << "ND"
                                    << "Result is below limit of detection (LoD)" << ":/resources/nd-flag.png";
    // Fitted flag 2 gives no decoration on a standard, but BLOQ with the warning triangle on every
    // other group type, one generated row per type.
    QTest::newRow("fitted {2} on a standard: none") << QList<int>{2} << QList<int>{} << standard << "" << ""
                                                    << "";
    for (int type : {int(CGroupData::Control), int(CGroupData::Unknown), int(CGroupData::Blank)})
        QTest::addRow("fitted {2} on type %d: BLOQ", type)
            << QList<int>{2} << QList<int>{} << type << "BLOQ"
            << "Result is below the lower limit of quantification (LLoQ)" << ":/resources/warn-triangle.png";
    // Flags of 0 in both lists: no text, tooltip or icon.
    QTest::newRow("in range") << QList<int>{0} << QList<int>{0} << int(CGroupData::Unknown) << "" << "" << "";
}

void tst_ResultsModels::warningDecorations()
{
    QFETCH(QList<int>, fitted);
    QFETCH(QList<int>, backCalc);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    QFETCH(QString, icon);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Single model(scene.experiment, scene.test);
    QList<FittedConcFlag> fittedFlags;
    for (int flag : fitted)
        fittedFlags << FittedConcFlag(flag);
    QList<BackCalcFlag> backCalcFlags;
    for (int flag : backCalc)
        backCalcFlags << BackCalcFlag(flag);
    // The outputs start as "stale", so the test proves that getWarningDecorations writes all
    // three, including clearing them when nothing applies.
    QVariant shownIcon = QStringLiteral("stale");
    QVariant shownTooltip = QStringLiteral("stale");
    QVariant shownText = QStringLiteral("stale");
    model.getWarningDecorations(fittedFlags, backCalcFlags, CGroupData::GroupType(type), shownIcon, shownTooltip,
                                shownText);
    QCOMPARE(shownText.toString(), text);
    QCOMPARE(shownTooltip.toString(), tooltip);
    if (icon.isEmpty()) {
        // Invalid, so that writing it clears the cell.
        QVERIFY(!shownIcon.isValid());
    } else {
        // Icons are compared as 16-pixel renderings of the resource.
        const QImage expected = QIcon(icon).pixmap(16).toImage();
        QCOMPARE(shownIcon.value<QIcon>().pixmap(16).toImage(), expected);
    }
}

void tst_ResultsModels::defectRule_data()
{
    // score and bins are raw signal values stored for one analyte under "Defect Score" and "Defect
    // Bins". perEvent is the well's defects-per-event rate. A score or bins of 0 means the value
    // is not stored at all.
    QTest::addColumn<double>("score");
    QTest::addColumn<double>("bins");
    QTest::addColumn<double>("perEvent");
    QTest::addColumn<bool>("flagged");
    // The rows fix the thresholds. A score alone must exceed 4.0. 10001 bins at 0.02 per event
    // flag, but 10000 do not, and 10000.9 counts as 10000. At 0.005 per event, the bins need a
    // score above 2.0. A rate of 0.02 with score 2.5 flags, while 0.01 does not.
    QTest::newRow("score 4.0 alone") << 4.0 << 0.0 << 0.0 << false;
    QTest::newRow("score 4.01 alone") << 4.01 << 0.0 << 0.0 << true;
    QTest::newRow("bins 10001 at 0.02") << 0.0 << 10001.0 << 0.02 << true;
    QTest::newRow("bins 10000 at 0.02") << 0.0 << 10000.0 << 0.02 << false;
    QTest::newRow("bins 10001.9 truncated") << 0.0 << 10000.9 << 0.02 << false;
    QTest::newRow("bins 10001 at 0.005, score 2.0") << 2.0 << 10001.0 << 0.005 << false;
    QTest::newRow("bins 10001 at 0.005, score 2.5") << 2.5 << 10001.0 << 0.005 << true;
    QTest::newRow("0.02 per event, score 2.5") << 2.5 << 0.0 << 0.02 << true;
    QTest::newRow("0.01 per event, score 2.5") << 2.5 << 0.0 << 0.01 << false;
}

void tst_ResultsModels::defectRule()
{
    QFETCH(double, score);
    QFETCH(double, bins);
    QFETCH(double, perEvent);
    QFETCH(bool, flagged);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Single model(scene.experiment, scene.test);
    const int analyte = scene.analytes.first();
    CWellData well;
    // Zero leaves the raw value off the well entirely rather than storing 0.
    if (score != 0.0)
        well.addRawSignalValue(QStringLiteral("Defect Score"), score, analyte);
    if (bins != 0.0)
        well.addRawSignalValue(QStringLiteral("Defect Bins"), bins, analyte);
    // Set even when 0, since the rate belongs to the well rather than to one analyte.
    well.setDefectsPerDe(perEvent);
    QCOMPARE(model.shouldSetDefectFlag(well, analyte), flagged);
    // Another analyte's raw values do not count; only the per-event rate
    // belongs to the well.
    QCOMPARE(model.shouldSetDefectFlag(well, scene.analytes.last()), false);
}

void tst_ResultsModels::replicateStringAndCheckStates()
{
    // replicateString joins well locations with single spaces, in the order given. An empty list
    // gives an empty string.
    QCOMPARE(AbstractExperimentResultsTreeModel::replicateString(TestSupport::wells({"A1", "A2", "B1"})),
             QStringLiteral("A1 A2 B1"));
    QCOMPARE(AbstractExperimentResultsTreeModel::replicateString({}), QString());

    const ResultsScene scene = ResultsFixture::make(*m_environment);
    const int x = scene.analytes.first();
    const int y = scene.analytes.last();
    CWellData in;
    CWellData outX;
    outX.setOutlier(true, x);
    CWellData outBoth;
    outBoth.setOutlier(true, x);
    outBoth.setOutlier(true, y);
    // The static form answers for a list and one analyte: 0 when no well is an outlier for it
    // (also for an empty list), 1 when some are, 2 when all are. outBoth counts for X, and marks
    // on X alone do not count for Y.
    QCOMPARE(AbstractExperimentResultsTreeModel::outlierCheckState({}, x), 0);
    QCOMPARE(AbstractExperimentResultsTreeModel::outlierCheckState({in, outX, in}, x), 1);
    QCOMPARE(AbstractExperimentResultsTreeModel::outlierCheckState({outX, outX, outBoth}, x), 2);
    QCOMPARE(AbstractExperimentResultsTreeModel::outlierCheckState({outX, outX}, y), 0);

    // The multi model's per-well form counts a well's marks across all analytes: none is 0, some
    // is 1, all is 2. Its list form gives 1 for an empty list, 0 when every well has none, 2 when
    // every well has all, and 1 for a mix.
    Multi multi(scene.experiment, scene.test);
    QCOMPARE(multi.outlierCheckState(in), 0);
    QCOMPARE(multi.outlierCheckState(outX), 1);
    QCOMPARE(multi.outlierCheckState(outBoth), 2);
    QCOMPARE(multi.outlierCheckState(QList<CWellData>{}), 1);
    QCOMPARE(multi.outlierCheckState(QList<CWellData>{in, in}), 0);
    QCOMPARE(multi.outlierCheckState(QList<CWellData>{outBoth, outBoth}), 2);
    QCOMPARE(multi.outlierCheckState(QList<CWellData>{outBoth, outX}), 1);
}

// Which wells are listed where.
void tst_ResultsModels::treeShape()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene);
    const Single &single = *trees.single;
    const Multi &multi = *trees.multi;

    // Texts of one column across a roll-up's children, in row order.
    const auto childLocations = [](const QAbstractItemModel &model, const QModelIndex &top, int column) {
        QStringList texts;
        for (int c = 0; c < model.rowCount(top); ++c)
            texts << model.index(c, column, top).data().toString();
        return texts;
    };
    // G1 never ran: absent from its group's children and from "n".
    QModelIndex unknown = singleRow(single, QStringLiteral("E1"), QStringLiteral("X"));
    // G1 belongs to the E1 set but never ran, so only E1 and F1 appear. The roll-up's Location and
    // n reflect just those two.
    QCOMPARE(childLocations(single, unknown, Single::Location), (QStringList{"E1", "F1"}));
    QCOMPARE(cell(unknown, Single::Location).data().toString(), QStringLiteral("E1 F1"));
    QCOMPARE(cell(unknown, Single::Count).data().toLongLong(), 2);
    QCOMPARE(childLocations(multi, multiRow(multi, QStringLiteral("E1"), QStringLiteral("Result")), 2),
             (QStringList{"E1", "F1"}));
    // dump renders every cell with its roles. No line may show G1 as display text anywhere in the
    // tree.
    for (const QString &line : ResultsFixture::dump(single))
        QVERIFY2(!line.contains(QStringLiteral("display=G1")), qPrintable(line));

    // Replicate group 0: a roll-up of one.
    const QModelIndex solo = singleRow(single, QStringLiteral("H1"), QStringLiteral("Y"));
    // H1 is a set of its own with one child. Its Well ID cell shows the replicate group 0, n is 1,
    // and the multi Result row also has one child.
    QVERIFY(solo.isValid());
    QCOMPARE(single.rowCount(solo), 1);
    QCOMPARE(cell(solo, Single::WellId).data().toInt(), 0);
    QCOMPARE(cell(solo, Single::Count).data().toLongLong(), 1);
    QCOMPARE(multi.rowCount(multiRow(multi, QStringLiteral("H1"), QStringLiteral("Result"))), 1);

    // The control is listed under both curves, with each curve's numbers.
    const QModelIndex onStd = singleRow(single, QStringLiteral("C1"), QStringLiteral("X"));
    // Std2 is the second curve. singleRow needs its name explicitly because the default is "Std".
    const QModelIndex onStd2 = singleRow(single, QStringLiteral("C1"), QStringLiteral("X"), QStringLiteral("Std2"));
    QVERIFY(onStd.isValid() && onStd2.isValid());
    // Read on curves twice as high, the same response means a lower concentration.
    QVERIFY(cell(onStd2, Single::Result).data().toDouble() < cell(onStd, Single::Result).data().toDouble() * 0.9);
    // The multi tree also lists the control under Std2, here found through its Recovery row.
    QVERIFY(multiRow(multi, QStringLiteral("C1"), QStringLiteral("Recovery"), QStringLiteral("Std2")).isValid());

    // Rows per curve and analyte: Std (6 levels and a blank, Ctl, Unk, Solo,
    // Hot) and Std2 (7 levels, Ctl), for two analytes; the multi tree has
    // eight statistic rows per set and curve.
    QCOMPARE(single.rowCount(), 2 * (11 + 8));
    // 19 sets across the two curves. The single tree above has 2 analytes × 19 = 38 rows. The
    // multi tree has 8 statistic rows × 19 = 152.
    QCOMPARE(multi.rowCount(), 8 * (11 + 8));
    // Statistic rows run in a fixed order per set: row 0 is "Expected" and row 7 is "Result SD".
    QCOMPARE(multi.index(0, 0).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Expected"));
    QCOMPARE(multi.index(7, 0).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Result SD"));

    // An Unknown: "Expected" empty, "Recovery" "-" on roll-up and wells.
    const QModelIndex expectedRow = multiRow(multi, QStringLiteral("E1"), QStringLiteral("Expected"));
    const QModelIndex recoveryRow = multiRow(multi, QStringLiteral("E1"), QStringLiteral("Recovery"));
    // For an Unknown set, Expected is empty text, while Recovery is "-" on the roll-up and on its
    // first child.
    QCOMPARE(cell(expectedRow, Multi::LEADING_COLUMNS).data().toString(), QString());
    QCOMPARE(cell(recoveryRow, Multi::LEADING_COLUMNS).data().toString(), QStringLiteral("-"));
    QCOMPARE(multi.index(0, Multi::LEADING_COLUMNS, recoveryRow).data().toString(), QStringLiteral("-"));
    // CV and SD rows only on the roll-up.
    const QModelIndex cvRow = multiRow(multi, QStringLiteral("E1"), QStringLiteral("Result CV"));
    // CV has a value on the roll-up only. Its child shows empty text.
    QVERIFY(!cell(cvRow, Multi::LEADING_COLUMNS).data().toString().isEmpty());
    QCOMPARE(multi.index(0, Multi::LEADING_COLUMNS, cvRow).data().toString(), QString());
}

// "Message" of a roll-up: the distinct texts of its included, flagged
// replicates in order; an excluded replicate's flag does not count.
void tst_ResultsModels::rollupMessage()
{
    // Coalescing is off, so each setData below rebuilds at once, and the row is found again after
    // each edit.
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene, false);
    Single &single = *trees.single;
    // G5 heads the "Hot" set for analyte X. Child 0, G5, is flagged EXT, and child 1 is flagged
    // Defects with its own tooltip.
    QModelIndex hot = singleRow(single, QStringLiteral("G5"), QStringLiteral("X"));
    QVERIFY(hot.isValid());
    QCOMPARE(single.index(0, Single::Message, hot).data().toString(), QStringLiteral("EXT"));
    QCOMPARE(single.index(1, Single::Message, hot).data().toString(), QStringLiteral("Defects"));
    QCOMPARE(single.index(1, Single::Message, hot).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Well(s) have defects"));
    // The roll-up joins the distinct child texts with ", " in child order and uses a generic
    // tooltip.
    QCOMPARE(cell(hot, Single::Message).data().toString(), QStringLiteral("EXT, Defects"));
    QCOMPARE(cell(hot, Single::Message).data(Qt::ToolTipRole).toString(),
             QStringLiteral("One or more replicates are flagged"));
    // The roll-up's result is "-" as soon as one included replicate has none.
    QVERIFY(single.setData(single.index(1, Single::Exclude, hot), Qt::Checked, Qt::CheckStateRole));
    // Each setData resets the tree, so the row is looked up again. With child 1 excluded, only EXT
    // remains in the roll-up.
    hot = singleRow(single, QStringLiteral("G5"), QStringLiteral("X"));
    QCOMPARE(cell(hot, Single::Message).data().toString(), QStringLiteral("EXT"));
    // The swap: child 0 is excluded and child 1 included again, so the message follows whichever
    // replicate is included.
    QVERIFY(single.setData(single.index(0, Single::Exclude, hot), Qt::Checked, Qt::CheckStateRole));
    hot = singleRow(single, QStringLiteral("G5"), QStringLiteral("X"));
    QVERIFY(single.setData(single.index(1, Single::Exclude, hot), Qt::Unchecked, Qt::CheckStateRole));
    hot = singleRow(single, QStringLiteral("G5"), QStringLiteral("X"));
    QCOMPARE(cell(hot, Single::Message).data().toString(), QStringLiteral("Defects"));
    // In range and included: no message.
    const QModelIndex control = singleRow(single, QStringLiteral("C1"), QStringLiteral("X"));
    // A control in range, with every replicate included, has no message text.
    QCOMPARE(cell(control, Single::Message).data().toString(), QString());
    // It also has no decoration.
    QVERIFY(!cell(control, Single::Message).data(Qt::DecorationRole).isValid());

    // The multi "Result" cell of G5's set keeps the first well's flag text.
    const QModelIndex result = multiRow(*trees.multi, QStringLiteral("G5"), QStringLiteral("Result"));
    // FlagTextRole on the multi Result cell holds the first child's flag, EXT, not the joined text
    // that the single roll-up shows.
    QCOMPARE(cell(result, Multi::LEADING_COLUMNS).data(CUserRoles::FlagTextRole).toString(), QStringLiteral("EXT"));
}

void tst_ResultsModels::exclusionIsOneCommand_data()
{
    // multi picks the tree, rollup picks the roll-up's box or child 1's box, and marked lists the
    // wells expected to become outliers.
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("rollup");
    QTest::addColumn<QStringList>("marked");
    // G1 never ran, yet it belongs to the replicate group: a roll-up marks it.
    QTest::newRow("single roll-up") << false << true << QStringList{"E1", "F1", "G1"};
    // A child box marks only its own well, F1 as child 1.
    QTest::newRow("single well") << false << false << QStringList{"F1"};
    QTest::newRow("multi roll-up") << true << true << QStringList{"E1", "F1", "G1"};
    QTest::newRow("multi well") << true << false << QStringList{"F1"};
}

void tst_ResultsModels::exclusionIsOneCommand()
{
    QFETCH(bool, multi);
    QFETCH(bool, rollup);
    QFETCH(QStringList, marked);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    // The tree itself, not its chain, so flags and setData reach the model directly.
    QAbstractItemModel &model = multi ? static_cast<QAbstractItemModel &>(*trees.multi) : *trees.single;
    const QModelIndex top = multi ? multiRow(model, QStringLiteral("E1"), QStringLiteral("Result"))
                                  : singleRow(model, QStringLiteral("E1"), QStringLiteral("X"));
    // Exclude is the last multi column, so its index depends on the analyte count.
    const int column = multi ? trees.multi->columnCount() - 1 : int(Single::Exclude);
    const QModelIndex target = rollup ? cell(top, column) : model.index(1, column, top);
    QVERIFY(model.flags(target) & Qt::ItemIsUserCheckable);
    // The plate text and audit count are taken before the edit, so undo can be checked for a full
    // return.
    const QString before = TestSupport::platesText(test);
    const int records = test.auditTrail()->messages().size();

    // One setData must push exactly one command named "Modify Outliers" and add one audit record,
    // however many wells it marks.
    QVERIFY(model.setData(target, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Modify Outliers"));
    QCOMPARE(test.auditTrail()->messages().size(), records + 1);
    const CPlateData &plate = *test.plateList()->find(scene.plate);
    const QStringList all = {"E1", "F1", "G1"};
    for (const QString &name : all) {
        const CWellData well = plate.wellAt(CWellLocation(name));
        for (int analyte : scene.analytes) {
            // The single row is for X, so it marks only X. The multi tree marks every analyte of
            // the marked wells.
            const bool expected = marked.contains(name) && (multi || analyte == scene.analytes.first());
            QCOMPARE(well.isOutlier(analyte), expected);
        }
    }
    // The same value again: no command.
    QCoreApplication::processEvents();
    // Default coalescing: the processEvents above lets the rebuild run before the row is found
    // again.
    const QModelIndex again = multi ? multiRow(model, QStringLiteral("E1"), QStringLiteral("Result"))
                                    : singleRow(model, QStringLiteral("E1"), QStringLiteral("X"));
    const QModelIndex againTarget = rollup ? cell(again, column) : model.index(1, column, again);
    QCOMPARE(againTarget.data(Qt::CheckStateRole).toInt(), rollup ? 2 : 2);
    // Setting a box to the state it already shows is refused and pushes no command.
    QVERIFY(!model.setData(againTarget, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(test.undoStack()->count(), 1);

    // Undo must restore the plate text exactly and remove the audit record, and redo adds the
    // record back.
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    QCOMPARE(TestSupport::platesText(test), before);
    QCOMPARE(test.auditTrail()->messages().size(), records);
    test.undoStack()->redo();
    QCoreApplication::processEvents();
    QCOMPARE(test.auditTrail()->messages().size(), records + 1);
    // The trees follow: equal to fresh ones.
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    // A tree built now from the same experiment is the reference. The live trees, rebuilt after
    // undo and redo, must dump identically.
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

void tst_ResultsModels::editsUndoAndAudit_data()
{
    // first names the set's first well. column is the edited column. child says whether child 1 is
    // edited instead of the roll-up. undoText and description are the expected command text and
    // audit description, and an empty description is not checked.
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("child");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("description");

    QTest::newRow("single sample ID") << false << "C1" << int(Single::SampleId) << false << QVariant("S-7")
                                      << "Change Sample ID" << "Change Sample ID C1";
    // Child 1 of the C1 set is D1, so the audit description names D1.
    QTest::newRow("single expected") << false << "C1" << int(Single::Expected) << true << QVariant("60")
                                     << "Change Expected Concentration" << "Change Expected Concentration D1";
    QTest::newRow("single dilution") << false << "E1" << int(Single::Dilution) << false << QVariant(5.0)
                                     << "Change Dilution Factor" << "Change Dilution Factor E1";
    QTest::newRow("single reason") << false << "E1" << int(Single::ExcludeReason) << true << QVariant("pipetting")
                                   << "Change Outlier Reason" << "";
    // Multi column 4 is Sample ID, and child 1 of the E1 Result row is F1.
    QTest::newRow("multi sample ID") << true << "E1" << 4 << true << QVariant("S-9") << "Change Sample ID"
                                     << "Change Sample ID F1";
}

void tst_ResultsModels::editsUndoAndAudit()
{
    QFETCH(bool, multi);
    QFETCH(QString, first);
    QFETCH(int, column);
    QFETCH(bool, child);
    QFETCH(QVariant, value);
    QFETCH(QString, undoText);
    QFETCH(QString, description);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    QAbstractItemModel &model = multi ? static_cast<QAbstractItemModel &>(*trees.multi) : *trees.single;
    const QModelIndex top = multi ? multiRow(model, first, QStringLiteral("Result"))
                                  : singleRow(model, first, QStringLiteral("X"));
    const QModelIndex target = child ? model.index(1, column, top) : cell(top, column);
    QVERIFY(model.flags(target) & Qt::ItemIsEditable);
    const QString before = TestSupport::platesText(test);
    const QStringList dumped = ResultsFixture::dump(*trees.single);

    // The fresh scene has an empty undo stack and audit trail, so each count must be exactly 1
    // after the edit.
    QVERIFY(model.setData(target, value, Qt::EditRole));
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), undoText);
    const QList<CAuditMessage> records = test.auditTrail()->messages();
    QCOMPARE(records.size(), 1);
    if (!description.isEmpty())
        QCOMPARE(records.last().description(), description);
    // Default coalescing: process events so the rebuild has run before the row is looked up again.
    QCoreApplication::processEvents();
    // The tree shows the new value where it was typed.
    const QModelIndex after = multi ? multiRow(model, first, QStringLiteral("Result"))
                                    : singleRow(model, first, QStringLiteral("X"));
    const QModelIndex shown = child ? model.index(1, column, after) : cell(after, column);
    // Numbers are compared numerically, since the edit role may hold a double. "60" and 5.0 parse
    // as numbers, while "S-7" and "pipetting" are compared as text.
    bool number = false;
    const double typed = value.toString().toDouble(&number);
    if (number)
        QCOMPARE(shown.data(Qt::EditRole).toDouble(), typed);
    else
        QCOMPARE(shown.data(Qt::EditRole).toString(), value.toString());
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));

    // Undo restores the plate text and empties the audit trail, and the tree must dump as it did
    // before the edit.
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    QCOMPARE(TestSupport::platesText(test), before);
    QVERIFY(test.auditTrail()->messages().isEmpty());
    QCOMPARE(ResultsFixture::dump(*trees.single), dumped);
    test.undoStack()->redo();
    QCoreApplication::processEvents();
    QCOMPARE(test.auditTrail()->messages().size(), 1);
}

void tst_ResultsModels::outlierReasonLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    // The reason may be 100 characters long. 101 is rejected.
    QTest::newRow("100") << 100 << true;
    QTest::newRow("101") << 101 << false;
}

void tst_ResultsModels::outlierReasonLength()
{
    QFETCH(int, length);
    QFETCH(bool, accepted);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    const QModelIndex top = singleRow(*trees.single, QStringLiteral("C1"), QStringLiteral("X"));
    // Child row 0 of the C1 set is the C1 well itself, the one whose stored reason is read below.
    const QModelIndex target = trees.single->index(0, Single::ExcludeReason, top);
    // A roll-up carries no reason of its own.
    QVERIFY(!(trees.single->flags(cell(top, Single::ExcludeReason)) & Qt::ItemIsEditable));
    // A rejected reason pushes no command and stores nothing, so the stored size stays 0.
    QCOMPARE(trees.single->setData(target, QString(length, QLatin1Char('r')), Qt::EditRole), accepted);
    QCOMPARE(test.undoStack()->count(), accepted ? 1 : 0);
    QCOMPARE(test.plateList()->find(scene.plate)->wellAt(CWellLocation(QStringLiteral("C1")))
                 .getOutlierReason(scene.analytes.first())
                 .size(),
             accepted ? length : 0);
}

// The edited numbers must be numbers of 0 or more (dilutions above 0).
void tst_ResultsModels::numberEdits_data()
{
    // The rows check these cases. Non-numeric text is refused. Negative values are refused, given
    // as text or as a double. Text overflowing a double, such as "1e999", is refused, and so is
    // empty text. 0 is a valid expected concentration but not a valid dilution.
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("expected abc") << int(Single::Expected) << QVariant("abc") << false;
    QTest::newRow("expected -1") << int(Single::Expected) << QVariant("-1") << false;
    QTest::newRow("expected 1e999") << int(Single::Expected) << QVariant("1e999") << false;
    QTest::newRow("expected empty") << int(Single::Expected) << QVariant("") << false;
    QTest::newRow("expected 2.5") << int(Single::Expected) << QVariant("2.5") << true;
    QTest::newRow("expected 0") << int(Single::Expected) << QVariant("0") << true;
    QTest::newRow("expected -1 as number") << int(Single::Expected) << QVariant(-1.0) << false;
    QTest::newRow("dilution 0") << int(Single::Dilution) << QVariant("0") << false;
    QTest::newRow("dilution abc") << int(Single::Dilution) << QVariant("abc") << false;
    QTest::newRow("dilution 2.5") << int(Single::Dilution) << QVariant("2.5") << true;
}

void tst_ResultsModels::numberEdits()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    // Dilution is edited on the Unknown set E1, and the expected concentration on the control set
    // C1, each on the roll-up.
    const QString first = column == Single::Dilution ? QStringLiteral("E1") : QStringLiteral("C1");
    const QModelIndex top = singleRow(*trees.single, first, QStringLiteral("X"));
    const QString before = TestSupport::platesText(test);
    QCOMPARE(trees.single->setData(cell(top, column), value, Qt::EditRole), accepted);
    QCOMPARE(test.undoStack()->count(), accepted ? 1 : 0);
    // A refused edit must leave the plates exactly as they were.
    if (!accepted) {
        QCOMPARE(TestSupport::platesText(test), before);
        return;
    }
    const CWellData well = test.plateList()->find(scene.plate)->wellAt(CWellLocation(first));
    const double stored = column == Single::Dilution ? well.dilutionFactor(scene.analytes.first())
                                                     : well.expectedConcentration(scene.analytes.first());
    // The stored number equals the parsed text: "2.5" is stored as 2.5 for the first analyte.
    QCOMPARE(stored, value.toString().toDouble());
}

void tst_ResultsModels::headersRolesAlignments()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene);
    const Single &single = *trees.single;
    const Multi &multi = *trees.multi;
    const QString r = scene.test->responseLabel();
    // 21 single columns, with the test's response label in the three response columns. The multi
    // tree has six leading columns, then one per analyte name, then Exclude.
    QCOMPARE(single.horizontalHeaderLabels(),
             (QList<QString>{"Plate", "Group", "Location", "Well ID", "Analyte", "Expected", "Unk. Dilution",
                             "Sample ID", "Standard", "Fit", "Result", "Message", "Result SD", "Result CV", r,
                             r + " CV", r + " SD", "Recovery", "n", "Exclude", "Exclude Reason"}));
    QCOMPARE(multi.horizontalHeaderLabels(),
             (QList<QString>{"Plate", "Group", "Location", "Well ID", "Sample ID", "Standard", "X", "Y", "Exclude"}));
    // Numeric columns: Expected, Unk. Dilution, Result, and Result SD through n. Header, roll-up
    // and child cells must all agree, and every other column must not be right aligned.
    const QList<int> rightSingle = {5, 6, 10, 12, 13, 14, 15, 16, 17, 18};
    for (int column = 0; column < single.columnCount(); ++column) {
        const bool right = rightSingle.contains(column);
        QCOMPARE(single.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() == Qt::AlignRight, right);
        QCOMPARE(single.index(0, column).data(Qt::TextAlignmentRole).toInt() == Qt::AlignRight, right);
        QCOMPARE(single.index(0, column, single.index(0, 0)).data(Qt::TextAlignmentRole).toInt() == Qt::AlignRight,
                 right);
    }
    // In the multi tree, only the analyte columns 6 and 7 are right aligned.
    for (int column = 0; column < multi.columnCount(); ++column)
        QCOMPARE(multi.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt() == Qt::AlignRight,
                 column == 6 || column == 7);

    // Roles of a single row: the columns' names, the analyte, the group.
    const QModelIndex control = singleRow(single, QStringLiteral("C1"), QStringLiteral("Y"));
    // The Y control roll-up carries its analyte name and its group on the Plate cell.
    QCOMPARE(cell(control, Single::Plate).data(CUserRoles::AnalyteNameRole).toString(), QStringLiteral("Y"));
    QCOMPARE(cell(control, Single::Plate).data(CUserRoles::GroupDataRole).value<CGroupData>().name(),
             QStringLiteral("Ctl"));
    for (int column : {Single::Expected, Single::Result})
        QCOMPARE(cell(control, column).data(CUserRoles::AnalyteIdRole).toInt(), scene.analytes.last());
    // For these columns, StatisticRole repeats the header text.
    for (int column : {Single::Expected, Single::Dilution, Single::SampleId, Single::Result, Single::ResultSd,
                       Single::ResultCv, Single::Response, Single::ResponseCv, Single::ResponseSd, Single::Recovery,
                       Single::ExcludeReason})
        QCOMPARE(cell(control, column).data(CUserRoles::StatisticRole).toString(),
                 single.headerData(column, Qt::Horizontal).toString());
    QCOMPARE(cell(control, Single::Fit).data().toString(), CCurveFit::curveFitEnumToString(CCurveFit::FourPL));
    // The Standard cell's decoration is a 10×10 pixmap. Roll-up fonts are 13 px, and child fonts
    // are 11 px and italic.
    QCOMPARE(cell(control, Single::Standard).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(10, 10));
    QCOMPARE(cell(control, Single::Plate).data(Qt::FontRole).value<QFont>().pixelSize(), 13);
    const QFont childFont = single.index(0, 0, control).data(Qt::FontRole).value<QFont>();
    QCOMPARE(childFont.pixelSize(), 11);
    QVERIFY(childFont.italic());
    // The chart point of a control roll-up: (result, mean response).
    const QPointF point = cell(control, 0).data(CUserRoles::ChartPointRole).toPointF();
    // A control's chart point pairs its result with its mean response. The first row, a standard,
    // uses its expected concentration as x.
    QCOMPARE(point.x(), cell(control, Single::Result).data().toDouble());
    QCOMPARE(point.y(), cell(control, Single::Response).data().toDouble());
    const QModelIndex standard = single.index(0, 0);
    QCOMPARE(standard.data(CUserRoles::ChartPointRole).toPointF().x(),
             cell(standard, Single::Expected).data().toDouble());

    // Roles of a multi row: the statistic on "Plate" and the analyte cells.
    const QModelIndex result = multiRow(multi, QStringLiteral("C1"), QStringLiteral("Result"));
    // Columns 0, 6 and 7 of a multi Result row carry the row's statistic, while Sample ID, column
    // 4, carries its own name. Analyte cells are read-only, and Sample ID is editable.
    for (int column : {0, 6, 7})
        QCOMPARE(cell(result, column).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Result"));
    QCOMPARE(cell(result, 4).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Sample ID"));
    QCOMPARE(cell(result, 7).data(CUserRoles::AnalyteIdRole).toInt(), scene.analytes.last());
    QVERIFY(!(multi.flags(cell(result, 6)) & Qt::ItemIsEditable));
    QVERIFY(multi.flags(cell(result, 4)) & Qt::ItemIsEditable);
}

// Switching the results below the limit of detection refills the cells in
// place: no reset, every cell announced, children included.
void tst_ResultsModels::showResultsBelowLodRefillsInPlace()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene);
    // The spies attach before the switch, so they record only its effects.
    QSignalSpy resets(trees.single, &QAbstractItemModel::modelReset);
    QSignalSpy changes(trees.single, &QAbstractItemModel::dataChanged);
    QSignalSpy multiResets(trees.multi, &QAbstractItemModel::modelReset);
    const bool shown = scene.test->userConfigurationFile()->getShowResultsBelowLod();
    // Toggled to the opposite of the current setting, then restored below so the empty-tree step
    // starts from the original value.
    scene.test->userConfigurationFile()->setShowResultsBelowLod(!shown);
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(multiResets.count(), 0);
    // One dataChanged for the top level, starting at index(0,0), plus one for each top-level row's
    // children.
    QCOMPARE(changes.count(), 1 + trees.single->rowCount());
    QCOMPARE(changes.first().at(0).value<QModelIndex>(), trees.single->index(0, 0));
    // The refilled tree must equal a tree built fresh under the new setting.
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    scene.test->userConfigurationFile()->setShowResultsBelowLod(shown);

    // Without rows there is nothing to announce.
    scene.test->experimentList()->removeStandardCurve(scene.experiment, 1);
    // With curve 1 removed above and curve 0 here, the experiment has no curves and the tree no
    // rows.
    scene.test->experimentList()->removeStandardCurve(scene.experiment, 0);
    QCoreApplication::processEvents();
    QCOMPARE(trees.single->rowCount(), 0);
    changes.clear();
    // With no rows, the toggle must emit no dataChanged at all.
    scene.test->userConfigurationFile()->setShowResultsBelowLod(!shown);
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
}

// A flag rule of the test's data source marks exactly the cells whose value
// breaks it, and follows a change of the rule, without a reset.
void tst_ResultsModels::flagRulesFollowWithoutReset()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    CUserConfigurationFile &settings = *test.userConfigurationFile();
    // Replaces this data source's rules with a single rule on Recovery, keeps other sources'
    // rules, and lets events run so the trees react.
    const auto applyRule = [&](FlagDataRule::CompareType type, double target) {
        QMap<QString, QList<FlagDataRule>> rules = settings.autoFlagRules();
        rules.insert(test.dataSourceName(), {FlagDataRule(QStringLiteral("Recovery"), type, target, true)});
        settings.setAutoFlagRules(rules);
        QCoreApplication::processEvents();
    };
    // Collects every cell whose tooltip starts with "Recovery is" as "location/column", walking
    // depth-first from the top level into each row's children.
    const auto flaggedCells = [](const QAbstractItemModel &model, bool multiModel) {
        QStringList cells;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                for (int column = 0; column < model.columnCount(parent); ++column) {
                    const QModelIndex index = model.index(row, column, parent);
                    if (index.data(Qt::ToolTipRole).toString().startsWith(QLatin1String("Recovery is")))
                        cells << QStringLiteral("%1/%2").arg(index.sibling(row, multiModel ? 2 : 2).data().toString())
                                     .arg(column);
                }
                walk(model.index(row, 0, parent));
            }
        };
        walk(QModelIndex());
        return cells;
    };
    // What breaks the rule, read from the tree's own raw recoveries.
    const auto expectedCells = [](const QAbstractItemModel &model, int recoveryColumn, double limit, bool multiModel) {
        // Computes the same list from the values. In the single tree it reads the Recovery column
        // of every row. In the multi tree it reads the analyte columns of Recovery rows. Cells
        // that do not parse as a number, "-" or empty, are skipped.
        QStringList cells;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex first = model.index(row, 0, parent);
                const bool recoveryRow = !multiModel || first.data(CUserRoles::StatisticRole) == "Recovery";
                const int from = multiModel ? Multi::LEADING_COLUMNS : recoveryColumn;
                // The last multi column is Exclude, so it is left out.
                const int to = multiModel ? model.columnCount(parent) - 1 : recoveryColumn + 1;
                for (int column = from; recoveryRow && column < to; ++column) {
                    bool ok = false;
                    const double value = model.index(row, column, parent).data().toDouble(&ok);
                    if (ok && value < limit)
                        cells << QStringLiteral("%1/%2").arg(model.index(row, 2, parent).data().toString()).arg(column);
                }
                walk(first);
            }
        };
        walk(QModelIndex());
        return cells;
    };
    // Raise one control's response so its recovery falls well above 1 and
    // lower the other's so it falls below.
    CPlates *plates = test.plateList();
    // D1's response now back-calculates to 35, putting its recovery under both 0.9 and 0.75.
    plates->setResponse(scene.plate, CWellLocation(QStringLiteral("D1")), ResultsFixture::CURVE_X(35),
                        scene.analytes.first());
    // Events run before the spies exist, so the rebuild this edit causes is not counted.
    QCoreApplication::processEvents();

    QSignalSpy singleResets(trees.single, &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(trees.multi, &QAbstractItemModel::modelReset);
    QSignalSpy singleChanges(trees.single, &QAbstractItemModel::dataChanged);
    applyRule(FlagDataRule::LessThan, 0.9);
    QStringList expected = expectedCells(*trees.single, Single::Recovery, 0.9, false);
    // The rule must flag something, or the comparisons would pass without checking anything.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(flaggedCells(*trees.single, false), expected);
    QCOMPARE(flaggedCells(*trees.multi, true), expectedCells(*trees.multi, 0, 0.9, true));
    // One dataChanged per flagged single cell.
    QCOMPARE(singleChanges.count(), expected.size());
    // Each change covers exactly one cell: top-left equals bottom-right.
    for (const QList<QVariant> &change : std::as_const(singleChanges))
        QCOMPARE(change.at(0).value<QModelIndex>(), change.at(1).value<QModelIndex>());

    // Tightening the rule to 0.75 re-marks the cells in place. Neither tree may reset across both
    // rule changes.
    applyRule(FlagDataRule::LessThan, 0.75);
    expected = expectedCells(*trees.single, Single::Recovery, 0.75, false);
    QCOMPARE(flaggedCells(*trees.single, false), expected);
    QCOMPARE(flaggedCells(*trees.multi, true), expectedCells(*trees.multi, 0, 0.75, true));
    QCOMPARE(singleResets.count(), 0);
    QCOMPARE(multiResets.count(), 0);
    // A rebuild applies the same rules.
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

// A rebuild refills the rows of the tree it replaces: after edits that
// clear a flag-rule mark, drop, add, exclude or move rows, no cell keeps a
// value, mark or font of the row that stood there before.
void tst_ResultsModels::rebuildKeepsNoStaleCells_data()
{
    // edit selects the change applied in the switch below.
    QTest::addColumn<int>("edit");
    QTest::newRow("flagged recovery back in range") << 0;
    QTest::newRow("a replicate stops running") << 1;
    QTest::newRow("a replicate starts running") << 2;
    QTest::newRow("a replicate group excluded") << 3;
    QTest::newRow("a sample group leaves a curve") << 4;
}

void tst_ResultsModels::rebuildKeepsNoStaleCells()
{
    QFETCH(int, edit);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    CPlates *plates = test.plateList();
    const int x = scene.analytes.first();
    CUserConfigurationFile &settings = *test.userConfigurationFile();
    // The rule is installed before the trees are built, so the first build already marks D1's
    // recovery.
    QMap<QString, QList<FlagDataRule>> rules = settings.autoFlagRules();
    rules.insert(test.dataSourceName(),
                 {FlagDataRule(QStringLiteral("Recovery"), FlagDataRule::LessThan, 0.9, true)});
    settings.setAutoFlagRules(rules);
    // D1 reads as 35 of its 50: its recovery, 0.7, breaks the rule.
    plates->setResponse(scene.plate, CWellLocation(QStringLiteral("D1")), ResultsFixture::CURVE_X(35), x);
    Trees trees(scene);
    const QString marked = QStringLiteral("tooltip=Recovery is");
    // Both trees must show the mark before the edit. Otherwise the check for stale marks
    // afterwards would prove nothing.
    QVERIFY(ResultsFixture::dump(*trees.single).join(QLatin1Char('\n')).contains(marked));
    QVERIFY(ResultsFixture::dump(*trees.multi).join(QLatin1Char('\n')).contains(marked));
    QSignalSpy singleResets(trees.single, &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(trees.multi, &QAbstractItemModel::modelReset);

    switch (edit) {
    case 0:
        // With D1 back at 50, its recovery returns to range, and the mark must go.
        plates->setResponse(scene.plate, CWellLocation(QStringLiteral("D1")), ResultsFixture::CURVE_X(50), x);
        break;
    case 1:
        // C1 stops running and leaves its set.
        plates->setRunStatus(scene.plate, CWellLocation(QStringLiteral("C1")), CWellData::NoRunStatus);
        break;
    case 2:
        // G1 starts running and joins the E1 set.
        plates->setRunStatus(scene.plate, CWellLocation(QStringLiteral("G1")), CWellData::RunWithResults);
        break;
    case 3:
        // C1 and D1 are marked outliers in one command, excluding their whole set.
        QVERIFY(test.doCommand(new QSelectOutliersCommand(
            scene.plate, {{CWellLocation(QStringLiteral("C1")), true}, {CWellLocation(QStringLiteral("D1")), true}},
            plates, -1)));
        break;
    default:
        // The Unk sample group leaves curve 0, dropping its rows.
        test.experimentList()->removeSampleGroup(scene.experiment, 0, QStringLiteral("Unk"));
        break;
    }
    QCoreApplication::processEvents();
    // Default coalescing: each edit leads to exactly one reset per tree once events run.
    QCOMPARE(singleResets.count(), 1);
    QCOMPARE(multiResets.count(), 1);
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

void tst_ResultsModels::analyteRenameRetitlesMultiInOneReset()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    QSignalSpy resets(trees.multi, &QAbstractItemModel::modelReset);
    QSignalSpy singleResets(trees.single, &QAbstractItemModel::modelReset);
    // The rename is pushed as a command. The multi tree retitles its analyte column and the single
    // tree renames its rows, each in one reset.
    QVERIFY(test.doCommand(
        new RenameAnalyteCommand(QStringLiteral("Y"), QStringLiteral("Why"), scene.analytes.last(), test.analyteList())));
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(singleResets.count(), 1);
    QCOMPARE(trees.multi->horizontalHeaderLabels().mid(6), (QList<QString>{"X", "Why", "Exclude"}));
    // The chain forwards the new title for column 7.
    QCOMPARE(trees.multiChain->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Why"));
    QVERIFY(singleRow(*trees.single, QStringLiteral("C1"), QStringLiteral("Why")).isValid());
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    // Undo brings the old name back to the header once events are processed.
    QCOMPARE(trees.multi->horizontalHeaderLabels().at(7), QStringLiteral("Y"));
}

// Names, statistic keys and analyte roles are answered from the rows: a
// suspended model still shows them as its last rebuild found them.
void tst_ResultsModels::suspendedRenameKeepsLastRows()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    // Counts dump lines whose analyteName role is exactly name. The escape keeps regex characters
    // literal, and (;|$) stops a name from matching the start of a longer one.
    const auto rowsNaming = [](const QStringList &dump, const QString &name) {
        const QRegularExpression role(QStringLiteral("analyteName=%1(;|$)").arg(QRegularExpression::escape(name)));
        return std::count_if(dump.cbegin(), dump.cend(), [&role](const QString &line) { return role.match(line).hasMatch(); });
    };
    const QStringList single = ResultsFixture::dump(*trees.single);
    const QStringList multi = ResultsFixture::dump(*trees.multi);
    const auto named = rowsNaming(single, QStringLiteral("Y"));
    QVERIFY(named > 0);
    // Suspended: the rename happens and events run, yet both trees must dump exactly as before.
    trees.single->rebuildScheduler()->setSuspended(true);
    trees.multi->rebuildScheduler()->setSuspended(true);
    QVERIFY(test.doCommand(
        new RenameAnalyteCommand(QStringLiteral("Y"), QStringLiteral("Why"), scene.analytes.last(), test.analyteList())));
    QCoreApplication::processEvents();
    QCOMPARE(ResultsFixture::dump(*trees.single), single);
    QCOMPARE(ResultsFixture::dump(*trees.multi), multi);

    // Resuming rebuilds at once, without processing events. The next dump already shows the new
    // name on as many rows as had the old one.
    trees.single->rebuildScheduler()->setSuspended(false);
    trees.multi->rebuildScheduler()->setSuspended(false);
    const QStringList renamed = ResultsFixture::dump(*trees.single);
    QCOMPARE(rowsNaming(renamed, QStringLiteral("Y")), 0);
    QCOMPARE(rowsNaming(renamed, QStringLiteral("Why")), named);
    QCOMPARE(renamed, ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

void tst_ResultsModels::emptyInput_data()
{
    QTest::addColumn<QString>("what");
    // Three degenerate inputs. The first is an analyte but no curve. The second is a curve on an
    // empty fit map with no analytes. The third is a curve and group in a new experiment,
    // "Nowhere".
    QTest::newRow("no curves") << "no curves";
    QTest::newRow("no analytes") << "no analytes";
    QTest::newRow("curve on no plate") << "curve on no plate";
}

void tst_ResultsModels::emptyInput()
{
    QFETCH(QString, what);
    TestSupport::TestEnvironment &environment = *m_environment;
    QSharedPointer<CTest> test = environment.makeTest();
    CExperiments *experiments = test->experimentList();
    const int experiment = experiments->add(QStringLiteral("Empty"));
    // Stays 0: both cases that reach the common checks must give empty trees.
    int rows = 0;
    if (what == QLatin1String("no curves")) {
        const int analyte = test->analyteList()->add(QStringLiteral("X"));
        Q_UNUSED(analyte);
    } else if (what == QLatin1String("curve on no plate")) {
        // This case needs the full fixture, so it replaces the bare test with the scene's test and
        // builds a second experiment with its own curve and the Ctl group.
        const ResultsScene scene = ResultsFixture::make(environment);
        test = scene.test;
        CCurveFitMap fit = test->analyteList()->newCurveFitMap();
        const int other = test->experimentList()->add(QStringLiteral("Nowhere"));
        test->experimentList()->addStandardCurve(other, QStringLiteral("Gone"), fit, QColor(), true);
        test->experimentList()->addSampleGroupToCurve(other, 0, QStringLiteral("Ctl"), QColor());
        Single single(other, test);
        Multi multi(other, test);
        // The testers check the model contract from construction on, before any row is read.
        QAbstractItemModelTester singleTester(&single, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester multiTester(&multi, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Rows exist, but every result, on roll-ups and children, is "-". In the multi tree, the
        // first analyte column (6) of each Result row is "-" too.
        QVERIFY(single.rowCount() > 0);
        for (int row = 0; row < single.rowCount(); ++row) {
            QCOMPARE(single.index(row, Single::Result).data().toString(), QStringLiteral("-"));
            for (int c = 0; c < single.rowCount(single.index(row, 0)); ++c)
                QCOMPARE(single.index(c, Single::Result, single.index(row, 0)).data().toString(), QStringLiteral("-"));
        }
        for (int row = 0; row < multi.rowCount(); ++row) {
            if (multi.index(row, 0).data(CUserRoles::StatisticRole) == QLatin1String("Result"))
                QCOMPARE(multi.index(row, 6).data().toString(), QStringLiteral("-"));
        }
        // Returns here: the checks below are for the bare test only.
        return;
    } else {
        // Analytes none, but a curve on an empty fit map.
        experiments->addStandardCurve(experiment, QStringLiteral("Std"), CCurveFitMap(), QColor(), true);
    }
    // Uses the experiment added to the bare test at the top.
    Single single(experiment, test);
    Multi multi(experiment, test);
    QAbstractItemModelTester singleTester(&single, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester multiTester(&multi, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(single.rowCount(), rows);
    QCOMPARE(multi.rowCount(), rows);
    QCOMPARE(single.columnCount(), int(Single::COLUMN_COUNT));
    // Multi columns are six leading ones, one per analyte, then Exclude: 7 plus the analyte count,
    // so 8 with X alone and 7 with none.
    QCOMPARE(multi.columnCount(), 7 + test->analyteList()->size());
}

void tst_ResultsModels::withoutPermissionNothingCheckable()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    // MARK_OUTLIERS is denied through the fixture's policy before the trees are built.
    scene.policy->setPermission(MARK_OUTLIERS, false);
    Trees trees(scene);
    const QModelIndex single = singleRow(*trees.single, QStringLiteral("E1"), QStringLiteral("X"));
    const QModelIndex multi = multiRow(*trees.multi, QStringLiteral("E1"), QStringLiteral("Result"));
    const int multiExclude = trees.multi->columnCount() - 1;
    // The Exclude boxes of roll-ups and first children in both trees: none is checkable, and
    // setData on them is refused.
    for (const QModelIndex &index : {cell(single, Single::Exclude), trees.single->index(0, Single::Exclude, single),
                                     cell(multi, multiExclude), trees.multi->index(0, multiExclude, multi)}) {
        QVERIFY(!(index.flags() & Qt::ItemIsUserCheckable));
        // const_cast because index.model() returns a const pointer, while setData is non-const.
        QVERIFY(!const_cast<QAbstractItemModel *>(index.model())->setData(index, Qt::Checked, Qt::CheckStateRole));
    }
    // The outlier reason is refused too, so nothing reaches the undo stack.
    const QModelIndex reason = trees.single->index(0, Single::ExcludeReason, single);
    QVERIFY(!(reason.flags() & Qt::ItemIsEditable));
    QVERIFY(!trees.single->setData(reason, QStringLiteral("why"), Qt::EditRole));
    QCOMPARE(test.undoStack()->count(), 0);
    // Sample IDs ask no permission.
    QVERIFY(trees.single->setData(cell(single, Single::SampleId), QStringLiteral("S"), Qt::EditRole));
    // This is the first command on the stack, since every refused edit above left none.
    QCOMPARE(test.undoStack()->count(), 1);
}

// The experiment goes while its models live: they empty, nothing breaks.
void tst_ResultsModels::experimentRemovedWhileModelsLive()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    // Removal goes through an undoable command, and events let the trees react.
    QVERIFY(test.doCommand(new QRemoveExperimentCommand(scene.experiment, test.experimentList())));
    QCoreApplication::processEvents();
    // A plate edit after the removal must neither bring rows back nor fail.
    test.plateList()->setSampleId(scene.plate, CWellLocation(QStringLiteral("C1")), QStringLiteral("after"));
    QCoreApplication::processEvents();
    QCOMPARE(trees.single->rowCount(), 0);
    QCOMPARE(trees.multi->rowCount(), 0);
    QCOMPARE(trees.singleChain->rowCount(), 0);
    // With no rows, index(0, ...) is invalid, and setData refuses it.
    QVERIFY(!trees.single->setData(trees.single->index(0, Single::SampleId), QStringLiteral("x"), Qt::EditRole));
    // Undo restores the experiment, and the trees fill again.
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    QVERIFY(trees.single->rowCount() > 0);
}

void tst_ResultsModels::editsThroughView_data()
{
    // action is "type", "click", "paste expected" or "paste sample". steps is how many commands
    // the action must leave on the undo stack.
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("steps");
    QTest::newRow("single type sample ID") << false << "type" << 1;
    QTest::newRow("single click exclude") << false << "click" << 1;
    // Pasting "abc" into a number cell is refused and leaves no command. Pasted into Sample ID, it
    // is accepted.
    QTest::newRow("single paste abc into expected") << false << "paste expected" << 0;
    QTest::newRow("single paste abc into sample ID") << false << "paste sample" << 1;
    QTest::newRow("multi type sample ID") << true << "type" << 1;
    QTest::newRow("multi click exclude") << true << "click" << 1;
    QTest::newRow("multi paste abc into a number") << true << "paste expected" << 0;
    QTest::newRow("multi paste abc into sample ID") << true << "paste sample" << 1;
}

void tst_ResultsModels::editsThroughView()
{
    QFETCH(bool, multi);
    QFETCH(QString, action);
    QFETCH(int, steps);
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    // The view works on the chain, so edits travel through every proxy layer.
    AnalyteFilterProxyModel &chain = multi ? *trees.multiChain : *trees.singleChain;
    QCopyableTreeView view(true);
    view.setModel(&chain);
    view.resize(1600, 800);
    view.show();
    // Waits until the window is exposed, so key presses and clicks reach a laid-out view.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // expandAll lays out child rows. The multi case starts from the C1 Expected row.
    view.expandAll();

    const QModelIndex top = multi ? multiRow(chain, QStringLiteral("C1"), QStringLiteral("Expected"))
                                  : singleRow(chain, QStringLiteral("C1"), QStringLiteral("X"));
    QVERIFY(top.isValid());
    // Multi columns: 4 is Sample ID, the last is Exclude, and 6 is the first analyte. The single
    // tree uses its named columns.
    const int sampleColumn = multi ? 4 : int(Single::SampleId);
    const int excludeColumn = multi ? chain.columnCount() - 1 : int(Single::Exclude);
    const int numberColumn = multi ? 6 : int(Single::Expected);
    const CPlateData &plateBefore = *test.plateList()->find(scene.plate);
    const CWellData c1 = plateBefore.wellAt(CWellLocation(QStringLiteral("C1")));
    Q_UNUSED(c1);
    if (action == QLatin1String("type")) {
        const QModelIndex target = cell(top, sampleColumn);
        view.scrollTo(target);
        view.setCurrentIndex(target);
        // F2 opens the line editor on the current cell. The selected text is replaced by typing,
        // and Return commits.
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        auto *editor = view.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Typed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits in the next turn, the trees rebuild in the one after.
        QTRY_VERIFY(test.undoStack()->count() == steps && !trees.single->rebuildScheduler()->isDirty() &&
                    !trees.multi->rebuildScheduler()->isDirty());
        // The check reads D1, the C1 set's second well.
        QCOMPARE(test.plateList()->find(scene.plate)->wellAt(CWellLocation(QStringLiteral("D1"))).sampleID(),
                 QStringLiteral("Typed"));
    } else if (action == QLatin1String("click")) {
        const QModelIndex target = cell(top, excludeColumn);
        view.scrollTo(target);
        // Clicks the check box of the roll-up's Exclude cell. D1 must then be an outlier for X.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, TestSupport::checkBoxCenter(&view, target));
        QCoreApplication::processEvents();
        QVERIFY(test.plateList()->find(scene.plate)->wellAt(CWellLocation(QStringLiteral("D1")))
                    .isOutlier(scene.analytes.first()));
    } else {
        const QModelIndex target = cell(top, action == QLatin1String("paste sample") ? sampleColumn : numberColumn);
        view.setCurrentIndex(target);
        // Only the target cell is selected, so the paste writes to it alone.
        view.selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        view.paste();
        QCoreApplication::processEvents();
    }
    // Every action must leave exactly steps commands, and the single tree must match a fresh one.
    QCOMPARE(test.undoStack()->count(), steps);
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
}

// "Hot", G5 read at half of every curve's bottom so that it has no result;
// H5 reads the unknown's level (20 in the well, no dilution). In the tree
// the user sees, the set's result and its spread are "-" while G5 counts,
// H5 shows its level; excluding G5 with a click leaves H5's result as the
// set's.
void tst_ResultsModels::replicateWithoutValidResult()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    // curveOf is indexed by the analyte's position and setResponse by its id. G5 gets half the
    // curve's a value for every analyte.
    for (int a = 0; a < scene.analytes.size(); ++a)
        test.plateList()->setResponse(scene.plate, CWellLocation(QStringLiteral("G5")),
                                      ResultsFixture::curveOf(a).a / 2, scene.analytes.at(a));
    // Clears the setup's commands, so the click below is the only entry.
    test.undoStack()->clear();
    Trees trees(scene);
    QCopyableTreeView view(true);
    view.setModel(trees.singleChain.get());
    view.resize(1600, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QAbstractItemModel &single = *trees.singleChain;
    const QAbstractItemModel &multi = *trees.multiChain;
    const QString x = QStringLiteral("X");
    // Finds a child by its Location text, or returns an invalid index.
    const auto child = [&](const QModelIndex &top, const QString &well) {
        for (int c = 0; c < single.rowCount(top); ++c) {
            if (single.index(c, Single::Location, top).data().toString() == well)
                return single.index(c, 0, top);
        }
        return QModelIndex();
    };
    // Re-reads the multi Result X cell on each call, since rebuilds invalidate older indexes.
    const auto multiResult = [&]() {
        return cell(multiRow(multi, QStringLiteral("G5"), QStringLiteral("Result")), Multi::LEADING_COLUMNS);
    };

    QModelIndex hot = singleRow(single, QStringLiteral("G5"), x);
    QVERIFY(hot.isValid());
    QCOMPARE(single.rowCount(hot), 2);
    // G5 has no result, while H5 reads the unknown's level.
    QCOMPARE(cell(child(hot, QStringLiteral("G5")), Single::Result).data().toString(), QStringLiteral("-"));
    QNEAR(cell(child(hot, QStringLiteral("H5")), Single::Result).data().toDouble(), ResultsFixture::UNKNOWN_IN_WELL,
          1e-2);
    for (int column : {int(Single::Result), int(Single::ResultSd), int(Single::ResultCv)})
        QCOMPARE(cell(hot, column).data().toString(), QStringLiteral("-"));
    QCOMPARE(multiResult().data().toString(), QStringLiteral("-"));

    // The document and audit trail before the click, compared again after undo.
    const Snapshot before = ExperimentScene::snapshot(test);
    // Expands the set so the child's box is laid out and clickable.
    view.expand(hot);
    const QModelIndex box = cell(child(hot, QStringLiteral("G5")), Single::Exclude);
    view.scrollTo(box);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, TestSupport::checkBoxCenter(&view, box));
    QCoreApplication::processEvents();
    // outlierMarks lists "well:analyte" entries. Only G5 for X may be marked.
    QCOMPARE(ExperimentScene::outlierMarks(test),
             QStringList{QStringLiteral("G5:%1").arg(scene.analytes.first())});
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Modify Outliers"));
    QCOMPARE(test.auditTrail()->messages().size(), before.trail.size() + 1);
    hot = singleRow(single, QStringLiteral("G5"), x);
    // With G5 excluded, H5 alone makes up the set: its result, SD 0, n 1.
    QNEAR(cell(hot, Single::Result).data().toDouble(), ResultsFixture::UNKNOWN_IN_WELL, 1e-2);
    QCOMPARE(cell(hot, Single::ResultSd).data().toDouble(), 0.0);
    QCOMPARE(cell(hot, Single::Count).data().toLongLong(), 1);
    // The multi tree counts G5 for Y still: its set has no result there.
    QNEAR(multiResult().data().toDouble(), ResultsFixture::UNKNOWN_IN_WELL, 1e-2);
    // The Y column stays "-", since G5 still counts for Y.
    QCOMPARE(cell(multiRow(multi, QStringLiteral("G5"), QStringLiteral("Result")), Multi::LEADING_COLUMNS + 1)
                 .data().toString(),
             QStringLiteral("-"));

    // Undo returns the document and trail exactly, and G5 counts again, so the results are "-".
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    QCOMPARE(ExperimentScene::snapshot(test).document, before.document);
    QCOMPARE(ExperimentScene::snapshot(test).trail, before.trail);
    QCOMPARE(cell(singleRow(single, QStringLiteral("G5"), x), Single::Result).data().toString(), QStringLiteral("-"));
    QCOMPARE(multiResult().data().toString(), QStringLiteral("-"));
}

void tst_ResultsModels::setWithoutWellInUse_data()
{
    // The wells in excluded are marked outliers for every analyte before the trees are built.
    QTest::addColumn<QStringList>("excluded");
    // The set's first well.
    QTest::addColumn<QString>("set");
    // The well left in use; empty when none is.
    QTest::addColumn<QString>("remaining");

    QTest::newRow("only-well-excluded") << QStringList{"H1"} << "H1" << "";
    QTest::newRow("both-wells-excluded") << QStringList{"C1", "D1"} << "C1" << "";
    QTest::newRow("one-of-two-excluded") << QStringList{"D1"} << "C1" << "C1";
}

// A set with no well in use shows no number in any statistic, in both
// trees, and stays struck out with n 0; with one well left its numbers are
// that well's.
void tst_ResultsModels::setWithoutWellInUse()
{
    QFETCH(QStringList, excluded);
    QFETCH(QString, set);
    QFETCH(QString, remaining);

    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    // The marks are set straight on the plates, not as commands, before the trees exist.
    for (const QString &well : excluded) {
        for (int analyte : scene.analytes)
            test.plateList()->setOutlier(scene.plate, CWellLocation(well), true, analyte);
    }
    // Built with coalescing off, so the first rows already reflect the marks.
    Trees trees(scene, false);
    const QAbstractItemModel &single = *trees.singleChain;
    const QAbstractItemModel &multi = *trees.multiChain;
    const QString response = test.responseLabel();
    const QString missing = QStringLiteral("-");
    // The seven statistic columns that carry NoWellInUseRole when no well is in use.
    const QList<int> statistics = {Single::Result,   Single::ResultSd,   Single::ResultCv, Single::Recovery,
                                   Single::Response, Single::ResponseSd, Single::ResponseCv};

    for (int a = 0; a < scene.analytes.size(); ++a) {
        // Analyte index 0 is X and 1 is Y.
        const QModelIndex top = singleRow(single, set, a == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        QVERIFY(top.isValid());
        QModelIndex left;
        for (int c = 0; c < single.rowCount(top); ++c) {
            if (single.index(c, Single::Location, top).data().toString() == remaining)
                left = single.index(c, 0, top);
        }
        // n is 0 with no well left and 1 with one. The Exclude box reads Checked when the whole
        // set is excluded and PartiallyChecked otherwise.
        QCOMPARE(cell(top, Single::Count).data().toLongLong(), remaining.isEmpty() ? 0 : 1);
        QCOMPARE(cell(top, Single::Exclude).data(Qt::CheckStateRole).toInt(),
                 int(remaining.isEmpty() ? Qt::Checked : Qt::PartiallyChecked));
        QCOMPARE(cell(top, Single::Result).data(Qt::FontRole).value<QFont>().strikeOut(), remaining.isEmpty());
        // The statistics of a set with no well in use carry their mark, and
        // only they: the expected concentration, n and the wells do not.
        for (int column : statistics)
            QCOMPARE(cell(top, column).data(CUserRoles::NoWellInUseRole).toBool(), remaining.isEmpty());
        // Besides the statistics, only Expected, n and the first child are checked for the mark.
        QVERIFY(!cell(top, Single::Expected).data(CUserRoles::NoWellInUseRole).toBool());
        QVERIFY(!cell(top, Single::Count).data(CUserRoles::NoWellInUseRole).toBool());
        QVERIFY(!single.index(0, Single::Result, top).data(CUserRoles::NoWellInUseRole).toBool());
        if (remaining.isEmpty()) {
            for (int column : statistics)
                QCOMPARE(cell(top, column).data().toString(), missing);
        } else {
            QVERIFY(left.isValid());
            // With one well left, the roll-up's Result, Response and Recovery read the same as
            // that well's.
            for (int column : {int(Single::Result), int(Single::Response), int(Single::Recovery)})
                QCOMPARE(cell(top, column).data().toString(), cell(left, column).data().toString());
            // One value: no spread.
            const QList<std::pair<int, QString>> spreads = {{Single::ResultSd, QStringLiteral("Result SD")},
                                                            {Single::ResultCv, QStringLiteral("Result CV")},
                                                            {Single::ResponseSd, response + QStringLiteral(" SD")},
                                                            {Single::ResponseCv, response + QStringLiteral(" CV")}};
            // A spread of one value is shown as the formatted 0.0 of each column's own rule.
            for (const auto &[column, name] : spreads)
                QCOMPARE(cell(top, column).data().toString(), formatted(test, name, scene.analytes.at(a), 0.0));
            // C1 is the control, whose result sits near CONTROL.
            QNEAR(cell(top, Single::Result).data().toDouble(), ResultsFixture::CONTROL, 1e-2);
        }
    }

    // The multi statistic rows to check. Expected is left out, as in the single tree it carries no
    // mark.
    const QStringList rows = {QStringLiteral("Result"), QStringLiteral("Recovery"), response,
                              response + QStringLiteral(" CV"), response + QStringLiteral(" SD"),
                              QStringLiteral("Result CV"), QStringLiteral("Result SD")};
    for (const QString &statistic : rows) {
        const QModelIndex top = multiRow(multi, set, statistic);
        QVERIFY2(top.isValid(), qPrintable(statistic));
        for (int a = 0; a < scene.analytes.size(); ++a) {
            const QModelIndex shown = cell(top, Multi::LEADING_COLUMNS + a);
            QCOMPARE(shown.data(CUserRoles::NoWellInUseRole).toBool(), remaining.isEmpty());
            // Children never carry the mark.
            QVERIFY(!multi.index(0, Multi::LEADING_COLUMNS + a, top).data(CUserRoles::NoWellInUseRole).toBool());
            if (remaining.isEmpty()) {
                QCOMPARE(shown.data().toString(), missing);
                continue;
            }
            // The SD and CV rows of one value show a formatted 0.0.
            if (statistic.endsWith(QLatin1String(" CV")) || statistic.endsWith(QLatin1String(" SD"))) {
                QCOMPARE(shown.data().toString(), formatted(test, statistic, scene.analytes.at(a), 0.0));
                continue;
            }
            // Other statistics equal the cell of the remaining well's child.
            QModelIndex left;
            for (int c = 0; c < multi.rowCount(top); ++c) {
                if (multi.index(c, 2, top).data().toString() == remaining)
                    left = multi.index(c, Multi::LEADING_COLUMNS + a, top);
            }
            QVERIFY(left.isValid());
            QCOMPARE(shown.data().toString(), left.data().toString());
        }
    }

    // Its wells back in use, the rebuilt rows (reused nodes) lose the mark
    // and show numbers again.
    for (const QString &well : excluded) {
        // The marks are removed straight on the plates again.
        for (int analyte : scene.analytes)
            test.plateList()->setOutlier(scene.plate, CWellLocation(well), false, analyte);
    }
    QCoreApplication::processEvents();
    for (int a = 0; a < scene.analytes.size(); ++a) {
        const QModelIndex top = singleRow(single, set, a == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        QVERIFY(top.isValid());
        for (int column : statistics)
            QVERIFY(!cell(top, column).data(CUserRoles::NoWellInUseRole).toBool());
        // The Result roll-up shows a number again.
        QVERIFY(cell(top, Single::Result).data().toString() != missing);
    }
    for (const QString &statistic : rows) {
        const QModelIndex top = multiRow(multi, set, statistic);
        QVERIFY2(top.isValid(), qPrintable(statistic));
        for (int a = 0; a < scene.analytes.size(); ++a)
            QVERIFY(!cell(top, Multi::LEADING_COLUMNS + a).data(CUserRoles::NoWellInUseRole).toBool());
    }
}

// Coalescing: five edits in one turn rebuild once; suspended: not at all
// until resumed.
void tst_ResultsModels::schedulerCoalescesAndSuspends()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene);
    QSignalSpy singleResets(trees.single, &QAbstractItemModel::modelReset);
    QSignalSpy multiResets(trees.multi, &QAbstractItemModel::modelReset);
    // Five separate commands on five sets. With coalescing on, no rebuild happens until events
    // run.
    const QStringList wells = {"A1", "C1", "E1", "H1", "G5"};
    for (int i = 0; i < wells.size(); ++i) {
        QMap<CWellLocation, bool> marks{{CWellLocation(wells.at(i)), true}};
        QVERIFY(test.doCommand(new QSelectOutliersCommand(scene.plate, marks, test.plateList(), -1)));
    }
    QCOMPARE(singleResets.count(), 0);
    // A dirty model answers from its last rows.
    QVERIFY(trees.single->rebuildScheduler()->isDirty());
    // Until the rebuild, the C1 roll-up's Exclude still reads unchecked (0), although C1 is
    // already marked.
    QCOMPARE(singleRow(*trees.single, QStringLiteral("C1"), QStringLiteral("X")).siblingAtColumn(Single::Exclude)
                 .data(Qt::CheckStateRole).toInt(), 0);
    QCoreApplication::processEvents();
    // Then exactly one reset per tree covers all five commands.
    QCOMPARE(singleResets.count(), 1);
    QCOMPARE(multiResets.count(), 1);
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));

    trees.single->rebuildScheduler()->setSuspended(true);
    trees.multi->rebuildScheduler()->setSuspended(true);
    // Two undos and events while suspended: still no reset.
    test.undoStack()->undo();
    test.undoStack()->undo();
    QCoreApplication::processEvents();
    QCOMPARE(singleResets.count(), 1);
    QCOMPARE(multiResets.count(), 1);
    // Resuming rebuilds at once, so the counts reach 2 without processing events.
    trees.single->rebuildScheduler()->setSuspended(false);
    trees.multi->rebuildScheduler()->setSuspended(false);
    QCOMPARE(singleResets.count(), 2);
    QCOMPARE(multiResets.count(), 2);
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

void tst_ResultsModels::schedulerOffRebuildsAtOnce()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    Trees trees(scene, false);
    QSignalSpy resets(trees.single, &QAbstractItemModel::modelReset);
    const QModelIndex control = singleRow(*trees.single, QStringLiteral("C1"), QStringLiteral("X"));
    // With coalescing off, this setData rebuilds before it returns.
    QVERIFY(trees.single->setData(cell(control, Single::SampleId), QStringLiteral("now"), Qt::EditRole));
    // No event processed: the tree already shows it.
    QVERIFY(resets.count() >= 1);
    // The roll-up found by a fresh lookup already shows the new sample ID.
    QCOMPARE(cell(singleRow(*trees.single, QStringLiteral("C1"), QStringLiteral("X")), Single::SampleId).data().toString(),
             QStringLiteral("now"));
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
}

// A page's trees coalesce while it is shown and wait while another tab is
// current; showing it again rebuilds once.
void tst_ResultsModels::hiddenPageRebuildsWhenShown()
{
    const ResultsScene scene = ResultsFixture::make(*m_environment);
    CTest &test = *scene.test;
    Trees trees(scene, false);
    QTabWidget tabs;
    auto *page = new QWidget;
    tabs.addTab(page, QStringLiteral("Results"));
    tabs.addTab(new QWidget, QStringLiteral("Other"));
    // The suspender ties both schedulers to the page. Right after it is made, they coalesce,
    // although Trees turned coalescing off, and they stay suspended until the page is shown.
    new ResultsRebuildSuspender(page, {trees.single->rebuildScheduler(), trees.multi->rebuildScheduler()});
    QVERIFY(trees.single->rebuildScheduler()->isCoalescing());
    QVERIFY(trees.single->rebuildScheduler()->isSuspended());
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Shown as the current tab, the page resumes them.
    QVERIFY(!trees.single->rebuildScheduler()->isSuspended());

    // With another tab current, both schedulers are suspended.
    tabs.setCurrentIndex(1);
    QVERIFY(trees.single->rebuildScheduler()->isSuspended());
    QVERIFY(trees.multi->rebuildScheduler()->isSuspended());
    QSignalSpy resets(trees.single, &QAbstractItemModel::modelReset);
    // Two commands and processed events while hidden: no reset.
    for (const QString &well : {QStringLiteral("C1"), QStringLiteral("E1")})
        QVERIFY(test.doCommand(new QSelectOutliersCommand(scene.plate, {{CWellLocation(well), true}},
                                                          test.plateList(), -1)));
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    // Switching back gives exactly one reset, before any events run.
    tabs.setCurrentIndex(0);
    QCOMPARE(resets.count(), 1);
    QVERIFY(!trees.single->rebuildScheduler()->isSuspended());
    QCOMPARE(ResultsFixture::dump(*trees.single), ResultsFixture::dump(Single(scene.experiment, scene.test)));
    QCOMPARE(ResultsFixture::dump(*trees.multi), ResultsFixture::dump(Multi(scene.experiment, scene.test)));
}

QUORIN_TEST_SUITE(tst_ResultsModels)

#include "tst_resultsmodels.moc"
