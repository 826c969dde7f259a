#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "LuminexFactory.h"
#include "PeakMemory.h"
#include "TestEnvironment.h"

#include "qtcsv/Reader.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSharedPointer>
#include <QTemporaryDir>


#include <cstdio>
#include <memory>

// Opening an xPONENT CSV export of one 384-well plate with 10 analytes
// (Median, Net MFI, Count, Units, expected concentrations and dilution
// factors; 8 standards and 4 controls in duplicate, unknowns in the rest)
// through the importer, and parsing the same bytes into rows alone.
// Target: the import within 200 ms.
//
// Memory of opening a 100 MiB export from disk as the program does (read
// through the no-security policy): the same plate with every well listed
// again and again in its Median, Net MFI and Count sections, as a long or
// hostile file would. Target: the peak resident size grows by at most 4
// times the file's size.
//
// Other shapes of about 100 MB, each opened from disk the same way: the
// Median, Net MFI and Count sections repeated ("DataType:" rows and all),
// refused at the second Median section; 688 plates of 96 wells with 60
// analytes, which opens; one header cell of 100 MB, which opens with the
// cell cut; the long export above with CR-only line ends, which opens.
// Target: the peak grows by at most 4 times the file's size plus
// 64 MB, or for a file that opens by what the opened test keeps plus the
// file's size plus 64 MB where that is more; a few seconds of CPU per 10 MB.

namespace {

constexpr int ANALYTES = 10;
const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/bench/export.csv"));

QString sampleName(int index)
{
    if (index < 16)
        return QStringLiteral("Standard%1").arg(index / 2 + 1);
    if (index < 24)
        return QStringLiteral("Control%1").arg((index - 16) / 2 + 1);
    return QStringLiteral("Unknown%1").arg((index - 24) / 2 + 1);
}

// The plate's export; each well section lists the plate's wells `passes`
// times over.
QByteArray generatedExport(int passes = 1)
{
    QByteArray out = "Program,xPONENT,,FlexMAP 3D\r\nBuild,4.3.229.0\r\nDate,05/17/2023,6:42 PM\r\n"
                     "SN,FM3DD12341234\r\nOperator,bench\r\nSamples,384,Min Events,50,Per Bead\r\n\r\n"
                     "Results\r\n\r\n";
    QByteArray header = "Location,Sample";
    for (int a = 0; a < ANALYTES; ++a)
        header += ",Analyte " + QByteArray::number(a + 1);
    header += ",Total Events\r\n";
    const auto wells = [&](const char *section, double scale) {
        out += QByteArray("DataType:,") + section + "\r\n" + header;
        // Column by column, as the instrument reads the plate.
        for (int n = 0; n < passes * 384; ++n) {
            const int i = n % 384;
            const int row = i % 16;
            const int column = i / 16;
            out += "\"" + QByteArray::number(i + 1) + "(1," + char('A' + row) + QByteArray::number(column + 1)
                   + ")\"," + sampleName(i).toUtf8();
            for (int a = 0; a < ANALYTES; ++a)
                out += "," + QByteArray::number(scale * (i + 1) * (a + 1) + 0.5, 'f', 1);
            out += ",500\r\n";
        }
        out += "\r\n";
    };
    wells("Median", 3.0);
    wells("Net MFI", 2.5);
    wells("Count", 0.01);
    out += "DataType:,Units\r\nAnalyte:";
    QByteArray beads = "BeadID:";
    QByteArray units = "Units:";
    for (int a = 0; a < ANALYTES; ++a) {
        out += ",Analyte " + QByteArray::number(a + 1);
        beads += "," + QByteArray::number(20 + a);
        units += ",pg/mL";
    }
    out += "\r\n" + beads + "\r\n" + units + "\r\n\r\n";
    out += "DataType:,Standard Expected Concentration\r\n" + header;
    for (int s = 0; s < 8; ++s) {
        out += "Standard" + QByteArray::number(s + 1);
        for (int a = 0; a < ANALYTES; ++a)
            out += "," + QByteArray::number(10000.0 / (1 << (2 * s)));
        out += "\r\n";
    }
    out += "\r\nDataType:,Dilution Factor\r\nLocation,Sample,Dilution Factor\r\n";
    for (int i = 24; i < 384; i += 2)
        out += "\"" + QByteArray::number(i + 1) + "(1," + char('A' + i % 16) + QByteArray::number(i / 16 + 1)
               + ")\"," + sampleName(i).toUtf8() + ",2\r\n";
    out += "\r\n-- CRC --\r\nCRC32: 0A1B2C3D\r\n";
    return out;
}

struct Setup
{
    std::unique_ptr<TestSupport::TestEnvironment> environment;
    QByteArray bytes;

