/*
 * Turns a CTest and its parts into plain text, and compares two stored tests, for save-and-load
 * tests. The text functions write plates, experiments and analytes line by line, with doubles at
 * 17 significant digits and each manager's next id read through a snapshot of its internals.
 * testText joins the three sections so that firstDifference can point at the first line two dumps
 * disagree on; recordText and trailText do the same for audit records. compareStoredTests instead
 * checks field by field with QTest macros, so it must run inside a test function, and the first
 * failed check ends it.
 */
#include "DocumentDump.h"

#include "CAnalyteData.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CTestDataManagerInternals.h"
#include "InfoItem.h"
#include "QAuditTrail.h"

#include <QColor>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace TestSupport {

int nextId(const CTestDataManager &manager)
{
    CTestDataManagerInternals::State state = CTestDataManagerInternals::snapshot(manager);
    // The snapshot's items are deleted here, since only nextId is read from it.
    qDeleteAll(state.items);
    return state.nextId;
}

QString fitText(const CCurveFitMap &fit)
{
    // Entries follow analyteIds() order: analytes 3 and 5 fitted 1 and 2 give "{3:1,5:2}".
    QStringList entries;
    for (int analyte : fit.analyteIds())
        entries << QString::number(analyte) + QLatin1Char(':') + QString::number(fit.curveFit(analyte));
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString curvesText(const CExperimentData &experiment)
{
    QStringList curves;
    const QList<CExperimentCurveItem> items = experiment.orderedStandards();
    for (const CExperimentCurveItem &curve : items) {
        QStringList groups;
        const QList<QString> names = curve.sampleGroups();
        const QList<QColor> colors = curve.sampleGroupColors();
        for (qsizetype i = 0; i < names.size(); ++i)
            groups << names.at(i) + colors.value(i).name();
        // Each curve gives one entry: standard name, fit, curve colour name, then its groups with
        // their colour names in brackets. Curves are joined by " | ".
        curves << curve.standardName() + fitText(curve.fit()) + curve.color().name() + QLatin1Char('[')
                + groups.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return curves.join(QStringLiteral(" | "));
}

QString managerText(const CExperiments &experiments)
{
    // The first line holds the manager's next id, then one line follows per experiment with its
    // id, name, type and curves.
    QStringList lines{QStringLiteral("next ") + QString::number(nextId(experiments))};
    for (int i = 0; i < experiments.size(); ++i) {
        const CExperimentData *experiment = experiments.at(i);
        lines << QString::number(experiments.idAt(i)) + QLatin1Char(' ') + experiment->name() + QLatin1Char(' ')
                + QString::number(experiment->type()) + QLatin1Char(' ') + curvesText(*experiment);
    }
    return lines.join(QLatin1Char('\n'));
}

QString number(double value)
{
    // 17 significant digits tell any two different doubles apart, so 0.1 prints as
    // 0.10000000000000001 and no rounding hides a difference.
    return QString::number(value, 'g', 17);
}

// Exact, with two absent values (NaN) the same.
static bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

static bool sameValues(const QMap<QString, double> &a, const QMap<QString, double> &b)
{
    // QMap keeps its keys sorted, so once both key lists match, the two iterators below walk equal
    // keys in step. Two empty maps count as the same.
    if (a.keys() != b.keys())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (!sameValue(x.value(), y.value()))
            return false;
    }
    return true;
}

QList<CWellLocation> allPositions()
{
    QList<CWellLocation> result;
    // Positions run row by row over the 384-well rows and columns; plateText checks each one
    // against a blank 384-well plate.
    for (int row = 0; row < CPlateData::ROWS_384_WELL_PLATE; ++row) {
        for (int column = 0; column < CPlateData::COLUMNS_384_WELL_PLATE; ++column)
            result << CWellLocation(row, column);
    }
    return result;
}

QString wellText(const CPlateData &plate, const CWellLocation &location, const QList<int> &analytes)
{
    const CWellData well = plate.wellAt(location);
    // Each well takes one line: location, group name/type, replicate group, sample id in quotes,
    // run flag and status, then scan time, noise and defects at full precision.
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
        // arg(analyte) fills %1 and the six-argument arg fills %2 to %7 in order. Raw values
        // appear as name=value, sorted by name.
        fields << QStringLiteral("a%1[conc %2 resp %3 dil %4 out %5 '%6' raw %7]")
                      .arg(analyte)
                      .arg(number(well.expectedConcentration(analyte)), number(well.response(analyte)),
                           number(well.dilutionFactor(analyte)), QString::number(well.isOutlier(analyte)),
                           well.getOutlierReason(analyte), raw.join(QLatin1Char(',')));
    }
    QStringList partners;
    // Replicate partners end the line, so a well regrouped onto other partners changes its text.
    const QList<CWellLocation> replicates = plate.replicatesForWell(location);
    for (const CWellLocation &partner : replicates)
        partners << partner.toString();
    fields << QStringLiteral("partners ") + partners.join(QLatin1Char(','));
    return fields.join(QLatin1Char(' '));
}

