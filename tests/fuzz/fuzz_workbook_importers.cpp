// Fuzz harness of the workbook importers: the same bytes go to the Bio-Plex
// reader as .xlsx and as .xls and to the generic input reader, each filling a
// fresh test whose values must be numbers or absent. Built with clang as a libFuzzer target, and with any compiler as
// a replay of the importer fixtures (QUORIN_FUZZ_REPLAY).
#include "BioPlexMultiAnalyteReader.h"
#include "CTest.h"
#include "GenericExcelInputReader.h"
#include "ImportChecks.h"
#include "TestEnvironment.h"
#include "BuildPaths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

TestSupport::TestEnvironment *environment()
{
    static std::unique_ptr<TestSupport::TestEnvironment> s_environment;
    if (!s_environment) {
        // Failed loads log what they skipped; a fuzz run makes thousands.
        QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
        s_environment = std::make_unique<TestSupport::TestEnvironment>();
    }
    return s_environment.get();
}

// What a reader said it could not read: one line each, none empty.
bool linesSaySomething(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            return false;
    }
    return true;
}

void importEverything(const QByteArray &bytes)
{
    for (const bool xlsx : {true, false}) {
        const QSharedPointer<CTest> test = environment()->makeTest();
        test->setDataSourceName(QStringLiteral("Luminex"));
        BioPlexMultiAnalyteReader reader(bytes, xlsx);
        if (!reader.load(*test)) {
            // A refusal gives the reader's advice, or (a workbook over the
            // reader's limits) none and the reason.
            const bool advice = reader.lastError() == BioPlexMultiAnalyteReader::WRONG_FORMAT_MSG;
            if (!advice && (!reader.lastError().isEmpty() || reader.lastErrorDetails().trimmed().isEmpty()))
                std::abort();
            continue;
        }
        if (!linesSaySomething(reader.warnings()) || !Fuzz::valuesAreNumbersOrAbsent(*test))
            std::abort();
    }
    const QSharedPointer<CTest> test = environment()->makeTest();
    GenericExcelInputReader reader(bytes);
    if (reader.load(*test)) {
        if (!linesSaySomething(reader.warnings()) || !Fuzz::valuesAreNumbersOrAbsent(*test))
            std::abort();
    } else if (!reader.lastErrorDetails().isEmpty() && !reader.lastError().isEmpty()) {
        // The reader's refusal comes with the general message and its reason.
        std::abort();
    }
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

#include "FuzzReplay.h"

// Feeds every file of the corpus folders (or each file named) once.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!environment()->isValid()) {
        std::fprintf(stderr, "fuzz replay: %s\n", qPrintable(environment()->error()));
        return 2;
    }
    QStringList paths = QCoreApplication::arguments().mid(1);
    if (paths.isEmpty()) {
        for (const char *folder : {QUORIN_FUZZ_CORPUS_FOLDER, "tests/fuzz/corpus/xls_reader", "tests/data/workbooks"})
            paths << FuzzReplay::seedPaths(QStringList(), BuildPaths::sourcePath(QString::fromUtf8(folder)));
    }
    return FuzzReplay::replay(paths, [](const QByteArray &bytes) {
        importEverything(bytes);
        return true;
    });
}

#endif
