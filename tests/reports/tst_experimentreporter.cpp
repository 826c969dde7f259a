/*
 * Checks the report tables that ExperimentReporter builds for one experiment of a test, comparing
 * them with the numbers the fixtures were built from. Most tests build a reporter from an
 * experiment id and a shared CTest, call one make…Model method with a ReportFilter, and then read
 * the returned model by header text through the helpers below, so a column's position never
 * matters. Three fixtures feed the tests: the KnownCurveTest built once in initTestCase and
 * shared, the power-law relative-potency test built fresh by makePowerLawPotency, and the full
 * document from buildFullTest. Tests that add groups, responses or exclusions build their own
 * KnownCurveTest, so the shared one keeps its wells. headerModel does change the shared
 * experiment's description, creator and creation time, and later header tables show those values.
 */
#include "AnalyteFilterProxyModel.h"
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "ExperimentReporter.h"
#include "FakeSecurityPolicy.h"
#include "KnownCurveTest.h"
#include "QStandardCurveChart.h"
#include "QStandardCurveChartView.h"
#include "ReportChartPictures.h"
#include "ReportFilter.h"
#include "QShowHideColumnProxyModel.h"
#include "SingleAnalyteExcludedWellsModel.h"
#include "TestDocuments.h"
#include "TestEnvironment.h"
#include "TestSuites.h"
#include "testsupport.h"

#include <QAbstractAxis>
#include <QAbstractItemModelTester>
#include <QAbstractSeries>
#include <QBuffer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QXYSeries>

#include <cmath>
#include <limits>
#include <memory>

using TestSupport::KnownCurveTest;

namespace {

// Collects the horizontal header texts from left to right; the other helpers find columns by these
// texts, so a test can address a cell by its header whatever order the reporter chose.
QStringList headers(const QAbstractItemModel &model)
{
    QStringList labels;
    for (int column = 0; column < model.columnCount(); ++column)
        labels << model.headerData(column, Qt::Horizontal).toString();
    return labels;
}

// Gives the first column whose header equals the text exactly, so a repeated header resolves to
// its first copy; it gives -1 when no header matches.
int columnOf(const QAbstractItemModel &model, const QString &header)
{
    return headers(model).indexOf(header);
}

// A header that is not in the model gives column -1, so index() returns an invalid index and
// data() an invalid QVariant, which reads as an empty string; an emptiness check on a misspelled
// header therefore passes as well.
QString text(const QAbstractItemModel &model, int row, const QString &header)
{
    return model.index(row, columnOf(model, header)).data().toString();
}

QVariant value(const QAbstractItemModel &model, int row, const QString &header)
{
    return model.index(row, columnOf(model, header)).data();
}

// Gives one entry per row, roll-up and replicate rows alike, in model order, so comparing two such
// lists also checks the row order.
QStringList columnTexts(const QAbstractItemModel &model, const QString &header)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << text(model, row, header);
    return texts;
}

// Column 0 carries ReplicateRole: true on a per-well row and false on a group's roll-up row, as
// averagedColumns checks.
bool isReplicateRow(const QAbstractItemModel &model, int row)
{
    return model.index(row, 0).data(CUserRoles::ReplicateRole).toBool();
}

// Builds a filter for one group type and statistic with an exact column list; the sort column
// defaults to "Well ID", so a table comes out in one fixed order unless the test asks for another
// (multiPotency passes an empty string to sort on no column).
ReportFilter filterFor(const QString &analyte, CGroupData::GroupType type, const QString &statistic,
                       const QStringList &columns, const QString &sortColumn = QStringLiteral("Well ID"))
{
    ReportFilter filter(analyte, type, statistic);
    filter.setColumns(columns);
    filter.setSortColumn(sortColumn);
    return filter;
}

// The analyte name holds an ampersand and spaces; plateFormattedUnknown shows that the shorter
// "IL-6" alone matches nothing, so names are compared whole.
const QString IL6 = QStringLiteral("IL-6 & co");
const QString IL10 = QStringLiteral("IL-10");

// The wells of the known test's standard s, by name.
QStringList standardWells(int s)
{
    // Example for s = 1: rows 2 and 3 (C and D), columns 0 to LEVELS, giving C1, C2, … and D1, D2,
    // …, which is 2 * (LEVELS + 1) wells.
    QStringList wells;
    for (int row = 2 * s; row < 2 * s + 2; ++row) {
        for (int column = 0; column <= KnownCurveTest::LEVELS; ++column)
            wells << CWellLocation(row, column).toString();
    }
    // Sorted as text so the list compares equal to the sorted "Location" cells read back, whatever
    // order the loops produced.
    wells.sort();
    return wells;
}

// A relative-potency experiment "RP" whose potencies are known: the
// standards "Std 1", "Std 10" and "Std (1)+" (rows A-B, C-D, E-F of one
// 96-well plate, ten two-fold levels from 256 in duplicate) read the power
// law y = s (k c)^0.8 with k = 1, 2 and 4: log-parallel lines, so the
// potency of each against "Std 1" is k.
struct PowerLawPotency
{
    // Shared ownership of the built test; the reporter under test is handed the same pointer.
    QSharedPointer<CTest> test;
    // Id of the "RP" experiment; it stays -1 until makePowerLawPotency adds the experiment.
    int experiment = -1;
};

PowerLawPotency makePowerLawPotency(const TestSupport::TestEnvironment &environment)
{
    PowerLawPotency p;
    p.test = environment.makeTest();
    p.test->setDataSourceName(QStringLiteral("Generic"));
    CAnalytes *analytes = p.test->analyteList();
    // The index a into this list picks the response scale below: 0 is IL6 with 1000, 1 is IL10
    // with 3000.
    const QList<int> ids = {analytes->add(IL6), analytes->add(IL10)};
    CPlates *plates = p.test->plateList();
    const int plate = plates->add(QStringLiteral("P"));
    // The three standards, in two rows by ten columns each, fill A1 to F10 of the 96-well plate.
    plates->changePlateSize(plate, CPlateData::Plate96);
    CExperiments *experiments = p.test->experimentList();
    p.experiment = experiments->add(QStringLiteral("RP"));
    experiments->setExperimentType(p.experiment, CExperimentData::RelativePotency);
    // One curve-fit map with 4PL for every analyte, passed to each of the three curves.
    CCurveFitMap fit = analytes->newCurveFitMap();
    fit.setCurveFitForAll(CCurveFit::FourPL);
    // The potency factor k of standard s, in the same order as KnownCurveTest::STANDARDS: "Std 1"
    // 1, "Std 10" 2, "Std (1)+" 4.
    const QList<double> shifts = {1, 2, 4};
    for (int s = 0; s < shifts.size(); ++s) {
        QList<CWellLocation> wells;
        // Each level is a column and its duplicate is the well below it, rows 2s and 2s + 1, which
        // matches the vertical replicate layout given to groupWells.
        for (int level = 0; level < 10; ++level) {
            for (int r = 0; r < 2; ++r)
                wells << CWellLocation(2 * s + r, level);
        }
        const QString name = KnownCurveTest::STANDARDS.at(s).first;
        plates->groupWells(plate, wells, CGroupData::StandardCurve,
                           CReplicateData(2, CReplicateData::Vertical, 256, CReplicateData::Descending, 2, false),
                           name);
        for (const CWellLocation &well : wells) {
            // Concentration halves per column: column 0 gives 256, column 1 gives 128, column 9
            // gives 256 / 512 = 0.5.
            const double c = 256.0 / std::pow(2.0, well.col());
            for (int a = 0; a < ids.size(); ++a) {
                plates->setExpectedConcentration(plate, well, c, ids.at(a));
                // Response is scale * (k c)^0.8. For IL6 on "Std 10" at column 0 this is 1000 *
                // 512^0.8 = 1000 * 2^7.2, about 147000; "Std 1" reaches that response only at c =
                // 512, so "Std 10" reads as twice as potent.
                plates->setResponse(plate, well, (a == 0 ? 1000 : 3000) * std::pow(shifts.at(s) * c, 0.8),
                                    ids.at(a));
            }
            // Only wells marked as run with results are listed by the results views, as the
            // comment in fullTestResults says.
            plates->setRunStatus(plate, well, CWellData::RunWithResults);
        }
        // "Std 1" is added first and is the curve the potency tests measure the others against.
        experiments->addStandardCurve(p.experiment, name, fit, QColor(), true);
    }
    return p;
}

} // namespace

