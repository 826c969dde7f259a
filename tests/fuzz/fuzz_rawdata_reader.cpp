// Fuzz harness of the raw-data file reader: bytes go to a temporary file,
// which is opened and walked every way the importer walks it (header,
// records, skips, a record by index). Nothing may crash, hang or claim
// success for a record it could not read. Built with clang as a libFuzzer
// target, and with any compiler as a replay of the committed seed corpus
// (QUORIN_FUZZ_REPLAY).
#include "CRawDataBinaryFile.h"
#include "FuzzSupport.h"
#include "SyntheticDxd.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

// No file holds more records than this many bytes could: each takes more
// than its 8-byte length.
bool walk(const QString &path, qint64 size)
{
    CRawDataBinaryFile file;
    if (!file.open(path, CRawDataBinaryFile::Read))
        return file.lastError() >= 1 && file.lastError() <= 9 && !file.isOpen();
    QStringList header;
    file.getHeader(header);
    const qint64 most = size / 9 + 1;
    QStringList lines;
    CFileWellResult record;
    qint64 read = 0;
    while (file.readResult(lines, record)) {
        if (++read > most)
            return false;
    }
    if (file.lastError() < 2 || file.lastError() > 9)
        return false;
    if (!file.goto1stResult())
        return false;
    qint64 skipped = 0;
    while (file.skipResult()) {
        if (++skipped > most)
            return false;
    }
    // Skipping needs only the lengths, so it gets at least as far as reading.
    if (skipped < read)
        return false;
    file.readNthResult(int(qMin<qint64>(read, 3)), lines, record);
    file.close();
    return file.lastError() == 0;
}

bool feed(const QByteArray &bytes)
{
    const QString path = QDir(Fuzz::environment().folder()).filePath(QStringLiteral("input.dxd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return walk(path, bytes.size());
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

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The committed seeds: small synthetic runs written by the program, and
// damaged copies of them.
QMap<QString, QByteArray> seeds()
{
    QTemporaryDir scratch;
    TestSupport::SyntheticRunSpec spec;
    spec.wells = 3;
    spec.seconds = 0.002;
    spec.includeTemplate = false;
    spec.extraHeaderLines = {QStringLiteral("SerialNumber: SN-FUZZ"), QStringLiteral("Template: <Test/>")};
    const QString runPath = scratch.filePath(QStringLiteral("run.dxd"));
    if (!TestSupport::writeSyntheticDxd(runPath, spec))
        return {};
    const QByteArray run = fileBytes(runPath);

    TestSupport::SyntheticRunSpec none = spec;
    none.wells = 0;
    const QString emptyPath = scratch.filePath(QStringLiteral("empty.dxd"));
    if (!TestSupport::writeSyntheticDxd(emptyPath, none))
        return {};
    const QByteArray empty = fileBytes(emptyPath);
    const qsizetype firstRecord = empty.size();

    QMap<QString, QByteArray> seeds;
    seeds.insert(QStringLiteral("run.dxd"), run);
    seeds.insert(QStringLiteral("no_records.dxd"), empty);
    seeds.insert(QStringLiteral("damaged_truncated.dxd"), run.left(run.size() - 17));
    QByteArray lines = run;
    qToBigEndian<quint32>(0xFFFFFFF0u, lines.data() + 48);
    seeds.insert(QStringLiteral("damaged_line_count.dxd"), lines);
    QByteArray length = run;
    qToBigEndian<qint64>(7, length.data() + firstRecord);
    seeds.insert(QStringLiteral("damaged_length.dxd"), length);
    QByteArray flipped = run;
    flipped[run.size() - 40] = char(flipped.at(run.size() - 40) ^ 0x5A);
    seeds.insert(QStringLiteral("damaged_flip.dxd"), flipped);
    QByteArray version = run;
    qToBigEndian<qint32>(6, version.data() + 44);
    seeds.insert(QStringLiteral("damaged_version.dxd"), version);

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
