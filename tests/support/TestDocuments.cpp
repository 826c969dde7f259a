/*
 * Fixtures that build whole test documents. Small helpers give well locations, a fixed logistic,
 * and standards held in memory. CurvePlate groups and fills a plate with standard curves and
 * unknowns, then optionally adds experiments, run statuses or raw signals. The serve functions
 * write the test through writeTest and hand the bytes to the environment's policy. buildFullTest
 * sets importer data straight through the managers, then applies the user's edits as commands on
 * the test, with audit records built by auditMessage.
 */
#include "TestDocuments.h"

#include "AddExperimentCommand.h"
#include "BinaryFileWriter.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "ChangeAnalytePrecisionCommand.h"
#include "ChangeSampleGroupColorCommand.h"
#include "InfoItem.h"
#include "QAddDataCommand.h"
#include "QAddSampleGroupCommand.h"
#include "QAddStandardCurveCommand.h"
#include "QAutoFitCurveCommand.h"
#include "QChangeCurveColorCommand.h"
#include "QChangeDescriptionCommand.h"
#include "QGroupWellsCommand.h"
#include "QPasteWellDataCommand.h"
#include "QRemovePlateCommand.h"
#include "QRenameDataCommand.h"
#include "QRenameGroupCommand.h"
#include "QRenameQuadrantCommand.h"
#include "QResizePlateCommand.h"
#include "QSelectOutliersCommand.h"
#include "QSetDilutionFactorCommand.h"
#include "QSetExpectedConcentrationCommand.h"
#include "QSetOutlierReasonCommand.h"
#include "QSetSampleIdCommand.h"
#include "QSetUnitsCommand.h"
#include "RenameAnalyteCommand.h"
#include "FakeSecurityPolicy.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QColor>
#include <QUndoStack>

namespace TestSupport {

QList<CWellLocation> wells(const QStringList &names)
{
    QList<CWellLocation> result;
    for (const QString &name : names)
        result << CWellLocation(name);
    return result;
}

CWellData wellOf(const CTest &test, int plateId, const QString &name)
{
    return test.plateList()->find(plateId)->wellAt(CWellLocation(name));
}

double logistic(double x)
{
    // At x = middle the power term is 1, so the response is halfway: 40 + 24960 / 2 = 12520. Near
    // zero the response approaches bottom, and at large x it approaches top.
    const double bottom = 40, slope = 1.1, middle = 150, top = 25000;
    return bottom + (top - bottom) / (1 + std::pow(middle / x, slope));
}

QString addStandard(CTest &test, int plate, int row, const QString &name, double scale)
{
    CPlates *plates = test.plateList();
    QList<CWellLocation> members;
    // Sixteen wells are listed column by column, each column giving its two rows.
    for (int column = 0; column < 8; ++column)
        members << CWellLocation(row, column) << CWellLocation(row + 1, column);
    // The grouping's replicate data gives each well its expected concentration, so the group must
    // exist before those concentrations are read below.
    const QString group = plates->groupWells(
        plate, members, CGroupData::StandardCurve,
        CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true), name);
    const QList<int> analytes = test.analyteList()->ids();
    for (const CWellLocation &well : std::as_const(members)) {
        for (int analyte : analytes) {
            const double expected = plates->plate(plate)->wellAt(well).expectedConcentration(analyte);
            // A blank (expected 0) takes the curve at 0.001, which is about 40. On the second row
            // it is raised by 0.04, giving 40 x 1.04.
            const double response =
                expected > 0 ? logistic(expected) : logistic(0.001) * (1 + 0.04 * (well.row() - row));
            // Every analyte gets the same curve; only scale changes the values.
            plates->setResponse(plate, well, response * scale, analyte);
        }
    }
    return group;
}

