/*
 * Locates the start of binary data in a side file by a 16-bit marker, and hands file paths to the
 * XMLFile and TXTResFile parsers, each through a QFile made for that call.
 */
#include "Utils.h"

#include "PBCFile.h"
#include "TXTResFile.h"
#include "XMLFile.h"

#include <QFile>

#include <climits>
#include <cstdio>

namespace {

constexpr short kDataMarker = static_cast<short>(0xFFEB);

} // namespace

bool Utils::ParsePbcFile(QList<unsigned char> &bytes, PBCFile &pbc)
{
    const int start = seekData(bytes);
    if (start < 0) {
        pbc.getSampleBins().clear();
        return false;
    }
    pbc.setSampleBins(bytes, start);
    return true;
}

int Utils::seekData(QList<unsigned char> &bytes)
{
    // Only even offsets are tried, so a marker starting at an odd offset is not found.
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
        // Bytes are read high byte first, so 0x01, 0x02 gives 258; the INT_MAX test keeps the
        // returned offset representable as int.
        if (getShort(bytes.at(at), bytes.at(at + 1)) == kDataMarker && at + 2 <= INT_MAX)
            return static_cast<int>(at + 2);
    }
    std::printf("Failed to locate data starting val %d\n", static_cast<int>(kDataMarker));
    std::fflush(stdout);
    return -1;
}

short Utils::getShort(unsigned char high, unsigned char low)
{
    return static_cast<short>(static_cast<unsigned short>(high * 256 + low));
}

bool Utils::ParseXmlFile(QString path, XMLFile *xml)
{
    if (!xml)
        return false;
    QFile file(path);
    return xml->DoXMLParse(file);
}

bool Utils::ParseTxtFile(QString path, TXTResFile &txt)
{
    QFile file(path);
    return txt.DoTxtResParse(file);
}

bool Utils::ParseVordaneCSV(QString path, TXTResFile &txt)
{
    QFile file(path);
    return txt.DoVordaneCSVParse(file);
}