QString plateText(const CPlateData &plate, const QList<int> &analytes)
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
        // Each well's text is compared with the text of the same position on a blank plate rather
        // than with fixed defaults. A well that differs in any dumped field, for any analyte, is
        // therefore listed.
        if (text != wellText(blank, location, analytes))
            lines << QStringLiteral("  ") + text;
    }
    return lines.join(QLatin1Char('\n'));
}

QString platesText(const CTest &test)
{
    const CPlates *plates = test.plateList();
    // Analyte ids are read once and passed to every plate, so each well dumps the same analytes in
    // the same order.
    const QList<int> analytes = test.analyteList()->ids();
    QStringList lines{QStringLiteral("plates next ") + QString::number(nextId(*plates))};
    for (int i = 0; i < plates->size(); ++i)
        lines << QString::number(plates->idAt(i)) + QLatin1Char(' ') + plateText(*plates->at(i), analytes);
    QStringList groups;
    const QList<CGroupData> catalogue = plates->localGroups();
    for (const CGroupData &group : catalogue)
        groups << group.name() + QLatin1Char('/') + QString::number(group.type());
    lines << QStringLiteral("groups ") + groups.join(QLatin1Char(','));
    return lines.join(QLatin1Char('\n'));
}

QString analytesText(const CTest &test)
{
    const CAnalytes *analytes = test.analyteList();
    QStringList lines{QStringLiteral("analytes next ") + QString::number(nextId(*analytes))};
    for (int i = 0; i < analytes->size(); ++i) {
        const CAnalyteData *analyte = analytes->at(i);
        // %1 is the id and %2 to %4 are name, description and units from one arg call, then come
        // precision, marker number and original name.
        lines << QStringLiteral("%1 %2 | %3 | %4 | %5 | %6 | %7")
                     .arg(analytes->idAt(i))
                     .arg(analyte->name(), analyte->description(), analyte->units())
                     .arg(analyte->precision())
                     .arg(analyte->markerNumber())
                     .arg(analyte->originalName());
    }
    return lines.join(QLatin1Char('\n'));
}

QString testText(const CTest &test)
{
    // Plates, experiments and analytes each start on a new line, so firstDifference can compare
    // whole dumps line by line.
    return platesText(test) + QLatin1Char('\n') + managerText(*test.experimentList())
        + QLatin1Char('\n') + analytesText(test);
}

QString firstDifference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        if (a.value(i) != e.value(i) || i >= a.size() || i >= e.size())
            return QStringLiteral("line %1:\n  actual   %2\n  expected %3").arg(i + 1).arg(a.value(i), e.value(i));
    }
    // A null string means every line matched.
    return QString();
}

QString recordText(const CAuditMessage &record)
{
    const auto value = [](const QVariant &variant) {
        if (!variant.isValid())
            return QStringLiteral("<invalid>");
        // The type name keeps an int 1 ("int:1") apart from a string "1" ("QString:1"); an invalid
        // variant prints as <invalid>.
        return QString::fromLatin1(variant.typeName()) + QLatin1Char(':') + variant.toString();
    };
    return record.entity() + QStringLiteral(" | ") + record.description() + QStringLiteral(" | ")
        + value(record.before()) + QStringLiteral(" | ") + value(record.after());
}

QStringList trailText(const QAuditTrail &trail)
{
    QStringList result;
    const QList<CAuditMessage> messages = trail.messages();
    // One line per message, in the trail's order.
    for (const CAuditMessage &message : messages)
        result << recordText(message);
    return result;
}