Standards Standards::series(const Logistic &curve, double top, double dilution, int levels, int replicates,
                            bool blank, double blankSpread)
{
    Standards s;
    double x = top;
    // Setting blank runs one more level. That level is the blank because it reaches levels, so x
    // is not used for it.
    for (int level = 0; level < levels + (blank ? 1 : 0); ++level) {
        const bool isBlank = level == levels;
        for (int r = 0; r < replicates; ++r) {
            s.responses << (isBlank ? curve(0.001) * (1 + blankSpread * r) : curve(x));
            s.concentrations << (isBlank ? 0.0 : x);
            // Replicate r sits in row r and the level in its own column. Top 1000, dilution 3,
            // levels 3, two replicates and a blank give 1000, 1000, 333.3, 333.3, 111.1, 111.1, 0,
            // 0 in columns 0 to 3.
            s.locations << CWellLocation(r, level);
        }
        // counts holds one entry per level, blank included, and each entry is the replicate count.
        s.counts << static_cast<unsigned char>(replicates);
        x /= dilution;
    }
    return s;
}

QString CurvePlate::groupName(int group)
{
    return QStringLiteral("Standard %1").arg(group + 1);
}

double CurvePlate::response(int analyte, int group, double x)
{
    // A different 4PL for every curve. The standards have no blank: their
    // lowest level must lie within 1 / 0.6 of the bottom, the fit's bound
    // (the fitted bottom stays above 0.6 x the smallest response), or no
    // fit reaches the curve; these slopes keep it there on every curve.
    const double bottom = 30 + 5 * analyte;
    const double top = 20000 + 1500 * group + 300 * analyte;
    const double mid = 80 + 20 * analyte + 35 * group;
    const double slope = 1.3 + 0.05 * analyte;
    // Analyte 0 of group 0 has bottom 30, top 20000, mid 80 and slope 1.3, so x = 80 gives 30 +
    // 19970 / 2 = 10015.
    return bottom + (top - bottom) / (1 + std::pow(mid / x, slope));
}

QString CurvePlate::experimentName(int experiment)
{
    return QStringLiteral("Quantitative %1").arg(experiment + 1);
}

QString CurvePlate::potencyExperimentName()
{
    return QStringLiteral("Relative Potency");
}

void CurvePlate::addExperiments(CExperiments &experiments, const CAnalytes &analytes)
{
    // One fit map, taken from the analytes, serves every curve, so the analytes must already
    // exist.
    const CCurveFitMap fit = analytes.newCurveFitMap();
    // The loop runs one step past the quantitative experiments, and that last step makes the
    // relative-potency one.
    for (int experiment = 0; experiment <= QUANTITATIVE_EXPERIMENTS; ++experiment) {
        const bool potency = experiment == QUANTITATIVE_EXPERIMENTS;
        const int id = experiments.add(potency ? potencyExperimentName() : experimentName(experiment));
        if (potency)
            experiments.setExperimentType(id, CExperimentData::RelativePotency);
        // Curves are added in group order, so curve k is standard k.
        for (int group = 0; group < GROUPS; ++group)
            experiments.addStandardCurve(id, groupName(group), fit, QColor(), true);
        // Experiment k puts Samples on curve k; that index exists because QUANTITATIVE_EXPERIMENTS
        // and GROUPS are both 3.
        if (!potency)
            experiments.addSampleGroupToCurve(id, experiment, QStringLiteral("Samples"),
                                              CGroupData::colorForType(CGroupData::Unknown));
    }
}

QString CurvePlate::serve(const TestEnvironment &environment, const QUrl &url, bool withExperiments)
{
    // Each call starts from a fresh test. build adds the analytes that addExperiments takes its
    // fit map from, so build runs first.
    const QSharedPointer<CTest> test = environment.makeTest();
    build(*test->plateList(), *test->analyteList());
    if (withExperiments)
        addExperiments(*test->experimentList(), *test->analyteList());
    bool ok = false;
    // Written as a results file; if writing fails, the message is returned and no file is set.
    const QByteArray bytes = writeTest(test.data(), true, &ok);
    if (!ok)
        return QStringLiteral("the plate could not be written");
    environment.policy()->setFile(url, bytes);
    return QString();
}

void CurvePlate::markRun(CPlates &plates, int plate)
{
    for (const CWellLocation &location : plates.wellLocations(plate))
        plates.setRunStatus(plate, location, CWellData::RunWithResults);
}