    Setup()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
        environment = std::make_unique<TestSupport::TestEnvironment>(
            BuildPaths::programPath(QStringLiteral("alg_config.json")), TestSupport::TestEnvironment::Config::AsIs);
        bytes = generatedExport();
        environment->policy()->setFile(FILE_URL, bytes);
    }

    QSharedPointer<CTest> import() const
    {
        LuminexFactory factory;
        factory.setSecurityPolicy(environment->policy());
        factory.setInstrumentConfigurationFile(environment->instrumentSettings());
        factory.setUserConfigurationFile(environment->userSettings());
        factory.extractResults(FILE_URL);
        return factory.result();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_ImportXponentCsv(benchmark::State &state)
{
    const Setup &s = setup();
    for (auto _ : state) {
        QSharedPointer<CTest> test = s.import();
        benchmark::DoNotOptimize(test.data());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes.size());
}
BENCHMARK(BM_ImportXponentCsv)->Unit(benchmark::kMillisecond);

void BM_ReadToList(benchmark::State &state)
{
    const Setup &s = setup();
    for (auto _ : state) {
        QByteArray data = s.bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        const QList<QStringList> rows = QtCSV::Reader::readToList(buffer);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes.size());
}
BENCHMARK(BM_ReadToList)->Unit(benchmark::kMillisecond);

void BM_LargeCsvPeakMemory(benchmark::State &state)
{
    constexpr qint64 SIZE = qint64(100) * 1024 * 1024;
    const Setup &s = setup();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long_export.csv"));
    qint64 fileSize = 0;
    {
        // Passes of the plate's three well sections, about 115 kB each.
        const int passes = int(SIZE / (generatedExport(2).size() - generatedExport(1).size())) + 1;
        const QByteArray bytes = generatedExport(passes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the export");
            return;
        }
        fileSize = bytes.size();
    }
    double growth = 0;
    bool opened = false;
    for (auto _ : state) {
        TestSupport::resetPeakResident();
        const double before = TestSupport::residentMiB() * 1024.0 * 1024.0;
        {
            LuminexFactory factory;
            factory.setInstrumentConfigurationFile(s.environment->instrumentSettings());
            factory.setUserConfigurationFile(s.environment->userSettings());
            factory.extractResults(QUrl::fromLocalFile(path));
            const QSharedPointer<CTest> test = factory.result();
            opened = test && test->plateList()->size() == 1 && test->analyteList()->size() == ANALYTES;
        }
        growth = TestSupport::peakResidentMiB() * 1024.0 * 1024.0 - before;
    }
    if (!opened)
        state.SkipWithError("the long export did not open as one plate");
    state.counters["file_MB"] = double(fileSize) / 1e6;
    state.counters["peak_growth_MB"] = growth / 1e6;
    state.counters["growth_per_file_size"] = growth / double(fileSize);
    state.counters["budget"] = 4;
}
BENCHMARK(BM_LargeCsvPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr qint64 SHAPE_SIZE = qint64(100) * 1024 * 1024;

QByteArray shapeHeader(int samples)
{
    return "Program,xPONENT,,FlexMAP 3D\r\nBuild,4.3.229.0\r\nDate,05/17/2023,6:42 PM\r\nSN,FM3DD12341234\r\n"
           "Operator,bench\r\nSamples,"
        + QByteArray::number(samples) + ",Min Events,50,Per Bead\r\n\r\nResults\r\n\r\n";
}

// The three well sections of `plates` 96-well plates, `analytes` analytes.
QByteArray wellSections(int plates, int analytes)
{
    QByteArray header = "Location,Sample";
    for (int a = 0; a < analytes; ++a)
        header += ",Analyte " + QByteArray::number(a + 1);
    header += ",Total Events\r\n";
    QByteArray out;
    for (const char *section : {"Median", "Net MFI", "Count"}) {
        out += QByteArray("DataType:,") + section + "\r\n" + header;
        for (int p = 0; p < plates; ++p) {
            for (int i = 0; i < 96; ++i) {
                out += "\"" + QByteArray::number(p * 96 + i + 1) + "(" + QByteArray::number(p + 1) + ","
                    + char('A' + i % 8) + QByteArray::number(i / 8 + 1) + ")\"," + sampleName(i % 96).toUtf8();
                for (int a = 0; a < analytes; ++a)
                    out += "," + QByteArray::number(((i + 1) * (a + 3) * 37) % 30000 + 0.5, 'f', 1);
                out += ",500\r\n";
            }
        }
        out += "\r\n";
    }
    return out;
}

// What opening one file from disk takes; the test is kept until the end,
// so that what it holds is measured too.
struct ShapeRun
{
    qint64 fileSize = 0;
    double growth = 0;
    double kept = 0;
    bool opened = false;
    QString details;
};

ShapeRun openShape(const QByteArray &bytes)
{
    const Setup &s = setup();
    ShapeRun run;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shape.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return run;
        run.fileSize = bytes.size();
    }
    TestSupport::resetPeakResident();
    const double before = TestSupport::residentMiB() * 1024.0 * 1024.0;
    QSharedPointer<CTest> test;
    {
        LuminexFactory factory;
        factory.setInstrumentConfigurationFile(s.environment->instrumentSettings());
        factory.setUserConfigurationFile(s.environment->userSettings());
        factory.extractResults(QUrl::fromLocalFile(path));
        test = factory.result();
        run.details = factory.lastErrorDetails();
    }
    run.growth = TestSupport::peakResidentMiB() * 1024.0 * 1024.0 - before;
    run.opened = bool(test);
    TestSupport::resetPeakResident();
    run.kept = TestSupport::residentMiB() * 1024.0 * 1024.0 - before;
    return run;
}

void reportShape(benchmark::State &state, const ShapeRun &run)
{
    constexpr double SLACK = 64.0 * 1024 * 1024;
    const double size = double(run.fileSize);
    const double bound = qMax(4 * size + SLACK, run.opened ? run.kept + size + SLACK : 0.0);
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_growth_MB"] = run.growth / 1e6;
    state.counters["growth_per_file_size"] = run.growth / size;
    state.counters["kept_MB"] = run.opened ? run.kept / 1e6 : 0.0;
    state.counters["bound_MB"] = bound / 1e6;
    state.counters["opened"] = run.opened ? 1 : 0;
    state.counters["within_bound"] = run.growth <= bound ? 1 : 0;
}

void BM_CsvRepeatedSectionsPeakMemory(benchmark::State &state)
{
    const QByteArray pass = wellSections(1, 10);
    QByteArray bytes = shapeHeader(96);
    while (bytes.size() < SHAPE_SIZE)
        bytes += pass;
    ShapeRun run;
    for (auto _ : state)
        run = openShape(bytes);
    bytes.clear();
    reportShape(state, run);
    if (run.opened || !run.details.contains(QLatin1String("a second \"Median\" section")))
        state.SkipWithError("the repeated sections were not refused at the second Median section");
}
BENCHMARK(BM_CsvRepeatedSectionsPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvManyPlatesPeakMemory(benchmark::State &state)
{
    QByteArray bytes = shapeHeader(688 * 96) + wellSections(688, 60);
    ShapeRun run;
    for (auto _ : state)
        run = openShape(bytes);
    bytes.clear();
    reportShape(state, run);
    if (!run.opened)
        state.SkipWithError("the 688 plates did not open");
}
BENCHMARK(BM_CsvManyPlatesPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvHugeHeaderCellPeakMemory(benchmark::State &state)
{
    QByteArray bytes = "Program,xPONENT\r\nBatchDescription,\"";
    bytes += QByteArray(SHAPE_SIZE, 'd');
    bytes += "\"\r\nResults\r\n" + wellSections(1, 10);
    ShapeRun run;
    for (auto _ : state)
        run = openShape(bytes);
    bytes.clear();
    reportShape(state, run);
    if (!run.opened)
        state.SkipWithError("the file with the long header cell did not open");
}
BENCHMARK(BM_CsvHugeHeaderCellPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The long export of BM_LargeCsvPeakMemory saved again with CR-only line
// ends: one line to every tool that looks for LF.
void BM_CsvCrOnlyPeakMemory(benchmark::State &state)
{
    const int passes = int(SHAPE_SIZE / (generatedExport(2).size() - generatedExport(1).size())) + 1;
    QByteArray bytes = generatedExport(passes).replace("\r\n", "\r");
    ShapeRun run;
    for (auto _ : state)
        run = openShape(bytes);
    bytes.clear();
    reportShape(state, run);
    if (!run.opened)
        state.SkipWithError("the CR-only export did not open");
}
BENCHMARK(BM_CsvCrOnlyPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // What is timed must be a real import: the generated export opens whole.
    const QSharedPointer<CTest> test = setup().import();
    if (!test || test->analyteList()->size() != ANALYTES || test->plateList()->size() != 1
        || test->plateList()->at(0)->numWells() != 384) {
        std::fprintf(stderr, "Setup failed: the generated export does not open as one 384-well plate\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
