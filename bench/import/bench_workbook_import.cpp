#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "GenericInputFactory.h"
#include "LuminexFactory.h"
#include "PeakMemory.h"
#include "SettingsSandbox.h"
#include "XlBook.h"
#include "ZipPackage.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

// Opening workbooks through the importers, as the main window does:
// - a Bio-Plex multi-analyte export (.xlsx) of one 384-well plate with 10
//   analytes, eight columns per analyte: target 300 ms;
// - a generic input template (.xlsx) with 10 analyte sheets of 16 x 24 wells:
//   target 200 ms;
// and saving a 10-sheet report book of the same size: target 300 ms.
// The workbooks are written by the spreadsheet layer itself.
//
// BM_ManyCellsXlsx/<shape>: the same two workbooks with a sheet of 600,000
// or of 1,048,576 ordinary numbers (a sheet's capacity) beside them, as the
// unused first sheet of the generic template and as a second sheet beside
// the Bio-Plex "FI" sheet, written by the spreadsheet layer and opened
// through the importers: the time, the peak memory the open adds and both
// per cell of the big sheet.
//
// BM_HostileXlsx/<shape>: small workbooks that claim far more than their
// size (rows of the grid's width, millions of shared strings, long inline
// texts, thousands of sheets), opened from disk through the generic
// importer, once each: the peak memory the open adds (at most four times the
// file's size and 64 MB) and the CPU time it takes (a few seconds per 10 MB
// at most); each is refused, with its reason.

static void initResources()
{
    Q_INIT_RESOURCE(displayrules);
}