QString CurvePlate::serveMeasured(const TestEnvironment &environment, const QUrl &url)
{
    const QSharedPointer<CTest> test = environment.makeTest();
    // build's return value is the plate id that markRun needs.
    markRun(*test->plateList(), build(*test->plateList(), *test->analyteList()));
    addExperiments(*test->experimentList(), *test->analyteList());
    bool ok = false;
    const QByteArray bytes = writeTest(test.data(), true, &ok);
    if (!ok)
        return QStringLiteral("the plate could not be written");
    environment.policy()->setFile(url, bytes);
    return QString();
}

int CurvePlate::build(CPlates &plates, CAnalytes &analytes, QList<int> *groupOfWell)
{
    return build(plates, analytes, GROUPS, groupOfWell);
}

int CurvePlate::build(CPlates &plates, CAnalytes &analytes, int groups, QList<int> *groupOfWell)
{
    // The analytes are added before the plate, which must know them.
    for (int i = 0; i < ANALYTES; ++i)
        analytes.add();
    const int plate = plates.add();

    // Group g takes rows 2 (g % 8) and 2 (g % 8) + 1 of column block g / 8.
    const auto groupAt = [groups](const CWellLocation &location) {
        // Row 5, column 10 lies in row pair 2 of column block 1, giving 2 + 8 = 10. With 3 groups
        // that is no standard, so the result is -1 and the well becomes an unknown.
        const int group = location.row() / 2 + 8 * (location.col() / LEVELS);
        return group < groups ? group : -1;
    };
    QList<CWellLocation> unknowns;
    for (int group = 0; group < groups; ++group) {
        QList<CWellLocation> members;
        const int row = 2 * (group % 8);
        const int first = LEVELS * (group / 8);
        for (int column = first; column < first + LEVELS; ++column)
            members << CWellLocation(row, column) << CWellLocation(row + 1, column);
        // Replicates in duplicate starting at 1000, one level per column of the block.
        plates.groupWells(plate, members, CGroupData::StandardCurve,
                          CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3),
                          groupName(group));
    }
    // Every well that groupAt assigns to no standard joins a single Unknown group of singletons.
    for (const CWellLocation &location : plates.wellLocations(plate)) {
        if (groupAt(location) < 0)
            unknowns << location;
    }
    plates.groupWells(plate, unknowns, CGroupData::Unknown, CReplicateData(1), QStringLiteral("Samples"));

    const CPlateData *item = plates.plate(plate);
    const QList<int> ids = analytes.ids();
    for (const CWellLocation &location : plates.wellLocations(plate)) {
        const int standardGroup = groupAt(location);
        const bool standard = standardGroup >= 0;
        // Unknowns are read on curve column % groups, so column 10 with 3 groups uses curve 1.
        const int group = standard ? standardGroup : location.col() % groups;
        for (int analyte : ids) {
            const double x = standard ? item->wellAt(location).expectedConcentration(analyte)
                                      : 0.3 * std::pow(1.6, (location.row() + location.col()) % 16);
            plates.setResponse(plate, location, response(analyte, group, x), analyte);
        }
        // One entry per well, in wellLocations order; the list is appended to and never cleared.
        if (groupOfWell)
            groupOfWell->append(group);
    }
    return plate;
}

QStringList CurvePlate::rawSignalNames()
{
    return {QStringLiteral("Count"), QStringLiteral("Defect Score"), QStringLiteral("MFI")};
}

CWellLocation CurvePlate::rawGapWell()
{
    // Row 9, column 17 requires a plate with at least 10 rows and 18 columns.
    return CWellLocation(9, 17);
}

void CurvePlate::addRawSignals(CPlates &plates, const CAnalytes &analytes, int plate)
{
    const CPlateData *item = plates.plate(plate);
    const QList<int> ids = analytes.ids();
    for (const CWellLocation &location : plates.wellLocations(plate)) {
        // Every well is marked run with results here, whatever its status was before.
        plates.setRunStatus(plate, location, CWellData::RunWithResults);
        // This value differs for each well of a 24-column plate: row 1, column 2 gives 26.
        const int seed = location.row() * 24 + location.col();
        // a indexes positions in ids, not the ids themselves, so the values follow the list's
        // order.
        for (int a = 0; a < ids.size(); ++a) {
            QMap<QString, double> values;
            // Count stays between 40 and 99: seed 26 with a = 1 gives 40 + 33 % 60 = 73.
            values.insert(QStringLiteral("Count"), 40 + (seed + 7 * a) % 60);
            if (!(location == rawGapWell()))
                values.insert(QStringLiteral("Defect Score"), 0.01 * ((seed * 13 + a) % 100));
            // MFI repeats the response that build set for that analyte.
            values.insert(QStringLiteral("MFI"), item->wellAt(location).response(ids.at(a)));
            plates.setRawSignalValues(plate, location, values, ids.at(a));
        }
    }
}

