// Fuzz harness of the xPONENT CSV import: bytes reach the importer through
// an in-memory policy, as a file would, and the delimited-text reader alone.
// Whatever the reader gives must write and read back unchanged, and an
// accepted file must give a test with analytes, plates and one experiment
// per plate, whose values are numbers or absent (cells with markers). Built with clang as a libFuzzer target, and with any compiler
// as a replay of the committed seed corpus (QUORIN_FUZZ_REPLAY).
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlates.h"
#include "CTest.h"
#include "FakeSecurityPolicy.h"
#include "FuzzSupport.h"
#include "ImportChecks.h"
#include "LuminexFactory.h"

#include "qtcsv/Reader.h"
#include "qtcsv/StringData.h"
#include "qtcsv/Writer.h"
#include "BuildPaths.h"

#include <QBuffer>
#include <QSharedPointer>

#include <cstdint>
#include <cstdlib>

namespace {

const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/fuzz/input.csv"));

QList<QStringList> readRows(const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(mode);
    return QtCSV::Reader::readToList(buffer);
}

// The reader's rows, written with every field quoted, read back the same.
bool rowsRoundTrip(const QList<QStringList> &rows)
{
    QtCSV::StringData data;
    for (const QStringList &row : rows)
        data.addRow(row);
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    if (!QtCSV::Writer::write(buffer, data, QStringLiteral(","), QStringLiteral("\"")))
        return false;
    return readRows(written, QIODevice::ReadOnly) == rows;
}

QSharedPointer<CTest> import(const QByteArray &bytes, QStringList *warnings)
{
    TestSupport::TestEnvironment &environment = Fuzz::environment();
    environment.policy()->setFile(FILE_URL, bytes);
    LuminexFactory factory;
    factory.setInstrumentConfigurationFile(environment.instrumentSettings());
    factory.setUserConfigurationFile(environment.userSettings());
    factory.setSecurityPolicy(environment.policy());
    factory.extractResults(FILE_URL);
    *warnings = factory.warnings();
    return factory.result();
}

// False when an invariant breaks.
bool feed(const QByteArray &bytes)
{
    for (const QIODevice::OpenMode mode :
         {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::ReadOnly | QIODevice::Text}) {
        if (!rowsRoundTrip(readRows(bytes, mode)))
            return false;
    }
    QStringList warnings;
    const QSharedPointer<CTest> test = import(bytes, &warnings);
    if (!test)
        return true;
    // Every line says something; a cell that held no number is absent, and
    // no import makes up an infinite value.
    for (const QString &line : std::as_const(warnings)) {
        if (line.trimmed().isEmpty())
            return false;
    }
    if (!Fuzz::valuesAreNumbersOrAbsent(*test))
        return false;
    return test->analyteList()->size() > 0 && test->plateList()->size() > 0
        && test->experimentList()->size() == test->plateList()->size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!feed(bytes))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

int main(int argc, char **argv)
{
    return Fuzz::replayMain(argc, argv, BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed);
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!Fuzz::setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
