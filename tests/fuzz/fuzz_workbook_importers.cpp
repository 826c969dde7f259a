// Fuzz harness of the workbook importers: the same bytes go to the Bio-Plex
// reader as .xlsx and as .xls and to the generic input reader, each filling a
// fresh test. Built with clang as a libFuzzer target, and with any compiler as
// a replay of the importer fixtures (QUORIN_FUZZ_REPLAY).
#include "BioPlexMultiAnalyteReader.h"
#include "CTest.h"
#include "GenericExcelInputReader.h"
#include "TestEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

TestSupport::TestEnvironment *environment()
{
    static std::unique_ptr<TestSupport::TestEnvironment> s_environment;
    if (!s_environment) {
        // Skipped rows are logged as warnings; a fuzz run makes thousands.
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
        s_environment = std::make_unique<TestSupport::TestEnvironment>();
    }
    return s_environment.get();
}

void importEverything(const QByteArray &bytes)
{
    for (const bool xlsx : {true, false}) {
        const QSharedPointer<CTest> test = environment()->makeTest();
        test->setDataSourceName(QStringLiteral("Luminex"));
        BioPlexMultiAnalyteReader reader(bytes, xlsx);
        if (!reader.load(*test) && reader.lastError() != BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG)
            std::abort();
    }
    const QSharedPointer<CTest> test = environment()->makeTest();
    GenericExcelInputReader reader(bytes);
    reader.load(*test);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz_workbook_importers";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    importEverything(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

// Feeds every file of the corpus folder (or each file named) once.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!environment()->isValid()) {
        std::fprintf(stderr, "fuzz replay: %s\n", qPrintable(environment()->error()));
        return 2;
    }
    QStringList paths = QCoreApplication::arguments().mid(1);
    if (paths.isEmpty()) {
        for (const char *folder : {QUORIN_FUZZ_CORPUS, QUORIN_FUZZ_CORPUS_XLS, QUORIN_FUZZ_CORPUS_WORKBOOKS}) {
            const QDir corpus(QString::fromUtf8(folder));
            for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
                paths << corpus.filePath(name);
        }
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "fuzz replay: no seeds\n");
        return 2;
    }
    int failures = 0;
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        importEverything(file.readAll());
    }
    std::printf("fuzz replay: %lld seeds, %d failures\n", qlonglong(paths.size()), failures);
    return failures == 0 ? 0 : 1;
}

#endif
