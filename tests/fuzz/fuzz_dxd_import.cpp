// Fuzz harness of the raw-data import as the main window runs it: bytes go
// to a temporary .dxd file, which the instrument importer opens, builds the
// test of from the template in its header and analyses well by well through
// libPeakwise on the thread pool. Nothing may crash or hang; an import that
// succeeds gives a test of the "Vordane" source with its plates and the one
// analyte, whose every value is a number or absent. Built with clang as a
// libFuzzer target, and with any compiler as a replay of the committed seeds
// (QUORIN_FUZZ_REPLAY).
#include "CAnalytes.h"
#include "CPlates.h"
#include "CTest.h"
#include "FuzzSupport.h"
#include "ImportChecks.h"
#include "SyntheticDxd.h"
#include "VordaneFactory.h"
#include "testsupport.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

// The configuration of the raw-import tests: the per-well operation's
// parameters and its detection switch.
Fuzz::Options options()
{
    Fuzz::Options options;
    options.configPath = BuildPaths::sourcePath(QStringLiteral("tests/data/rawimport/alg_config.json"));
    return options;
}

bool feed(const QByteArray &bytes)
{
    TestSupport::TestEnvironment &environment = Fuzz::environment();
    const QString path = QDir(environment.folder()).filePath(QStringLiteral("input.dxd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();

    VordaneFactory importer;
    importer.setInstrumentConfigurationFile(environment.instrumentSettings());
    importer.setUserConfigurationFile(environment.userSettings());
    importer.setSecurityPolicy(environment.policy());
    importer.extractResults(QUrl::fromLocalFile(path));
    if (importer.wasCancelled())
        return false;
    const QSharedPointer<CTest> test = importer.result();
    if (!test)
        return true;
    return test->dataSourceName() == QLatin1String("Vordane") && test->plateList()->size() > 0
        && test->analyteList()->size() == 1 && Fuzz::valuesAreNumbersOrAbsent(*test);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

namespace {

QByteArray written(const QStringList &header, const QList<CFileWellResult> &records)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("run.dxd"));
    return TestSupport::writeDxd(path, header, records) ? TestSupport::fileBytes(path) : QByteArray();
}

// Small synthetic runs written by the program, with their templates, and
// runs whose records do not fit them.
QMap<QString, QByteArray> seeds()
{
    TestSupport::SyntheticRunSpec spec;
    spec.wells = 4;
    spec.seconds = 0.002;
    const QStringList header = TestSupport::syntheticHeaderLines(spec);
    const QList<CFileWellResult> records = TestSupport::syntheticRecords(spec);
    const QByteArray run = written(header, records);

    QMap<QString, QByteArray> seeds;
    seeds.insert(QStringLiteral("run.dxd"), run);
    seeds.insert(QStringLiteral("template_only.dxd"), written(header, {}));

    TestSupport::SyntheticRunSpec two = spec;
    two.plates = {CPlateData::Plate96, CPlateData::Plate384};
    two.plateTypes = QStringLiteral("Standard 96;Standard 384");
    two.wells = 3;
    QList<CFileWellResult> twoRecords = TestSupport::syntheticRecords(two);
    // A well of the second, 384-well plate beyond H12.
    twoRecords << TestSupport::syntheticRecord(1, 383, twoRecords.first().m_wellScanBins, 9);
    seeds.insert(QStringLiteral("two_plates.dxd"), written(TestSupport::syntheticHeaderLines(two), twoRecords));

    QList<CFileWellResult> misfits = records;
    // A plate the template lacks, a well past the plate, a well scanned twice.
    misfits << TestSupport::syntheticRecord(3, 0, records.first().m_wellScanBins, 5)
            << TestSupport::syntheticRecord(0, 96, records.first().m_wellScanBins, 6)
            << TestSupport::syntheticRecord(0, 0, {}, 7);
    seeds.insert(QStringLiteral("records_outside_template.dxd"), written(header, misfits));

    QStringList noTemplate = header;
    noTemplate.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Template:")); });
    seeds.insert(QStringLiteral("no_template.dxd"), written(noTemplate, records));
    QStringList brokenTemplate = header;
    for (QString &line : brokenTemplate) {
        if (line.startsWith(QLatin1String("Template:")))
            line.chop(line.size() / 2);
    }
    seeds.insert(QStringLiteral("cut_template.dxd"), written(brokenTemplate, records));

    seeds.insert(QStringLiteral("damaged_truncated.dxd"), run.left(run.size() - 23));
    QByteArray flipped = run;
    flipped[run.size() - 60] = char(flipped.at(run.size() - 60) ^ 0x5A);
    seeds.insert(QStringLiteral("damaged_flip.dxd"), flipped);
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    return Fuzz::replayMain(argc, argv, BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed, seeds,
                            options());
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!Fuzz::setUp(argc, *argv, options()))
        std::abort();
    return 0;
}

#endif
