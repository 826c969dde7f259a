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

    // The most one row keeps: characters of a field and fields of a row
    // (below 0: no limit). What lies beyond is read past and dropped, and
    // rowCut() is called before the row is handed over, so that one hostile
    // row cannot make the reader hold more than the processor would keep.
    virtual qsizetype maxFieldLength() const { return -1; }
    virtual qsizetype maxFields() const { return -1; }
    virtual void rowCut() {}

    // The line (from 1) on which the row being handed over starts; a field
    // that holds line breaks makes a row span lines.
    qsizetype rowLine() const { return m_rowLine; }

private:
    friend class Reader;
    qsizetype m_rowLine = 0;
};

// Reads delimited text (RFC 4180) into rows of fields.
class Reader
{
public:
    // Reads the device from its position to its end. A field that opens
    // with the text delimiter may hold separators, doubled delimiters and
    // line breaks (read as LF); a delimiter left open runs to the end of
    // the data. LF, CRLF, a lone CR and CR CR LF (a CRLF written again
    // through a text-mode stream) each end a row, mixed as they come; an
    // empty line gives a row without fields; nothing is trimmed. A leading
    // byte-order mark decides the encoding (UTF-8, UTF-16 or UTF-32, either
    // byte order) and is skipped; without one the encoding given is used.
    // An empty delimiter turns quoting off. A device that is not open for
    // reading gives no rows.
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

private:
    class Parser;
};

} // namespace QtCSV
