// A configuration whose per-well operation refuses every well: the wells are
// marked as failed scans with a warning, and their values are kept.
#include "CPlateData.h"
#include "CPlates.h"
#include "CWellData.h"
#include "DxdRawDataAnalyzer.h"
#include "RawImportFixture.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Outside any namespace, as the resource macro requires.
static void initResources()
{
    Q_INIT_RESOURCE(displayrules);
}

class tst_RawImportFailedScan : public QObject
{
    Q_OBJECT

private slots:
    void everyWellFails();
};

void tst_RawImportFailedScan::everyWellFails()
{
    initResources();
    RawImportFixture fixture({{QStringLiteral("More Analysis Controls/MultiscaleSignalExtraction"), 0}});
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    TestSupport::SyntheticRunSpec spec;
    spec.wells = 6;
    spec.seconds = 0.2;
    const QString path = fixture.path(QStringLiteral("failing.dxd"));
    QVERIFY(TestSupport::writeSyntheticDxd(path, spec));
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    const QSharedPointer<CTest> test = fixture.testFromTemplate(DxdRawDataAnalyzer::extractTemplateString(file));
    for (int i = 0; i < spec.wells; ++i)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Wellscan of plate 0, well %1 failed with code -?[1-9]").arg(i)));
    DxdRawDataAnalyzer analyzer;
    QVERIFY(analyzer.loadRawDataIntoTemplate(test, file));

    const int analyte = test->analyteList()->idAt(0);
    const CPlateData *plate = test->plateList()->at(0);
    for (int i = 0; i < spec.wells; ++i) {
        const CWellData well = plate->wellAt(plate->wellLocationAt(i));
        QCOMPARE(well.getRunStatus(), CWellData::ScanFailed);
        QVERIFY(well.isOutlier(analyte));
        QCOMPARE(well.getOutlierReason(analyte), QStringLiteral("Wellscan Failed"));
        // What the library left is kept.
        const QMap<QString, double> raw = well.rawSignalValues(analyte);
        QCOMPARE(raw.value(QStringLiteral("Scan Time (sec)")), 0.2);
        QCOMPARE(raw.value(QStringLiteral("Temp.")), 22.5);
    }
}

QTEST_MAIN(tst_RawImportFailedScan)
#include "tst_rawimportfailedscan.moc"
