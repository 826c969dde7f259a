#include "qtcsv/Reader.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

namespace QtCSV {

namespace {

// Bytes read and decoded at a time.
constexpr qint64 CHUNK_BYTES = 64 * 1024;

// UTF-16 and UTF-32 text may hold lone surrogates, which no writer can
// encode: they read as U+FFFD, as malformed UTF-8 does. Checks the text from
// `from` and returns where the next check starts: a high surrogate at the
// end waits for the chunk that may bring its pair.
qsizetype replaceLoneSurrogates(QString &text, qsizetype from, bool last)
{
    const qsizetype size = text.size();
    qsizetype i = from;
    while (i < size) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 == size && !last)
                return i;
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                i += 2;
                continue;
            }
            text[i] = QChar::ReplacementCharacter;
        } else if (c.isLowSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
        ++i;
    }
    return size;
}

} // namespace

// A state machine over the decoded text, fed chunk by chunk; a row goes to
// the processor as soon as it ends.
class Reader::Parser
{
public:
    Parser(QStringView separator, QStringView delimiter, AbstractProcessor &processor)
        : m_separator(separator)
        , m_delimiter(delimiter)
        , m_processor(processor)
        // What the tests at one position look at: a separator, a doubled
        // delimiter, CR CR LF.
        , m_lookahead(qMax<qsizetype>(qMax(separator.size(), 2 * delimiter.size()), 3))
        , m_maxFieldLength(processor.maxFieldLength())
        , m_maxFields(processor.maxFields())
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
                        append(m_delimiter);
                        i += m_delimiter.size();
                    } else {
                        m_inQuotes = false;
                    }
                } else if (c == u'\n' || c == u'\r') {
                    append(u'\n');
                    i += lineEndLength(text, i);
                    ++m_line;
                } else {
                    append(c);
                    ++i;
                }
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                endRow();
                i += lineEndLength(text, i);
                ++m_line;
                m_rowLine = m_line;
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
                append(c);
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

    // LF, CR LF, CR CR LF or a lone CR, at a line end.
    static qsizetype lineEndLength(QStringView text, qsizetype i)
    {
        if (text.at(i) == u'\n')
            return 1;
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(u"\r\r\n"))
            return 3;
        return rest.startsWith(u"\r\n") ? 2 : 1;
    }

    template<typename Text>
    void append(const Text &text)
    {
        if (m_maxFieldLength >= 0 && m_field.size() >= m_maxFieldLength) {
            m_cut = true;
            return;
        }
        m_field += text;
    }

    void endField()
    {
        if (m_maxFields >= 0 && m_row.size() >= m_maxFields)
            m_cut = true;
        else
            m_row.append(m_field);
        m_field.clear();
        m_fieldStarted = false;
    }

    void endRow()
    {
        if (m_rowStarted)
            endField();
        m_processor.m_rowLine = m_rowLine;
        if (m_cut)
            m_processor.rowCut();
        m_stopped = !m_processor.processRowElements(m_row);
        m_row.clear();
        m_rowStarted = false;
        m_cut = false;
    }

    QStringView m_separator;
    QStringView m_delimiter;
    AbstractProcessor &m_processor;
    const qsizetype m_lookahead;
    const qsizetype m_maxFieldLength;
    const qsizetype m_maxFields;
    QStringList m_row;
    QString m_field;
    qsizetype m_line = 1;
    qsizetype m_rowLine = 1;
    bool m_inQuotes = false;
    bool m_fieldStarted = false;
    bool m_rowStarted = false;
    bool m_cut = false;
    bool m_stopped = false;
};

namespace {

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
    // A byte-order mark names the encoding unambiguously; the decoder drops
    // it and keeps a character cut between two chunks for the next one.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(device.peek(4));
    const QStringConverter::Encoding used = marked.value_or(encoding);
    QStringDecoder decoder(used);
    const bool unitsUnchecked = used != QStringConverter::Utf8 && used != QStringConverter::Latin1
        && used != QStringConverter::System;
    Parser parser(separator, textDelimiter, processor);
    QByteArray chunk(CHUNK_BYTES, Qt::Uninitialized);
    QString pending;
    // Where pending is not yet checked for lone surrogates. The parser
    // leaves a tail of a chunk unread, so it never reads past it.
    qsizetype unchecked = 0;
    bool last = false;
    while (!last && !parser.stopped()) {
        if (processor.stopRequested())
            return false;
        const qint64 got = device.read(chunk.data(), chunk.size());
        last = got <= 0;
        if (got > 0)
            pending += decoder.decode(QByteArrayView(chunk.constData(), got));
        if (unitsUnchecked)
            unchecked = replaceLoneSurrogates(pending, unchecked, last);
        const qsizetype taken = parser.parse(pending, last);
        pending.remove(0, taken);
        unchecked = qMax<qsizetype>(0, unchecked - taken);
    }
    parser.finish();
    return !parser.stopped();
}

} // namespace QtCSV
