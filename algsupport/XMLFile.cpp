#include "XMLFile.h"

#include "LegacyReaderOutput.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// A streaming pass that only counts nesting: stops at the first element
// below the limit. Malformed XML is left to the DOM parser to report.
bool nestsTooDeep(const QByteArray &bytes, int limit)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > limit)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

XMLFile::~XMLFile() = default;

bool XMLFile::DoXMLParse(QFile &file)
{
    // An unreadable or malformed file is a failure, not an empty scan.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
        legacyWriteLine(QStringLiteral("Failed to open the file: ") + file.fileName());
        return false;
    }
    m_doc = QDomDocument();
    // read() sets aside as much as it is asked for: ask for what the file
    // holds, and one byte past the cap at most.
    const qint64 wanted = file.isSequential() ? MAX_FILE_BYTES + 1
                                              : qMin<qint64>(MAX_FILE_BYTES + 1, file.bytesAvailable() + 1);
    const QByteArray bytes = file.read(wanted);
    if (bytes.size() > MAX_FILE_BYTES || nestsTooDeep(bytes, MAX_ELEMENT_DEPTH) || !m_doc.setContent(bytes)) {
        m_doc = QDomDocument();
        legacyWriteLine(QStringLiteral("Failed to open the file: ") + file.fileName());
        return false;
    }

    QString encoded;
    const QDomElement root = m_doc.documentElement();
    // The export's children are read up to the first node that is not an element.
    for (QDomNode node = root.firstChild(); !node.isNull() && node.isElement(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.tagName() == QLatin1String("RawData")) {
            const QDomElement data = element.firstChildElement();
            if (data.tagName() != QLatin1String("EncodedRawData")) {
                legacyWriteLine(QStringLiteral("Failed to find EncodedRawData tag from file ") + file.fileName());
                return false;
            }
            encoded = data.firstChild().nodeValue();
        } else if (element.tagName() == QLatin1String("DataEvaluationInput")) {
            for (QDomElement child = element.firstChild().toElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (child.tagName() != QLatin1String("MeasurementParameters"))
                    continue;
                if (child.hasAttribute(QStringLiteral("Temperature")))
                    m_temperature = child.attribute(QStringLiteral("Temperature")).trimmed().toDouble();
                if (child.hasAttribute(QStringLiteral("AttenuationFactor")))
                    m_attenuationFactor = child.attribute(QStringLiteral("AttenuationFactor")).trimmed().toDouble();
            }
        }
    }

    // Characters outside the base64 alphabet are skipped by the default mode.
    QByteArray decoded = QByteArray::fromBase64(encoded.toLatin1());
    setSampleBins(decoded);
    return true;
}

void XMLFile::setSampleBins(QByteArray &bytes)
{
    m_sampleBins.clear();
    const qsizetype count = bytes.size() / 2;
    m_sampleBins.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto low = static_cast<unsigned char>(bytes.at(2 * i));
        const auto high = static_cast<unsigned char>(bytes.at(2 * i + 1));
        m_sampleBins.append(static_cast<unsigned short>(low + 256 * high));
    }
}