// The tables of one experiment: results, curves, potency, exclusions,
// plate layouts and the curve chart, checked against the numbers the
// fixtures were built from.
class tst_ExperimentReporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void headerModel();
    void standardNameFilter_data();
    void standardNameFilter();
    void standardNameFilterStays();
    void averagedColumns();
    void singleAnalyteNumbers_data();
    void singleAnalyteNumbers();
    void unitsInHeaders();
    void replicatesOff();
    void sharedViewsReset();

    void multiAnalyteShapes_data();
    void multiAnalyteShapes();
    void multiAnalyteMessages();
    void multiAnalyteBelowDetection();
    void multiAnalytePartialExclusion();
    void summary();

    void curveInfo();
    void curveInfoAllSorted();
    void curveInfoUnavailable();
    void excludedWells();
    void excludedWellsOrder();
    void excludedWellsFullTest();
    void potency_data();
    void potency();
    void multiPotency();
    void chart();
    void plateFormatted_data();
    void plateFormatted();
    void plateFormattedAfterReopen_data();
    void plateFormattedAfterReopen();
    void plateFormattedAbsentResponse();
    void plateFormattedQuadrant();
    void plateFormattedUnknown_data();
    void plateFormattedUnknown();
    void fullTestSignatures();
    void excludedChapterTableOrder();
    void fullTestCurveInfo_data();
    void fullTestCurveInfo();
    void fullTestResults_data();
    void fullTestResults();

private:
    // Supplies new tests, the results factory and the fake security policy that serves saved
    // files.
    TestSupport::TestEnvironment m_environment;
    // Built once in initTestCase and read by most tests; a test that must change wells makes its
    // own copy instead.
    KnownCurveTest m_known;
};

void tst_ExperimentReporter::initTestCase()
{
    // Stops the run before any fixture is built if the environment is not usable, reporting its
    // error.
    QVERIFY2(m_environment.isValid(), qPrintable(m_environment.error()));
    // Tests run after this, so every slot sees the same shared fixture.
    m_known = KnownCurveTest::make(m_environment);
}

void tst_ExperimentReporter::headerModel()
{
    // Changes the shared experiment in place; every header model built after this test shows these
    // values.
    CExperimentData *experiment = m_known.test->experimentList()->find(m_known.quantitative);
    experiment->setDescription(QStringLiteral("Dose & response"));
    experiment->setCreatedBy(QStringLiteral("analyst"));
    experiment->setCreatedOn(QDateTime(QDate(2025, 2, 3), QTime(14, 0, 1)));

    // The reporter is bound to the shared test's quantitative experiment.
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    std::unique_ptr<QStandardItemModel> model(reporter.makeHeaderModel());
    // 19 rows: rows 0 to 13 hold test-wide entries, and rows 14 to 18 hold the experiment keys
    // checked in the loop below, in that order.
    QCOMPARE(model->rowCount(), 19);
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("File Name:"));
    QCOMPARE(model->headerData(13, Qt::Vertical).toString(), QStringLiteral("MDD Coefficient"));
    const QStringList keys = {"Experiment Name:", "Experiment Description:", "Experiment Created By:",
                              "Experiment Created On:", "Messages:"};
    // The ampersand in the description must come back as plain text; the messages row spells out
    // each flag abbreviation.
    const QStringList values = {"Quant", "Dose & response", "analyst", "Mon Feb 3 14:00:01 2025",
                                "ND = Response is below limit of detection (LoD);     EXT = Using extrapolated "
                                "values;     BLOQ = Response is below the lower limit of quantification (LLoQ);  "
                                "   Defects = Well(s) have defects;"};
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(model->headerData(14 + i, Qt::Vertical).toString(), keys.at(i));
        QCOMPARE(model->index(14 + i, 0).data().toString(), values.at(i));
    }
    // Pins the length of the flag-definition text, so any edit to it shows up here, and checks the
    // getter returns that same text.
    QCOMPARE(ExperimentReporter::FLAG_DEFINITIONS.size(), 192);
    QCOMPARE(reporter.getFlagDefinitions(), ExperimentReporter::FLAG_DEFINITIONS);
}

void tst_ExperimentReporter::standardNameFilter_data()
{
    QTest::addColumn<int>("standard");
    // One data row per standard, named after it, so a failure names the standard.
    for (int s = 0; s < KnownCurveTest::STANDARDS.size(); ++s)
        QTest::newRow(qPrintable(KnownCurveTest::STANDARDS.at(s).first)) << s;
}

// Each standard lists exactly its own wells: "Std 1" is a prefix of "Std 10"
// and "Std (1)+" holds pattern characters.
void tst_ExperimentReporter::standardNameFilter()
{
    QFETCH(int, standard);
    const QString name = KnownCurveTest::STANDARDS.at(standard).first;
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // StandardCurve type with no statistic; the "Standard" column lets each row's group be
    // checked.
    ReportFilter filter = filterFor(IL6, CGroupData::StandardCurve, QString(), {"Well ID", "Location", "Standard"});
    filter.setStandardNameFilter(name);
    // The two false arguments ask for no "Avg." columns and no units in the headers.
    std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    // The tester checks the model's consistency while it is alive and reports any failure through
    // QtTest.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QStringList wells;
    int rollups = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(text(*model, row, "Standard"), name);
        // Roll-up rows carry the standard name too but are not wells, so they are counted, not
        // collected.
        if (isReplicateRow(*model, row))
            wells << text(*model, row, "Location");
        else
            ++rollups;
    }
    wells.sort();
    // One roll-up per level column, the blank level included, gives LEVELS + 1.
    QCOMPARE(rollups, KnownCurveTest::LEVELS + 1);
    QCOMPARE(wells, standardWells(standard));
}

// The standard-name filter is only ever set: a later table without a
// standard keeps the last one.
void tst_ExperimentReporter::standardNameFilterStays()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(IL6, CGroupData::StandardCurve, QString(), {"Standard"});
    std::unique_ptr<QStandardItemModel> all(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    const QStringList standards = columnTexts(*all, "Standard");
    // Without a standard-name filter the table spans all three standards.
    QCOMPARE(QSet<QString>(standards.begin(), standards.end()).size(), 3);

    filter.setStandardNameFilter(QStringLiteral("Std 10"));
    std::unique_ptr<QStandardItemModel> one(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    // An empty name is passed here, yet the third table must equal the second, row for row.
    filter.setStandardNameFilter(QString());
    std::unique_ptr<QStandardItemModel> after(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    QCOMPARE(after->rowCount(), one->rowCount());
    QCOMPARE(columnTexts(*after, "Standard"), QStringList(one->rowCount(), QStringLiteral("Std 10")));
}

// Roll-up rows hold their values under "Avg. ", their wells under the plain
// header.
void tst_ExperimentReporter::averagedColumns()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // The control group "Ctl" has two wells read at its expected concentration.
    ReportFilter filter = filterFor(IL6, CGroupData::Control, QString(), {"Well ID", "Result", "Recovery"});
    // The first true adds an "Avg. X" column just before each averaged column X; "Well ID" gets
    // none, as the header check shows.
    std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(filter, true, false));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(headers(*model), (QStringList{"Well ID", "Avg. Result", "Result", "Avg. Recovery", "Recovery"}));
    QCOMPARE(model->rowCount(), 3); // the control's roll-up and its two wells
    QVERIFY(!isReplicateRow(*model, 0));
    // The roll-up averages the two wells: the result equals CONTROL, and the recovery is 1 because
    // each well was read at its expected concentration.
    QUORIN_COMPARE_NUM(value(*model, 0, "Avg. Result").toDouble(), KnownCurveTest::CONTROL, 1e-3, 0.0);
    QUORIN_COMPARE_NUM(value(*model, 0, "Avg. Recovery").toDouble(), 1.0, 1e-3, 0.0);
    QVERIFY(text(*model, 0, "Result").isEmpty());
    QVERIFY(text(*model, 0, "Recovery").isEmpty());
    for (int row = 1; row < 3; ++row) {
        QVERIFY(isReplicateRow(*model, row));
        QVERIFY(text(*model, row, "Avg. Result").isEmpty());
        QVERIFY(text(*model, row, "Avg. Recovery").isEmpty());
        QUORIN_COMPARE_NUM(value(*model, row, "Result").toDouble(), KnownCurveTest::CONTROL, 1e-3, 0.0);
        QUORIN_COMPARE_NUM(value(*model, row, "Recovery").toDouble(), 1.0, 1e-3, 0.0);
        // Writers format by these.
        const QModelIndex result = model->index(row, columnOf(*model, "Result"));
        QCOMPARE(result.data(CUserRoles::StatisticRole).toString(), QStringLiteral("Result"));
        // The analyte id role holds IL6's id, the first entry of m_known.analytes.
        QCOMPARE(result.data(CUserRoles::AnalyteIdRole).toInt(), m_known.analytes.first());
    }
    // A column the view lacks gives one empty cell per row.
    filter.setColumns({"Well ID", "Bogus", "Result"});
    std::unique_ptr<QStandardItemModel> bogus(reporter.makeSingleAnalyteResultsModel(filter, true, false));
    // "Bogus" keeps its place and gets no "Avg." partner, since it has no statistic to average.
    QCOMPARE(headers(*bogus), (QStringList{"Well ID", "Bogus", "Avg. Result", "Result"}));
    QVERIFY(text(*bogus, 0, "Bogus").isEmpty());
}

