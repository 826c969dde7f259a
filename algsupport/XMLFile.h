#pragma once

#include "algsupport_global.h"

#include <QDomDocument>
#include <QList>

class QByteArray;
class QFile;

// The raw-data XML export of one well scan: the base64-encoded bins and the
// measurement parameters, filled by DoXMLParse.
class ALGSUPPORT_EXPORT XMLFile
{
public:
    virtual ~XMLFile();

    // False, with a message on stdout, for a file that cannot be read as XML
    // and for a "RawData" element without "EncodedRawData".
    bool DoXMLParse(QFile &file);
    // Little-endian 16-bit bins; an odd last byte is ignored.
    void setSampleBins(QByteArray &bytes);

    QList<unsigned short> m_sampleBins;
    double m_temperature = 0.0;
    double m_attenuationFactor = 0.0;
    QDomDocument m_doc;
};
