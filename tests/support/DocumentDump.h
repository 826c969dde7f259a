#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CAuditMessage;
class CCurveFitMap;
class CExperimentData;
class CExperiments;
class CPlateData;
class CTest;
class CTestDataManager;
class CWellLocation;
class QAuditTrail;

namespace TestSupport {

// Readings of a test document, field by field through its accessors, as
// text: two states compare as strings, and firstDifference() names the
// first line where they part.

// A number with every digit a double holds.
QString number(double value);

// Every position of a 384-well grid: a shrunk plate keeps its outer wells.
QList<CWellLocation> allPositions();

// A manager's next id, read through a snapshot.
int nextId(const CTestDataManager &manager);

// A curve fit map, e.g. "{1:0,2:3}".
QString fitText(const CCurveFitMap &fit);

// One experiment's curves: standard, fit map, colour and sample groups
// with their colours, e.g. "Std A{1:0}#ff0000[A#00ff00]".
QString curvesText(const CExperimentData &experiment);

// Everything observable of an experiments manager: next id, ids, names,
// types and curves.
QString managerText(const CExperiments &experiments);

// One well's fields; per-analyte values for each of the given analytes.
QString wellText(const CPlateData &plate, const CWellLocation &location, const QList<int> &analytes);

// A plate's own fields and every well that does not read like a new one.
QString plateText(const CPlateData &plate, const QList<int> &analytes);

// Next id, ids, every plate and the group catalogue.
QString platesText(const CTest &test);

QString analytesText(const CTest &test);

// Everything the commands of a test can change.
QString testText(const CTest &test);

// Empty when the texts are equal, else the first line where they differ.
QString firstDifference(const QString &actual, const QString &expected);

// Entity, description, before and after (with their types) of a record.
QString recordText(const CAuditMessage &record);
QStringList trailText(const QAuditTrail &trail);

// Checks, as a Qt Test comparison, that a test read back from a results
// file equals the one saved, in everything the file keeps: the header, the
// analytes and plates (ids may differ, every well carries every raw signal
// name of its plate and analyte), the experiments (without curves on groups
// no plate carries) and the whole audit trail with users, hosts, times and
// signatures. Returns at the first difference; callers check
// QTest::currentTestFailed().
void compareStoredTests(const CTest &saved, const CTest &loaded);

} // namespace TestSupport