void tst_ExperimentReporter::singleAnalyteNumbers_data()
{
    QTest::addColumn<int>("analyte");
    QTest::newRow(qPrintable(IL6)) << 0;
    QTest::newRow(qPrintable(IL10)) << 1;
}

// Standards, control and unknown of curve "Std 1" against the 4PL they were
// read on: responses and expected concentrations as built, results back
// where the wells were made (the unknown times its dilution).
void tst_ExperimentReporter::singleAnalyteNumbers()
{
    QFETCH(int, analyte);
    const QString name = analyte == 0 ? IL6 : IL10;
    // The logistic the shared fixture's responses were generated from, indexed like
    // m_known.analytes.
    const TestSupport::Logistic &curve = KnownCurveTest::CURVES[analyte];
    ExperimentReporter reporter(m_known.quantitative, m_known.test);

    ReportFilter standards =
        filterFor(name, CGroupData::StandardCurve, QString(), {"Well ID", "Location", "Expected", "Response", "Result"});
    standards.setStandardNameFilter(QStringLiteral("Std 1"));
    // Roll-ups only: one row per level, LEVELS + 1 rows.
    standards.setIncludeReplicates(false);
    std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(standards, false, false));
    QCOMPARE(model->rowCount(), KnownCurveTest::LEVELS + 1);
    // The loop skips the last row, the blank level; plateFormatted shows that its expected value
    // is 0 and its result empty.
    for (int level = 0; level < KnownCurveTest::LEVELS; ++level) {
        const double x = KnownCurveTest::level(level);
        // Well ID numbers the levels from 1: level 0 is well id 1.
        QCOMPARE(value(*model, level, "Well ID").toInt(), level + 1);
        QUORIN_COMPARE_NUM(value(*model, level, "Expected").toDouble(), x, 1e-12, 0.0);
        QUORIN_COMPARE_NUM(value(*model, level, "Response").toDouble(), curve(x), 1e-9, 0.0);
        // The result is back-calculated from the response through the fitted curve, so it is
        // compared more loosely than the expected value.
        QUORIN_COMPARE_NUM(value(*model, level, "Result").toDouble(), x, 5e-3, 0.0);
    }

    // Blank as the filter type lists every group type: standards, control and unknown all appear,
    // as replicatesOff counts.
    ReportFilter samples = filterFor(name, CGroupData::Blank, QString(), {"Group", "Result", "Unk. Dilution"});
    samples.setIncludeReplicates(false);
    std::unique_ptr<QStandardItemModel> all(reporter.makeSingleAnalyteResultsModel(samples, false, false));
    // With replicates off each group has a single row, so indexOf finds its roll-up.
    const int control = columnTexts(*all, "Group").indexOf("Ctl");
    const int unknown = columnTexts(*all, "Group").indexOf("Unk");
    QVERIFY(control >= 0 && unknown >= 0);
    QUORIN_COMPARE_NUM(value(*all, control, "Result").toDouble(), KnownCurveTest::CONTROL, 1e-3, 0.0);
    // The unknown's result is its in-well concentration times the dilution: the dilution is
    // multiplied back in.
    QUORIN_COMPARE_NUM(value(*all, unknown, "Result").toDouble(),
                       KnownCurveTest::UNKNOWN_IN_WELL * KnownCurveTest::DILUTION, 1e-3, 0.0);
    QCOMPARE(value(*all, unknown, "Unk. Dilution").toDouble(), KnownCurveTest::DILUTION);
}

// Unitized columns name the analyte's units; "Avg. " columns keep their text.
void tst_ExperimentReporter::unitsInHeaders()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(IL6, CGroupData::StandardCurve, QString(),
                                    {"Well ID", "Expected", "Result", "Response", "Result CV"});
    // The last true appends units to the columns that carry them: "Expected" and "Result" get
    // "(pg/mL)" for IL6, while "Response", "Result CV" and every "Avg." column keep their plain
    // text.
    std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(filter, true, true));
    QCOMPARE(headers(*model), (QStringList{"Well ID", "Expected (pg/mL)", "Avg. Result", "Result (pg/mL)",
                                           "Avg. Response", "Response", "Result CV"}));
    // The same filter, switched to IL10, whose units are ng/mL; false drops the "Avg." columns.
    filter.setAnalyteFilter(IL10);
    std::unique_ptr<QStandardItemModel> other(reporter.makeSingleAnalyteResultsModel(filter, false, true));
    QCOMPARE(headers(*other),
             (QStringList{"Well ID", "Expected (ng/mL)", "Result (ng/mL)", "Response", "Result CV"}));
    // Header alignment follows the view's columns.
    QCOMPARE(other->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).isValid(), true);
}

void tst_ExperimentReporter::replicatesOff()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(IL6, CGroupData::Blank, QString(), {"Well ID", "Group"});
    std::unique_ptr<QStandardItemModel> with(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    filter.setIncludeReplicates(false);
    std::unique_ptr<QStandardItemModel> without(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    int replicates = 0;
    // Counts the per-well rows of the table that includes replicates.
    for (int row = 0; row < with->rowCount(); ++row)
        replicates += isReplicateRow(*with, row) ? 1 : 0;
    // 3 standards of 7 levels, control and unknown, two wells each.
    QCOMPARE(without->rowCount(), 3 * 7 + 2);
    // Each of the 23 roll-ups has two wells, so 46 replicate rows.
    QCOMPARE(replicates, 2 * without->rowCount());
    for (int row = 0; row < without->rowCount(); ++row)
        QVERIFY(!isReplicateRow(*without, row));
}

// The views are shared and keep their settings: a table comes out the same
// whatever was asked before it.
void tst_ExperimentReporter::sharedViewsReset()
{
    ReportFilter controls = filterFor(IL10, CGroupData::Control, QString(), {"Location", "Result"});
    ExperimentReporter fresh(m_known.quantitative, m_known.test);
    // The reference table, from a reporter that has answered nothing before.
    std::unique_ptr<QStandardItemModel> expected(fresh.makeSingleAnalyteResultsModel(controls, false, false));

    ExperimentReporter used(m_known.quantitative, m_known.test);
    ReportFilter other = filterFor(IL6, CGroupData::Unknown, QString(), {"Location"}, "Location");
    other.setSortOrder(Qt::DescendingOrder);
    // The caller owns each returned model; these are deleted at once because only their effect on
    // the reporter matters.
    delete used.makeSingleAnalyteResultsModel(other, true, false);
    // A multi-analyte query with no analyte set is also made on the same reporter before the
    // reference table is asked for again.
    delete used.makeMultiAnalyteResultsModel(filterFor(QString(), CGroupData::Unknown, "Result", {"Plate"}), true);
    std::unique_ptr<QStandardItemModel> again(used.makeSingleAnalyteResultsModel(controls, false, false));
    // Same locations and results in the same order as the fresh reporter's table.
    QCOMPARE(columnTexts(*again, "Location"), columnTexts(*expected, "Location"));
    QCOMPARE(columnTexts(*again, "Result"), columnTexts(*expected, "Result"));

    // Sorted descending by well id, then back to ascending.
    ReportFilter sorted = filterFor(IL6, CGroupData::StandardCurve, QString(), {"Well ID"});
    sorted.setStandardNameFilter(QStringLiteral("Std 1"));
    sorted.setIncludeReplicates(false);
    sorted.setSortOrder(Qt::DescendingOrder);
    std::unique_ptr<QStandardItemModel> down(used.makeSingleAnalyteResultsModel(sorted, false, false));
    // Compared as text; replicates are off, so one row per level of "Std 1", ids 1 to 7.
    QCOMPARE(columnTexts(*down, "Well ID"), (QStringList{"7", "6", "5", "4", "3", "2", "1"}));
    sorted.setSortOrder(Qt::AscendingOrder);
    std::unique_ptr<QStandardItemModel> up(used.makeSingleAnalyteResultsModel(sorted, false, false));
    QCOMPARE(columnTexts(*up, "Well ID"), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
}

void tst_ExperimentReporter::multiAnalyteShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("replicates");
    QTest::addColumn<bool>("averages");
    QTest::addColumn<QStringList>("expectedHeaders");
    QTest::addColumn<int>("rollups");
    QTest::addColumn<int>("wells");

    // Multi-analyte tables use the analyte names themselves as column headers.
    const QStringList analytes = {"Well ID", IL6, IL10};
    // Unknowns have no expected concentration, so "Recovery" and "Expected" give no table at all:
    // no headers and no rows.
    QTest::newRow("unknown-recovery-empty") << int(CGroupData::Unknown) << "Recovery" << analytes << true << true
                                            << QStringList() << 0 << 0;
    QTest::newRow("unknown-expected-empty") << int(CGroupData::Unknown) << "Expected" << analytes << true << true
                                            << QStringList() << 0 << 0;
    // The unknown group gives one roll-up and its two wells.
    QTest::newRow("unknown-result") << int(CGroupData::Unknown) << "Result" << analytes << true << true << analytes
                                    << 1 << 2;
    QTest::newRow("control-recovery") << int(CGroupData::Control) << "Recovery" << analytes << true << true
                                      << analytes << 1 << 2;
    // An SD exists only per group: 3 standards × 7 levels = 21 roll-ups and no well rows, even
    // with replicates on.
    QTest::newRow("sd-only-rollups") << int(CGroupData::StandardCurve) << "Result SD" << analytes << true << true
                                     << analytes << 21 << 0;
    // Blank lists every group: 21 standard levels plus the control and the unknown make 23
    // roll-ups.
    QTest::newRow("response-cv-only-rollups") << int(CGroupData::Blank) << "Response CV" << analytes << true
                                              << true << analytes << 23 << 0;
    // With averages off the roll-up goes and the control's two wells stay.
    QTest::newRow("wells-without-averages") << int(CGroupData::Control) << "Result" << analytes << true << false
                                            << analytes << 0 << 2;
    // A repeated "Exclude" appears once; with replicates off only the control's roll-up remains.
    QTest::newRow("first-exclude-dropped") << int(CGroupData::Control) << "Result"
                                           << QStringList{"Plate", "Exclude", "Exclude"} << false << true
                                           << QStringList{"Plate", "Exclude"} << 1 << 0;
}

void tst_ExperimentReporter::multiAnalyteShapes()
{
    QFETCH(int, type);
    QFETCH(QString, statistic);
    QFETCH(QStringList, columns);
    QFETCH(bool, replicates);
    QFETCH(bool, averages);
    QFETCH(QStringList, expectedHeaders);
    QFETCH(int, rollups);
    QFETCH(int, wells);

    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(QString(), CGroupData::GroupType(type), statistic, columns);
    filter.setIncludeReplicates(replicates);
    filter.setIncludeAverages(averages);
    // false asks for values; multiAnalyteMessages passes true for the flag text.
    std::unique_ptr<QStandardItemModel> model(reporter.makeMultiAnalyteResultsModel(filter, false));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(*model), expectedHeaders);
    QCOMPARE(model->rowCount(), rollups + wells);
}

