// Pasting into the results tree as the analysis page shows it: a sample ID
// pasted on a well row reaches that well's group and no other.

#include "AnalyteFilterProxyModel.h"
#include "CPlates.h"
#include "CTest.h"
#include "DocumentUndoStack.h"
#include "QCopyableTreeView.h"
#include "RebuildScheduler.h"
#include "ResultsFixture.h"
#include "SingleAnalyteExperimentResultsModel.h"
#include "TestEnvironment.h"
#include "TestSuites.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>

namespace {

using Single = SingleAnalyteExperimentResultsModel;

QMap<QString, QString> sampleIds(const CTest &test, int plate)
{
    QMap<QString, QString> ids;
    CPlates *plates = test.plateList();
    for (const CWellLocation &location : plates->wellLocations(plate))
        ids.insert(location.toString(), plates->find(plate)->wellAt(location).sampleID());
    return ids;
}

// The top-level row whose first well is at first, for the analyte.
QModelIndex groupRow(const QAbstractItemModel &model, const QString &first, const QString &analyte)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        if (model.index(0, Single::Location, top).data().toString() == first
            && model.index(row, Single::Analyte).data().toString() == analyte)
            return top;
    }
    return QModelIndex();
}

} // namespace

class tst_ResultsPaste : public QObject
{
    Q_OBJECT

private slots:
    void sampleIdOnWellRow_data();
    void sampleIdOnWellRow();
};

void tst_ResultsPaste::sampleIdOnWellRow_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("wellRow");
    QTest::addColumn<QString>("well");

    // The control's replicates C1, D1 and the unknown's E1, F1 (G1, of the
    // same group, never ran and has no row): the well rows sit at child row
    // numbers that top-level rows have too.
    QTest::newRow("control-second-well") << "C1" << 1 << "D1";
    QTest::newRow("unknown-second-well") << "E1" << 1 << "F1";
    QTest::newRow("unknown-first-well") << "E1" << 0 << "E1";
}

void tst_ResultsPaste::sampleIdOnWellRow()
{
    QFETCH(QString, group);
    QFETCH(int, wellRow);
    QFETCH(QString, well);

    TestSupport::TestEnvironment environment;
    const ResultsFixture::Scene scene = ResultsFixture::make(environment);
    CTest &test = *scene.test;
    auto *single = new Single(scene.experiment, scene.test);
    single->rebuildScheduler()->setCoalescing(false);
    const std::unique_ptr<AnalyteFilterProxyModel> chain(ResultsFixture::chain(scene.test, single));
    QAbstractItemModelTester tester(chain.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCopyableTreeView view(true);
    view.setModel(chain.get());
    view.expandAll();

    const QModelIndex top = groupRow(*chain, group, QStringLiteral("X"));
    QVERIFY(top.isValid());
    const QModelIndex target = chain->index(wellRow, Single::SampleId, top);
    QCOMPARE(target.siblingAtColumn(Single::Location).data().toString(), well);
    const QMap<QString, QString> before = sampleIds(test, scene.plate);

    view.selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted-7"));
    view.paste();
    QCoreApplication::processEvents();

    QCOMPARE(test.undoStack()->count(), 1);
    const QMap<QString, QString> after = sampleIds(test, scene.plate);
    QCOMPARE(after.value(well), QStringLiteral("Pasted-7"));
    // Every well whose sample ID changed is a replicate of the pasted one.
    QStringList members{well};
    for (const CWellLocation &partner : test.plateList()->find(scene.plate)->replicatesForWell(CWellLocation(well)))
        members << partner.toString();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) != it.value())
            QVERIFY2(members.contains(it.key()), qPrintable(it.key() + QStringLiteral(" changed, not of ") + group));
    }
    QGuiApplication::clipboard()->clear();
}

QUORIN_TEST_SUITE(tst_ResultsPaste)
#include "tst_resultspaste.moc"
