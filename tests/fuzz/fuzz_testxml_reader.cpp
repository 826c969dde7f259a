// Fuzz harness of the instrument's test XML reader: every input is read as a
// plain document and as the compressed form of the template and results
// files. A document the reader accepts must save again and read back. Built
// with clang as a libFuzzer target, and with any compiler as a replay of the
// committed seeds (QUORIN_FUZZ_REPLAY).
#include "FuzzSupport.h"

#include "CAnalytes.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestXmlByteArrayReader.h"
#include "CTestXmlByteArrayWriter.h"
#include "BuildPaths.h"

#include <QColor>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// Small enough that no input makes the fuzzer run out of memory; the
// reader's own bound is tested in tests/testxml.
constexpr quint32 MAX_DOCUMENT = 8u * 1024u * 1024u;

bool feedOne(const QByteArray &bytes, bool plain)
{
    const QSharedPointer<CTest> test = Fuzz::environment().makeTest(false);
    CTestXmlByteArrayReader reader(bytes, plain, MAX_DOCUMENT);
    if (!reader.load(*test))
        return true;
    QByteArray again;
    CTestXmlByteArrayWriter writer(&again);
    if (!writer.save(*test, true))
        return false;
    const QSharedPointer<CTest> reread = Fuzz::environment().makeTest(false);
    CTestXmlByteArrayReader rereader(again, true, MAX_DOCUMENT);
    return rereader.load(*reread);
}

bool feed(const QByteArray &bytes)
{
    return feedOne(bytes, true) && feedOne(bytes, false);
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

QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The built-in 96-well template, plain and compressed, and documents
// written by the program: a results file, a layout and a damaged one.
QMap<QString, QByteArray> seeds()
{
    QMap<QString, QByteArray> seeds;
    const QByteArray builtIn =
        resource(BuildPaths::sourcePath(QStringLiteral("app/resources/templates/default-96.xml")));
    seeds.insert(QStringLiteral("default-96.xml"), builtIn);
    seeds.insert(QStringLiteral("default-96.dxt"), qCompress(builtIn));

    const QSharedPointer<CTest> test = Fuzz::environment().makeTest(false);
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));
    test->analyteList()->setUnits(analyte, QStringLiteral("pg/mL"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    QList<CWellLocation> standards;
    for (int row = 0; row < 4; ++row)
        standards << CWellLocation(row, 0);
    plates->groupWells(plate, standards, CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Vertical, 100, CReplicateData::Descending, 3, false),
                       QStringLiteral("Std"));
    plates->groupWells(plate, {CWellLocation(0, 1)}, CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    for (int row = 0; row < 4; ++row) {
        plates->setResponse(plate, CWellLocation(row, 0), 900.0 / (row + 1), analyte);
        plates->addRawSignalValue(plate, CWellLocation(row, 0), QStringLiteral("Signal"), row + 0.5, analyte);
    }
    plates->setSampleId(plate, CWellLocation(0, 1), QStringLiteral("S-1"));
    CExperiments *experiments = test->experimentList();
    const int experiment = experiments->add();
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), true);
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"), QColor(Qt::blue));
    // The program's documents compressed only: plain, every well makes
    // them too big for seeds.
    QByteArray written;
    CTestXmlByteArrayWriter writer(&written);
    writer.save(*test, true);
    seeds.insert(QStringLiteral("results.dxr"), qCompress(written));
    QByteArray layout;
    CTestXmlByteArrayWriter layoutWriter(&layout);
    layoutWriter.save(*test, false);
    seeds.insert(QStringLiteral("layout.dxt"), qCompress(layout));
    seeds.insert(QStringLiteral("damaged_truncated.xml"), builtIn.left(builtIn.size() / 2));
    // A compressed document that announces far more than it holds.
    QByteArray lying = qCompress(written);
    lying[0] = char(0x7F);
    seeds.insert(QStringLiteral("damaged_announced_size.dxr"), lying);
    // Numbers at the ends of what a double holds, as the writer spells them.
    QByteArray extreme;
    CTestXmlByteArrayWriter extremeWriter(&extreme);
    extremeWriter.save(*Fuzz::extremeValuesTest(), true);
    seeds.insert(QStringLiteral("extreme_values.dxr"), qCompress(extreme));
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    return Fuzz::replayMain(argc, argv, BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed, seeds);
}

#else

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!Fuzz::setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