// A message table shows each analyte's flag in place of its value: the
// first well of each standard's blank (read at the curve's bottom, below
// the fitted one) is flagged, the levels on the curve are not.
void tst_ExperimentReporter::multiAnalyteMessages()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // With averages off only well rows remain: 3 standards × 7 levels × 2 wells = 42.
    ReportFilter filter = filterFor(QString(), CGroupData::StandardCurve, "Result", {"Location", IL6, IL10});
    filter.setIncludeAverages(false);
    std::unique_ptr<QStandardItemModel> values(reporter.makeMultiAnalyteResultsModel(filter, false));
    // Same filter with true: each analyte cell holds its flag text instead of its value, in the
    // same rows.
    std::unique_ptr<QStandardItemModel> flags(reporter.makeMultiAnalyteResultsModel(filter, true));
    QCOMPARE(flags->rowCount(), values->rowCount());
    QCOMPARE(flags->rowCount(), 42);
    int blanks = 0;
    for (int row = 0; row < flags->rowCount(); ++row) {
        const QString location = text(*flags, row, "Location");
        QCOMPARE(location, text(*values, row, "Location"));
        // The blank level is column 7, so "C7" counts as blank and "C1" does not.
        const bool blank = location.size() == 2 && location.endsWith(QLatin1Char('7'));
        // Rows A, C and E are the first row of each standard's pair; the blank wells in B, D and F
        // are not checked either way.
        const bool lowBlank = blank && QStringLiteral("ACE").contains(location.at(0));
        blanks += lowBlank ? 1 : 0;
        for (const QString &analyte : {IL6, IL10}) {
            const QString flag = text(*flags, row, analyte);
            // The flag table's text must match the FlagTextRole of the same cell in the value
            // table.
            QCOMPARE(flag, values->index(row, columnOf(*values, analyte)).data(CUserRoles::FlagTextRole).toString());
            if (lowBlank)
                QVERIFY2(QStringList({"EXT", "ND"}).contains(flag), qPrintable(location + ": " + flag));
            else if (!blank)
                QVERIFY2(flag.isEmpty(), qPrintable(location + ": " + flag));
            // A flagged cell still shows a value in the value table.
            QVERIFY(!text(*values, row, analyte).isEmpty());
        }
    }
    QCOMPARE(blanks, 3);
}

// A control read below the limit of detection but above the curve's
// bottom is not detected ("ND"); the analyte whose curve has no limit of
// detection shows no flag.
void tst_ExperimentReporter::multiAnalyteBelowDetection()
{
    // Its own copy, because a control group is added to the plate.
    KnownCurveTest known = KnownCurveTest::make(m_environment);
    CPlates *plates = known.test->plateList();
    // H12 is unread in the shared layout (see plateFormatted_data), so these wells are free for
    // the new group.
    const QList<CWellLocation> low = TestSupport::wells({"G12", "H12"});
    plates->groupWells(known.plate, low, CGroupData::Control, CReplicateData(2, CReplicateData::Vertical),
                       QStringLiteral("Low"));
    for (const CWellLocation &well : low) {
        // Only the first analyte gets an expected concentration and a response, the exact curve
        // value at 0.02.
        plates->setExpectedConcentration(known.plate, well, 0.02, known.analytes.first());
        plates->setResponse(known.plate, well, KnownCurveTest::CURVES[0](0.02), known.analytes.first());
        plates->setRunStatus(known.plate, well, CWellData::RunWithResults);
    }
    known.test->experimentList()->addSampleGroupToCurve(known.quantitative, 0, QStringLiteral("Low"),
                                                        QColor(Qt::gray));

    ExperimentReporter reporter(known.quantitative, known.test);
    // The curve's limit of detection lies above the low control's 0.02.
    std::unique_ptr<QSortFilterProxyModel> curve(
        reporter.makeCurveInfoModel(known.analytes.first(), QStringLiteral("Std 1"), false));
    // With the limit of detection above 0.02, the low control falls below it.
    QVERIFY(value(*curve, 0, "LoD").toDouble() > 0.02);

    ReportFilter filter = filterFor(QString(), CGroupData::Control, "Result", {"Group", "Location", IL6});
    filter.setIncludeAverages(false);
    std::unique_ptr<QStandardItemModel> flags(reporter.makeMultiAnalyteResultsModel(filter, true));
    QStringList lowFlags;
    QStringList otherFlags;
    for (int row = 0; row < flags->rowCount(); ++row)
        (text(*flags, row, "Group") == QLatin1String("Low") ? lowFlags : otherFlags) << text(*flags, row, IL6);
    QCOMPARE(lowFlags, (QStringList{"ND", "ND"}));
    // The "Ctl" wells read well inside the curve, so they carry no flag.
    QCOMPARE(otherFlags, (QStringList{"", ""}));
}

// B3 is excluded for one analyte of two: the well and its group read
// "partial" under the kept "Exclude" column.
void tst_ExperimentReporter::multiAnalytePartialExclusion()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(QString(), CGroupData::StandardCurve, "Response",
                                    {"Location", "Standard", "Exclude", "Exclude"});
    std::unique_ptr<QStandardItemModel> model(reporter.makeMultiAnalyteResultsModel(filter, false));
    QCOMPARE(headers(*model), (QStringList{"Location", "Standard", "Exclude"}));
    QStringList partial;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (text(*model, row, "Exclude") == QLatin1String("partial"))
            partial << text(*model, row, "Standard") + QLatin1Char('/') + text(*model, row, "Location");
    }
    // Two rows: the excluded well itself and one more row of its standard.
    QCOMPARE(partial.size(), 2);
    QVERIFY2(partial.contains(QStringLiteral("Std 1/B3")), qPrintable(partial.join(',')));
}

