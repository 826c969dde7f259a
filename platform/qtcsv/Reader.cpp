#include "qtcsv/Reader.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringView>

namespace QtCSV {

namespace {

// Bytes read and decoded at a time.
constexpr qint64 CHUNK_BYTES = 64 * 1024;

// A state machine over the decoded text, fed chunk by chunk; a row goes to
// the processor as soon as it ends.
class Parser
{
public:
    Parser(QStringView separator, QStringView delimiter, AbstractProcessor &processor)
        : m_separator(separator)
        , m_delimiter(delimiter)
        , m_processor(processor)
        // What the tests at one position look at: a separator, a doubled
        // delimiter, CR LF.
        , m_lookahead(qMax<qsizetype>(qMax(separator.size(), 2 * delimiter.size()), 2))
    {
    }

    // Parses text from its start and returns how much of it was taken. Unless
    // it is the last chunk, a tail shorter than the longest token is left for
    // the next call, to be read with what follows it.
    qsizetype parse(QStringView text, bool last)
    {
        const qsizetype size = text.size();
        const qsizetype safeEnd = last ? size : size - m_lookahead;
        qsizetype i = 0;
        while (i < safeEnd && !m_stopped) {
            const QChar c = text.at(i);
            if (m_inQuotes) {
                if (at(text, i, m_delimiter)) {
                    i += m_delimiter.size();
                    // A doubled delimiter is one literal delimiter.
                    if (at(text, i, m_delimiter)) {
                        m_field += m_delimiter;
                        i += m_delimiter.size();
                    } else {
                        m_inQuotes = false;
                    }
                } else if (c == u'\r') {
                    m_field += u'\n';
                    i += (i + 1 < size && text.at(i + 1) == u'\n') ? 2 : 1;
                } else {
                    m_field += c;
                    ++i;
                }
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                endRow();
                i += (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ? 2 : 1;
            } else if (at(text, i, m_separator)) {
                endField();
                m_rowStarted = true;
                i += m_separator.size();
            } else if (!m_fieldStarted && at(text, i, m_delimiter)) {
                m_inQuotes = true;
                m_fieldStarted = true;
                m_rowStarted = true;
                i += m_delimiter.size();
            } else {
                // Text after a closing delimiter is kept as it stands.
                m_field += c;
                m_fieldStarted = true;
                m_rowStarted = true;
                ++i;
            }
        }
        return qMin(i, size);
    }

    // No final line end, or a delimiter left open: the last row still counts.
    void finish()
    {
        if (m_rowStarted && !m_stopped)
            endRow();
    }

    bool stopped() const { return m_stopped; }

private:
    static bool at(QStringView text, qsizetype i, QStringView token)
    {
        return !token.isEmpty() && text.sliced(i).startsWith(token);
    }

    void endField()
    {
        m_row.append(m_field);
        m_field.clear();
        m_fieldStarted = false;
    }

    void endRow()
    {
        if (m_rowStarted)
            endField();
        m_stopped = !m_processor.processRowElements(m_row);
        m_row.clear();
        m_rowStarted = false;
    }

    QStringView m_separator;
    QStringView m_delimiter;
    AbstractProcessor &m_processor;
    const qsizetype m_lookahead;
    QStringList m_row;
    QString m_field;
    bool m_inQuotes = false;
    bool m_fieldStarted = false;
    bool m_rowStarted = false;
    bool m_stopped = false;
};

class ListCollector : public AbstractProcessor
{
public:
    bool processRowElements(const QList<QString> &elements) override
    {
        rows.append(elements);
        return true;
    }

    QList<QStringList> rows;
};

} // namespace

QList<QStringList> Reader::readToList(QIODevice &device, const QString &separator, const QString &textDelimiter,
                                      QStringConverter::Encoding encoding)
{
    ListCollector collector;
    readToProcessor(device, collector, separator, textDelimiter, encoding);
    return collector.rows;
}

bool Reader::readToProcessor(QIODevice &device, AbstractProcessor &processor, const QString &separator,
                             const QString &textDelimiter, QStringConverter::Encoding encoding)
{
    if (!device.isOpen() || !device.isReadable())
        return false;
    // The decoder drops a leading byte-order mark and keeps a character cut
    // between two chunks for the next one.
    QStringDecoder decoder(encoding);
    Parser parser(separator, textDelimiter, processor);
    QByteArray chunk(CHUNK_BYTES, Qt::Uninitialized);
    QString pending;
    bool last = false;
    while (!last && !parser.stopped()) {
        if (processor.stopRequested())
            return false;
        const qint64 got = device.read(chunk.data(), chunk.size());
        last = got <= 0;
        if (got > 0)
            pending += decoder.decode(QByteArrayView(chunk.constData(), got));
        pending.remove(0, parser.parse(pending, last));
    }
    parser.finish();
    return !parser.stopped();
}

} // namespace QtCSV
