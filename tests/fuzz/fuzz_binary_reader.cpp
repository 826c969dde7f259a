// Fuzz harness of the binary results reader: bytes reach the reader through
// an in-memory policy, as a file would. Whatever the reader accepts must
// save again and read back. Built with clang as a libFuzzer target, and with
// any compiler as a replay of the committed seed corpus (QUORIN_FUZZ_REPLAY).
#include "BinaryFileWriter.h"
#include "BinaryResultsFactory.h"
#include "CAnalytes.h"
#include "CAuditMessage.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CPlateData.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "InfoItem.h"
#include "CInstrumentConfigurationFile.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "FakeSecurityPolicy.h"
#include "FuzzSupport.h"
#include "BuildPaths.h"

#include <QBuffer>
#include <QColor>
#include <QDataStream>
#include <QMap>
#include <QSharedPointer>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The one name every read uses; the fake policy serves whatever bytes were last set for it.
const QUrl FILE_URL = QUrl::fromLocalFile(QStringLiteral("/fuzz/input.quorin"));

QSharedPointer<CTest> read(const QByteArray &bytes)
{
    // Made once per process and reused. setFile replaces the bytes under FILE_URL on each call, so
    // the second read in feed serves the rewritten file instead of the input.
    static const auto policy = QSharedPointer<TestSupport::FakeSecurityPolicy>::create();
    policy->setFile(FILE_URL, bytes);
    BinaryResultsFactory factory;
    // Each read gets the environment's sandboxed instrument and user settings, so setUp must have
    // run first.
    factory.setInstrumentConfigurationFile(Fuzz::environment().instrumentSettings());
    factory.setUserConfigurationFile(Fuzz::environment().userSettings());
    factory.setSecurityPolicy(policy);
    factory.extractResults(FILE_URL);
    // Null when the reader refused the bytes, which feed takes to mean there is nothing to check.
    return factory.result();
}

