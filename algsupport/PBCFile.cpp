/*
 * Holds one scan's photon-count bins, cut from raw file bytes into 4-byte records.
 */
#include "PBCFile.h"

#include "Utils.h"

PBCFile::~PBCFile() = default;

void PBCFile::setSampleBins(QList<unsigned char> &bytes, int dataStart)
{
    // Old bins are dropped even when the start is negative.
    m_sampleBins.clear();
    if (dataStart < 0)
        return;
    // Signed on purpose: a start within the last two bytes gives no records.
    const qsizetype records = (bytes.size() - dataStart - 2) / 4;
    if (records <= 0)
        return;
    Utils utils;
    m_sampleBins.reserve(records);
    for (qsizetype i = 0; i < records; ++i) {
        const qsizetype at = dataStart + 4 * i;
        m_sampleBins.append(static_cast<unsigned short>(utils.getShort(bytes.at(at), bytes.at(at + 1))));
    }
}

QList<unsigned short> &PBCFile::getSampleBins()
{
    return m_sampleBins;
}

QString PBCFile::getComments()
{
    return m_comments;
}
