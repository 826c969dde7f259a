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

} // namespace TestSupport
