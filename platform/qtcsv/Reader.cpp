#include "qtcsv/Reader.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringView>

namespace QtCSV {

namespace {

// One pass over the decoded text; fields are copied out of it only when a
// field ends.
class Parser
{
public:
    Parser(QStringView text, QStringView separator, QStringView delimiter)
        : m_text(text)
        , m_separator(separator)
        , m_delimiter(delimiter)
    {
    }

    QList<QStringList> parse()
    {
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            const QChar c = m_text.at(i);
            if (m_inQuotes) {
                if (at(i, m_delimiter)) {
                    i += m_delimiter.size();
                    // A doubled delimiter is one literal delimiter.
                    if (at(i, m_delimiter)) {
                        m_field += m_delimiter;
                        i += m_delimiter.size();
                    } else {
                        m_inQuotes = false;
                    }
                } else if (c == u'\r') {
                    m_field += u'\n';
                    i += (i + 1 < size && m_text.at(i + 1) == u'\n') ? 2 : 1;
                } else {
                    m_field += c;
                    ++i;
                }
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                endRow();
                i += (c == u'\r' && i + 1 < size && m_text.at(i + 1) == u'\n') ? 2 : 1;
            } else if (at(i, m_separator)) {
                endField();
                m_rowStarted = true;
                i += m_separator.size();
            } else if (!m_fieldStarted && at(i, m_delimiter)) {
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
        // No final line end, or a delimiter left open: the last row still counts.
        if (m_rowStarted)
            endRow();
        return m_rows;
    }

private:
    bool at(qsizetype i, QStringView token) const
    {
        return !token.isEmpty() && m_text.sliced(i).startsWith(token);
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
        m_rows.append(m_row);
        m_row.clear();
        m_rowStarted = false;
    }

    QStringView m_text;
    QStringView m_separator;
    QStringView m_delimiter;
    QList<QStringList> m_rows;
    QStringList m_row;
    QString m_field;
    bool m_inQuotes = false;
    bool m_fieldStarted = false;
    bool m_rowStarted = false;
};

} // namespace

QList<QStringList> Reader::readToList(QIODevice &device, const QString &separator, const QString &textDelimiter,
                                      QStringConverter::Encoding encoding)
{
    if (!device.isOpen() || !device.isReadable())
        return {};
    // The decoder drops a leading byte-order mark.
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(device.readAll());
    return Parser(text, separator, textDelimiter).parse();
}

} // namespace QtCSV
