#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

class AnalyzeExperimentWidget;
class CTest;
class PlateExperimentStackedWidget;
class QAbstractItemModel;
class QAbstractItemModelTester;
class QIcon;
class QMimeData;
class QModelIndex;
class QWidget;

namespace TestSupport {
class FakeSecurityPolicy;
class TestEnvironment;
}

namespace ExperimentScene {

// A 96-well plate "P" of two analytes: the standards "Std A" (rows A-C, in
// triplicate) and "Std B" (rows D-E, in duplicate), eight levels from 1000
// in 3-fold steps, Std A's B6 raised threefold for both analytes (an outlier
// to find); the control "Ctl" (F1, F2) and the unknown "Unk" (G1-G4).
// "Ext: Std A" is an
// external standard taken from another test. The experiments, in order:
//   E1 (quantitative): Std A [Std A, Unk]
//   E2 (relative potency): Std A [Std A], Std B [Std B]
//   E3 (quantitative): Ext: Std A [Ext: Std A], Gone [Gone], where no plate
//      and no external standard holds "Gone".
// The undo stack and the audit trail start empty. The policy is the
// test's own, granting everything until told otherwise.
struct Scene
{
    QSharedPointer<CTest> test;
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy;
};

Scene make(const TestSupport::TestEnvironment &environment);

// The tree paths of a fresh scene, depth first.
QStringList paths();

// The test's state as the tests compare it before and after an edit.
struct Snapshot
{
    QString document;
    QStringList trail;
    int commands = 0;
};
Snapshot snapshot(const CTest &test);

// The security policy's permission number for marking wells as outliers.
const int MARK_OUTLIERS = 102;

// The id of the test's experiment of that name.
int experimentId(const CTest &test, const QString &name);

// Every outlier mark of the test's plates as "B6:1" (well and analyte id),
// sorted.
QStringList outlierMarks(const CTest &test);

// A drag of the plate list: the group format carrying the bytes.
QMimeData *groupDrag(const QByteArray &payload);

// Whether the item's decoration draws as the icon does.
bool showsIcon(const QModelIndex &index, const QIcon &icon);

// A model tester that fails the running test on the first broken rule.
std::unique_ptr<QAbstractItemModelTester> watch(QAbstractItemModel *model);

// Two event-loop turns: a queued rebuild runs, then what it posted.
void settle();

// The analysis page of one experiment of a fresh scene, shown in a window
// of 1200 x 900 as the results stack shows it, its rebuilds settled.
struct ShownAnalysisPage
{
    explicit ShownAnalysisPage(const QString &experiment = QStringLiteral("E1"));
    ~ShownAnalysisPage();

    std::unique_ptr<TestSupport::TestEnvironment> environment;
    Scene scene;
    std::unique_ptr<QWidget> window;
    PlateExperimentStackedWidget *stack = nullptr;
    AnalyzeExperimentWidget *page = nullptr;
};

} // namespace ExperimentScene
