// Fuzz harness of the xPONENT CSV import: bytes reach the importer through
// an in-memory policy, as a file would, and the delimited-text reader alone.
// Whatever the reader gives must write and read back unchanged, and an
// accepted file must give a test with analytes, plates and one experiment
// per plate. Built with clang as a libFuzzer target, and with any compiler
// as a replay of the committed seed corpus (QUORIN_FUZZ_REPLAY).
#include "CAnalytes.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CPlates.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "LuminexFactory.h"
#include "TestEnvironment.h"

#include "qtcsv/Reader.h"
#include "qtcsv/StringData.h"
#include "qtcsv/Writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSharedPointer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

class Harness
{
public:
    bool isValid() const { return m_environment.isValid(); }
    QString error() const { return m_environment.error(); }

    QSharedPointer<CTest> import(const QByteArray &bytes)
    {
        m_environment.policy()->setFile(FILE_URL, bytes);
        LuminexFactory factory;
        factory.setInstrumentConfigurationFile(m_environment.instrumentSettings());
        factory.setUserConfigurationFile(m_environment.userSettings());
        factory.setSecurityPolicy(m_environment.policy());
        factory.extractResults(FILE_URL);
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
        const QSharedPointer<CTest> test = import(bytes);
        if (!test)
            return true;
        return test->analyteList()->size() > 0 && test->plateList()->size() > 0
            && test->experimentList()->size() == test->plateList()->size();
    }

private:
    // A working algorithm configuration: without one every test built
    // would log a configuration failure.
    TestSupport::TestEnvironment m_environment;
};

// Never destroyed under libFuzzer, which ends the process itself; the
// replay destroys both before main returns, while argc still lives.
QCoreApplication *s_application = nullptr;
std::unique_ptr<Harness> s_harness;

bool setUp(int *argc, char **argv)
{
    s_application = new QCoreApplication(*argc, argv);
    // Refused files log a warning each; the managers log debug lines.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    s_harness = std::make_unique<Harness>();
    if (!s_harness->isValid()) {
        std::fprintf(stderr, "fuzz harness: %s\n", qPrintable(s_harness->error()));
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!s_harness->feed(bytes))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

// Every seed of the corpus folder (or each file named) is fed once.
int main(int argc, char **argv)
{
    if (!setUp(&argc, argv))
        return 2;
    QStringList paths = QCoreApplication::arguments().mid(1);
    if (paths.isEmpty()) {
        const QDir corpus(QStringLiteral(QUORIN_FUZZ_CORPUS));
        for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
            paths << corpus.filePath(name);
    }
    if (paths.isEmpty()) {
        std::fprintf(stderr, "fuzz replay: no seeds\n");
        return 2;
    }
    int failures = 0;
    int imported = 0;
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (s_harness->import(bytes))
            ++imported;
        if (!s_harness->feed(bytes)) {
            std::fprintf(stderr, "fuzz replay: invariant broken by %s\n", qPrintable(path));
            ++failures;
        }
    }
    std::printf("fuzz replay: %lld seeds, %d imported, %d failures\n", qlonglong(paths.size()), imported, failures);
    s_harness.reset();
    delete s_application;
    return failures == 0 ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
