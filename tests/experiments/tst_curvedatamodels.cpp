// The curve editor's table models: one curve for one analyte ("Property" /
// "Value") and its fit for every analyte ("Analyte" / "Fit"): what they
// show, fit edits as undo steps, which signals rebuild them, and rebuilds
// held back while their page is hidden.

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DisplayFormatProxyModel.h"
#include "DocumentDump.h"
#include "ExperimentScene.h"
#include "MultiAnalyteCurveDataModel.h"
#include "QAuditTrail.h"
#include "QChangeCurveColorCommand.h"
#include "QRemoveExperimentCommand.h"
#include "QSelectOutliersCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "RebuildScheduler.h"
#include "SingleAnalyteCurveDataModel.h"
#include "StandardCurve.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

using ExperimentScene::Scene;

namespace {

// Column index of the value cell in both models; column 0 holds the row title in the single model
// and the analyte name in the multi model.
const int VALUE = 1;

// The experiment, both models on it (curve 0, the first analyte) and a
// model tester on each for the whole case.
struct CurveDataModels
{
    // Declared first on purpose: members are destroyed in reverse order, so the testers go first,
    // then the models, then the scene, and the environment last, after everything built from it.
    TestSupport::TestEnvironment environment;
    Scene scene;
    // Stays -1 only if the constructor body is never reached; every case reads it after
    // construction.
    int experimentId = -1;
    // Analyte ids in the list's order; the cases use the first two, and fitMap() assumes exactly
    // two.
    QList<int> analytes;
    // Held by pointer so the testers can be created after the models and be destroyed before them.
    std::unique_ptr<SingleAnalyteCurveDataModel> single;
    std::unique_ptr<MultiAnalyteCurveDataModel> multi;
    std::unique_ptr<QAbstractItemModelTester> singleTester;
    std::unique_ptr<QAbstractItemModelTester> multiTester;

    // Picks the experiment by name; each case starts from a freshly made scene, so no state
    // carries over between cases.
    explicit CurveDataModels(const QString &experiment = QStringLiteral("E1"))
    {
        scene = ExperimentScene::make(environment);
        CExperiments *experiments = scene.test->experimentList();
        // Name to position to id: the models and the experiment list are keyed by id, not by name.
        experimentId = experiments->idAt(experiments->indexOf(experiment));
        analytes = scene.test->analyteList()->ids();
        single = std::make_unique<SingleAnalyteCurveDataModel>(experimentId, scene.test);
        multi = std::make_unique<MultiAnalyteCurveDataModel>(experimentId, scene.test);
        // The testers are attached before the setters below run, so the resets and data changes
        // those setters send are checked too.
        singleTester = ExperimentScene::watch(single.get());
        multiTester = ExperimentScene::watch(multi.get());
        // The single model needs both a curve and an analyte; the multi model only a curve, since
        // it lists a row per analyte.
        single->setCurveIndex(0);
        single->setAnalyteId(analytes.first());
        multi->setCurveIndex(0);
    }

    // Dereferences the scene's test; valid for as long as the scene member lives.
    CTest &test() const { return *scene.test; }
    // May give no experiment once it is removed: curves() checks for that and gives an empty text,
    // while fits() does not, so call fits() only while the experiment exists.
    const CExperimentData *experiment() const { return scene.test->experimentList()->find(experimentId); }
    QString curves() const { return experiment() ? TestSupport::curvesText(*experiment()) : QString(); }
    QStringList trail() const { return TestSupport::trailText(*scene.test->auditTrail()); }
    // The curve's fit map as the document dump writes it.
    QString fits(int curve = 0) const
    {
        // The curve index must be within orderedStandards(); at() does not guard it.
        return TestSupport::fitText(experiment()->orderedStandards().at(curve).fit());
    }
};

// "Title=value" per row of the single model, the display role.
QStringList values(const QAbstractItemModel &model)
{
    // One "Title=value" text per row, both cells read under the display role.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString() + QLatin1Char('=')
                    + model.index(row, VALUE).data().toString();
    return rows;
}

// "Name=fit#id" per row of the multi model.
QStringList fitRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The fit cell supplies two things: its display text and its analyte id, which goes after
        // the '#'.
        const QModelIndex fit = model.index(row, VALUE);
        // An invalid variant turns into an empty string, so a missing analyte role leaves nothing
        // after '#'.
        rows << model.index(row, 0).data().toString() + QLatin1Char('=') + fit.data().toString() + QLatin1Char('#')
                    + fit.data(CUserRoles::AnalyteIdRole).toString();
    }
    return rows;
}