void tst_ExperimentReporter::summary()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter = filterFor(QString(), CGroupData::Blank, "Response", {"Plate", "Group", IL6, IL10});
    // Replicates are asked for, yet the summary lists roll-ups only: 23 rows and no replicate row.
    filter.setIncludeReplicates(true);
    std::unique_ptr<QStandardItemModel> model(reporter.makeSummaryModel(filter));
    QCOMPARE(model->rowCount(), 3 * 7 + 2);
    for (int row = 0; row < model->rowCount(); ++row) {
        QVERIFY(!isReplicateRow(*model, row));
        // The statistic role says "Result" even though the filter names "Response".
        QCOMPARE(model->index(row, 0).data(CUserRoles::StatisticRole).toString(), QStringLiteral("Result"));
    }
    const int control = columnTexts(*model, "Group").indexOf("Ctl");
    // The control's result is CONTROL for both analytes.
    QUORIN_COMPARE_NUM(value(*model, control, IL6).toDouble(), KnownCurveTest::CONTROL, 1e-3, 0.0);
    QUORIN_COMPARE_NUM(value(*model, control, IL10).toDouble(), KnownCurveTest::CONTROL, 1e-3, 0.0);
}

void tst_ExperimentReporter::curveInfo()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    const int il6 = m_known.analytes.first();
    // false leaves out the "Group" and "Analyte" columns; one row, for IL6 on "Std 1".
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeCurveInfoModel(il6, QStringLiteral("Std 1"), false));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The proxy has no parent and is the parent of its source, so the unique_ptr frees both.
    QVERIFY(!model->parent());
    QCOMPARE(model->sourceModel()->parent(), model.get());
    QCOMPARE(headers(*model),
             (QStringList{"Fit", "LLoQ", "MDD", "LoD", "R Squared", "Slope", "Weighting", "Equation"}));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(text(*model, 0, "Fit"), QStringLiteral("4PL"));
    QCOMPARE(text(*model, 0, "Weighting"), QStringLiteral("1/y^2"));
    QVERIFY(!text(*model, 0, "Equation").isEmpty());
    // A noise-free 4PL fits exactly.
    QUORIN_COMPARE_NUM(value(*model, 0, "R Squared").toDouble(), 1.0, 0.0, 1e-6);
    // Maps each header to its StatisticRole value; "R Squared" maps to "RSquared".
    const QMap<QString, QString> statistics = {
        {"LLoQ", "LLoQ"}, {"MDD", "MDD"}, {"LoD", "LoD"}, {"R Squared", "RSquared"}, {"Slope", "Slope"}};
    for (auto it = statistics.cbegin(); it != statistics.cend(); ++it) {
        const QModelIndex cell = model->index(0, columnOf(*model, it.key()));
        QCOMPARE(cell.data(CUserRoles::StatisticRole).toString(), it.value());
        QCOMPARE(cell.data(CUserRoles::AnalyteIdRole).toInt(), il6);
    }
    // Limits inside the standards' range: above the blank, below the top.
    for (const char *limit : {"LLoQ", "LoD"}) {
        // Both limits must lie between 0 and the top of the standards' range.
        const double x = value(*model, 0, limit).toDouble();
        QVERIFY2(x > 0 && x < KnownCurveTest::TOP, limit);
    }
}

// Every analyte and curve, sorted by group name; an analyte's rows keep
// the analytes' order within a group.
void tst_ExperimentReporter::curveInfoAllSorted()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // -1 and an empty standard name select every analyte and curve; true adds the "Group" and
    // "Analyte" columns in front.
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeCurveInfoModel(-1, QString(), true));
    QCOMPARE(headers(*model).mid(0, 3), (QStringList{"Group", "Analyte", "Fit"}));
    // Text order: '(' sorts before '1', and "Std 1" sorts before "Std 10", which extends it.
    QCOMPARE(columnTexts(*model, "Group"),
             (QStringList{"Std (1)+", "Std (1)+", "Std 1", "Std 1", "Std 10", "Std 10"}));
    // By text "IL-10" would come before "IL-6 & co", so IL6 first shows that rows keep the
    // analytes' order within a group.
    QCOMPARE(columnTexts(*model, "Analyte"), (QStringList{IL6, IL10, IL6, IL10, IL6, IL10}));
}

void tst_ExperimentReporter::curveInfoUnavailable()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // A standard no curve item names: the header row only.
    std::unique_ptr<QSortFilterProxyModel> none(reporter.makeCurveInfoModel(-1, QStringLiteral("Std"), false));
    QCOMPARE(none->rowCount(), 0);
    // The same eight columns as curveInfo's header.
    QCOMPARE(none->columnCount(), 8);

    // A curve that cannot be fitted has no limits: "N/A", yet R squared is
    // a number.
    const QList<QStandardItem *> row =
        reporter.getStandardCurveTableRow(QStringLiteral("No Such Group"), CCurveFit::FourPL,
                                          m_known.analytes.first(), true);
    QCOMPARE(row.size(), 10);
    QCOMPARE(row.at(0)->text(), QStringLiteral("No Such Group"));
    QCOMPARE(row.at(1)->text(), IL6);
    for (int column : {3, 4, 5})
        QCOMPARE(row.at(column)->text(), QStringLiteral("N/A"));
    // An "N/A" cell keeps its statistic role.
    QCOMPARE(row.at(3)->data(CUserRoles::StatisticRole).toString(), QStringLiteral("LLoQ"));
    bool number = false;
    row.at(6)->data(Qt::DisplayRole).toDouble(&number);
    QVERIFY(number);
    // The items are in no model, so the caller deletes them.
    qDeleteAll(row);
}

void tst_ExperimentReporter::excludedWells()
{
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    // No arguments: every excluded well of the test.
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeExcludedWellsModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(*model), (QStringList{"Analyte", "Plate", "Location", "Well ID", "Group", "Sample ID",
                                           "Exclude Reason"}));
    // B3 is the shared fixture's only exclusion, and it is for IL6 only.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(text(*model, 0, "Analyte"), IL6);
    QCOMPARE(text(*model, 0, "Plate"), QStringLiteral("Plate 1"));
    QCOMPARE(text(*model, 0, "Location"), QStringLiteral("B3"));
    // B3 is the third level of "Std 1", so its well id is 3.
    QCOMPARE(value(*model, 0, "Well ID").toInt(), 3);
    QCOMPARE(text(*model, 0, "Group"), QStringLiteral("Std 1"));
    QCOMPARE(text(*model, 0, "Exclude Reason"), KnownCurveTest::EXCLUDED_REASON);
}

// Rows by analyte name (text), then replicate group (number), then plate and
// location; blank wells never; wells of every plate.
void tst_ExperimentReporter::excludedWellsOrder()
{
    QSharedPointer<CTest> test = m_environment.makeTest();
    CAnalytes *analytes = test->analyteList();
    const int il6 = analytes->add(QStringLiteral("IL-6"));
    const int il10 = analytes->add(QStringLiteral("IL-10"));
    CPlates *plates = test->plateList();
    const int first = plates->add(QStringLiteral("P1"));
    const int second = plates->add(QStringLiteral("P2"));
    // Only P1 is resized; P2 keeps its default size and still holds A1 to B2.
    plates->changePlateSize(first, CPlateData::Plate96);
    const QList<CWellLocation> wells = TestSupport::wells({"A1", "A2", "B1", "B2", "C1"});
    for (int plate : {first, second}) {
        // Four wells form one unknown group; their well ids are then set one by one: A1 and B1 to
        // 12, A2 and B2 to 3.
        plates->groupWells(plate, wells.mid(0, 4), CGroupData::Unknown, CReplicateData(1, CReplicateData::Vertical),
                           QStringLiteral("Samples"));
        plates->setReplicateGroup(plate, wells.at(0), 12);
        plates->setReplicateGroup(plate, wells.at(1), 3);
        plates->setReplicateGroup(plate, wells.at(2), 12);
        plates->setReplicateGroup(plate, wells.at(3), 3);
    }
    // P2 first in reading order but second in plate order.
    const QList<std::tuple<int, QString, int>> outliers = {
        {first, "A1", il6}, {first, "A2", il10}, {second, "A1", il10}, {first, "B2", il6},
        {second, "A2", il6}, {first, "A1", il10}, {first, "C1", il6}};
    for (const auto &[plate, well, analyte] : outliers) {
        plates->setOutlier(plate, CWellLocation(well), true, analyte);
        // The reason is the well name, only so that rows can be told apart.
        plates->setOutlierReason(plate, CWellLocation(well), well, analyte);
    }
    // An experiment with no curves is enough to list the exclusions.
    const int experiment = test->experimentList()->add(QStringLiteral("E"));

    ExperimentReporter reporter(experiment, test);
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeExcludedWellsModel());
    // Trace: "IL-10" sorts before "IL-6" by text ('1' before '6'); ids compare as numbers, so 3
    // comes before 12, which text order would reverse; at equal id P1 comes before P2.
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << QStringList{text(*model, row, "Analyte"), text(*model, row, "Well ID"), text(*model, row, "Plate"),
                            text(*model, row, "Location")}
                    .join('/');
    // C1 is a blank well: its exclusion is not listed.
    QCOMPARE(rows, (QStringList{"IL-10/3/P1/A2", "IL-10/12/P1/A1", "IL-10/12/P2/A1", "IL-6/3/P1/B2",
                                "IL-6/3/P2/A2", "IL-6/12/P1/A1"}));
}

