#pragma once

#include "CWellLocation.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class CTest;
class FlagDataRule;
class QAbstractItemModel;
class QModelIndex;

namespace TestSupport {
class TestEnvironment;
}

// The small documents of the raw-data and excluded-wells tests.
namespace RawDataScene {

// A 96-well plate "P" of the analytes "IL6" and "TNF" on the data source
// "Vordane", the raw signals "Defect Score", "Noise" and "Response":
//   A1 standard "Std", read, all three names for both analytes (the first
//      read well: the single table's headers come from it);
//   A2 standard, read, without "Noise" for both analytes (a failed scan);
//   A3 unknown "Unk", read, TNF without "Response";
//   A4 ungrouped (Blank), read;   A5 unknown, not read;
//   A6 unknown, read, all three names.
// Every value is distinct: 100 * (read well) + 10 * name + analyte + 0.25,
// read wells counted from 1 in the order above; each read well carries a
// response for both analytes.
// No flag rules; the undo stack and the audit trail start empty.
struct Scene
{
    QSharedPointer<CTest> test;
    int plate = -1;
    int il6 = -1;
    int tnf = -1;
};
Scene make(const TestSupport::TestEnvironment &environment);

CWellLocation at(const QString &well);
// The wells of the scene that both tables list, in plate order.
QStringList listedWells();

// Replaces the test's flag rules of its data source.
void setRules(CTest &test, const QList<FlagDataRule> &rules);

// The source rows of a model (through any proxy chain) whose column-0 cell
// stands for the plate, well and (when not -1) analyte.
QList<int> rowsOf(const QAbstractItemModel &model, int plateId, const CWellLocation &well, int analyteId = -1);
// The column whose header reads the title, -1 when none does.
int column(const QAbstractItemModel &model, const QString &title);
// Every column's horizontal header, left to right.
QStringList headers(const QAbstractItemModel &model);
// Every cell's value under the roles the tables set, row by row, for
// comparing two models cell for cell.
QList<QVariant> cells(const QAbstractItemModel &model);

} // namespace RawDataScene