// Every cell of a model under the roles the curve tables use, for
// comparing a model with a freshly built one.
QStringList cells(const QAbstractItemModel &model)
{
    // Cells are listed row by row, then column by column, as "row,column
    // display|edit|analyte|statistic"; a role a cell lacks gives an empty field between the bars.
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            result << QStringLiteral("%1,%2 %3|%4|%5|%6")
                          .arg(row)
                          .arg(column)
                          .arg(cell.data(Qt::DisplayRole).toString(), cell.data(Qt::EditRole).toString(),
                               cell.data(CUserRoles::AnalyteIdRole).toString(),
                               cell.data(CUserRoles::StatisticRole).toString());
        }
    }
    // Two models give equal lists only when they agree on every one of these roles in every cell.
    return result;
}

// A fit map text of the scene's two analytes.
QString fitMap(const QList<int> &analytes, CCurveFit::FitOption first, CCurveFit::FitOption second)
{
    // Compared with fits(), so it has to match how the dump writes a map; e.g. analytes 3 and 7
    // give "{3:a,7:b}", with a and b the two options' int values.
    return QStringLiteral("{%1:%2,%3:%4}").arg(analytes.at(0)).arg(int(first)).arg(analytes.at(1)).arg(int(second));
}

} // namespace

// Each case builds its own CurveDataModels, so no case depends on another's changes.
class tst_CurveDataModels : public QObject
{
    Q_OBJECT

private slots:
    void singleRows_data();
    void singleRows();
    void singleFormatting();
    void singleWithoutValues_data();
    void singleWithoutValues();
    void singleFitEdits_data();
    void singleFitEdits();
    void multiRows();
    void multiWithoutRows();
    void multiFitEdits_data();
    void multiFitEdits();
    void rebuildSignals_data();
    void rebuildSignals();
    void followsRenames();
    void suspendedUntilShown();
    void experimentRemoved();
};

// Each fit with the weighting the table shows for it: the robust fits give "1/median", the others
// "1/y^2".
void tst_CurveDataModels::singleRows_data()
{
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("weighting");

    QTest::newRow("4PL") << "4PL"
                         << "1/y^2";
    QTest::newRow("5PL") << "5PL"
                         << "1/y^2";
    QTest::newRow("Robust 4PL") << "Robust 4PL"
                                << "1/median";
    QTest::newRow("Robust 5PL") << "Robust 5PL"
                                << "1/median";
    QTest::newRow("Linear") << "Linear"
                            << "1/y^2";
    QTest::newRow("Cubic Spline") << "Cubic Spline"
                                  << "1/y^2";
}