// The full document: its two exclusions, on the 96- and the 384-well plate.
void tst_ExperimentReporter::excludedWellsFullTest()
{
    QSharedPointer<CTest> test = TestSupport::buildFullTest(m_environment);
    // The full document's first experiment.
    ExperimentReporter reporter(test->experimentList()->idAt(0), test);
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeExcludedWellsModel());
    QCOMPARE(model->rowCount(), 2);
    // Rows are ordered by analyte name, IL-6 before TNF-a; P24 exists only on the 384-well plate
    // "Samples".
    QCOMPARE(QStringList({text(*model, 0, "Analyte"), text(*model, 0, "Plate"), text(*model, 0, "Location"),
                          text(*model, 0, "Group"), text(*model, 0, "Exclude Reason")}),
             (QStringList{"IL-6", "Calibration", "A2", "Std A", "Bubble"}));
    QCOMPARE(QStringList({text(*model, 1, "Analyte"), text(*model, 1, "Plate"), text(*model, 1, "Location"),
                          text(*model, 1, "Group"), text(*model, 1, "Exclude Reason")}),
             (QStringList{"TNF-a", "Samples", "P24", "Std B", "Wellscan Failed"}));
}

void tst_ExperimentReporter::potency_data()
{
    QTest::addColumn<QString>("analyte");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("expectedHeaders");
    QTest::addColumn<int>("rows");

    // One analyte: two curves against the control, "Std 10" at 2 and "Std (1)+" at 4, give 2 rows.
    QTest::newRow("one-analyte") << IL6 << QStringList{"Curve", "Relative Potency", "Parallelism"}
                                 << QStringList{"Curve", "Relative Potency", "Parallelism"} << 2;
    // With no analyte set, an "Analyte" column is added after "Curve" when "Curve" is listed and
    // at the front otherwise; 2 curves × 2 analytes = 4 rows.
    QTest::newRow("all-analytes-after-curve") << QString() << QStringList{"Curve", "Relative Potency"}
                                              << QStringList{"Curve", "Analyte", "Relative Potency"} << 4;
    QTest::newRow("all-analytes-at-front") << QString() << QStringList{"Relative Potency"}
                                           << QStringList{"Analyte", "Relative Potency"} << 4;
}

// Potencies 2 and 4 against the control curve "Std 1", the experiment's
// first.
void tst_ExperimentReporter::potency()
{
    QFETCH(QString, analyte);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, expectedHeaders);
    QFETCH(int, rows);

    // A fresh fixture for each data row.
    const PowerLawPotency p = makePowerLawPotency(m_environment);
    ExperimentReporter reporter(p.experiment, p.test);
    // Blank as the type, sorted on "Relative Potency", highest first once the order below is set.
    ReportFilter filter = filterFor(analyte, CGroupData::Blank, QString(), columns, "Relative Potency");
    filter.setSortOrder(Qt::DescendingOrder);
    std::unique_ptr<AnalyteFilterProxyModel> model(reporter.makeSingleAnalyteCurvePotencyModel(filter));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(*model), expectedHeaders);
    QCOMPARE(model->rowCount(), rows);
    // Sorted by potency, highest first.
    for (int row = 0; row < rows; ++row) {
        // rows = 2: row 0 is 4 and row 1 is 2; rows = 4: rows 0 and 1 are 4 (both analytes share
        // k) and rows 2 and 3 are 2.
        const double expected = row < rows / 2 ? 4.0 : 2.0;
        QUORIN_COMPARE_NUM(value(*model, row, "Relative Potency").toDouble(), expected, 1e-3, 0.0);
    }
    if (!analyte.isEmpty())
        QCOMPARE(columnTexts(*model, "Curve").first().startsWith(QLatin1String("Std (1)+")), true);
}

void tst_ExperimentReporter::multiPotency()
{
    const PowerLawPotency p = makePowerLawPotency(m_environment);
    ExperimentReporter reporter(p.experiment, p.test);
    for (const char *statistic : {"Relative Potency", "CI Low", "Parallelism"}) {
        // An empty sort column, and the analyte columns come in the order given, IL10 before IL6.
        ReportFilter filter = filterFor(QString(), CGroupData::Blank, statistic, {"Curve", IL10, IL6}, QString());
        std::unique_ptr<AnalyteFilterProxyModel> model(reporter.makeMultiAnalyteCurvePotencyModel(filter));
        QCOMPARE(headers(*model), (QStringList{"Curve", IL10, IL6}));
        QCOMPARE(model->rowCount(), 2);
        // "CI Low" and "Parallelism" are checked for shape only.
        if (statistic != QLatin1String("Relative Potency"))
            continue;
        for (int row = 0; row < 2; ++row) {
            // "Std 10" is 2 and the other curve, "Std (1)+", is 4; both analytes match because
            // both were built with the same shifts.
            const double expected = text(*model, row, "Curve").startsWith(QLatin1String("Std 10")) ? 2.0 : 4.0;
            QUORIN_COMPARE_NUM(value(*model, row, IL6).toDouble(), expected, 1e-3, 0.0);
            QUORIN_COMPARE_NUM(value(*model, row, IL10).toDouble(), expected, 1e-3, 0.0);
        }
    }
}

// Complete at once: a writer renders it without an event-loop turn.
void tst_ExperimentReporter::chart()
{
    // A chart of curve "Std 1" showing the groups "Std 1" and "Ctl" for the first analyte.
    std::unique_ptr<QStandardCurveChartView> view(ReportChartPictures::makeStandardCurveChart(
        m_known.quantitative, m_known.test, QStringLiteral("Std 1"), {"Std 1", "Ctl"}, m_known.analytes.first()));
    QVERIFY(view);
    // No parent, so the unique_ptr owns the view.
    QVERIFY(!view->parent());
    QStandardCurveChart *chart = view->chart();
    QVERIFY(chart);
    QCOMPARE(chart->margins(), QMargins(0, 0, 0, 0));
    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    QVERIFY(!horizontal.isEmpty());
    // The last horizontal axis names IL6's units.
    QVERIFY2(horizontal.last()->titleText().contains(QLatin1String("pg/mL")),
             qPrintable(horizontal.last()->titleText()));
    // "Std 1" alone has 14 wells (2 rows × 7 levels), so more than 14 points means the control's
    // points or the fitted line are there as well.
    int points = 0;
    for (QAbstractSeries *series : chart->series()) {
        if (auto *xy = qobject_cast<QXYSeries *>(series))
            points += xy->count();
    }
    // The fitted line and the standards' and control's points are there.
    QVERIFY2(points > 14, qPrintable(QString::number(points)));
}

void tst_ExperimentReporter::plateFormatted_data()
{
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("well");
    // The number the cell holds; an invalid value for an empty cell.
    QTest::addColumn<QVariant>("expected");

    // An invalid QVariant marks a cell that must be empty.
    const QVariant empty;
    // IL6's generating curve.
    const TestSupport::Logistic &curve = KnownCurveTest::CURVES[0];
    // A1 is the top level, 1000, so its response is curve(1000).
    QTest::newRow("response") << "Response" << QString() << "A1" << QVariant(curve(1000.0));
    QTest::newRow("response-unread-well-empty") << "Response" << QString() << "H12" << empty;
    // C2 is the second level of "Std 10", a third of the top level's 1000.
    QTest::newRow("expected") << "Expected" << QString() << "C2" << QVariant(1000.0 / 3);
    QTest::newRow("expected-control") << "Expected" << QString() << "G1" << QVariant(KnownCurveTest::CONTROL);
    // The blank level's expected value is 0, while its result (three rows down) stays empty.
    QTest::newRow("expected-blank-standard-is-0") << "Expected" << QString() << "A7" << QVariant(0.0);
    QTest::newRow("expected-unknown-empty") << "Expected" << QString() << "G2" << empty;
    QTest::newRow("expected-unread-well-empty") << "Expected" << QString() << "H12" << empty;
    QTest::newRow("result-control") << "Result" << "Std 1" << "G1" << QVariant(KnownCurveTest::CONTROL);
    // H2 holds the unknown: its in-well concentration times the dilution.
    QTest::newRow("result-unknown-diluted")
        << "Result" << "Std 1" << "H2" << QVariant(KnownCurveTest::UNKNOWN_IN_WELL * KnownCurveTest::DILUTION);
    // The same control, read against "Std 10", gives half of CONTROL.
    QTest::newRow("result-on-moved-standard") << "Result" << "Std 10" << "G1" << QVariant(KnownCurveTest::CONTROL / 2);
    // No standard name means no curve, and so no result.
    QTest::newRow("result-without-curve-empty") << "Result" << QString() << "G1" << empty;
    QTest::newRow("result-blank-standard-empty") << "Result" << "Std 1" << "A7" << empty;
    QTest::newRow("result-unread-well-empty") << "Result" << "Std 1" << "H12" << empty;
    QTest::newRow("recovery-control") << "Recovery" << "Std 1" << "H1" << QVariant(1.0);
    QTest::newRow("recovery-unknown-empty") << "Recovery" << "Std 1" << "G2" << empty;
    QTest::newRow("recovery-blank-standard-empty") << "Recovery" << "Std 1" << "B7" << empty;
    // A statistic the plate grid does not show leaves the cell empty, though it still carries the
    // role.
    QTest::newRow("other-statistic-empty") << "Result CV" << "Std 1" << "G1" << empty;
}

