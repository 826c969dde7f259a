#include "CAnalytes.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "GenericInputFactory.h"
#include "LuminexFactory.h"
#include "SettingsSandbox.h"
#include "XlBook.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Opening workbooks through the importers, as the main window does:
// - a Bio-Plex multi-analyte export (.xlsx) of one 384-well plate with 10
//   analytes, eight columns per analyte: target 300 ms;
// - a generic input template (.xlsx) with 10 analyte sheets of 16 x 24 wells:
//   target 200 ms;
// and saving a 10-sheet report book of the same size: target 300 ms.
// The workbooks are written by the spreadsheet layer itself.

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

QByteArray bioPlexWorkbook(const QString &path)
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
    return saved(book, path);
}

// The generic template, or (report) a book of the same size to save.
xl::Book *gridBook()
{
    xl::Book *book = xlCreateXMLBookW();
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
