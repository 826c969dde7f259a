/*
 * Packs parsed rows into one string and rebuilds them only when read. append writes each row as a
 * sequence of counts: its line, its cell count, then each cell's length followed by the cell's
 * characters. rowAt reads that sequence back from a given position and reports where the next row
 * begins. The Iterator keeps that position and caches one decoded row for peekNext, so next
 * decodes a row only if it was not peeked first.
 */
#include "XPonentCsvRows.h"

#include <utility>

namespace {

// A count takes one character per 15 bits; the top bit marks that more follow.
constexpr char16_t MORE = 0x8000;
constexpr char16_t BITS = 0x7FFF;

} // namespace

// The low 15 bits are written first. For example, 40000 is written as 0x8000|7232 followed by 1,
// and countAt rebuilds it as 7232 + (1 << 15).
void XPonentCsvRows::appendCount(qsizetype count)
{
    while (count > BITS) {
        m_text.append(QChar(char16_t(MORE | (count & BITS))));
        count >>= 15;
    }
    m_text.append(QChar(char16_t(count)));
}

// position must point at a count written by appendCount; it is advanced past that count.
qsizetype XPonentCsvRows::countAt(qsizetype &position) const
{
    qsizetype count = 0;
    int shift = 0;
    char16_t unit = 0;
    do {
        unit = m_text.at(position++).unicode();
        count |= qsizetype(unit & BITS) << shift;
        shift += 15;
    } while (unit & MORE);
    return count;
}

void XPonentCsvRows::append(const QList<QString> &row, qsizetype line)
{
    appendCount(line);
    appendCount(row.size());
    for (const QString &cell : row) {
        appendCount(cell.size());
        m_text.append(cell);
    }
}

// position must be the start of a row; *end receives the start of the next row, or the text's size
// after the last one.
QList<QString> XPonentCsvRows::rowAt(qsizetype position, qsizetype *line, qsizetype *end) const
{
    *line = countAt(position);
    const qsizetype cells = countAt(position);
    QList<QString> row;
    row.reserve(cells);
    for (qsizetype i = 0; i < cells; ++i) {
        const qsizetype length = countAt(position);
        row.append(QStringView(m_text).sliced(position, length).toString());
        position += length;
    }
    *end = position;
    return row;
}

XPonentCsvRows::Iterator::Iterator(const XPonentCsvRows &rows, const std::atomic<bool> *stop)
    : m_rows(&rows)
    , m_stop(stop)
{
}

bool XPonentCsvRows::Iterator::hasNext() const
{
    // A set stop flag ends the walk even if rows remain.
    return m_position < m_rows->m_text.size() && !(m_stop && m_stop->load(std::memory_order_relaxed));
}

QList<QString> XPonentCsvRows::Iterator::next()
{
    // A row already decoded by peekNext is reused instead of being decoded again.
    if (m_peekedEnd < 0)
        peekNext();
    m_position = m_peekedEnd;
    m_line = m_peekedLine;
    m_peekedEnd = -1;
    return std::exchange(m_peeked, {});
}

QList<QString> XPonentCsvRows::Iterator::peekNext() const
{
    if (m_peekedEnd < 0)
        m_peeked = m_rows->rowAt(m_position, &m_peekedLine, &m_peekedEnd);
    return m_peeked;
}

void XPonentCsvRows::Iterator::toFront()
{
    m_position = 0;
    m_line = 0;
    m_peekedEnd = -1;
    m_peeked.clear();
}