void compareStoredTests(const CTest &saved, const CTest &loaded)
{
    // Each QCOMPARE returns from this function on failure, so the first mismatch ends the check
    // and later sections are not reached.
    QCOMPARE(loaded.isTemplate(), saved.isTemplate());
    QCOMPARE(loaded.secure(), saved.secure());
    QCOMPARE(loaded.dataSourceName(), saved.dataSourceName());
    QCOMPARE(loaded.responseLabel(), saved.responseLabel());
    QCOMPARE(loaded.dataFilePath(), saved.dataFilePath());
    QCOMPARE(loaded.executedOn(), saved.executedOn());
    // QDateTime equality compares instants only, so the UTC offset is checked separately.
    QCOMPARE(loaded.executedOn().offsetFromUtc(), saved.executedOn().offsetFromUtc());
    QCOMPARE(loaded.executedBy(), saved.executedBy());
    QCOMPARE(loaded.serialNumber(), saved.serialNumber());
    // QString equality treats a null and an empty string alike, so nullness is checked on its own
    // here and for analysisVersion.
    QCOMPARE(loaded.serialNumber().isNull(), saved.serialNumber().isNull());
    QCOMPARE(loaded.instrumentVersion(), saved.instrumentVersion());
    QCOMPARE(loaded.analysisVersion(), saved.analysisVersion());
    QCOMPARE(loaded.analysisVersion().isNull(), saved.analysisVersion().isNull());

    const QList<InfoItem> savedHeader = saved.dataFileHeader();
    const QList<InfoItem> loadedHeader = loaded.dataFileHeader();
    // Sizes are compared first, so the indexed reads below stay in range on both lists.
    QCOMPARE(loadedHeader.size(), savedHeader.size());
    for (qsizetype i = 0; i < savedHeader.size(); ++i) {
        QCOMPARE(loadedHeader.at(i).key(), savedHeader.at(i).key());
        QCOMPARE(loadedHeader.at(i).type(), savedHeader.at(i).type());
        QCOMPARE(loadedHeader.at(i).values(), savedHeader.at(i).values());
    }

    const CAnalytes *savedAnalytes = saved.analyteList();
    const CAnalytes *loadedAnalytes = loaded.analyteList();
    QCOMPARE(loadedAnalytes->size(), savedAnalytes->size());
    // Analytes are matched by their position in the list; below, each side's own id is looked up
    // for that position.
    for (int i = 0; i < savedAnalytes->size(); ++i) {
        const CAnalyteData *a = savedAnalytes->at(i);
        const CAnalyteData *b = loadedAnalytes->at(i);
        QCOMPARE(b->name(), a->name());
        QCOMPARE(b->units(), a->units());
        QCOMPARE(b->markerNumber(), a->markerNumber());
        QCOMPARE(b->precision(), a->precision());
        QCOMPARE(b->originalName(), a->originalName());
    }

    const CPlates *savedPlates = saved.plateList();
    const CPlates *loadedPlates = loaded.plateList();
    QCOMPARE(loadedPlates->size(), savedPlates->size());
    QCOMPARE(loadedPlates->localGroupNames(), savedPlates->localGroupNames());
    for (int p = 0; p < savedPlates->size(); ++p) {
        const CPlateData *a = savedPlates->at(p);
        const CPlateData *b = loadedPlates->at(p);
        QCOMPARE(b->name(), a->name());
        QCOMPARE(b->createdBy(), a->createdBy());
        QCOMPARE(b->createdOn(), a->createdOn());
        QCOMPARE(b->description(), a->description());
        QCOMPARE(b->plateSize(), a->plateSize());
        // Other plate sizes may differ in quadrant names without failing.
        if (a->plateSize() == CPlateData::Plate384) {
            QCOMPARE(b->quad1Name(), a->quad1Name());
            QCOMPARE(b->quad2Name(), a->quad2Name());
            QCOMPARE(b->quad3Name(), a->quad3Name());
            QCOMPARE(b->quad4Name(), a->quad4Name());
        }
        QCOMPARE(b->groups(), a->groups());
        for (const CGroupData &group : a->groups())
            QCOMPARE(b->wellsForGroup(group), a->wellsForGroup(group));

        const QList<CWellLocation> locations = a->locations();
        QCOMPARE(b->locations(), locations);
        for (int i = 0; i < savedAnalytes->size(); ++i) {
            const int savedId = savedAnalytes->idAt(i);
            const int loadedId = loadedAnalytes->idAt(i);
            // Every well comes back with every raw signal name of its plate
            // and analyte: those it had no value for hold the absent value.
            QMap<QString, double> names;
            // Collects every raw signal name that any well of the plate has for this analyte, each
            // with NaN as its value.
            for (const CWellLocation &location : locations) {
                const QMap<QString, double> raw = a->wellAt(location).rawSignalValues(savedId);
                for (auto it = raw.cbegin(); it != raw.cend(); ++it)
                    names.insert(it.key(), std::numeric_limits<double>::quiet_NaN());
            }
            for (const CWellLocation &location : locations) {
                const CWellData x = a->wellAt(location);
                const CWellData y = b->wellAt(location);
                // Plate name and location label a failed QVERIFY2.
                const QByteArray where = (a->name() + QLatin1Char(' ') + location.toString()).toUtf8();
                // An absent response (NaN) must come back absent.
                QVERIFY2(sameValue(y.response(loadedId), x.response(savedId)), where);
                QVERIFY2(y.expectedConcentration(loadedId) == x.expectedConcentration(savedId), where);
                QVERIFY2(y.dilutionFactor(loadedId) == x.dilutionFactor(savedId), where);
                QVERIFY2(y.isOutlier(loadedId) == x.isOutlier(savedId), where);
                QVERIFY2(y.getOutlierReason(loadedId) == x.getOutlierReason(savedId), where);
                QMap<QString, double> expectedRaw = names;
                // The well's own values overwrite the NaN entries: if one well has {a:1} and
                // another {b:2}, the second is expected back as {a:NaN, b:2}.
                expectedRaw.insert(x.rawSignalValues(savedId));
                QVERIFY2(sameValues(y.rawSignalValues(loadedId), expectedRaw), where);
                // Fields that do not depend on the analyte are checked on the first analyte's pass
                // only. With no analytes, they are not checked at all.
                if (i > 0)
                    continue;
                QVERIFY2(y.sampleID() == x.sampleID(), where);
                QVERIFY2(y.sampleID().isNull() == x.sampleID().isNull(), where);
                QVERIFY2(y.replicateGroup() == x.replicateGroup(), where);
                QVERIFY2(y.group() == x.group(), where);
                QVERIFY2(y.getRunStatus() == x.getRunStatus(), where);
            }
        }
    }

    const CExperiments *savedExperiments = saved.experimentList();
    const CExperiments *loadedExperiments = loaded.experimentList();
    const QList<QString> localGroups = savedPlates->localGroupNames();
    QCOMPARE(loadedExperiments->size(), savedExperiments->size());
    for (int e = 0; e < savedExperiments->size(); ++e) {
        const CExperimentData *a = savedExperiments->at(e);
        const CExperimentData *b = loadedExperiments->at(e);
        QCOMPARE(b->name(), a->name());
        QCOMPARE(b->createdBy(), a->createdBy());
        QCOMPARE(b->createdOn(), a->createdOn());
        QCOMPARE(b->description(), a->description());
        QCOMPARE(b->type(), a->type());
        const QList<CExperimentCurveItem> savedCurves = a->orderedStandards();
        QList<int> kept;
        // Curves whose standard is not a local group name of the saved plates are expected to be
        // gone after loading. kept maps each loaded curve to its saved index.
        for (int c = 0; c < savedCurves.size(); ++c) {
            if (localGroups.contains(savedCurves.at(c).standardName()))
                kept << c;
        }
        QCOMPARE(b->orderedStandards().size(), kept.size());
        // Saved curves [Std, Old, Std2], with Old not a local group, give kept [0, 2], so loaded
        // curve 1 is compared with saved curve 2.
        for (int c = 0; c < kept.size(); ++c) {
            const CExperimentCurveItem x = savedCurves.at(kept.at(c));
            const CExperimentCurveItem y = b->orderedStandards().at(c);
            QCOMPARE(y.standardName(), x.standardName());
            // Fits are compared per analyte position, each side using its own analyte id.
            for (int i = 0; i < savedAnalytes->size(); ++i)
                QCOMPARE(y.fit().curveFit(loadedAnalytes->idAt(i)), x.fit().curveFit(savedAnalytes->idAt(i)));
            QCOMPARE(b->colorForStandardCurve(c), a->colorForStandardCurve(kept.at(c)));
            QCOMPARE(b->sampleGroups(c), a->sampleGroups(kept.at(c)));
            QCOMPARE(b->sampleGroupColors(c), a->sampleGroupColors(kept.at(c)));
        }
    }

    const QList<CAuditMessage> savedAudit = saved.auditTrail()->messages();
    const QList<CAuditMessage> loadedAudit = loaded.auditTrail()->messages();
    QCOMPARE(loadedAudit.size(), savedAudit.size());
    // Audit records are compared in order, index by index.
    for (qsizetype i = 0; i < savedAudit.size(); ++i) {
        const CAuditMessage &x = savedAudit.at(i);
        const CAuditMessage &y = loadedAudit.at(i);
        QCOMPARE(y.userId(), x.userId());
        QCOMPARE(y.hostName(), x.hostName());
        QCOMPARE(y.time(), x.time());
        QCOMPARE(y.time().offsetFromUtc(), x.time().offsetFromUtc());
        QCOMPARE(y.entity(), x.entity());
        QCOMPARE(y.description(), x.description());
        QCOMPARE(y.before(), x.before());
        // Numeric variants of different types can compare equal, so the type ids are compared as
        // well.
        QCOMPARE(y.before().typeId(), x.before().typeId());
        QCOMPARE(y.after(), x.after());
        QCOMPARE(y.after().typeId(), x.after().typeId());
        QCOMPARE(y.hasSignature(), x.hasSignature());
    }
}

} // namespace TestSupport
