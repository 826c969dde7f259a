/*
 * Builds the small raw-data document and gives the helpers that read its tables back. make fills
 * the test in a fixed order: the data source, then the analytes, then the plate and its groups.
 * After that, each read well gets a run status, raw signals and a response per analyte. rowsOf,
 * column, headers and cells only read a model through the item-model interface, so they work on a
 * source model or a proxy alike. cells flattens every cell under one fixed list of roles, so two
 * models compare as two lists.
 */
#include "RawDataScene.h"

#include "CAnalytes.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "FlagDataRule.h"
#include "TestEnvironment.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QIcon>

namespace RawDataScene {

// Turns a well name such as "A6" into its location; every well the scene touches is named through
// here.
CWellLocation at(const QString &well)
{
    return CWellLocation(well);
}

QStringList listedWells()
{
    return {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A6")};
}

Scene make(const TestSupport::TestEnvironment &environment)
{
    Scene scene;
    scene.test = environment.makeTest();
    CTest &test = *scene.test;
    // setRules keys its rules by this name, so flag rules reach the scene only under "Vordane".
    test.setDataSourceName(QStringLiteral("Vordane"));
    CAnalytes *analytes = test.analyteList();
    scene.il6 = analytes->add(QStringLiteral("IL6"));
    scene.tnf = analytes->add(QStringLiteral("TNF"));
    CPlates *plates = test.plateList();
    scene.plate = plates->add(QStringLiteral("P"));
    // The size is set before any well is grouped or written.
    plates->changePlateSize(scene.plate, CPlateData::Plate96);
    plates->groupWells(scene.plate, {at("A1"), at("A2")}, CGroupData::StandardCurve, CReplicateData(1), "Std");
    // A4 is in neither group, and A5 is grouped but left out of the read list below.
    plates->groupWells(scene.plate, {at("A3"), at("A5"), at("A6")}, CGroupData::Unknown, CReplicateData(1), "Unk");

    const QStringList names = {QStringLiteral("Defect Score"), QStringLiteral("Noise"), QStringLiteral("Response")};
    // Only these wells get a run status, signals and responses. The index w gives each one's
    // number in the value formula: A1 is 0 and A6 is 4.
    const QStringList read = {"A1", "A2", "A3", "A4", "A6"};
    for (int w = 0; w < read.size(); ++w) {
        const CWellLocation location = at(read.at(w));
        plates->setRunStatus(scene.plate, location, CWellData::RunWithResults);
        for (int analyte : {scene.il6, scene.tnf}) {
            QMap<QString, double> values;
            for (int n = 0; n < names.size(); ++n) {
                // A2 loses "Noise" for both analytes, so its map holds two names.
                if (read.at(w) == "A2" && names.at(n) == "Noise")
                    continue;
                // A3 loses "Response" only for TNF; its IL6 map keeps all three names.
                if (read.at(w) == "A3" && analyte == scene.tnf && names.at(n) == "Response")
                    continue;
                // For example, A1 (w 0), "Noise" (n 1), IL6: 100 + 20 + 1 + 0.25 = 121.25. A6 (w
                // 4), "Response" (n 2), TNF: 500 + 30 + 2 + 0.25 = 532.25.
                values.insert(names.at(n), 100.0 * (w + 1) + 10.0 * (n + 1) + (analyte == scene.il6 ? 1 : 2)
                                               + 0.25);
            }
            // The map is written per analyte, after the skips, so a skipped name is absent rather
            // than zero.
            plates->setRawSignalValues(scene.plate, location, values, analyte);
            // A response per analyte: what "every analyte of the well" reaches.
            plates->setResponse(scene.plate, location, 1000.0 + w, analyte);
        }
    }
    // A5 is grouped but never read: it carries values all the same.
    plates->setRawSignalValues(scene.plate, at("A5"), {{QStringLiteral("Noise"), 7.0}}, scene.il6);
    return scene;
}

void setRules(CTest &test, const QList<FlagDataRule> &rules)
{
    // The map passed holds one entry, the test's own data source paired with the given rules.
    test.userConfigurationFile()->setAutoFlagRules({{test.dataSourceName(), rules}});
}

// Scans only top-level rows, reading their column-0 cells. The rows returned are rows of the model
// passed in.
QList<int> rowsOf(const QAbstractItemModel &model, int plateId, const CWellLocation &well, int analyteId)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, 0);
        // Both the plate id and the well must match; the well is compared with the location type's
        // operator==.
        if (cell.data(CUserRoles::PlateIdRole).toInt() != plateId
            || !(cell.data(CUserRoles::WellLocationRole).value<CWellLocation>() == well))
            continue;
        // An analyteId of -1 skips this check, so every analyte's row of the well is kept.
        if (analyteId != -1 && cell.data(CUserRoles::AnalyteIdRole).toInt() != analyteId)
            continue;
        rows.append(row);
    }
    return rows;
}

int column(const QAbstractItemModel &model, const QString &title)
{
    // Returns the first column whose title matches, so a repeated title yields its leftmost
    // column.
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString() == title)
            return c;
    }
    return -1;
}

QStringList headers(const QAbstractItemModel &model)
{
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    return titles;
}

// Gives twelve values per cell, row by row and left to right: the ten roles below, then two flags.
// A model of 3 rows and 4 columns gives 144 values.
QList<QVariant> cells(const QAbstractItemModel &model)
{
    static const int roles[] = {Qt::DisplayRole,           Qt::ToolTipRole,           Qt::CheckStateRole,
                                CUserRoles::PlateIdRole,   CUserRoles::AnalyteIdRole, CUserRoles::AnalyteNameRole,
                                CUserRoles::StatisticRole, CUserRoles::FlaggedRole,   CUserRoles::OutlierRole,
                                CUserRoles::SortKeyRole};
    QList<QVariant> values;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex index = model.index(row, c);
            for (int role : roles)
                values.append(index.data(role));
            // Font and icon are reduced to one bool each, so no font or icon object has to be
            // compared. An unset font role reads as a default font (not struck out), and an unset
            // decoration reads as a null icon (true).
            values.append(index.data(Qt::FontRole).value<QFont>().strikeOut());
            values.append(index.data(Qt::DecorationRole).value<QIcon>().isNull());
        }
    }
    return values;
}

} // namespace RawDataScene
