#pragma once

#include <QLocale>
#include <QModelIndex>
#include <QString>

class QAbstractItemView;

// The cell text of a copy, and the paste of tab-separated clipboard text into
// a view's model.
class CCopyPasteUtils
{
public:
    // Writes the clipboard's cells from the first selected range's top-left
    // cell onwards, among the rows under that range's parent, to the edges
    // of those rows; cells past the edges and over items that are not
    // editable are dropped. One cell
    // arrives with the edit role, several as one batch of the bulk-update
    // roles (begin, continue..., end) in row-then-column order.
    static void pasteFromClipboard(QAbstractItemView *view);
    // A check-box-only cell reads "true" or nothing; otherwise the text the
    // view's delegate shows (its units aside), without group separators.
    static QString toString(const QAbstractItemView &view, int row, int column, const QModelIndex &parent,
                            const QLocale &locale);
};
