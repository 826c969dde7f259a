#pragma once

#include "TestDocumentFixture.h"

#include "CAnalyteData.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "QAuditTrail.h"

#include <QColor>
#include <QDebug>
#include <QStringList>
#include <QUndoStack>

#include <algorithm>

// Readings of a test's managers, field by field through their accessors, so
// that a command's undo can be compared with the state before it.
namespace CommandTest {

inline QList<CWellLocation> wells(const QStringList &names)
{
    QList<CWellLocation> result;
    for (const QString &name : names)
        result << CWellLocation(name);
    return result;
}

inline QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Every position of a 384-well grid: a shrunk plate keeps its outer wells.
inline QList<CWellLocation> allPositions()
{
    QList<CWellLocation> result;
    for (int row = 0; row < CPlateData::ROWS_384_WELL_PLATE; ++row) {
        for (int column = 0; column < CPlateData::COLUMNS_384_WELL_PLATE; ++column)
            result << CWellLocation(row, column);
    }
    return result;
}

// One well's fields; per-analyte values for each of the given analytes.
inline QString wellText(const CPlateData &plate, const CWellLocation &location, const QList<int> &analytes)
{
    const CWellData well = plate.wellAt(location);
    QStringList fields{location.toString(),
                       well.group().name() + QLatin1Char('/') + QString::number(well.group().type()),
                       QStringLiteral("rep ") + QString::number(well.replicateGroup()),
                       QStringLiteral("id '") + well.sampleID() + QLatin1Char('\''),
                       QStringLiteral("run ") + QString::number(well.shouldRun()) + QLatin1Char(' ')
                           + QString::number(well.getRunStatus()),
                       number(well.getScanTimeSeconds()) + QLatin1Char(' ') + number(well.getNoise())
                           + QLatin1Char(' ') + number(well.getDefectsPerDe())};
    for (int analyte : analytes) {
        QStringList raw;
        const QMap<QString, double> values = well.rawSignalValues(analyte);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            raw << it.key() + QLatin1Char('=') + number(it.value());
        fields << QStringLiteral("a%1[conc %2 resp %3 dil %4 out %5 '%6' raw %7]")
                      .arg(analyte)
                      .arg(number(well.expectedConcentration(analyte)), number(well.response(analyte)),
                           number(well.dilutionFactor(analyte)), QString::number(well.isOutlier(analyte)),
                           well.getOutlierReason(analyte), raw.join(QLatin1Char(',')));
    }
    QStringList partners;
    const QList<CWellLocation> replicates = plate.replicatesForWell(location);
    for (const CWellLocation &partner : replicates)
        partners << partner.toString();
    fields << QStringLiteral("partners ") + partners.join(QLatin1Char(','));
    return fields.join(QLatin1Char(' '));
}

inline QString plateText(const CPlateData &plate, const QList<int> &analytes)
{
    QStringList groups;
    const QList<CGroupData> plateGroups = plate.groups();
    for (const CGroupData &group : plateGroups)
        groups << group.name() + QLatin1Char('/') + QString::number(group.type());
    QStringList lines{plate.name() + QStringLiteral(" | ") + plate.description() + QStringLiteral(" | ")
                          + plate.createdBy() + QStringLiteral(" | size ") + QString::number(plate.plateSize())
                          + QStringLiteral(" | ") + plate.typeName() + QStringLiteral(" | ")
                          + QStringList{plate.quad1Name(), plate.quad2Name(), plate.quad3Name(), plate.quad4Name()}
                                .join(QLatin1Char(','))
                          + QStringLiteral(" | groups ") + groups.join(QLatin1Char(','))};
    // Wells that read like new ones are left out, whatever entries their
    // maps hold.
    const CPlateData blank(CPlateData::Plate384);
    const QList<CWellLocation> positions = allPositions();
    for (const CWellLocation &location : positions) {
        const QString text = wellText(plate, location, analytes);
        if (text != wellText(blank, location, analytes))
            lines << QStringLiteral("  ") + text;
    }
    return lines.join(QLatin1Char('\n'));
}

// Next id, ids, every plate and the group catalogue.
inline QString platesText(const CTest &test)
{
    const CPlates *plates = test.plateList();
    const QList<int> analytes = test.analyteList()->ids();
    QStringList lines{QStringLiteral("plates next ") + QString::number(TestDocument::nextId(*plates))};
    for (int i = 0; i < plates->size(); ++i)
        lines << QString::number(plates->idAt(i)) + QLatin1Char(' ') + plateText(*plates->at(i), analytes);
    QStringList groups;
    const QList<CGroupData> catalogue = plates->localGroups();
    for (const CGroupData &group : catalogue)
        groups << group.name() + QLatin1Char('/') + QString::number(group.type());
    lines << QStringLiteral("groups ") + groups.join(QLatin1Char(','));
    return lines.join(QLatin1Char('\n'));
}

inline QString analytesText(const CTest &test)
{
    const CAnalytes *analytes = test.analyteList();
    QStringList lines{QStringLiteral("analytes next ") + QString::number(TestDocument::nextId(*analytes))};
    for (int i = 0; i < analytes->size(); ++i) {
        const CAnalyteData *analyte = analytes->at(i);
        lines << QStringLiteral("%1 %2 | %3 | %4 | %5 | %6 | %7")
                     .arg(analytes->idAt(i))
                     .arg(analyte->name(), analyte->description(), analyte->units())
                     .arg(analyte->precision())
                     .arg(analyte->markerNumber())
                     .arg(analyte->originalName());
    }
    return lines.join(QLatin1Char('\n'));
}

// Everything the commands of a test can change.
inline QString testText(const CTest &test)
{
    return platesText(test) + QLatin1Char('\n') + TestDocument::managerText(*test.experimentList())
        + QLatin1Char('\n') + analytesText(test);
}

// Empty when the texts are equal, else the first line where they differ.
inline QString firstDifference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        if (a.value(i) != e.value(i) || i >= a.size() || i >= e.size())
            return QStringLiteral("line %1:\n  actual   %2\n  expected %3").arg(i + 1).arg(a.value(i), e.value(i));
    }
    return QString();
}

