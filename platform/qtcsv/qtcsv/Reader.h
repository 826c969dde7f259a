#pragma once

#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

class QIODevice;

namespace QtCSV {

// Takes the rows of a read one at a time, as they are parsed.
class AbstractProcessor
{
public:
    virtual ~AbstractProcessor() = default;

    // One row, in file order; false stops the read.
    virtual bool processRowElements(const QList<QString> &elements) = 0;
    // Asked between chunks of the input too, so that a read stops soon even
    // inside one long row; true stops it.
    virtual bool stopRequested() const { return false; }
};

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

    // The rows readToList gives, handed to the processor one at a time: the
    // device is read and decoded in small chunks, so no more than the row
    // being parsed is held. False when the device is not open for reading
    // or the processor stopped the read.
    static bool readToProcessor(QIODevice &device, AbstractProcessor &processor,
                                const QString &separator = QStringLiteral(","),
                                const QString &textDelimiter = QStringLiteral("\""),
                                QStringConverter::Encoding encoding = QStringConverter::Utf8);
};

} // namespace QtCSV
