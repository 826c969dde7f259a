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

qsizetype StringData::rowCount() const
{
    return m_rows.size();
}

QStringList StringData::rowValues(qsizetype row) const
{
    return m_rows.value(row);
}

const QList<QStringList> &StringData::rows() const
{
    return m_rows;
}

} // namespace QtCSV