inline QString recordText(const CAuditMessage &record)
{
    const auto value = [](const QVariant &variant) {
        if (!variant.isValid())
            return QStringLiteral("<invalid>");
        return QString::fromLatin1(variant.typeName()) + QLatin1Char(':') + variant.toString();
    };
    return record.entity() + QStringLiteral(" | ") + record.description() + QStringLiteral(" | ")
        + value(record.before()) + QStringLiteral(" | ") + value(record.after());
}

inline QStringList trailText(const QAuditTrail &trail)
{
    QStringList result;
    const QList<CAuditMessage> messages = trail.messages();
    for (const CAuditMessage &message : messages)
        result << recordText(message);
    return result;
}

// A test of two analytes and two plates. Plate 1 carries the standard
// "Std" (rows A and B, columns 1 to 8, in duplicate, with responses), the
// control "Ctl" (C1, C2: one replicate group at 50), the unknowns "Unk"
// (D1 to D4 in pairs, diluted 4-fold, sample IDs "U-1" and "U-2"), a gap in
// the replicate numbers before "Unk" and an outlier C1 for analyte 1 with
// the reason "typed". Plate 2 carries the
// standard "Std 2". Experiment 1 fits "Std" (analyte 1 5PL, analyte 2 4PL)
// with "Ctl" and "Unk" shown; experiment 2 fits "Std 2".
inline void buildScene(CTest &test)
{
    CAnalytes *analytes = test.analyteList();
    analytes->add();
    analytes->add();
    CPlates *plates = test.plateList();
    const int plate = plates->add();
    const int second = plates->add();
    TestDocument::addStandard(test, plate, 0, QStringLiteral("Std"));
    TestDocument::addStandard(test, second, 0, QStringLiteral("Std 2"), 2.0);

    plates->groupWells(plate, wells({"C1", "C2"}), CGroupData::Control,
                       CReplicateData(2, CReplicateData::Vertical, 50), QStringLiteral("Ctl"));
    // Cleared again at once: a gap in the replicate numbers.
    plates->groupWells(plate, wells({"E5"}), CGroupData::Unknown, CReplicateData(), QStringLiteral("Tmp"));
    plates->resetWells(plate, wells({"E5"}));
    plates->groupWells(plate, wells({"D1", "D2", "D3", "D4"}), CGroupData::Unknown,
                       CReplicateData(2, CReplicateData::Horizontal, 0, CReplicateData::Descending, 4),
                       QStringLiteral("Unk"));
    plates->setSampleId(plate, CWellLocation(QStringLiteral("D1")), QStringLiteral("U-1"));
    plates->setSampleId(plate, CWellLocation(QStringLiteral("D3")), QStringLiteral("U-2"));
    const QList<int> ids = analytes->ids();
    for (const CWellLocation &well : wells({"C1", "C2", "D1", "D2", "D3", "D4"})) {
        for (int analyte : ids)
            plates->setResponse(plate, well, 900 + 10 * well.col() + analyte, analyte);
    }
    plates->setOutlier(plate, CWellLocation(QStringLiteral("C1")), true, ids.at(0));
    plates->setOutlierReason(plate, CWellLocation(QStringLiteral("C1")), QStringLiteral("typed"), ids.at(0));

    CExperiments *experiments = test.experimentList();
    const int experiment = experiments->add();
    const int other = experiments->add();
    CCurveFitMap fit;
    fit.setCurveFit(ids.at(0), CCurveFit::FivePL);
    fit.setCurveFit(ids.at(1), CCurveFit::FourPL);
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), fit, QColor("#aa0000"), true);
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Ctl"), QColor("#00aa00"));
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"), QColor("#0000aa"));
    experiments->addStandardCurve(other, QStringLiteral("Std 2"), fit, QColor("#555555"), false);
}

} // namespace CommandTest
