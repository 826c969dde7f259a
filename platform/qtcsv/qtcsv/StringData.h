#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace QtCSV {

// The rows of a delimited-text file being built, in order; a row is a list
// of fields and may be empty. A plain value type.
class StringData
{
public:
    void addRow(const QStringList &fields);
    // A row of one field.
    void addRow(const QString &field);
    void addEmptyRow();
    bool isEmpty() const;

    // What the writer writes, in order.
    const QList<QStringList> &rows() const;

private:
    QList<QStringList> m_rows;
};

} // namespace QtCSV
