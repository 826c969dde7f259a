// Fuzz harness of the reader of copied wells (the "CopyWells" clipboard
// format, which any program can put on the clipboard). Whatever the bytes,
// the reader ends, keeps at most 384 pairs, reads nothing from an oversized
// payload, keeps only values a well can hold, and what it keeps writes out
// and reads back the same. Built with
// clang as a libFuzzer target, and with any compiler as a replay of the
// committed seeds (QUORIN_FUZZ_REPLAY).
#include "CGroupData.h"
#include "CopiedWells.h"
#include "FuzzReplay.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameEntries(const QList<CopiedWells::Entry> &a, const QList<CopiedWells::Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).offset != b.at(i).offset || !(a.at(i).well == b.at(i).well))
            return false;
    }
    return true;
}

// False when the reader broke one of the rules above.
bool feed(const QByteArray &bytes)
{
    const QList<CopiedWells::Entry> entries = CopiedWells::read(bytes);
    if (entries.size() > CopiedWells::MAX_WELLS)
        return false;
    if (bytes.size() > CopiedWells::MAX_PAYLOAD_BYTES && !entries.isEmpty())
        return false;
    QList<QPoint> offsets;
    QList<CWellData> wells;
    for (const CopiedWells::Entry &entry : entries) {
        const int type = entry.well.group().type();
        if (type < CGroupData::StandardCurve || type > CGroupData::Blank)
            return false;
        // Only values a well can hold: what is kept compares equal after a
        // round trip (a NaN never would).
        const QMap<int, double> concentrations = entry.well.expectedConcentrations();
        for (double value : concentrations) {
            if (!std::isfinite(value))
                return false;
        }
        const QMap<int, double> dilutions = entry.well.dilutionFactors();
        for (double value : dilutions) {
            if (!std::isfinite(value) || !(value > 0.0))
                return false;
        }
        offsets << entry.offset;
        wells << entry.well;
    }
    return entries.isEmpty() || sameEntries(CopiedWells::read(CopiedWells::write(offsets, wells)), entries);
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

CWellData well(CGroupData::GroupType type, const QString &name, const QString &sampleId)
{
    CWellData result;
    CGroupData group(type);
    group.setName(name);
    result.setGroup(group);
    result.setSampleID(sampleId);
    result.setReplicateGroup(type == CGroupData::Blank ? 0 : 2);
    result.setExpectedConcentrations({{1, 1000.0}, {2, 250.5}});
    result.setDilutionFactors({{1, 4.0}});
    return result;
}

QByteArray streamed(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    write(stream);
    return bytes;
}

// Copies as the plate map writes them, and a few damaged ones.
QMap<QString, QByteArray> seeds()
{
    const CWellData standard = well(CGroupData::StandardCurve, QStringLiteral("Std"), QStringLiteral("S-1"));
    const CWellData unknown = well(CGroupData::Unknown, QStringLiteral("Unk"), QStringLiteral("U-1"));
    const CWellData blank = well(CGroupData::Blank, QString(), QString());
    const QByteArray block = CopiedWells::write({QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)},
                                                {standard, standard, unknown, blank});
    QMap<QString, QByteArray> seeds;
    seeds.insert(QStringLiteral("block.bin"), block);
    seeds.insert(QStringLiteral("one_well.bin"), CopiedWells::write({QPoint(0, 0)}, {unknown}));
    seeds.insert(QStringLiteral("negative_offsets.bin"),
                 CopiedWells::write({QPoint(0, 0), QPoint(-3, -1), QPoint(23, 15)}, {standard, unknown, blank}));
    seeds.insert(QStringLiteral("empty_lists.bin"), CopiedWells::write({}, {}));
    seeds.insert(QStringLiteral("truncated.bin"), block.left(block.size() / 2));
    seeds.insert(QStringLiteral("not_a_map.bin"), streamed([](QDataStream &s) { s << QVariant(42); }));
    seeds.insert(QStringLiteral("huge_count.bin"), streamed([](QDataStream &s) {
        s << quint32(QMetaType::QVariantMap) << qint8(0) << quint32(1) << QStringLiteral("points")
          << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xFFFFFFF0);
    }));
    CWellData odd = unknown;
    odd.setExpectedConcentrations({{1, std::nan("")}, {2, -HUGE_VAL}, {3, 12.5}});
    odd.setDilutionFactors({{1, 0.0}, {2, -4.0}, {3, HUGE_VAL}, {4, 8.0}});
    seeds.insert(QStringLiteral("values_no_well_holds.bin"), CopiedWells::write({QPoint(0, 0)}, {odd}));
    seeds.insert(QStringLiteral("mixed_entries.bin"), streamed([&](QDataStream &s) {
        QVariantMap map;
        map.insert(QStringLiteral("points"), QVariantList{QPoint(0, 0), QStringLiteral("x"), 7, QPointF(1, 1)});
        map.insert(QStringLiteral("wells"), QVariantList{QVariant::fromValue(standard), QVariant::fromValue(unknown),
                                                         3.5, QVariant::fromValue(blank)});
        s << QVariant(map);
    }));
    return seeds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString corpus = BuildPaths::sourcePath(QStringLiteral(QUORIN_FUZZ_CORPUS_FOLDER));
    return FuzzReplay::run(QCoreApplication::arguments().mid(1), corpus, feed, seeds);
}

#endif
