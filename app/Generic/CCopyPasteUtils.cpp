/*
 * Turns model cells into clipboard text, and pastes tab-separated clipboard text into a view's
 * model. toString renders a cell as the view's styled delegate would, without group separators,
 * and renders a cell that has only a check box as "true" or empty. pasteFromClipboard lays the
 * clipboard grid from the top-left of the first selection range and keeps only editable target
 * cells. It writes one cell with EditRole, or several with bulk-update roles that mark the first
 * and last write.
 */
#include "CCopyPasteUtils.h"

#include "CUserRoles.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMap>
#include <QStyledItemDelegate>

QString CCopyPasteUtils::toString(const QAbstractItemView &view, int row, int column, const QModelIndex &parent,
                                  const QLocale &locale)
{
    const QAbstractItemModel *model = view.model();
    if (!model)
        return QString();
    const QModelIndex cell = model->index(row, column, parent);
    const QVariant display = cell.data(Qt::DisplayRole);
    const QVariant checkState = cell.data(Qt::CheckStateRole);
    // A cell with a check state and no display text copies as "true" when checked, otherwise as an
    // empty string.
    if (checkState.isValid() && !display.isValid())
        return checkState.toInt() == Qt::Checked ? QStringLiteral("true") : QString();
    if (const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view.itemDelegateForIndex(cell))) {
        QLocale plain(locale);
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // Matches the on-screen text except for grouping; e.g. 1234567.5 copies without thousands
        // separators.
        QString text = delegate->displayText(display, plain);
        // The standard text turns line feeds into line separators for
        // painting; a copy carries the cell's own line feeds.
        if (display.userType() == QMetaType::QString && display.toString().contains(QLatin1Char('\n')))
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    // Without a styled delegate the raw display value is used.
    return display.toString();
}

void CCopyPasteUtils::pasteFromClipboard(QAbstractItemView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    const QItemSelectionModel *selectionModel = view ? view->selectionModel() : nullptr;
    if (!model || !selectionModel)
        return;
    const QItemSelection selection = selectionModel->selection();
    if (selection.isEmpty())
        return;
    // Only the first range anchors the paste; any other selected ranges are ignored.
    const QItemSelectionRange &range = selection.first();
    if (!range.isValid() || range.isEmpty())
        return;
    const int anchorRow = range.top();
    const int anchorColumn = range.left();
    // Rows are counted under the selection's parent: in a tree, a paste on
    // child rows goes to those rows, not to top-level rows of the same number.
    const QModelIndex parent = range.parent();

    QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    // Only the one line break that ends a copied block goes; leading tabs
    // and empty last cells are data.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    }

    // Counts are taken under the selection's parent, and the paste is clipped at these edges.
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    // A QMap ordered by QModelIndex, so firstKey and lastKey are the first and last cells in row,
    // then column order.
    QMap<QModelIndex, QVariant> cells;
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const qsizetype row = anchorRow + line;
        if (row >= rows)
            break;
        QStringView lineText = lines.at(line);
        // Lines from CRLF text lose their carriage return here.
        if (lineText.endsWith(QLatin1Char('\r')))
            lineText.chop(1);
        const QList<QStringView> parts = lineText.split(QLatin1Char('\t'));
        for (qsizetype part = 0; part < parts.size(); ++part) {
            const qsizetype column = anchorColumn + part;
            if (column >= columns)
                break;
            const QModelIndex cell = model->index(int(row), int(column), parent);
            // A non-editable cell is skipped without shifting the values to its right.
            if (model->flags(cell) & Qt::ItemIsEditable)
                cells.insert(cell, parts.at(part).toString());
        }
    }

    if (cells.isEmpty())
        return;
    // A single cell is written with a plain EditRole, without bulk roles.
    if (cells.size() == 1) {
        model->setData(cells.firstKey(), cells.first(), Qt::EditRole);
        return;
    }
    const QModelIndex first = cells.firstKey();
    const QModelIndex last = cells.lastKey();
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        // Three cells, for example, are written with Begin, Continue and End in map order.
        int role = CUserRoles::BulkUpdateContinueRole;
        if (it.key() == first)
            role = CUserRoles::BulkUpdateBeginRole;
        else if (it.key() == last)
            role = CUserRoles::BulkUpdateEndRole;
        model->setData(it.key(), it.value(), role);
    }
}