QString CurvePlate::serveWithRawSignals(const TestEnvironment &environment, const QUrl &url)
{
    const QSharedPointer<CTest> test = environment.makeTest();
    // Unlike serveMeasured, no experiments are added here.
    const int plate = build(*test->plateList(), *test->analyteList());
    addRawSignals(*test->plateList(), *test->analyteList(), plate);
    bool ok = false;
    const QByteArray bytes = writeTest(test.data(), true, &ok);
    if (!ok)
        return QStringLiteral("the plate could not be written");
    environment.policy()->setFile(url, bytes);
    return QString();
}

QByteArray writeTest(CTest *test, bool results, bool *ok)
{
    QByteArray bytes;
    // The writer fills bytes through the buffer. The array is returned even when saving fails, so
    // callers that care pass ok.
    QBuffer buffer(&bytes);
    BinaryFileWriter writer(&buffer);
    const bool saved = writer.save(test, results);
    // A null ok is allowed and simply skipped.
    if (ok)
        *ok = saved;
    return bytes;
}

CAuditMessage auditMessage(const QString &entity, const QVariant &before, const QVariant &after, bool signature)
{
    CAuditMessage message;
    message.setUserId(QStringLiteral("reviewer"));
    message.setHostName(QStringLiteral("lab-pc-7"));
    // Every field is fixed, including a two-hour UTC offset, so the records come out the same on
    // every run.
    message.setTime(QDateTime(QDate(2024, 3, 6), QTime(9, 15, 30, 125), Qt::OffsetFromUTC, 2 * 3600));
    message.setEntity(entity);
    message.setDescription(QStringLiteral("Checked ") + entity);
    message.setBefore(before);
    message.setAfter(after);
    message.setHasSignature(signature);
    return message;
}

