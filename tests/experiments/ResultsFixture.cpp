/*
 * Builds the document the results-tree tests read, and gives the helpers those tests use on it.
 * make runs in order: analytes, plate, the two standard series through addSeries, the sample
 * groups through a local fill, then experiment "E" with its two curves. It clears the undo stack
 * last, so the build leaves nothing to undo. chain wires a source model under a format proxy and a
 * filter proxy and hands ownership down that chain. dump flattens any model, headers first and
 * then every cell depth first, into lines of text that compare directly.
 */
#include "ResultsFixture.h"

#include "AnalyteFilterProxyModel.h"
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CGroupData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "DisplayFormatProxyModel.h"
#include "FakeSecurityPolicy.h"
#include "TestEnvironment.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QIcon>
#include <QUndoStack>

namespace ResultsFixture {

namespace {

void setRunning(CPlates *plates, int plate, const QList<CWellLocation> &wells)
{
    // Every listed well is marked as run with results; wells not passed keep whatever status they
    // had.
    for (const CWellLocation &well : wells)
        plates->setRunStatus(plate, well, CWellData::RunWithResults);
}

// Places one standard series shifted by firstRow and firstColumn, so the series' A1 lands on C5
// for "Std2" (rows + 2, columns + 4). Each analyte reads its response on its own curve, multiplied
// by scale.
void addSeries(CTest &test, int plate, const QString &name, int firstRow, int firstColumn, double scale)
{
    CPlates *plates = test.plateList();
    const QList<int> analytes = test.analyteList()->ids();
    QList<CWellLocation> members;
    // Grouping takes its wells from the series laid out on CURVE_X. The per-analyte series below
    // use the same layout arguments but their own curve.
    const TestSupport::Standards first = TestSupport::Standards::series(CURVE_X, 1000, 3, 6, 2);
    for (const CWellLocation &at : first.locations)
        members << CWellLocation(at.row() + firstRow, at.col() + firstColumn);
    plates->groupWells(plate, members, CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true), name);
    for (int a = 0; a < analytes.size(); ++a) {
        const TestSupport::Standards s = TestSupport::Standards::series(curveOf(a), 1000, 3, 6, 2);
        for (int i = 0; i < s.locations.size(); ++i) {
            const CWellLocation well(s.locations.at(i).row() + firstRow, s.locations.at(i).col() + firstColumn);
            // Each analyte gets its own expected concentration, read from that analyte's series at
            // the same index as the well.
            plates->setExpectedConcentration(plate, well, s.concentrations.at(i), analytes.at(a));
            // With STD2_SCALE at 2, "Std2" carries twice the response of "Std" at every level,
            // while the expected concentrations stay the same.
            plates->setResponse(plate, well, s.responses.at(i) * scale, analytes.at(a));
        }
    }
    // The run status is set only after grouping and values, on the shifted member wells.
    setRunning(plates, plate, members);
}

} // namespace

const TestSupport::Logistic &curveOf(int analytePosition)
{
    // Position 0 reads on CURVE_X; any other position reads on CURVE_Y.
    return analytePosition == 0 ? CURVE_X : CURVE_Y;
}