// False when the reader and the writer disagree: an accepted file that
// does not save again, or whose saved form does not read back.
bool feed(const QByteArray &bytes)
{
    const QSharedPointer<CTest> test = read(bytes);
    // A refused input is a valid outcome, not a failure.
    if (!test)
        return true;
    QByteArray again;
    QBuffer buffer(&again);
    BinaryFileWriter writer(&buffer);
    // Saved with results into an in-memory buffer, the same flag written() passes for the .quorin
    // seeds.
    if (!writer.save(test.data(), true))
        return false;
    return !read(again).isNull();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Aborting is how libFuzzer learns of a broken rule; it then keeps the input as a crash.
    if (!feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}

#ifdef QUORIN_FUZZ_REPLAY

namespace {

QByteArray written(CTest *test, bool results)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    BinaryFileWriter writer(&buffer);
    // The save's result is ignored; whatever the writer put into the buffer is returned.
    writer.save(test, results);
    return bytes;
}

// A record with a matching checksum, before the end record.
QByteArray withRecordBeforeEnd(const QByteArray &file, qint32 id, const QByteArray &body)
{
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << qint32(body.size()) << id;
    stream.writeRawData(body.constData(), int(body.size()));
    stream << qint16(qChecksum(QByteArrayView(body), Qt::ChecksumIso3309));
    // The record is streamed big-endian: a qint32 body size, the qint32 id, the body, then the
    // body's ISO 3309 CRC-16 as a qint16. The last 14 bytes are taken as the end record. For
    // example, a 100-byte file with a 10-byte body becomes its first 86 bytes, the 20-byte record,
    // then the final 14.
    return file.left(file.size() - 14) + record + file.right(14);
}

// The committed seeds: small files of every record kind, and a few damaged
// ones, written by the program itself.
QMap<QString, QByteArray> seeds()
{
    // Every seed test comes from the environment, so seeds() can only run after setUp.
    const auto makeTest = [](bool isTemplate) { return Fuzz::environment().makeTest(isTemplate); };
    QMap<QString, QByteArray> seeds;
    // A test with nothing added, written with results.
    seeds.insert(QStringLiteral("empty.quorin"), written(makeTest(false).data(), true));

    const QSharedPointer<CTest> test = makeTest(false);
    test->setDataSourceName(QStringLiteral("Luminex"));
    test->setDataFileHeader({InfoItem(QStringLiteral("Key"), {QStringLiteral("Value")}, InfoItem::SingleValue),
                             InfoItem(QStringLiteral("Table"),
                                      {QStringLiteral("A"), QStringLiteral("\n"), QStringLiteral("1"),
                                       QStringLiteral("\n")},
                                      InfoItem::Table),
                             InfoItem(QStringLiteral("Notes"), {QStringLiteral("a\nb")}, InfoItem::MultiLine)});
    test->setDataFilePath(QStringLiteral("/data/run.csv"));
    test->setExecutedOn(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    const int analyte = test->analyteList()->add(QStringLiteral("IL-6"));
    test->analyteList()->setUnits(analyte, QStringLiteral("pg/mL"));
    CPlates *plates = test->plateList();
    const int plate = plates->add();
    plates->changePlateSize(plate, CPlateData::Plate96);
    const QDateTime created(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    plates->setCreatedOn(plate, created);
    QList<CWellLocation> standards;
    // Six standard wells: rows 0 and 1 of columns 0 to 2.
    for (int column = 0; column < 3; ++column)
        standards << CWellLocation(0, column) << CWellLocation(1, column);
    plates->groupWells(plate, standards, CGroupData::StandardCurve,
                       CReplicateData(2, CReplicateData::Vertical, 100, CReplicateData::Descending, 3, false),
                       QStringLiteral("Std"));
    plates->groupWells(plate, {CWellLocation(2, 0)}, CGroupData::Control, CReplicateData(), QStringLiteral("Ctrl"));
    plates->groupWells(plate, {CWellLocation(3, 0)}, CGroupData::Unknown, CReplicateData(), QStringLiteral("Unk"));
    for (int column = 0; column < 3; ++column) {
        // Row 0 gets responses 900, 450 and 300 and raw signals 0.5, 1.5 and 2.5.
        plates->setResponse(plate, CWellLocation(0, column), 900.0 / (column + 1), analyte);
        plates->addRawSignalValue(plate, CWellLocation(0, column), QStringLiteral("Signal"), column + 0.5, analyte);
        plates->setRunStatus(plate, CWellLocation(0, column), CWellData::RunWithResults);
    }
    // A raw-signal name that differs from the others only in case, on a well with no response set.
    plates->addRawSignalValue(plate, CWellLocation(1, 1), QStringLiteral("signal"), 2.0, analyte);
    plates->setOutlier(plate, CWellLocation(1, 0), true, analyte);
    plates->setOutlierReason(plate, CWellLocation(1, 0), QStringLiteral("Bubble"), analyte);
    plates->setSampleId(plate, CWellLocation(3, 0), QStringLiteral("S-1"));
    CExperiments *experiments = test->experimentList();
    const int experiment = experiments->add();
    experiments->setExperimentType(experiment, CExperimentData::RelativePotency);
    experiments->setCreatedOn(experiment, created);
    experiments->addStandardCurve(experiment, QStringLiteral("Std"), true);
    experiments->addSampleGroupToCurve(experiment, 0, QStringLiteral("Unk"), QColor(Qt::blue));
    CAuditMessage message;
    message.setUserId(QStringLiteral("user"));
    // An offset of 3600 seconds from UTC, unlike every other time in these seeds, which are all in
    // UTC.
    message.setTime(QDateTime(QDate(2024, 1, 2), QTime(5, 0), Qt::OffsetFromUTC, 3600));
    message.setBefore(1.5);
    message.setAfter(QStringList{QStringLiteral("x")});
    test->logMessage(message);
    // The same message is logged again with a signature, an empty before value and a colour after
    // value, so the log holds a double, a string list, an empty variant and a colour.
    message.setHasSignature(true);
    message.setBefore(QVariant());
    message.setAfter(QColor(Qt::red));
    test->logMessage(message);
    // Kept for the damaged seeds below, which cut or extend this file.
    const QByteArray results = written(test.data(), true);
    seeds.insert(QStringLiteral("results.quorin"), results);
    // The same test written without results.
    seeds.insert(QStringLiteral("layout.template"), written(test.data(), false));

    // A template with no analytes, one plate and a single sample id at well (5, 5), written with
    // results.
    const QSharedPointer<CTest> bare = makeTest(true);
    const int barePlate = bare->plateList()->add();
    bare->plateList()->setCreatedOn(barePlate, created);
    bare->plateList()->setSampleId(barePlate, CWellLocation(5, 5), QStringLiteral("only"));
    seeds.insert(QStringLiteral("no_analytes.template"), written(bare.data(), true));

    // Half the bytes, rounded down: a 1001-byte file keeps its first 500.
    seeds.insert(QStringLiteral("damaged_truncated.quorin"), results.left(results.size() / 2));
    seeds.insert(QStringLiteral("damaged_string_list.quorin"),
                 withRecordBeforeEnd(results, 22,
                                     QByteArray::fromHex("00000004 00000002 00 00000001 0000000A 00 00000002 004B"
                                                         " 00000002 00 00000000 0000000B 00 7FFFFFF0")));
    seeds.insert(QStringLiteral("damaged_user_type.quorin"),
                 withRecordBeforeEnd(results, 28,
                                     QByteArray::fromHex("00000001 00000400 00 0000000E"
                                                         " 4357656C6C4C6F636174696F6E00 00000001 00000001")));

    // A colour whose colour-model byte is beyond Qt's range, in a record the reader
    // skips, before a file's end: refused before Qt reads it.
    const QByteArray empty = written(makeTest(false).data(), true);
    // Appended to the empty test's file rather than the full one.
    seeds.insert(QStringLiteral("damaged_colour_model.quorin"),
                 withRecordBeforeEnd(empty, 77, QByteArray::fromHex("00000001 00000043 00 7F FFFF FFFF 0000 0000 0000")));
    // Cut exactly at a record boundary, before the end record.
    seeds.insert(QStringLiteral("damaged_no_end_record.quorin"), results.left(results.size() - 14));
    // Numbers at the ends of what a double holds.
    seeds.insert(QStringLiteral("extreme_values.quorin"), written(Fuzz::extremeValuesTest().data(), true));
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    // Runs set-up, then feeds the corpus folder's seeds, or the files named on the command line,
    // through feed, handing seeds() to FuzzReplay::run as well.
    return Fuzz::replayMain(argc, argv, BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER)), feed, seeds);
}

#else

// libFuzzer calls this once before any input. Default Options give a core application and the
// environment's own configuration. Every input needs the environment, so a failed set-up stops the
// run.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!Fuzz::setUp(argc, *argv))
        std::abort();
    return 0;
}

#endif