namespace {

constexpr int ANALYTES = 10;
constexpr int WELLS = 384;
const QUrl BIOPLEX_URL = QUrl::fromLocalFile(QStringLiteral("/bench/bioplex.xlsx"));
const QUrl GENERIC_URL = QUrl::fromLocalFile(QStringLiteral("/bench/generic.xlsx"));

QString wellName(int index)
{
    return QChar(u'A' + index % 16) + QString::number(index / 16 + 1);
}

QString sampleType(int index)
{
    if (index < 16)
        return QStringLiteral("S%1").arg(index / 2 + 1);
    if (index < 24)
        return QStringLiteral("C%1").arg((index - 16) / 2 + 1);
    if (index < 26)
        return QStringLiteral("B");
    return QStringLiteral("X%1").arg((index - 26) / 2 + 1);
}

QByteArray saved(xl::Book *book, const QString &path)
{
    QByteArray bytes;
    if (book->save(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    book->release();
    return bytes;
}

// A sheet of rows x columns ordinary numbers.
void addNumbers(xl::Book *book, int rows, int columns)
{
    xl::Sheet *sheet = book->addSheet(QStringLiteral("Numbers"));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            sheet->writeNum(r, c, TestSupport::numericCell(r, c));
    }
}

// The export, with a second sheet of numbers when rows and columns are given.
QByteArray bioPlexWorkbook(const QString &path, int numberRows = 0, int numberColumns = 0)
{
    xl::Book *book = xlCreateXMLBookW();
    xl::Sheet *sheet = book->addSheet(QStringLiteral("FI"));
    int row = 0;
    sheet->writeStr(row++, 0, QStringLiteral("Reader Serial Number:LX12345678901"));
    sheet->writeStr(row++, 0, QStringLiteral("Acquisition Date:15-Nov-2021, 3:50 PM"));
    sheet->writeStr(row++, 0, QStringLiteral("Protocol:Human Cytokine 10-plex"));
    sheet->writeStr(row++, 0, QStringLiteral("Type"));
    const QStringList perAnalyte{QStringLiteral("FI"),       QStringLiteral("FI - Bkgd"), QStringLiteral("Std Dev"),
                                 QStringLiteral("%CV"),      QStringLiteral("Obs Conc"),  QStringLiteral("Exp Conc"),
                                 QStringLiteral("Dilution"), QStringLiteral("Bead Count")};
    const int labelRow = row++;
    const int headingRow = row++;
    sheet->writeStr(headingRow, 0, QStringLiteral("Type"));
    sheet->writeStr(headingRow, 1, QStringLiteral("Well"));
    sheet->writeStr(headingRow, 2, QStringLiteral("Description"));
    for (int a = 0; a < ANALYTES; ++a) {
        const int first = 3 + a * int(perAnalyte.size());
        sheet->writeStr(labelRow, first, QStringLiteral("Analyte %1 (%2)").arg(a + 1).arg(20 + a));
        for (int c = 0; c < perAnalyte.size(); ++c)
            sheet->writeStr(headingRow, first + c, perAnalyte.at(c));
    }
    for (int w = 0; w < WELLS; ++w, ++row) {
        sheet->writeStr(row, 0, sampleType(w));
        sheet->writeStr(row, 1, wellName(w));
        sheet->writeStr(row, 2, QStringLiteral("Sample %1").arg(w + 1));
        for (int a = 0; a < ANALYTES; ++a) {
            const int first = 3 + a * int(perAnalyte.size());
            for (int c = 0; c < perAnalyte.size(); ++c)
                sheet->writeNum(row, first + c, 3.0 * (w + 1) * (a + 1) + c + 0.5);
        }
    }
    if (numberRows > 0)
        addNumbers(book, numberRows, numberColumns);
    return saved(book, path);
}

// The generic template, or (report) a book of the same size to save; its
// unused first sheet holds numbers when rows and columns are given.
xl::Book *gridBook(int numberRows = 0, int numberColumns = 0)
{
    xl::Book *book = xlCreateXMLBookW();
    if (numberRows > 0)
        addNumbers(book, numberRows, numberColumns);
    else
        book->addSheet(QStringLiteral("Instructions"))->writeStr(0, 0, QStringLiteral("Fill in the sheets that follow."));
    xl::Sheet *info = book->addSheet(QStringLiteral("Test Info"));
    info->writeStr(0, 0, QStringLiteral("Executed By"));
    info->writeStr(0, 1, QStringLiteral("bench"));
    info->writeStr(1, 0, QStringLiteral("Executed On"));
    info->writeNum(1, 1, 44515.659722222219);
    for (int a = 0; a < ANALYTES; ++a) {
        xl::Sheet *sheet = book->addSheet(QStringLiteral("Analyte %1").arg(a + 1));
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 24; ++c)
                sheet->writeNum(r, c, 2.5 * (r * 24 + c + 1) * (a + 1) + 0.25);
        }
    }
    return book;
}

struct Setup
{
    std::unique_ptr<TestSupport::SettingsSandbox> sandbox;
    QTemporaryDir dir;
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy;
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings;
    QSharedPointer<CUserConfigurationFile> userSettings;
    QByteArray bioPlex;
    QByteArray generic;

    Setup()
    {
        initResources();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
        sandbox = std::make_unique<TestSupport::SettingsSandbox>();
        policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
        instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
        instrumentSettings->setAlgorithmConfigFileLocation(BuildPaths::programPath(QStringLiteral("alg_config.json")));
        userSettings = QSharedPointer<CUserConfigurationFile>::create();
        bioPlex = bioPlexWorkbook(dir.filePath(QStringLiteral("bioplex.xlsx")));
        generic = saved(gridBook(), dir.filePath(QStringLiteral("generic.xlsx")));
        policy->setFile(BIOPLEX_URL, bioPlex);
        policy->setFile(GENERIC_URL, generic);
    }