QSharedPointer<CTest> buildFullTest(const TestEnvironment &environment, QStringList *refused)
{
    QSharedPointer<CTest> test = environment.makeTest();
    // The text is read before the command goes to the test. It is added to refused only when
    // doCommand returns false and refused is non-null.
    auto apply = [&test, refused](QUndoCommand *command) {
        const QString text = command->text();
        if (!test->doCommand(command) && refused)
            refused->append(text);
    };

    test->setSecure(true);
    test->setDataSourceName(QStringLiteral("Vordane"));
    // One header item of each kind, plus a single-value item that holds no values at all.
    test->setDataFileHeader({
        InfoItem(QStringLiteral("SerialNumber"), {QStringLiteral("SN-0042")}, InfoItem::SingleValue),
        InfoItem(QStringLiteral("Plate Layout"),
                 {QStringLiteral("Well"), QStringLiteral("Sample"), QStringLiteral("\n"), QStringLiteral("A1"),
                  QStringLiteral("S 1"), QStringLiteral("\n")},
                 InfoItem::Table),
        InfoItem(QStringLiteral("Notes"), {QStringLiteral("first line\nsecond line")}, InfoItem::MultiLine),
        InfoItem(QStringLiteral("Empty"), {}, InfoItem::SingleValue),
    });
    test->setDataFilePath(QStringLiteral("/runs/2024-03-05 run 7.dxd"));
    test->setExecutedOn(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15, 250), Qt::OffsetFromUTC, 3600));
    test->setExecutedBy(QStringLiteral("operator"));
    test->setInstrumentVersion(QStringLiteral("3.1.4"));
    // Empty, not null: the file keeps the difference.
    test->setAnalysisVersion(QLatin1String(""));

    CAnalytes *analytes = test->analyteList();
    const int il6 = analytes->add(QStringLiteral("IL6"));
    analytes->setMarkerNumber(il6, 12);
    analytes->setOriginalName(il6, QStringLiteral("IL6 (12)"));
    const int tnf = analytes->add(QStringLiteral("TNF-a"));
    analytes->setMarkerNumber(tnf, 27);
    analytes->setOriginalName(tnf, QStringLiteral("TNFa"));

    CPlates *plates = test->plateList();
    // Importer data such as this size and creator is set through the manager, not as a command.
    const int small = plates->add();
    plates->changePlateSize(small, CPlateData::Plate96);
    plates->setCreatedBy(small, QStringLiteral("tech-1"));
    plates->setCreatedOn(small, QDateTime(QDate(2024, 3, 4), QTime(8, 0), Qt::UTC));
    const int large = plates->add();
    plates->setCreatedBy(large, QStringLiteral("tech-2"));

    const QList<CWellLocation> smallWells = plates->plate(small)->locations();
    // The first 20 wells in location order get IL6 falling from 1000.125 (w = 0) to 250.125 at w =
    // 3 and beyond, and TNF rising from 50 in steps of 3.5. They also get a Signal raw value, so
    // that raw signal exists on only some wells.
    for (int w = 0; w < 20; ++w) {
        const CWellLocation well = smallWells.at(w);
        plates->setResponse(small, well, 1000.0 / (w + 1) + 0.125, il6);
        plates->setResponse(small, well, 50.0 + 3.5 * w, tnf);
        plates->setRunStatus(small, well, CWellData::RunWithResults);
        plates->addRawSignalValue(small, well, QStringLiteral("Signal"), 10.0 * w + 0.5, il6);
    }
    // The last well of the 96-well plate fails its scan after the loop; it later gets an empty
    // sample ID.
    plates->setRunStatus(small, CWellLocation(7, 11), CWellData::ScanFailed);
    plates->addRawSignalValue(small, CWellLocation(0, 0), QStringLiteral("Peak"), 4.25, il6);
    plates->addRawSignalValue(small, CWellLocation(1, 1), QStringLiteral("peak"), -1.5, il6);
    plates->addRawSignalValue(small, CWellLocation(5, 5), QStringLiteral("Background"), 0.75, tnf);
    // The large plate holds only two measured wells. Well 15, 23 fails its scan and later becomes
    // a TNF outlier with a reason.
    plates->setResponse(large, CWellLocation(4, 4), 321.5, tnf);
    plates->setResponse(large, CWellLocation(15, 23), 12.5, tnf);
    plates->setRunStatus(large, CWellLocation(15, 23), CWellData::ScanFailed);
    plates->setRunStatus(large, CWellLocation(4, 4), CWellData::RunWithResults);

    // From here on the user's edits.
    apply(new RenameAnalyteCommand(QStringLiteral("IL6"), QStringLiteral("IL-6"), il6, analytes));
    apply(new QSetUnitsCommand(il6, analytes, QStringLiteral("pg/mL")));
    apply(new QSetUnitsCommand(tnf, analytes, QStringLiteral("ng/mL")));
    apply(new ChangeAnalytePrecisionCommand(il6, 3, analytes));
    apply(new ChangeAnalytePrecisionCommand(tnf, 1, analytes));

    apply(new QRenameDataCommand(small, plates->plate(small)->name(), QStringLiteral("Calibration"), plates));
    apply(new QChangeDescriptionCommand(small, plates->plate(small)->description(),
                                        QStringLiteral("Standards and controls"), plates));
    apply(new QRenameDataCommand(large, plates->plate(large)->name(), QStringLiteral("Samples"), plates));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad1, QStringLiteral("Q1 run A")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad2, QStringLiteral("Q2 run A")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad3, QStringLiteral("Q3 run B")));
    apply(new QRenameQuadrantCommand(large, plates, CWellLocation::Quad4, QStringLiteral("Q4 run B")));

    // A plate added, resized and removed again: only its audit records stay.
    apply(new QAddDataCommand(plates, QStringLiteral("Plate")));
    // This relies on the added plate being last in the list.
    const int spareId = plates->idAt(plates->size() - 1);
    apply(new QResizePlateCommand(spareId, CPlateData::Plate96, plates));
    apply(new QRemovePlateCommand(spareId, plates));

    // Standards in duplicate down the columns, 1000 in 4-fold steps.
    QList<CWellLocation> standards;
    // Eight wells, rows 0 and 1 of columns 0 to 3: four levels in duplicate.
    for (int column = 0; column < 4; ++column)
        standards << CWellLocation(0, column) << CWellLocation(1, column);
    apply(new QGroupWellsCommand(small, QStringLiteral("Std A"), CGroupData::StandardCurve, standards,
                                 CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 4,
                                                false),
                                 test));
    apply(new QGroupWellsCommand(
        small, QStringLiteral("Ctrl High"), CGroupData::Control, {CWellLocation(2, 0), CWellLocation(2, 1)},
        CReplicateData(2, CReplicateData::Horizontal, 55.5, CReplicateData::Descending, 1, false), test));
    // Three singleton unknowns, each of which gets its own sample ID below.
    apply(new QGroupWellsCommand(small, QStringLiteral("Unknowns"), CGroupData::Unknown,
                                 {CWellLocation(3, 0), CWellLocation(3, 1), CWellLocation(3, 2)},
                                 CReplicateData(1, CReplicateData::Horizontal, 0, CReplicateData::Ascending, 2, false),
                                 test));
    apply(new QGroupWellsCommand(
        large, QStringLiteral("Patients"), CGroupData::Unknown,
        {CWellLocation(4, 4), CWellLocation(4, 5), CWellLocation(4, 6), CWellLocation(4, 7)},
        CReplicateData(2, CReplicateData::Horizontal, 0, CReplicateData::Ascending, 3, false), test));

    // Replicate partners get the same values.
    apply(new QSetSampleIdCommand(small, QStringLiteral("Control H"), CWellLocation(2, 0), plates));
    for (int i = 0; i < 3; ++i)
        apply(new QSetSampleIdCommand(small, QStringLiteral("U-%1").arg(i + 1), CWellLocation(3, i), plates));
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 1"), CWellLocation(4, 4), plates));
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 2"), CWellLocation(4, 6), plates));
    // An empty sample ID on the small plate's failed-scan well.
    apply(new QSetSampleIdCommand(small, QLatin1String(""), CWellLocation(7, 11), plates));
    // A typo undone and put right: the undo takes its audit record back.
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patinet 3"), CWellLocation(5, 5), plates));
    // Undo reverts the most recent command, the misspelt ID on 5, 5, before the correct one is
    // applied.
    test->undoStack()->undo();
    apply(new QSetSampleIdCommand(large, QStringLiteral("Patient 3"), CWellLocation(5, 5), plates));

    // The controls copied onto the sample plate: a group of their own.
    QMap<CWellLocation, CWellData> copied;
    copied.insert(CWellLocation(10, 0), plates->plate(small)->wellAt(CWellLocation(2, 0)));
    copied.insert(CWellLocation(10, 1), plates->plate(small)->wellAt(CWellLocation(2, 1)));
    apply(new QPasteWellDataCommand(large, copied, plates));

    // Renamed below, after curves name it.
    apply(new QGroupWellsCommand(large, QStringLiteral("Std Beta"), CGroupData::StandardCurve,
                                 {CWellLocation(15, 21), CWellLocation(15, 22), CWellLocation(15, 23)},
                                 CReplicateData(1, CReplicateData::Vertical, 200, CReplicateData::Descending, 2,
                                                false),
                                 test));

    // Both of these are set for TNF only, one on an unknown and one on the high control.
    apply(new QSetDilutionFactorCommand(small, 5.0, CWellLocation(3, 1), plates, tnf));
    apply(new QSetExpectedConcentrationCommand(small, 60.25, CWellLocation(2, 0), plates, tnf));

    // An IL6 standard well is selected as an outlier first, and its reason is given afterwards.
    apply(new QSelectOutliersCommand(small, {{CWellLocation(0, 1), true}}, plates, il6));
    apply(new QSetOutlierReasonCommand(small, CWellLocation(0, 1), QStringLiteral("Bubble"), plates, il6));
    apply(new QSelectOutliersCommand(large, {{CWellLocation(15, 23), true}}, plates, tnf));
    apply(new QSetOutlierReasonCommand(large, CWellLocation(15, 23), QStringLiteral("Wellscan Failed"), plates, tnf));

    CExperiments *experiments = test->experimentList();
    apply(new AddExperimentCommand(experiments, CExperimentData::Quantitative));
    apply(new AddExperimentCommand(experiments, CExperimentData::RelativePotency));
    // Nothing else adds experiments before this point, so positions 0 and 1 are the two just
    // added.
    const int quantitative = experiments->idAt(0);
    const int potency = experiments->idAt(1);
    apply(new QRenameDataCommand(quantitative, experiments->find(quantitative)->name(),
                                 QStringLiteral("Quantitation"), experiments));
    apply(new QChangeDescriptionCommand(potency, experiments->find(potency)->description(),
                                        QStringLiteral("Parallelism of B against A"), experiments));

    // The first quantitative curve fits IL6 with 5PL and TNF linearly.
    CCurveFitMap fiveAndLinear;
    fiveAndLinear.setCurveFit(il6, CCurveFit::FivePL);
    fiveAndLinear.setCurveFit(tnf, CCurveFit::Linear);
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Std A"), fiveAndLinear, true));
    // A curve on a group no plate carries (as an imported standard leaves
    // one): not written, and the next curve takes its position.
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Ext: Std Z"), fiveAndLinear,
                                       false));
    // Std Beta is added here without a fit map of its own.
    apply(new QAddStandardCurveCommand(quantitative, experiments, QStringLiteral("Std Beta"), false));
    // Sample groups name curves by position: 0 is Std A, and 2 is Std Beta, which follows Ext: Std
    // Z.
    apply(new QAddSampleGroupCommand(quantitative, experiments, 0, QStringLiteral("Unknowns"), QColor(10, 20, 30)));
    apply(new QAddSampleGroupCommand(quantitative, experiments, 2, QStringLiteral("Patients"),
                                     QColor(Qt::magenta)));
    apply(new QAddSampleGroupCommand(quantitative, experiments, 2, QStringLiteral("Ctrl High"), QColor()));
    // Recolours the curve at position 0, then the Unknowns group attached to it.
    apply(new QChangeCurveColorCommand(quantitative, experiments, 0, QColor(0x12, 0x34, 0x56)));
    apply(new ChangeSampleGroupColorCommand(quantitative, experiments, 0, QStringLiteral("Unknowns"),
                                            QColor(200, 100, 50)));
    CCurveFitMap robust;
    robust.setCurveFit(il6, CCurveFit::Robust4PL);
    robust.setCurveFit(tnf, CCurveFit::CubicSpline);
    // The potency experiment lists Std Beta first with its own fit map, so position 1 is Std A,
    // which then takes the Std Beta group as its sample.
    apply(new QAddStandardCurveCommand(potency, experiments, QStringLiteral("Std Beta"), robust, false));
    apply(new QAddStandardCurveCommand(potency, experiments, QStringLiteral("Std A"), false));
    apply(new QAddSampleGroupCommand(potency, experiments, 1, QStringLiteral("Std Beta"), QColor(Qt::darkGreen)));
    // The experiments follow the group's new name.
    apply(new QRenameGroupCommand(large, QStringLiteral("Std Beta"), QStringLiteral("Std B"), plates));

    // The library picks the fit of the first curve and its outliers.
    apply(new QAutoFitCurveCommand(quantitative, test, QStringLiteral("Std A"), fiveAndLinear, tnf));

    // Written straight to the log, not as commands: doubles on both sides, an invalid
    // before-value, and a signed record.
    test->logMessage(auditMessage(QStringLiteral("Curve Std A"), 1.25, 2.5));
    test->logMessage(auditMessage(QStringLiteral("Sample ID"), QVariant(), QStringLiteral("U-1")));
    test->logMessage(auditMessage(QStringLiteral("Test"), QVariant(), QStringLiteral("Approved"), true));
    return test;
}

} // namespace TestSupport
