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

    // A scan export holds a few levels of elements and some hundred
    // kilobytes of base64 text. The DOM of a deeper or bigger file would
    // take the reader minutes and gigabytes, so such a file is refused
    // before the DOM is built.
    static constexpr qint64 MAX_FILE_BYTES = 32 * 1024 * 1024;
    static constexpr int MAX_ELEMENT_DEPTH = 256;

    // False, with a message on stdout, for a file that cannot be read as XML,
    // one above the size or depth limit and for a "RawData" element without
    // "EncodedRawData".
    bool DoXMLParse(QFile &file);
    // Little-endian 16-bit bins; an odd last byte is ignored.
    void setSampleBins(QByteArray &bytes);

    QList<unsigned short> m_sampleBins;
    double m_temperature = 0.0;
    double m_attenuationFactor = 0.0;
    QDomDocument m_doc;
};