// The rows of a fitted plate standard: the curve's own figures, unrounded,
// with the roles the display rules read.
void tst_CurveDataModels::singleRows()
{
    QFETCH(QString, fit);
    QFETCH(QString, weighting);

    CurveDataModels m;
    CTest &test = m.test();
    const int analyte = m.analytes.at(1);
    // Starts from the curve's current map, so the other analyte keeps its fit and only the second
    // analyte's changes.
    CCurveFitMap map = m.experiment()->orderedStandards().at(0).fit();
    map.setCurveFit(analyte, CCurveFit::curveFitStringToEnum(fit));
    test.experimentList()->replaceStandardCurve(m.experimentId, 0, QStringLiteral("Std A"), map,
                                                m.experiment()->colorForStandardCurve(0), true);
    // Switches the table to the analyte whose fit was just changed.
    m.single->setAnalyteId(analyte);

    // The figures are computed straight from the plates for the same group, fit and analyte, so
    // the model is checked against an independent computation.
    const StandardCurve curve =
        test.plateList()->standardCurve(QStringLiteral("Std A"), CCurveFit::curveFitStringToEnum(fit), analyte);
    // A curve with points makes sure the figures are real ones, not those of an empty fit.
    QVERIFY(!curve.curvePoints().isEmpty());
    QCOMPARE(m.single->horizontalHeaderLabels(), (QList<QString>{"Property", "Value"}));
    const QStringList titles{"Group", "Fit", "Equation", "Weighting", "LLoQ", "MDD", "LoD", "RSquared", "Slope"};
    // Nine rows, in the fixed order of the titles.
    QCOMPARE(m.single->rowCount(), titles.size());
    for (int row = 0; row < titles.size(); ++row)
        QCOMPARE(m.single->index(row, 0).data().toString(), titles.at(row));

    // Reads the value column of a row under any role, with the display role as the default.
    const auto value = [&m](int row, int role = Qt::DisplayRole) { return m.single->index(row, VALUE).data(role); };
    QCOMPARE(value(0).toString(), QStringLiteral("Std A"));
    QCOMPARE(value(1).toString(), fit);
    QCOMPARE(value(1, Qt::EditRole).toString(), fit);
    QCOMPARE(value(2).toString(), curve.equation());
    QCOMPARE(value(3).toString(), weighting);
    // A positive limit is shown as the number itself, not a rounded text.
    const QList<double> figures{curve.lloq(), curve.mdd(), curve.lod(), curve.rSquared()};
    for (int i = 0; i < figures.size(); ++i) {
        const QVariant shown = value(4 + i);
        // R squared (i == 3) is always a double, even when zero; the three limits are numbers only
        // when positive, e.g. an LoD of 0 reads "N/A".
        if (i == 3 || figures.at(i) > 0) {
            QCOMPARE(shown.typeId(), QMetaType::Double);
            QCOMPARE(shown.toDouble(), figures.at(i));
        } else {
            QCOMPARE(shown.toString(), QStringLiteral("N/A"));
        }
    }
    // The slope row follows the curve's own validity flag rather than the sign of the value.
    if (curve.hasValidSlope())
        QCOMPARE(value(8).toDouble(), curve.slope());
    else
        QCOMPARE(value(8).toString(), QStringLiteral("N/A"));

    // Statistic roles on the five figures, the analyte on every curve figure
    // but R squared.
    const QStringList statistics{"", "", "", "", "LLoQ", "MDD", "LoD", "RSquared", "Slope"};
    // Group and Fit carry no analyte and neither does R squared; the equation, weighting, limits
    // and slope carry the model's analyte.
    const QList<bool> withAnalyte{false, false, true, true, true, true, true, false, true};
    for (int row = 0; row < titles.size(); ++row) {
        QCOMPARE(value(row, CUserRoles::StatisticRole).toString(), statistics.at(row));
        QCOMPARE(value(row, CUserRoles::AnalyteIdRole).isValid(), withAnalyte.at(row));
        if (withAnalyte.at(row))
            QCOMPARE(value(row, CUserRoles::AnalyteIdRole).toInt(), analyte);
    }
    // Only the Fit value cell is editable; the other value rows and every title cell are not.
    QCOMPARE(m.single->flags(m.single->index(1, VALUE)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
    for (int row : {0, 2, 3, 4, 8})
        QCOMPARE(m.single->flags(m.single->index(row, VALUE)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    QCOMPARE(m.single->flags(m.single->index(1, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    // An invalid index gives no flags at all, not just no edit flag.
    QCOMPARE(m.single->flags(QModelIndex()), Qt::NoItemFlags);
}

// Behind the display-format proxy the figures read as the shipped rules
// give them: two decimals; "N/A" and the texts pass unchanged.
void tst_CurveDataModels::singleFormatting()
{
    CurveDataModels m;
    // The proxy is built on the scene's test, the document the display rules are read from.
    DisplayFormatProxyModel proxy(m.scene.test);
    proxy.setSourceModel(m.single.get());
    const auto tester = ExperimentScene::watch(&proxy);
    int numbers = 0;
    for (int row = 0; row < m.single->rowCount(); ++row) {
        const QVariant raw = m.single->index(row, VALUE).data();
        const QString shown = proxy.index(row, VALUE).data().toString();
        // Only figure rows (row 4 on) that hold a double get formatted, e.g. 12.3456 reads
        // "12.35"; "N/A" and the text rows read as the raw value.
        if (row >= 4 && raw.typeId() == QMetaType::Double) {
            ++numbers;
            QCOMPARE(shown, QString::number(raw.toDouble(), 'f', 2));
        } else {
            QCOMPARE(shown, raw.toString());
        }
    }
    // At least two formatted numbers, so the case tests rounding and not only pass-through.
    QVERIFY(numbers >= 2);
}

void tst_CurveDataModels::singleWithoutValues_data()
{
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("validAnalyte");
    QTest::addColumn<QStringList>("expected");

    // Each title with an empty value: the table shows nothing until a valid curve and analyte are
    // both set.
    const QStringList empty{"Group=", "Fit=", "Equation=", "Weighting=", "LLoQ=",
                            "MDD=",   "LoD=", "RSquared=", "Slope="};
    // An analyte id of -1 with a valid curve.
    QTest::newRow("no analyte") << "E1" << 0 << false << empty;
    // E1 has curve 0 only, so index 1 lies past its end.
    QTest::newRow("curve past the last") << "E1" << 1 << true << empty;
    QTest::newRow("no curve chosen") << "E1" << -1 << true << empty;
    // A curve whose standard group no plate holds: nothing to fit, every
    // figure not available, R squared the empty fit's 0.
    QTest::newRow("standard on no plate")
        << "E3" << 1 << true
        << QStringList{"Group=Gone", "Fit=4PL", "Equation=", "Weighting=1/y^2", "LLoQ=N/A",
                       "MDD=N/A",    "LoD=N/A", "RSquared=0", "Slope=N/A"};
}

void tst_CurveDataModels::singleWithoutValues()
{
    QFETCH(QString, experiment);
    QFETCH(int, curve);
    QFETCH(bool, validAnalyte);
    QFETCH(QStringList, expected);

    CurveDataModels m(experiment);
    // The "Gone" row is the only one whose first expected entry names the group, so that entry
    // selects which warnings to allow.
    if (expected.first() == QLatin1String("Group=Gone")) {
        // The group is missing and the empty fit has no equation: both said.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Gone")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't determine equation")));
    }
    // Made before both setters, so it counts the signal from each.
    QSignalSpy announced(m.single.get(), &QAbstractItemModel::dataChanged);
    m.single->setAnalyteId(validAnalyte ? m.analytes.first() : -1);
    m.single->setCurveIndex(curve);
    QCOMPARE(values(*m.single), expected);
    // Each setter announces the value column once, even for the same state.
    QCOMPARE(announced.count(), 2);
    // The announced range runs from row 0 to row 8 of the value column: every value cell, no title
    // cell.
    QCOMPARE(announced.last().at(0).value<QModelIndex>(), m.single->index(0, VALUE));
    QCOMPARE(announced.last().at(1).value<QModelIndex>(), m.single->index(8, VALUE));
    // With no fit shown, the edit role is an invalid variant, not an empty string.
    if (expected.at(1) == QLatin1String("Fit="))
        QVERIFY(!m.single->index(1, VALUE).data(Qt::EditRole).isValid());
}

void tst_CurveDataModels::singleFitEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    // Rows with -1 expect setData to leave the undo stack, the curves and the trail untouched.
    QTest::addColumn<int>("storedFit"); // -1: no command

    QTest::newRow("Robust 4PL") << 1 << VALUE << int(Qt::EditRole) << "Robust 4PL" << true << int(CCurveFit::Robust4PL);
    QTest::newRow("display role") << 1 << VALUE << int(Qt::DisplayRole) << "5PL" << true << int(CCurveFit::FivePL);
    // Setting the fit already shown is no change: setData returns false.
    QTest::newRow("the fit shown") << 1 << VALUE << int(Qt::EditRole) << "4PL" << false << -1;
    // An unknown text is still accepted: the conversion warns and yields TwoComponent4PL, which is
    // stored.
    QTest::newRow("unknown text") << 1 << VALUE << int(Qt::EditRole) << "Bogus" << true
                                  << int(CCurveFit::TwoComponent4PL);
    // The title column, another row or another role: setData returns true yet builds no command.
    QTest::newRow("the title cell") << 1 << 0 << int(Qt::EditRole) << "Robust 4PL" << true << -1;
    QTest::newRow("another row") << 2 << VALUE << int(Qt::EditRole) << "Robust 4PL" << true << -1;
    QTest::newRow("another role") << 1 << VALUE << int(Qt::ToolTipRole) << "Robust 4PL" << true << -1;
}

// A fit edit is one "Change Curve Parameters" step that changes the fit of
// the model's analyte only; the cell follows the document, also on undo.
void tst_CurveDataModels::singleFitEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(int, storedFit);

    CurveDataModels m;
    CTest &test = m.test();
    const int analyte = m.analytes.at(1);
    // Edits go to the second analyte, so the map check can show the first one keeping 4PL.
    m.single->setAnalyteId(analyte);
    // Snapshots for the no-command cases and for comparing after undo.
    const QString before = m.curves();
    const QStringList trailBefore = m.trail();
    if (text == QLatin1String("Bogus"))
        QTest::ignoreMessage(QtWarningMsg, "Unknown fit string: Bogus");

    QCOMPARE(m.single->setData(m.single->index(row, column), text, role), result);
    // Cases that expect no command end here, after checking that nothing at all changed.
    if (storedFit < 0) {
        QCOMPARE(test.undoStack()->count(), 0);
        QCOMPARE(m.curves(), before);
        QCOMPARE(m.trail(), trailBefore);
        return;
    }
    // Exactly one undo step for one edit.
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Change Curve Parameters"));
    // Only the model's analyte changes; the first analyte stays 4PL.
    QCOMPARE(m.fits(), fitMap(m.analytes, CCurveFit::FourPL, CCurveFit::FitOption(storedFit)));
    QCOMPARE(m.single->index(1, VALUE).data().toString(),
             CCurveFit::curveFitEnumToString(CCurveFit::FitOption(storedFit)));
    const QStringList trailDone = m.trail();
    // One trail entry per edit; undo removes it and redo brings back the same entries.
    QCOMPARE(trailDone.size(), trailBefore.size() + 1);

    // Undo must also refresh the cell, since the model follows the document and not its own last
    // edit.
    test.undoStack()->undo();
    QCOMPARE(m.curves(), before);
    QCOMPARE(m.single->index(1, VALUE).data().toString(), QStringLiteral("4PL"));
    QCOMPARE(m.trail(), trailBefore);
    test.undoStack()->redo();
    QCOMPARE(m.fits(), fitMap(m.analytes, CCurveFit::FourPL, CCurveFit::FitOption(storedFit)));
    QCOMPARE(m.trail(), trailDone);
}

void tst_CurveDataModels::multiRows()
{
    CurveDataModels m;
    CTest &test = m.test();
    // Rows follow the analyte list's order, so the i-th name pairs with the i-th id.
    const QStringList names = test.analyteList()->currentNames();
    QCOMPARE(m.multi->horizontalHeaderLabels(), (QList<QString>{"Analyte", "Fit"}));
    QCOMPARE(fitRows(*m.multi), (QStringList{names.at(0) + "=4PL#" + QString::number(m.analytes.at(0)),
                                             names.at(1) + "=4PL#" + QString::number(m.analytes.at(1))}));

    // A map that lists only the second analyte: the first reads "4PL".
    CCurveFitMap map;
    // A map listing only the second analyte; the first is missing from it, not set to 4PL.
    map.setCurveFit(m.analytes.at(1), CCurveFit::Linear);
    test.experimentList()->replaceStandardCurve(m.experimentId, 0, QStringLiteral("Std A"), map,
                                                m.experiment()->colorForStandardCurve(0), true);
    QCOMPARE(fitRows(*m.multi), (QStringList{names.at(0) + "=4PL#" + QString::number(m.analytes.at(0)),
                                             names.at(1) + "=Linear#" + QString::number(m.analytes.at(1))}));
    // The edit role gives the fit's text, the same as the display role.
    QCOMPARE(m.multi->index(1, VALUE).data(Qt::EditRole).toString(), QStringLiteral("Linear"));
    // The single table of the first analyte shows the default as well.
    QCOMPARE(m.single->index(1, VALUE).data().toString(), QStringLiteral("4PL"));

    // As in the single model, only the fit cell is editable.
    QCOMPARE(m.multi->flags(m.multi->index(0, VALUE)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
    QCOMPARE(m.multi->flags(m.multi->index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    QCOMPARE(m.multi->flags(QModelIndex()), Qt::NoItemFlags);
}

void tst_CurveDataModels::multiWithoutRows()
{
    CurveDataModels m;
    // Counts resets, one per setter call.
    QSignalSpy resets(m.multi.get(), &QAbstractItemModel::modelReset);
    m.multi->setCurveIndex(1);
    QCOMPARE(m.multi->rowCount(), 0);
    m.multi->setCurveIndex(-1);
    QCOMPARE(m.multi->rowCount(), 0);
    // The setter rebuilds also for the index it already has.
    m.multi->setCurveIndex(-1);
    // Three resets: index 1, then -1, then -1 again.
    QCOMPARE(resets.count(), 3);

    // A test without analytes: no rows, and the single table no values.
    QSharedPointer<CTest> bare = m.environment.makeTest();
    const int experiment = bare->experimentList()->add(QStringLiteral("E"));
    bare->plateList()->add(QStringLiteral("P"));
    bare->experimentList()->addStandardCurve(experiment, QStringLiteral("Std"), CCurveFitMap(), QColor(), true);
    MultiAnalyteCurveDataModel multi(experiment, bare);
    SingleAnalyteCurveDataModel single(experiment, bare);
    // Testers attached before the setters, as in the fixture.
    const auto multiTester = ExperimentScene::watch(&multi);
    const auto singleTester = ExperimentScene::watch(&single);
    multi.setCurveIndex(0);
    single.setCurveIndex(0);
    QCOMPARE(multi.rowCount(), 0);
    QCOMPARE(multi.columnCount(), 2);
    // The single table gives an invalid variant, not "N/A", when there is no analyte to show.
    QCOMPARE(single.index(0, VALUE).data(), QVariant());
}

void tst_CurveDataModels::multiFitEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("storedFit"); // -1: no command

    // Multi edits go to row 1, the second analyte.
    QTest::newRow("Robust 5PL") << VALUE << int(Qt::EditRole) << "Robust 5PL" << true << int(CCurveFit::Robust5PL);
    QTest::newRow("the fit shown") << VALUE << int(Qt::EditRole) << "4PL" << false << -1;
    // Lowercase text is not recognised: the conversion is case-sensitive and falls back to
    // TwoComponent4PL with a warning.
    QTest::newRow("unknown text") << VALUE << int(Qt::EditRole) << "robust 5pl" << true
                                  << int(CCurveFit::TwoComponent4PL);
    // The analyte-name column takes no edit but still returns true.
    QTest::newRow("the analyte column") << 0 << int(Qt::EditRole) << "Robust 5PL" << true << -1;
    QTest::newRow("another role") << VALUE << int(Qt::ToolTipRole) << "Robust 5PL" << true << -1;
}

void tst_CurveDataModels::multiFitEdits()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(int, storedFit);

    CurveDataModels m;
    CTest &test = m.test();
    const QString before = m.curves();
    const QStringList trailBefore = m.trail();
    if (text == QLatin1String("robust 5pl"))
        QTest::ignoreMessage(QtWarningMsg, "Unknown fit string: robust 5pl");

    // The second analyte's row.
    QCOMPARE(m.multi->setData(m.multi->index(1, column), text, role), result);
    if (storedFit < 0) {
        QCOMPARE(test.undoStack()->count(), 0);
        QCOMPARE(m.curves(), before);
        QCOMPARE(m.trail(), trailBefore);
        return;
    }
    QCOMPARE(test.undoStack()->count(), 1);
    QCOMPARE(test.undoStack()->text(0), QStringLiteral("Change Curve Parameters"));
    // The first analyte keeps 4PL; only row 1's analyte changes.
    const QString done = fitMap(m.analytes, CCurveFit::FourPL, CCurveFit::FitOption(storedFit));
    QCOMPARE(m.fits(), done);
    QCOMPARE(m.multi->index(1, VALUE).data().toString(),
             CCurveFit::curveFitEnumToString(CCurveFit::FitOption(storedFit)));
    // The other row is left as it was.
    QCOMPARE(m.multi->index(0, VALUE).data().toString(), QStringLiteral("4PL"));
    QCOMPARE(m.trail().size(), trailBefore.size() + 1);

    test.undoStack()->undo();
    QCOMPARE(m.curves(), before);
    // After undo both rows read 4PL again.
    QCOMPARE(m.multi->index(1, VALUE).data().toString(), QStringLiteral("4PL"));
    QCOMPARE(m.trail(), trailBefore);
    test.undoStack()->redo();
    QCOMPARE(m.fits(), done);
    QCOMPARE(m.multi->index(1, VALUE).data().toString(),
             CCurveFit::curveFitEnumToString(CCurveFit::FitOption(storedFit)));
}

void tst_CurveDataModels::rebuildSignals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("singleRebuilds");
    QTest::addColumn<int>("multiRebuilds");

    // Own curve's colour rebuilds both; another experiment, a joining sample group and an added
    // curve rebuild neither; well and group changes rebuild only the single table's figures; an
    // analyte rename only the multi table's names.
    QTest::newRow("its curve changes") << "colour" << 1 << 1;
    QTest::newRow("another experiment's curve") << "other colour" << 0 << 0;
    QTest::newRow("a sample group joins") << "sample group" << 0 << 0;
    QTest::newRow("a curve is added") << "curve" << 0 << 0;
    QTest::newRow("a well of the plate") << "well" << 1 << 0;
    QTest::newRow("a plate group renamed") << "group rename" << 1 << 0;
    QTest::newRow("an analyte renamed") << "analyte rename" << 0 << 1;
}

// With the page's coalescing on: which changes rebuild which model, once
// per event-loop turn however many signals the change sends.
void tst_CurveDataModels::rebuildSignals()
{
    QFETCH(QString, change);
    QFETCH(int, singleRebuilds);
    QFETCH(int, multiRebuilds);

    CurveDataModels m;
    CTest &test = m.test();
    // With coalescing on, a change marks the model and the rebuild waits for the event loop
    // instead of happening inside the signal.
    m.single->rebuildScheduler()->setCoalescing(true);
    m.multi->rebuildScheduler()->setCoalescing(true);
    // The spies count rebuilds, not the resets or data changes inside them.
    QSignalSpy single(m.single->rebuildScheduler(), &RebuildScheduler::rebuilt);
    QSignalSpy multi(m.multi->rebuildScheduler(), &RebuildScheduler::rebuilt);
    CExperiments *experiments = test.experimentList();
    const int other = experiments->idAt(experiments->indexOf(QStringLiteral("E2")));
    // The first plate, the one whose groups and wells the cases change.
    const int plate = test.plateList()->idAt(0);

    if (change == QLatin1String("colour")) {
        test.doCommand(new QChangeCurveColorCommand(m.experimentId, experiments, 0, QColor(1, 2, 3)));
    } else if (change == QLatin1String("other colour")) {
        test.doCommand(new QChangeCurveColorCommand(other, experiments, 0, QColor(1, 2, 3)));
    } else if (change == QLatin1String("sample group")) {
        experiments->addSampleGroupToCurve(m.experimentId, 0, QStringLiteral("Ctl"), QColor(4, 5, 6));
    } else if (change == QLatin1String("curve")) {
        experiments->addStandardCurve(m.experimentId, QStringLiteral("Std B"),
                                      test.analyteList()->newCurveFitMap(), QColor(), true);
    } else if (change == QLatin1String("well")) {
        // A response for the first analyte, the one the single table shows.
        test.plateList()->setResponse(plate, CWellLocation(QStringLiteral("A1")), 12345, m.analytes.first());
    } else if (change == QLatin1String("group rename")) {
        test.doCommand(new QRenameGroupCommand(plate, QStringLiteral("Ctl"), QStringLiteral("Control"),
                                               test.plateList()));
    } else {
        const QString name = test.analyteList()->currentNames().first();
        test.doCommand(new QRenameDataCommand(m.analytes.first(), name, QStringLiteral("IL-6"), test.analyteList()));
    }
    // Nothing before the turn ends.
    QCOMPARE(single.count(), 0);
    QCOMPARE(multi.count(), 0);
    // Runs the pending events; each model rebuilds at most once, however many signals came before.
    ExperimentScene::settle();
    QCOMPARE(single.count(), singleRebuilds);
    QCOMPARE(multi.count(), multiRebuilds);
}

// A renamed standard group and a renamed analyte reach the tables.
void tst_CurveDataModels::followsRenames()
{
    CurveDataModels m;
    CTest &test = m.test();
    const int plate = test.plateList()->idAt(0);
    QVERIFY(test.doCommand(new QRenameGroupCommand(plate, QStringLiteral("Std A"), QStringLiteral("Calibrator"),
                                                   test.plateList())));
    // The group row follows the new name.
    QCOMPARE(m.single->index(0, VALUE).data().toString(), QStringLiteral("Calibrator"));
    // The LLoQ is still positive: the figures are recomputed under the new name rather than lost.
    QVERIFY(m.single->index(4, VALUE).data().toDouble() > 0);

    const QString first = test.analyteList()->currentNames().first();
    QVERIFY(test.doCommand(new QRenameDataCommand(m.analytes.first(), first, QStringLiteral("IL-6"),
                                                  test.analyteList())));
    QCOMPARE(m.multi->index(0, 0).data().toString(), QStringLiteral("IL-6"));
    // Undo runs in reverse: first the analyte rename, then the group rename.
    test.undoStack()->undo();
    QCOMPARE(m.multi->index(0, 0).data().toString(), first);
    test.undoStack()->undo();
    QCOMPARE(m.single->index(0, VALUE).data().toString(), QStringLiteral("Std A"));
}

// While the page is hidden neither model rebuilds; showing it rebuilds
// each once, to what fresh models show. The page's own choices (curve,
// analyte) still apply at once.
void tst_CurveDataModels::suspendedUntilShown()
{
    CurveDataModels m;
    CTest &test = m.test();
    RebuildScheduler *singleScheduler = m.single->rebuildScheduler();
    RebuildScheduler *multiScheduler = m.multi->rebuildScheduler();
    for (RebuildScheduler *scheduler : {singleScheduler, multiScheduler}) {
        scheduler->setCoalescing(true);
        // Suspended and coalescing: changes only mark the scheduler dirty.
        scheduler->setSuspended(true);
    }
    QSignalSpy single(singleScheduler, &RebuildScheduler::rebuilt);
    QSignalSpy multi(multiScheduler, &RebuildScheduler::rebuilt);
    // Snapshots to show that nothing moves while suspended.
    const QStringList singleBefore = cells(*m.single);
    const QStringList multiBefore = cells(*m.multi);

    // A well edit that moves the curve, and a fit change.
    const int plate = test.plateList()->idAt(0);
    // Marks A1 an outlier for the first analyte, which changes that analyte's curve figures.
    QVERIFY(test.doCommand(new QSelectOutliersCommand(plate, {{CWellLocation(QStringLiteral("A1")), true}},
                                                      test.plateList(), m.analytes.first())));
    // A fit edit through the multi table's first row, the analyte the single table shows, so the
    // single table reads 5PL after its rebuild.
    QVERIFY(m.multi->setData(m.multi->index(0, VALUE), QStringLiteral("5PL"), Qt::EditRole));
    ExperimentScene::settle();
    // No rebuild, even after the event loop has run.
    QCOMPARE(single.count(), 0);
    QCOMPARE(multi.count(), 0);
    QCOMPARE(cells(*m.single), singleBefore);
    QCOMPARE(cells(*m.multi), multiBefore);

    // Resuming with pending changes schedules a rebuild for the next turn.
    singleScheduler->setSuspended(false);
    multiScheduler->setSuspended(false);
    ExperimentScene::settle();
    // Two changes, one rebuild each.
    QCOMPARE(single.count(), 1);
    QCOMPARE(multi.count(), 1);
    // Fresh models set up the same way give the reference the rebuilt ones must match cell for
    // cell.
    SingleAnalyteCurveDataModel freshSingle(m.experimentId, m.scene.test);
    freshSingle.setCurveIndex(0);
    freshSingle.setAnalyteId(m.analytes.first());
    MultiAnalyteCurveDataModel freshMulti(m.experimentId, m.scene.test);
    freshMulti.setCurveIndex(0);
    QCOMPARE(cells(*m.single), cells(freshSingle));
    QCOMPARE(cells(*m.multi), cells(freshMulti));
    QCOMPARE(m.single->index(1, VALUE).data().toString(), QStringLiteral("5PL"));

    // Explicit choices are synchronous, suspended or not.
    singleScheduler->setSuspended(true);
    // Suspended again, yet the setters below still take effect at once.
    multiScheduler->setSuspended(true);
    // The second analyte still has the default 4PL fit.
    m.single->setAnalyteId(m.analytes.at(1));
    // E1 has no curve 1, so the multi table shows no rows.
    m.multi->setCurveIndex(1);
    QCOMPARE(m.single->index(1, VALUE).data().toString(), QStringLiteral("4PL"));
    QCOMPARE(m.multi->rowCount(), 0);
    // Explicit setters rebuild right away and leave no rebuild pending.
    QVERIFY(!singleScheduler->isDirty());
    QVERIFY(!multiScheduler->isDirty());
}

// The experiment removed while the page lives: both models act as for an
// experiment without curves and build no command.
void tst_CurveDataModels::experimentRemoved()
{
    CurveDataModels m;
    CTest &test = m.test();
    // The experiment goes through the undo stack, so it can be brought back below.
    QVERIFY(test.doCommand(new QRemoveExperimentCommand(m.experimentId, test.experimentList())));
    const int plate = test.plateList()->idAt(0);
    // A well change after the removal, which the models have to cope with.
    test.plateList()->setResponse(plate, CWellLocation(QStringLiteral("A1")), 777, m.analytes.first());
    // The setters rebuild at once and find no experiment.
    m.single->setCurveIndex(0);
    m.multi->setCurveIndex(0);
    QCOMPARE(m.single->index(0, VALUE).data(), QVariant());
    QCOMPARE(m.multi->rowCount(), 0);

    const int commands = test.undoStack()->count();
    const QStringList trail = m.trail();
    // With no curve to edit, setData returns true and builds no command.
    QVERIFY(m.single->setData(m.single->index(1, VALUE), QStringLiteral("5PL"), Qt::EditRole));
    // Neither the stack nor the trail grows.
    QCOMPARE(test.undoStack()->count(), commands);
    QCOMPARE(m.trail(), trail);

    // Undoing the removal brings the curve back on the next change.
    test.undoStack()->undo();
    // The setters rebuild against the restored experiment.
    m.single->setCurveIndex(0);
    m.multi->setCurveIndex(0);
    QCOMPARE(m.single->index(0, VALUE).data().toString(), QStringLiteral("Std A"));
    // Two rows, one for each of the scene's analytes.
    QCOMPARE(m.multi->rowCount(), 2);
}

QUORIN_TEST_SUITE(tst_CurveDataModels)

#include "tst_curvedatamodels.moc"
