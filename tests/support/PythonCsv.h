#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace TestSupport {

// The rows of a delimited-text file as Python's csv module reads them (a
// blank line is an empty row): an independent reader for the writers'
// output. False with the reason in error when Python failed or found a
// byte-order mark.
bool readCsvWithPython(const QString &path, QChar delimiter, QList<QStringList> *rows, QString *error);

// The position of the first row from `from` on that is exactly `row`; -1
// when there is none.
qsizetype findRow(const QList<QStringList> &rows, const QStringList &row, qsizetype from = 0);

// The table that starts with the header row at `header`: its rows up to the
// next empty or one-field row.
QList<QStringList> tableAt(const QList<QStringList> &rows, qsizetype header);

} // namespace TestSupport
