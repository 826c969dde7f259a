#pragma once

#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

class QIODevice;

namespace QtCSV {

// Reads delimited text (RFC 4180) into rows of fields.
class Reader
{
public:
    // Reads the device from its position to its end. A field that opens
    // with the text delimiter may hold separators, doubled delimiters and
    // line breaks (read as LF); a delimiter left open runs to the end of
    // the data. LF, CRLF and a lone CR end a row; an empty line gives a row
    // without fields; a leading byte-order mark is skipped; nothing is
    // trimmed. An empty delimiter turns quoting off. A device that is not
    // open for reading gives no rows.
    static QList<QStringList> readToList(QIODevice &device, const QString &separator = QStringLiteral(","),
                                         const QString &textDelimiter = QStringLiteral("\""),
                                         QStringConverter::Encoding encoding = QStringConverter::Utf8);
};

} // namespace QtCSV
