#pragma once

#include <QList>
#include <QString>

class QStandardItemModel;

// The raw-data exports' tables reduced to the page's columns: for each title
// in order, the first column of source (from the left) under that title is
// moved, with every role of its cells, to the end of target. A title
// without such a column adds no column. Returns the titles of the moved
// columns, which label target's columns.
QList<QString> moveRawDataColumns(QStandardItemModel *source, QStandardItemModel *target,
                                  const QList<QString> &titles);
