#pragma once

#include <QString>
#include <QStringConverter>
#include <QStringList>

class QIODevice;

namespace QtCSV {

class StringData;

// Writes rows of fields as delimited text.
class Writer
{
public:
    // Writes the header row (when not empty), the data rows and the footer
    // row (when not empty), each ended by "\n" (open the device in Text mode
    // for the platform's line ends), without a byte-order mark. A non-empty
    // text delimiter wraps every field and doubles the delimiters inside
    // it. An empty one wraps in double quotes only the fields that hold the
    // separator, a double quote, CR or LF, doubling their quotes. False when
    // the device is not writable or any write fails, including the final
    // flush of a file.
    static bool write(QIODevice &device, const StringData &data, const QString &separator = QStringLiteral(","),
                      const QString &textDelimiter = QStringLiteral("\""), const QStringList &header = {},
                      const QStringList &footer = {},
                      QStringConverter::Encoding encoding = QStringConverter::Utf8);
};

} // namespace QtCSV