Scene make(const TestSupport::TestEnvironment &environment)
{
    Scene scene;
    // The policy is made first and handed to makeTest, so scene.policy is the object the test
    // consults and the tests can change its grants later.
    scene.policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    scene.test = environment.makeTest(false, scene.policy);
    CTest &test = *scene.test;
    CAnalytes *analytes = test.analyteList();
    for (const QString &name : {QStringLiteral("X"), QStringLiteral("Y")}) {
        const int id = analytes->add(name);
        // The marker number comes from the count of analytes added so far: X gets 21 (none yet)
        // and Y gets 22.
        analytes->setMarkerNumber(id, 21 + scene.analytes.size());
        scene.analytes << id;
    }
    CPlates *plates = test.plateList();
    scene.plate = plates->add(QStringLiteral("P"));
    const int plate = scene.plate;
    plates->changePlateSize(plate, CPlateData::Plate96);
    addSeries(test, plate, QStringLiteral("Std"), 0, 0, 1.0);
    addSeries(test, plate, QStringLiteral("Std2"), 2, 4, STD2_SCALE);

    // Groups the named wells and gives each analyte a noise-free response at the concentration in
    // the well. Unknowns take the dilution factor; every other type takes the concentration as its
    // expected value.
    const auto fill = [&](const QStringList &names, CGroupData::GroupType type, int replicates, const QString &group,
                          double concentration, double dilution) {
        const QList<CWellLocation> wells = TestSupport::wells(names);
        plates->groupWells(plate, wells, type, CReplicateData(replicates, CReplicateData::Vertical), group);
        for (const CWellLocation &well : wells) {
            for (int a = 0; a < scene.analytes.size(); ++a) {
                const int id = scene.analytes.at(a);
                if (type == CGroupData::Unknown)
                    plates->setDilutionFactor(plate, well, dilution, id);
                else
                    plates->setExpectedConcentration(plate, well, concentration, id);
                // The response always comes from the concentration in the well, whatever the type.
                // "Unk" reads curve(20) even though its dilution is 10.
                plates->setResponse(plate, well, curveOf(a)(concentration), id);
            }
        }
        // Every well of the group runs; G1 is taken back out of the run right after.
        setRunning(plates, plate, wells);
    };
    fill({"C1", "D1"}, CGroupData::Control, 2, QStringLiteral("Ctl"), CONTROL, 1);
    fill({"E1", "F1", "G1"}, CGroupData::Unknown, 3, QStringLiteral("Unk"), UNKNOWN_IN_WELL, DILUTION);
    // The reset comes after fill, so G1 stays in "Unk" with its values but without a run status.
    plates->setRunStatus(plate, CWellLocation(QStringLiteral("G1")), CWellData::NoRunStatus);
    fill({"H1"}, CGroupData::Control, 1, QStringLiteral("Solo"), CONTROL, 1);
    // Set after fill, so H1's replicate group is overridden to 0.
    plates->setReplicateGroup(plate, CWellLocation(QStringLiteral("H1")), 0);
    fill({"G5", "H5"}, CGroupData::Unknown, 2, QStringLiteral("Hot"), UNKNOWN_IN_WELL, 1);
    for (int a = 0; a < scene.analytes.size(); ++a) {
        // Overrides G5's response with 1.5 times the curve's d parameter, for each analyte.
        plates->setResponse(plate, CWellLocation(QStringLiteral("G5")), curveOf(a).d * 1.5, scene.analytes.at(a));
        plates->addRawSignalValue(plate, CWellLocation(QStringLiteral("H5")), QStringLiteral("Defect Bins"), 10001,
                                  scene.analytes.at(a));
        plates->addRawSignalValue(plate, CWellLocation(QStringLiteral("H5")), QStringLiteral("Defect Score"), 1.0,
                                  scene.analytes.at(a));
    }
    // The defects-per-event figure is set once for the well, not per analyte.
    plates->setDefectsPerDe(plate, CWellLocation(QStringLiteral("H5")), 0.02);

    CExperiments *experiments = test.experimentList();
    CCurveFitMap fit = analytes->newCurveFitMap();
    // Every analyte is fitted as a 4PL, for both curves added below.
    fit.setCurveFitForAll(CCurveFit::FourPL);
    scene.experiment = experiments->add(QStringLiteral("E"));
    // "Std" is added first, so it is curve position 0 for addSampleGroupToCurve; "Std2" becomes
    // position 1.
    experiments->addStandardCurve(scene.experiment, QStringLiteral("Std"), fit, QColor(Qt::red), true);
    for (const QString &group : {QStringLiteral("Ctl"), QStringLiteral("Unk"), QStringLiteral("Solo"),
                                 QStringLiteral("Hot")})
        experiments->addSampleGroupToCurve(scene.experiment, 0, group, QColor(Qt::blue));
    experiments->addStandardCurve(scene.experiment, QStringLiteral("Std2"), fit, QColor(Qt::darkGreen), true);
    // "Ctl" is paired with both curves, while the other groups are paired only with "Std".
    experiments->addSampleGroupToCurve(scene.experiment, 1, QStringLiteral("Ctl"), QColor(Qt::blue));
    // Cleared last, so the setup pushes nothing the tests would count as their own steps.
    test.undoStack()->clear();
    return scene;
}

