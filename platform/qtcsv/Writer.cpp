/*
 * Turns rows into delimited text. RowWriter quotes each field and joins a row with the separator
 * and a newline into a text buffer. It encodes and writes that buffer whenever it reaches the
 * block size, and once more at finish. The first failed encode or write clears m_ok, after which
 * text is dropped and finish returns false. write feeds the header, the rows and the footer in
 * that order.
 */
#include "qtcsv/Writer.h"

#include "qtcsv/StringData.h"

#include <QFileDevice>
#include <QIODevice>
#include <QStringEncoder>

namespace QtCSV {

namespace {

// Encoded text is handed to the device in blocks of about this size.
constexpr qsizetype BLOCK_SIZE = 64 * 1024;

bool needsQuotes(const QString &field, const QString &separator)
{
    return (!separator.isEmpty() && field.contains(separator)) || field.contains(u'"') || field.contains(u'\r')
        || field.contains(u'\n');
}

QString quoted(const QString &field, const QString &delimiter)
{
    QString inner = field;
    // Each delimiter inside is doubled: a"b with the delimiter " becomes "a""b".
    inner.replace(delimiter, delimiter + delimiter);
    return delimiter + inner + delimiter;
}

class RowWriter
{
public:
    RowWriter(QIODevice &device, const QString &separator, const QString &delimiter,
              QStringConverter::Encoding encoding)
        : m_device(device)
        , m_separator(separator)
        , m_delimiter(delimiter)
        , m_encoder(encoding)
    {
    }

    void add(const QStringList &fields)
    {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                m_line += m_separator;
            const QString &field = fields.at(i);
            // With a delimiter every field is wrapped, empty ones too: the fields x and an empty
            // one give "x","".
            if (!m_delimiter.isEmpty())
                m_line += quoted(field, m_delimiter);
            else if (needsQuotes(field, m_separator))
                m_line += quoted(field, QStringLiteral("\""));
            else
                m_line += field;
        }
        m_line += u'\n';
        // Rows collect until the buffer holds a block, so several rows share one encode and write;
        // a single row longer than a block is written whole.
        if (m_line.size() >= BLOCK_SIZE)
            flush();
    }

    bool finish()
    {
        flush();
        if (!m_ok)
            return false;
        // A file holds back what it was given: its errors show on the flush.
        if (auto *file = qobject_cast<QFileDevice *>(&m_device))
            return file->flush() && file->error() == QFileDevice::NoError;
        return true;
    }

private:
    void flush()
    {
        if (m_line.isEmpty() || !m_ok)
            return;
        const QByteArray bytes = m_encoder.encode(m_line);
        m_line.clear();
        // A short write counts as a failure, as do characters the encoding cannot hold.
        if (m_encoder.hasError() || m_device.write(bytes) != bytes.size())
            m_ok = false;
    }

    QIODevice &m_device;
    const QString m_separator;
    const QString m_delimiter;
    QStringEncoder m_encoder;
    QString m_line;
    bool m_ok = true;
};

} // namespace

bool Writer::write(QIODevice &device, const StringData &data, const QString &separator,
                   const QString &textDelimiter, const QStringList &header, const QStringList &footer,
                   QStringConverter::Encoding encoding)
{
    if (!device.isOpen() || !device.isWritable())
        return false;
    RowWriter writer(device, separator, textDelimiter, encoding);
    if (!header.isEmpty())
        writer.add(header);
    // An empty data row is still written, as a bare newline.
    for (const QStringList &row : data.rows())
        writer.add(row);
    if (!footer.isEmpty())
        writer.add(footer);
    return writer.finish();
}

} // namespace QtCSV