    template <typename Factory>
    QSharedPointer<CTest> import(const QUrl &url) const
    {
        Factory factory;
        factory.setSecurityPolicy(policy);
        factory.setInstrumentConfigurationFile(instrumentSettings);
        factory.setUserConfigurationFile(userSettings);
        factory.extractResults(url);
        return factory.result();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_ImportBioPlexXlsx(benchmark::State &state)
{
    const Setup &s = setup();
    for (auto _ : state) {
        QSharedPointer<CTest> test = s.import<LuminexFactory>(BIOPLEX_URL);
        benchmark::DoNotOptimize(test.data());
    }
    state.SetBytesProcessed(state.iterations() * s.bioPlex.size());
}
BENCHMARK(BM_ImportBioPlexXlsx)->Unit(benchmark::kMillisecond);

void BM_ImportGenericXlsx(benchmark::State &state)
{
    const Setup &s = setup();
    for (auto _ : state) {
        QSharedPointer<CTest> test = s.import<GenericInputFactory>(GENERIC_URL);
        benchmark::DoNotOptimize(test.data());
    }
    state.SetBytesProcessed(state.iterations() * s.generic.size());
}
BENCHMARK(BM_ImportGenericXlsx)->Unit(benchmark::kMillisecond);

void BM_SaveReportBook(benchmark::State &state)
{
    Setup &s = setup();
    const QString path = s.dir.filePath(QStringLiteral("report.xlsx"));
    for (auto _ : state) {
        xl::Book *book = gridBook();
        const bool ok = book->save(path);
        book->release();
        if (!ok)
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveReportBook)->Unit(benchmark::kMillisecond);

bool opensWhole(const QSharedPointer<CTest> &test)
{
    return test && test->analyteList()->size() == ANALYTES && test->plateList()->size() == 1
        && test->plateList()->at(0)->plateSize() == CPlateData::Plate384;
}

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

struct ManyCellsShape
{
    const char *name;
    bool generic;
    int rows;
    int columns;
};

const ManyCellsShape MANY_CELLS[] = {
    {"generic_first_sheet_600000", true, 30000, 20},
    {"generic_first_sheet_1048576", true, 65536, 16},
    {"bioplex_second_sheet_600000", false, 30000, 20},
    {"bioplex_second_sheet_1048576", false, 65536, 16},
};

void BM_ManyCellsXlsx(benchmark::State &state)
{
    const ManyCellsShape &shape = MANY_CELLS[state.range(0)];
    state.SetLabel(shape.name);
    Setup &s = setup();
    const QString path = s.dir.filePath(QStringLiteral("many_cells.xlsx"));
    const QByteArray bytes = shape.generic ? saved(gridBook(shape.rows, shape.columns), path)
                                           : bioPlexWorkbook(path, shape.rows, shape.columns);
    QFile::remove(path);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/many_cells.xlsx"));
    s.policy->setFile(url, bytes);
    const double cells = double(shape.rows) * shape.columns;
    double growth = 0;
    double cpu = 0;
    bool opened = true;
    for (auto _ : state) {
        TestSupport::resetPeakResident();
        const double before = TestSupport::residentMiB();
        const double start = cpuSeconds();
        QSharedPointer<CTest> test = shape.generic ? s.import<GenericInputFactory>(url) : s.import<LuminexFactory>(url);
        cpu = cpuSeconds() - start;
        growth = TestSupport::peakResidentMiB() - before;
        opened = opened && opensWhole(test);
    }
    s.policy->setFile(url, QByteArray());
    if (!opened)
        state.SkipWithError("the workbook did not open whole");
    state.counters["file_MB"] = bytes.size() / (1024.0 * 1024.0);
    state.counters["cells"] = cells;
    state.counters["peak_growth_MB"] = growth;
    state.counters["peak_B_per_cell"] = growth * 1024 * 1024 / cells;
    state.counters["cpu_s"] = cpu;
    state.counters["time_per_cell"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate
                                                                    | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyCellsXlsx)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hostile shapes: the ones a damaged-file hunt found, which the reader
// refuses from the zip directory (they inflate hundreds of times their
// size), and ones that inflate within what their size allows, which it
// refuses while it reads them, at the limit they pass.
QByteArray wideRows(int rows)
{
    const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(16384) + "</row>";
    return TestSupport::xlsxPackage({{QStringLiteral("S"), row.repeated(rows)}});
}

QByteArray sharedStrings(int count, const QByteArray &item)
{
    return TestSupport::xlsxPackage({{QStringLiteral("S"), "<row><c t=\"s\"><v>0</v></c></row>"}},
                                    item.repeated(count));
}

// Texts of 32,767 characters; varied (eight repeats of a pseudo-random 4 KB
// block each) or all one letter.
QByteArray inlineTexts(int count, bool varied)
{
    QByteArray row = "<row>";
    quint32 seed = 1;
    for (int i = 0; i < count; ++i) {
        QByteArray block(4096, 'a');
        if (varied) {
            for (char &c : block) {
                seed = seed * 1103515245u + 12345u;
                c = char('a' + (seed >> 16) % 26);
            }
        }
        row += "<c t=\"inlineStr\"><is><t>" + block.repeated(8).left(32767) + "</t></is></c>";
    }
    return TestSupport::xlsxPackage({{QStringLiteral("S"), row + "</row>"}});
}

QByteArray manySheets(int sheets, int cells)
{
    const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(cells) + "</row>";
    QList<QPair<QString, QByteArray>> list;
    for (int i = 0; i < sheets; ++i)
        list.append({QStringLiteral("S%1").arg(i + 1), row});
    return TestSupport::xlsxPackage(list);
}

struct HostileShape
{
    const char *name;
    std::function<QByteArray()> bytes;
};

const QList<HostileShape> &hostileShapes()
{
    static const QList<HostileShape> shapes{
        {"wide_rows_800x16384", [] { return wideRows(800); }},
        {"shared_strings_14M", [] { return sharedStrings(14000000, "<si><t>a</t></si>"); }},
        {"inline_texts_7600x32767", [] { return inlineTexts(7600, false); }},
        {"sheets_20000x300", [] { return manySheets(20000, 300); }},
        {"wide_rows_40x16384", [] { return wideRows(40); }},
        {"shared_strings_1M_empty", [] { return sharedStrings(1000000, "<si/>"); }},
        {"inline_texts_600x32767_varied", [] { return inlineTexts(600, true); }},
        {"sheets_4099x300", [] { return manySheets(4099, 300); }},
    };
    return shapes;
}

void BM_HostileXlsx(benchmark::State &state)
{
    const HostileShape &shape = hostileShapes().at(int(state.range(0)));
    state.SetLabel(shape.name);
    Setup &s = setup();
    const QString path = s.dir.filePath(QStringLiteral("hostile.xlsx"));
    qint64 fileSize = 0;
    {
        const QByteArray bytes = shape.bytes();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the workbook");
            return;
        }
        fileSize = bytes.size();
    }
    double growth = 0;
    double cpu = 0;
    bool refused = false;
    QString reason;
    for (auto _ : state) {
        TestSupport::resetPeakResident();
        const double before = TestSupport::residentMiB() * 1024.0 * 1024.0;
        const double start = cpuSeconds();
        {
            GenericInputFactory factory;
            factory.setInstrumentConfigurationFile(s.instrumentSettings);
            factory.setUserConfigurationFile(s.userSettings);
            factory.extractResults(QUrl::fromLocalFile(path));
            refused = factory.result().isNull();
            reason = factory.lastErrorDetails();
        }
        cpu = cpuSeconds() - start;
        growth = TestSupport::peakResidentMiB() * 1024.0 * 1024.0 - before;
    }
    QFile::remove(path);
    if (!refused)
        state.SkipWithError("the workbook opened");
    std::fprintf(stderr, "%s: %s\n", shape.name, qPrintable(reason));
    state.counters["file_KB"] = double(fileSize) / 1024.0;
    state.counters["peak_growth_MB"] = growth / (1024.0 * 1024.0);
    state.counters["bound_MB"] = (4.0 * double(fileSize) + 64.0 * 1024 * 1024) / (1024.0 * 1024.0);
    state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_HostileXlsx)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // What is timed must be real imports: both generated workbooks open whole.
    if (!opensWhole(setup().import<LuminexFactory>(BIOPLEX_URL))
        || !opensWhole(setup().import<GenericInputFactory>(GENERIC_URL))) {
        std::fprintf(stderr, "Setup failed: a generated workbook does not open as one 384-well plate\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