void tst_ExperimentReporter::plateFormatted()
{
    QFETCH(QString, statistic);
    QFETCH(QString, standard);
    QFETCH(QString, well);
    QFETCH(QVariant, expected);

    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter(IL6, CGroupData::Blank, statistic);
    // The plate is chosen by its name.
    filter.setPlateNameFilter(QStringLiteral("Plate 1"));
    filter.setStandardNameFilter(standard);
    std::unique_ptr<QStandardItemModel> model(
        reporter.makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The whole 96-well plate is rows A to H by columns 1 to 12, and every header is a single
    // space.
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(model->columnCount(), 12);
    QCOMPARE(headers(*model), QStringList(12, QStringLiteral(" ")));
    const CWellLocation at(well);
    // A well name maps to row and column from 0: "G1" is row 6, column 0.
    const QModelIndex cell = model->index(at.row(), at.col());
    // Every cell carries the statistic role, empty cells too.
    QCOMPARE(cell.data(CUserRoles::StatisticRole).toString(), statistic);
    if (!expected.isValid()) {
        // An empty cell holds no data at all, neither 0 nor an empty string.
        QVERIFY2(!cell.data().isValid(), qPrintable(cell.data().toString()));
        return;
    }
    bool number = false;
    const double actual = cell.data().toDouble(&number);
    QVERIFY(number);
    QUORIN_COMPARE_NUM(actual, expected.toDouble(), 1e-3, 1e-9);
}

void tst_ExperimentReporter::plateFormattedAfterReopen_data()
{
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QString>("standard");
    QTest::newRow("expected") << "Expected" << QString();
    QTest::newRow("response") << "Response" << QString();
    QTest::newRow("result") << "Result" << "Std 1";
    QTest::newRow("recovery") << "Recovery" << "Std 10";
}

// A results file stores a response and an expected concentration for every
// well, 0 where the well had none: the reopened test's grids are still empty
// wherever the saved test's were, and hold the same numbers elsewhere.
void tst_ExperimentReporter::plateFormattedAfterReopen()
{
    QFETCH(QString, statistic);
    QFETCH(QString, standard);

    // The test is saved into memory, not to disk.
    QBuffer buffer;
    BinaryFileWriter writer(&buffer);
    QVERIFY2(writer.save(m_known.test.data(), true), qPrintable(writer.lastError()));
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tests/known.quorin"));
    // The fake policy serves these bytes at the URL, so the factory reads them as a file.
    m_environment.policy()->setFile(url, buffer.data());
    std::unique_ptr<BinaryResultsFactory> factory(m_environment.makeFactory());
    factory->extractResults(url);
    const QSharedPointer<CTest> reopened = factory->result();
    // A null result fails the test with the factory's error.
    QVERIFY2(reopened, qPrintable(factory->lastError()));
    const CExperiments *experiments = reopened->experimentList();
    // The reopened test's experiment is found by its name "Quant"; m_known.quantitative is used
    // only with the saved test.
    const int quantitative = experiments->idAt(experiments->indexOf(QStringLiteral("Quant")));

    ReportFilter filter(IL6, CGroupData::Blank, statistic);
    filter.setPlateNameFilter(QStringLiteral("Plate 1"));
    filter.setStandardNameFilter(standard);
    // Both grids come from the same filter, one from the saved test and one from the reopened
    // test.
    std::unique_ptr<QStandardItemModel> saved(ExperimentReporter(m_known.quantitative, m_known.test)
                                                  .makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
    std::unique_ptr<QStandardItemModel> loaded(
        ExperimentReporter(quantitative, reopened).makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
    QCOMPARE(loaded->rowCount(), 8);
    QCOMPARE(loaded->columnCount(), 12);
    int empty = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 12; ++column) {
            const QVariant before = saved->index(row, column).data();
            const QVariant after = loaded->index(row, column).data();
            const QByteArray where = CWellLocation(row, column).toString().toUtf8();
            // Each cell must be empty on both grids or hold a number on both.
            QVERIFY2(before.isValid() == after.isValid(), where);
            if (!before.isValid()) {
                ++empty;
                continue;
            }
            // Numbers must survive the round trip almost exactly.
            QUORIN_COMPARE_NUM(after.toDouble(), before.toDouble(), 1e-9, 1e-12);
        }
    }
    // Columns 8 to 12 hold no read well: empty on every grid.
    QVERIFY2(empty >= 8 * 5, qPrintable(QString::number(empty)));
}

// A response the input held no number for leaves the well's response,
// result and recovery cells empty.
void tst_ExperimentReporter::plateFormattedAbsentResponse()
{
    KnownCurveTest known = KnownCurveTest::make(m_environment);
    const int il6 = known.analytes.first();
    // G1, a control well, gets a NaN response for IL6.
    known.test->plateList()->setResponse(known.plate, CWellLocation(QStringLiteral("G1")),
                                         std::numeric_limits<double>::quiet_NaN(), il6);
    ExperimentReporter reporter(known.quantitative, known.test);
    for (const QString &statistic : {QStringLiteral("Response"), QStringLiteral("Result"), QStringLiteral("Recovery"),
                                     QStringLiteral("Expected")}) {
        ReportFilter filter(IL6, CGroupData::Blank, statistic);
        filter.setPlateNameFilter(QStringLiteral("Plate 1"));
        filter.setStandardNameFilter(QStringLiteral("Std 1"));
        std::unique_ptr<QStandardItemModel> model(
            reporter.makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
        // Row 6, column 0 is G1; row 7, column 0 is H1, its partner well, which keeps its
        // response.
        const QVariant absent = model->index(6, 0).data();
        const QVariant measured = model->index(7, 0).data();
        if (statistic == QLatin1String("Expected")) {
            // The expected concentration is set, not read, so it survives.
            QCOMPARE(absent.toDouble(), KnownCurveTest::CONTROL);
        } else {
            QVERIFY2(!absent.isValid(), qPrintable(statistic + ": " + absent.toString()));
        }
        QVERIFY2(measured.isValid(), qPrintable(statistic));
    }
}

// A quadrant of a 384-well plate is laid out as a 96-well plate.
void tst_ExperimentReporter::plateFormattedQuadrant()
{
    QSharedPointer<CTest> test = TestSupport::buildFullTest(m_environment);
    ExperimentReporter reporter(test->experimentList()->idAt(0), test);
    ReportFilter filter(QStringLiteral("IL-6"), CGroupData::Blank, QStringLiteral("Expected"));
    filter.setPlateNameFilter(QStringLiteral("Samples"));
    // Quad2 is laid out as 8 × 12, like a 96-well plate.
    std::unique_ptr<QStandardItemModel> quadrant(reporter.makePlateFormattedResultsModel(filter, CWellLocation::Quad2));
    QCOMPARE(quadrant->rowCount(), 8);
    QCOMPARE(quadrant->columnCount(), 12);
    QCOMPARE(headers(*quadrant), QStringList(12, QStringLiteral(" ")));
    // The whole 384-well plate is 16 × 24.
    std::unique_ptr<QStandardItemModel> whole(reporter.makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
    QCOMPARE(whole->rowCount(), 16);
    QCOMPARE(whole->columnCount(), 24);
}

void tst_ExperimentReporter::plateFormattedUnknown_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("analyte");
    // The plate is absent; the analyte "IL-6" is only a prefix of "IL-6 & co"; no plate name is
    // given.
    QTest::newRow("unknown-plate") << "Plate 2" << IL6;
    QTest::newRow("unknown-analyte") << "Plate 1" << "IL-6";
    QTest::newRow("no-plate") << QString() << IL6;
}

// A name the test does not have gives an empty table, not another's numbers.
void tst_ExperimentReporter::plateFormattedUnknown()
{
    QFETCH(QString, plate);
    QFETCH(QString, analyte);
    ExperimentReporter reporter(m_known.quantitative, m_known.test);
    ReportFilter filter(analyte, CGroupData::Blank, QStringLiteral("Response"));
    filter.setPlateNameFilter(plate);
    std::unique_ptr<QStandardItemModel> model(
        reporter.makePlateFormattedResultsModel(filter, CWellLocation::WholePlate));
    // Zero rows and zero columns: no headers either.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 0);
}

// The full document's one signed audit record.
void tst_ExperimentReporter::fullTestSignatures()
{
    QSharedPointer<CTest> test = TestSupport::buildFullTest(m_environment);
    // The full document's second experiment.
    ExperimentReporter reporter(test->experimentList()->idAt(1), test);
    std::unique_ptr<QStandardItemModel> model(reporter.makeSignaturesModel());
    // Two rows: the signature's label row and its time row.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Signature 1"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Checked Test"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Signature 1 Time:"));
    std::unique_ptr<QStandardItemModel> header(reporter.makeHeaderModel());
    // Row 14 is the experiment name, as in headerModel.
    QCOMPARE(header->index(14, 0).data().toString(), test->experimentList()->find(test->experimentList()->idAt(1))->name());
    QCOMPARE(header->index(0, 0).data().toString(), QStringLiteral("Untitled Test Results"));
}

// The PDF report's excluded wells per analyte: the analysis page's
// excluded-wells model behind a filter proxy sorted by "Well ID", shown
// without "Well ID", "Group" and "Exclude". Removing the sort column
// through the proxy loses the sort at the next refilter (the next chapter's
// analyte comes out in plate order); hiding the columns in a proxy above
// keeps it. Rows stay in well-id order for every chapter.
void tst_ExperimentReporter::excludedChapterTableOrder()
{
    KnownCurveTest known = KnownCurveTest::make(m_environment);
    CPlates *plates = known.test->plateList();
    // In plate order against their well ids: A6 (id 6 of "Std 1") before
    // B2 (id 2), and so on.
    const QList<QPair<QString, int>> outliers = {{"A6", 0}, {"D5", 0}, {"E2", 0}, {"A6", 1},
                                                 {"B2", 1}, {"D3", 1}, {"G1", 1}};
    for (const auto &[well, analyte] : outliers) {
        plates->setOutlier(known.plate, CWellLocation(well), true, known.analytes.at(analyte));
        plates->setOutlierReason(known.plate, CWellLocation(well), well, known.analytes.at(analyte));
    }

    // The model is created without a parent and then parented to sorted, which deletes it; shown
    // is declared after sorted, so it is destroyed before its source.
    auto *source = new SingleAnalyteExcludedWellsModel(known.test, nullptr);
    AnalyteFilterProxyModel sorted;
    source->setParent(&sorted);
    sorted.setSourceModel(source);
    // The sort is set on the full model, before any column is hidden.
    sorted.sort(SingleAnalyteExcludedWellsModel::WellId, Qt::AscendingOrder);
    QShowHideColumnProxyModel shown;
    // The columns are hidden in the proxy above, not removed from sorted.
    shown.setSourceColumnsHidden({SingleAnalyteExcludedWellsModel::WellId, SingleAnalyteExcludedWellsModel::Group,
                                  SingleAnalyteExcludedWellsModel::Exclude});
    shown.setSourceModel(&sorted);
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(shown), (QStringList{"Plate", "Location", "Sample ID", "Reason"}));

    // IL6's list includes B3, the shared fixture's exclusion.
    const QMap<QString, QStringList> expected = {{IL6, {"B3", "A6", "D5", "E2"}},
                                                 {IL10, {"B2", "A6", "D3", "G1"}}};
    // Each analyte is visited twice, so switching back to an earlier analyte must keep the order
    // too.
    for (const QString &analyte : {IL6, IL10, IL6, IL10}) {
        sorted.setAnalyteRowFilter(analyte);
        QStringList wells;
        for (int row = 0; row < shown.rowCount(); ++row)
            wells << shown.index(row, 1).data().toString();
        QCOMPARE(wells, expected.value(analyte));
    }
}

void tst_ExperimentReporter::fullTestCurveInfo_data()
{
    QTest::addColumn<int>("experiment");
    QTest::addColumn<QString>("analyte");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("weighting");
    QTest::addColumn<bool>("fitted");

    // Fits as the document's curves set them; a curve whose group no plate
    // carries has nothing to fit.
    QTest::newRow("quantitative-5pl") << 0 << "IL-6" << "Std A" << "5PL" << "1/y^2" << true;
    // A curve names this group, but no plate carries it.
    QTest::newRow("quantitative-missing-group") << 0 << "IL-6" << "Ext: Std Z" << "5PL" << "1/y^2" << false;
    QTest::newRow("potency-robust") << 1 << "IL-6" << "Std B" << "Robust 4PL" << "1/median" << true;
    QTest::newRow("potency-spline") << 1 << "TNF-a" << "Std B" << "Cubic Spline" << "1/y^2" << true;
}

void tst_ExperimentReporter::fullTestCurveInfo()
{
    QFETCH(int, experiment);
    QFETCH(QString, analyte);
    QFETCH(QString, standard);
    QFETCH(QString, fit);
    QFETCH(QString, weighting);
    QFETCH(bool, fitted);

    QSharedPointer<CTest> test = TestSupport::buildFullTest(m_environment);
    // The analyte's id is found from the position of its name.
    const int analyteId = test->analyteList()->idAt(test->analyteList()->currentNames().indexOf(analyte));
    ExperimentReporter reporter(test->experimentList()->idAt(experiment), test);
    // true adds the "Group" and "Analyte" columns checked below.
    std::unique_ptr<QSortFilterProxyModel> model(reporter.makeCurveInfoModel(analyteId, standard, true));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(text(*model, 0, "Group"), standard);
    QCOMPARE(text(*model, 0, "Analyte"), analyte);
    QCOMPARE(text(*model, 0, "Fit"), fit);
    QCOMPARE(text(*model, 0, "Weighting"), weighting);
    if (!fitted) {
        for (const char *limit : {"LLoQ", "MDD", "LoD"})
            QCOMPARE(text(*model, 0, limit), QStringLiteral("N/A"));
    }
    bool number = false;
    // R squared is a number even when the curve is not fitted.
    value(*model, 0, "R Squared").toDouble(&number);
    QVERIFY(number);
}

void tst_ExperimentReporter::fullTestResults_data()
{
    QTest::addColumn<int>("experiment");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QStringList>("groups");

    // The groups the curve names, and only its rows.
    QTest::newRow("unknowns") << 0 << int(CGroupData::Unknown) << "Std A" << QStringList{"Unknowns"};
    QTest::newRow("standards") << 0 << int(CGroupData::StandardCurve) << "Std A" << QStringList{"Std A"};
    QTest::newRow("all-types") << 0 << int(CGroupData::Blank) << "Std A" << QStringList{"Std A", "Unknowns"};
}

void tst_ExperimentReporter::fullTestResults()
{
    QFETCH(int, experiment);
    QFETCH(int, type);
    QFETCH(QString, standard);
    QFETCH(QStringList, groups);

    QSharedPointer<CTest> test = TestSupport::buildFullTest(m_environment);
    // Measured: the results views list only wells that were read.
    for (int plate : test->plateList()->ids())
        TestSupport::CurvePlate::markRun(*test->plateList(), plate);
    ExperimentReporter reporter(test->experimentList()->idAt(experiment), test);
    ReportFilter filter =
        filterFor(QStringLiteral("IL-6"), CGroupData::GroupType(type), QString(), {"Plate", "Group", "Standard"});
    filter.setStandardNameFilter(standard);
    std::unique_ptr<QStandardItemModel> model(reporter.makeSingleAnalyteResultsModel(filter, false, false));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Checks there are rows before their groups are compared.
    QVERIFY(model->rowCount() > 0);
    // The distinct group names, sorted for comparison.
    QStringList seen = columnTexts(*model, "Group");
    seen.removeDuplicates();
    seen.sort();
    QCOMPARE(seen, groups);
    QStringList standards = columnTexts(*model, "Standard");
    standards.removeDuplicates();
    // The "Standard" column holds only the filtered standard, on unknown rows too.
    QCOMPARE(standards, QStringList{standard});
}

QUORIN_TEST_SUITE(tst_ExperimentReporter)
#include "tst_experimentreporter.moc"
