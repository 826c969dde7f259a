/*
 * Turns a view's model and selection into separator-delimited text. copy() writes one header line
 * from the top-level horizontal header labels. For each top-level row it then calls
 * recurseAppendRow(), which starts a new line, writes the row's wanted cells through
 * CCopyPasteUtils::toString, and recurses into the children of the row's first column.
 * isColumnHidden() asks only tree and table views; any other view reports every column as shown.
 * recurseAppendRow reads m_view's model and selection model unchecked, relying on copy() having
 * checked them first.
 */
#include "ViewCopier.h"

#include "CCopyPasteUtils.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

ViewCopier::ViewCopier(const QAbstractItemView *view)
    : m_view(view)
{
}

void ViewCopier::setView(const QAbstractItemView *view)
{
    m_view = view;
}

bool ViewCopier::isColumnHidden(int column) const
{
    if (const auto *tree = qobject_cast<const QTreeView *>(m_view))
        return tree->isColumnHidden(column);
    if (const auto *table = qobject_cast<const QTableView *>(m_view))
        return table->isColumnHidden(column);
    return false;
}

QString ViewCopier::copy(bool includeHidden, bool copyAll, const QString &separator, const QLocale &locale) const
{
    const QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    const QItemSelectionModel *selection = m_view ? m_view->selectionModel() : nullptr;
    // With no model or selection model there is nothing to read; with an empty selection, text
    // comes only when copyAll is set.
    if (!model || !selection)
        return QString();
    if (selection->selection().isEmpty() && !copyAll)
        return QString();

    QString text;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The header line is written inside the first iteration, so an empty model gives no header
        // at all.
        if (row == 0) {
            const int columns = model->columnCount();
            for (int column = 0; column < columns; ++column) {
                // isColumnSelected against the root is true only for a whole column selected at
                // top level; a partly selected column gets no label unless copyAll is set.
                if (!(selection->isColumnSelected(column, QModelIndex()) || copyAll))
                    continue;
                // Hidden columns need includeHidden whatever copyAll says.
                if (isColumnHidden(column) && !includeHidden)
                    continue;
                // An empty label, or one ending in the separator, swallows the
                // separator before the next label.
                if (!text.isEmpty() && !text.endsWith(separator))
                    text += separator;
                text += model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            }
        }
        // Top-level rows use the invalid root index as parent.
        recurseAppendRow(includeHidden, copyAll, separator, locale, text, row, QModelIndex());
    }
    return text;
}

void ViewCopier::recurseAppendRow(bool includeHidden, bool copyAll, const QString &separator,
                                  const QLocale &locale, QString &text, int row, const QModelIndex &parent) const
{
    const QAbstractItemModel *model = m_view->model();
    const QItemSelectionModel *selection = m_view->selectionModel();
    // The endsWith check keeps a row that wrote nothing from leaving a blank line. For example,
    // with rows 0 and 2 selected, the output is header, row 0, row 2: three lines, with no empty
    // line for row 1.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');

    int written = 0;
    const int columns = model->columnCount(parent);
    for (int column = 0; column < columns; ++column) {
        const QModelIndex cell = model->index(row, column, parent);
        const bool wanted = (selection->isSelected(cell) && !isColumnHidden(column)) || (includeHidden && copyAll);
        if (!wanted)
            continue;
        // written counts this row's cells, so separators fall only between cells, never before the
        // first.
        if (written > 0)
            text += separator;
        text += CCopyPasteUtils::toString(*m_view, row, column, parent, locale);
        ++written;
    }

    // Children hang off column 0. rowCount is re-read on each pass, and a model that reports no
    // children ends the recursion at once.
    const QModelIndex first = model->index(row, 0, parent);
    for (int child = 0; child < model->rowCount(first); ++child)
        recurseAppendRow(includeHidden, copyAll, separator, locale, text, child, first);
}
