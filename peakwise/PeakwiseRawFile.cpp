/*
 * Reads a .pbc raw well file into memory, parses it into sample bins, and runs noise estimation,
 * defect detection and molecule detection on those bins before handing the bins back. A path
 * without ".pbc" returns 0 with every output list cleared. Failing to open, size, read or parse
 * the file returns -1. A failed detection step is only printed, and the call still returns 0 with
 * bins set. deThreshold and dePhotons are written only when all three steps run; levels and
 * positions always come back cleared.
 */
#include "Peakwise.h"

#include "PBCFile.h"
#include "Utils.h"

#include <QFile>

#include <cstdio>
#include <sys/types.h>

namespace {

const char *const kModule = "Peakwise";

// A 10-second well is about 4 MB; anything far larger is not a raw file.
constexpr long long kMaximumFileSize = 256LL * 1024 * 1024;

// The format must hold exactly one %s, which is filled with kModule; stdout is flushed so the
// message appears at once.
void print(const char *format)
{
    std::printf(format, kModule);
    std::fflush(stdout);
}

void print(const char *format, const QByteArray &path)
{
    std::printf(format, kModule, path.constData());
    std::fflush(stdout);
}

} // namespace

int Peakwise::processBrantixRawFile(const QString &path, QList<ushort> &bins, double &, QList<double> &levels,
                                    double &deThreshold, double &, double &dePhotons, QList<int> &positions,
                                    double &)
{
    // This is a case-insensitive substring test, so ".pbc" anywhere in the path passes.
    if (!path.contains(QLatin1String(".pbc"), Qt::CaseInsensitive)) {
        bins.clear();
        levels.clear();
        positions.clear();
        return 0;
    }

    const QByteArray localPath = QFile::encodeName(path);
    FILE *file = std::fopen(localPath.constData(), "rb");
    if (!file) {
        print("%s: Failed to open file %s\n", localPath);
        return -1;
    }

    // size stays -1 when the seek to the end fails, and the check below treats that as a read
    // error.
    long long size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = static_cast<long long>(ftello(file));
    long long read = 0;
    QList<unsigned char> bytes;
    // The size limit is checked before resizing, so an oversized file allocates nothing.
    if (size >= 0 && size <= kMaximumFileSize && fseeko(file, 0, SEEK_SET) == 0) {
        bytes.resize(qsizetype(size));
        read = static_cast<long long>(std::fread(bytes.data(), 1, std::size_t(size), file));
    }
    if (size < 0 || size > kMaximumFileSize || read != size) {
        std::printf("%s: Read error: read %lld, bytes %lld of file %s\n", kModule, size, read, localPath.constData());
        std::fflush(stdout);
        std::fclose(file);
        return -1;
    }

    PBCFile record;
    // A parse that yields no bins counts as a failure.
    if (!Utils().ParsePbcFile(bytes, record) || record.getSampleBins().isEmpty()) {
        print("%s: Failed to parse the pbc file %s\n", localPath);
        std::fclose(file);
        return -1;
    }

    const QList<ushort> sampleBins = record.getSampleBins();
    DetectedDefects defects;
    QList<double> noiseLevels;
    QList<int> eventPositions;
    QList<double> thresholds;
    double noise = 0.0;
    double noiseSD = 0.0;
    // Before initialize there are no scan parameters: the estimate fails.
    if (!params || estimateNoiseLevel(sampleBins, WellSample, noise, noiseSD, noiseLevels) != 0) {
        print("%s: failed to estimate noise level\n");
        print("%s: failed to detecMolecules\n");
    } else if (detectDefects(sampleBins, noise, defects) != 0) {
        print("%s: failed to detecMolecules\n");
    } else {
        double deCount = 0.0;
        double epPhotons = 0.0;
        detectMolecules(sampleBins, defects, noiseLevels, noise, deCount, dePhotons, epPhotons, eventPositions,
                        deThreshold, thresholds);
    }

    // bins receives the sample bins even when detection failed.
    bins = sampleBins;
    levels.clear();
    positions.clear();
    std::fclose(file);
    return 0;
}
