// A configuration whose per-well operation refuses every well: the wells are
// marked as failed scans with a warning, and their values are kept.
#include "CPlateData.h"
#include "CPlates.h"
#include "CWellData.h"
#include "DxdRawDataAnalyzer.h"
#include "CAnalytes.h"
#include "CRawDataBinaryFile.h"
#include "CTest.h"
#include "CTestXmlStringReader.h"
#include "CUserConfigurationFile.h"
#include "SyntheticDxd.h"
#include "TestEnvironment.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Built as its own test program by QTEST_MAIN at the end; the moc include after it is needed
// because this Q_OBJECT class is declared in the .cpp file.
class tst_RawImportFailedScan : public QObject
{
    Q_OBJECT

private slots:
    void everyWellFails();
};

void tst_RawImportFailedScan::everyWellFails()
{
    // The import configuration with the multiscale extraction off, signed
    // by the environment.
    QTemporaryDir edited;
    QFile source(TestSupport::testDataPath(QStringLiteral("/rawimport/alg_config.json")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QJsonObject root =
        TestSupport::editedConfig(QJsonDocument::fromJson(source.readAll()).object(),
                                  {{QStringLiteral("More Analysis Controls/MultiscaleSignalExtraction"), 0}});
    // The edited copy lives in the temporary folder; env, declared later, is destroyed before
    // edited removes that folder at the end of the test.
    const QString configPath = QDir(edited.path()).filePath(QStringLiteral("alg_config.json"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QJsonDocument(root).toJson());
    // Closing flushes the JSON to disk before TestEnvironment reads it from configPath.
    config.close();
    TestSupport::TestEnvironment env(configPath);
    QVERIFY2(env.isValid(), qPrintable(env.error()));
    // Debug and info output of every logging category is silenced; warnings still pass, and those
    // the wells emit are expected through ignoreMessage below.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    TestSupport::SyntheticRunSpec spec;
    spec.wells = 6;
    // Six wells of 0.2 seconds each; that same 0.2 is what each well's kept "Scan Time (sec)" must
    // show.
    spec.seconds = 0.2;
    const QString path = QDir(env.folder()).filePath(QStringLiteral("failing.dxd"));
    QVERIFY(TestSupport::writeSyntheticDxd(path, spec));
    CRawDataBinaryFile file;
    QVERIFY(file.open(path, CRawDataBinaryFile::Read));
    const QSharedPointer<CTest> test = env.makeTest(false);
    // The analyte is added before the template loads; idAt(0) below reads its id back.
    test->analyteList()->add(QStringLiteral("Analyte 1"));
    QVERIFY(CTestXmlStringReader(DxdRawDataAnalyzer::extractTemplateString(file)).load(*test));
    // One expected warning per well, registered before the load; QTest fails the test if any is
    // not emitted. The pattern takes any nonzero code, negative or not: well 3 with code -2 gives
    // "Wellscan of plate 0, well 3 failed with code -2", while code 0 never matches.
    for (int i = 0; i < spec.wells; ++i)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Wellscan of plate 0, well %1 failed with code -?[1-9]").arg(i)));
    DxdRawDataAnalyzer analyzer;
    // The load itself still succeeds although every well fails.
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
        // QCOMPARE on doubles compares with a fuzzy tolerance, not bit for bit.
        QCOMPARE(raw.value(QStringLiteral("Scan Time (sec)")), 0.2);
        QCOMPARE(raw.value(QStringLiteral("Temp.")), 22.5);
    }
}

QTEST_MAIN(tst_RawImportFailedScan)
#include "tst_rawimportfailedscan.moc"
