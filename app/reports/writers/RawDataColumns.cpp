/*
 * Moves columns from source to target by header text, in the given title order, so a table keeps
 * only the columns a page shows.
 */
#include "RawDataColumns.h"

#include <QStandardItemModel>

QList<QString> moveRawDataColumns(QStandardItemModel *source, QStandardItemModel *target,
                                  const QList<QString> &titles)
{
    QList<QString> moved;
    for (const QString &title : titles) {
        int column = 0;
        while (column < source->columnCount()
               && source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() != title)
            ++column;
        if (column == source->columnCount())
            continue;
        // When source has no rows, takeColumn returns no items, so an empty column is inserted to
        // keep target's columns lined up with the returned labels. A title listed twice moves the
        // next column with that header, if one exists.
        const QList<QStandardItem *> items = source->takeColumn(column);
        if (items.isEmpty())
            target->insertColumns(target->columnCount(), 1);
        else
            target->appendColumn(items);
        moved << title;
    }
    target->setHorizontalHeaderLabels(moved);
    return moved;
}