// Returns the outer filter proxy, which the caller owns. The format proxy is created as the
// filter's child and the source is re-parented to the format proxy, so deleting the filter deletes
// all three.
AnalyteFilterProxyModel *chain(QSharedPointer<CTest> test, QAbstractItemModel *source)
{
    auto *filter = new AnalyteFilterProxyModel();
    auto *format = new DisplayFormatProxyModel(test, filter);
    source->setParent(format);
    // The inner link is set before the outer one, so the filter proxy is given a format proxy that
    // already has its source.
    format->setSourceModel(source);
    filter->setSourceModel(format);
    return filter;
}

namespace {

// Renders a cell as "name=value" parts joined by ';', skipping every role whose value is invalid.
// A cell with no data at all gives an empty string.
QString cellText(const QModelIndex &index)
{
    QStringList parts;
    const auto add = [&](const char *name, int role) {
        const QVariant value = index.data(role);
        if (!value.isValid())
            return;
        QString text;
        // Icons are written only as "icon" or "icon:null", and pixmaps as "pixmap", so the line
        // does not depend on image content. Fonts use QFont::toString.
        if (value.metaType() == QMetaType::fromType<QIcon>())
            text = value.value<QIcon>().isNull() ? QStringLiteral("icon:null") : QStringLiteral("icon");
        else if (value.metaType() == QMetaType::fromType<QPixmap>())
            text = QStringLiteral("pixmap");
        else if (value.metaType() == QMetaType::fromType<QFont>())
            text = value.value<QFont>().toString();
        else
            text = value.toString();
        parts << QString::fromLatin1(name) + QLatin1Char('=') + text;
    };
    add("display", Qt::DisplayRole);
    add("edit", Qt::EditRole);
    add("check", Qt::CheckStateRole);
    add("decoration", Qt::DecorationRole);
    add("tooltip", Qt::ToolTipRole);
    add("font", Qt::FontRole);
    add("align", Qt::TextAlignmentRole);
    add("statistic", CUserRoles::StatisticRole);
    add("analyte", CUserRoles::AnalyteIdRole);
    add("analyteName", CUserRoles::AnalyteNameRole);
    add("flagText", CUserRoles::FlagTextRole);
    return parts.join(QLatin1Char(';'));
}

// Each row's path is built from its ancestors' row numbers. The third child of the first top-level
// row is "/0/2", and its cell in column 1 becomes "/0/2|1|display=...".
void dumpBelow(const QAbstractItemModel &model, const QModelIndex &parent, const QString &path, QStringList &lines)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QString rowPath = path + QLatin1Char('/') + QString::number(row);
        for (int column = 0; column < model.columnCount(parent); ++column)
            lines << rowPath + QLatin1Char('|') + QString::number(column) + QLatin1Char('|') +
                         cellText(model.index(row, column, parent));
        // Descends only through column 0, so children hung under other columns are not visited.
        dumpBelow(model, model.index(row, 0, parent), rowPath, lines);
    }
}

} // namespace

// Lines start with one "header|<column>|<title>" per column, then the rows depth first from the
// invisible root.
QStringList dump(const QAbstractItemModel &model)
{
    QStringList lines;
    for (int column = 0; column < model.columnCount(); ++column)
        lines << QStringLiteral("header|%1|%2").arg(column).arg(model.headerData(column, Qt::Horizontal).toString());
    dumpBelow(model, QModelIndex(), QString(), lines);
    return lines;
}

} // namespace ResultsFixture
