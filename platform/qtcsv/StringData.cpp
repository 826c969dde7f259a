/*
 * Keeps the rows in the order added; a single string becomes a one-field row, and addEmptyRow adds
 * a row with no fields.
 */
#include "qtcsv/StringData.h"

namespace QtCSV {

void StringData::addRow(const QStringList &fields)
{
    m_rows.append(fields);
}

void StringData::addRow(const QString &field)
{
    m_rows.append(QStringList{field});
}

void StringData::addEmptyRow()
{
    m_rows.append(QStringList());
}

bool StringData::isEmpty() const
{
    return m_rows.isEmpty();
}

const QList<QStringList> &StringData::rows() const
{
    return m_rows;
}

} // namespace QtCSV
