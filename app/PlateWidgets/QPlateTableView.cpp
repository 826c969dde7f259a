/*
 * Keeps the row and column skip counts and applies them in setSelection, which Qt calls with a
 * viewport rectangle. The rectangle is mapped to a block of cells clipped to the grid, thinned by
 * deselecting the skipped rows and columns, and selected with one call.
 */
#include "QPlateTableView.h"

#include <QGuiApplication>

QPlateTableView::QPlateTableView(QWidget *parent) : QTableView(parent) {}

int QPlateTableView::rowSkip() const
{
    return m_rowSkip;
}

void QPlateTableView::setRowSkip(int skip)
{
    m_rowSkip = skip;
}

int QPlateTableView::columnSkip() const
{
    return m_columnSkip;
}

void QPlateTableView::setColumnSkip(int skip)
{
    m_columnSkip = skip;
}

bool QPlateTableView::altKeyIsPressed()
{
    // Reads the application's current modifier state, because setSelection receives no event to
    // take it from.
    return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

void QPlateTableView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags)
{
    QAbstractItemModel *itemModel = model();
    QItemSelectionModel *selection = selectionModel();
    if (!itemModel || !selection)
        return;
    const int rows = itemModel->rowCount(rootIndex());
    const int columns = itemModel->columnCount(rootIndex());
    // An empty grid selects nothing, and this also keeps columns - 1 and rows - 1 from becoming -1
    // in the clamps.
    if (rows == 0 || columns == 0)
        return;

    // The rectangle may run in any direction and past the grid: a point
    // beyond the last row or column answers -1, which belongs to the edge
    // it lies beyond.
    const QRect box = rect.normalized();
    auto clampColumn = [&](int x) {
        const int c = columnAt(x);
        return c >= 0 ? c : (x < 0 ? 0 : columns - 1);
    };
    auto clampRow = [&](int y) {
        const int r = rowAt(y);
        return r >= 0 ? r : (y < 0 ? 0 : rows - 1);
    };
    const int left = clampColumn(box.left());
    const int right = clampColumn(box.right());
    const int top = clampRow(box.top());
    const int bottom = clampRow(box.bottom());
    const int c1 = qMin(left, right), c2 = qMax(left, right);
    const int r1 = qMin(top, bottom), r2 = qMax(top, bottom);

    // Starts as the whole block; the skipped lines are then subtracted from it.
    QItemSelection chosen(itemModel->index(r1, c1, rootIndex()), itemModel->index(r2, c2, rootIndex()));
    const bool alt = altKeyIsPressed();
    if (m_rowSkip > 0 || m_columnSkip > 0 || alt) {
        // With skip 1, or with Alt held, the step is 2, so a block over columns 2 to 7 keeps
        // columns 2, 4 and 6.
        const int rowStep = alt ? 2 : m_rowSkip + 1;
        const int columnStep = alt ? 2 : m_columnSkip + 1;
        // Counted from the block's top and left edges, wherever the drag began.
        for (int c = c1; c <= c2; ++c) {
            if ((c - c1) % columnStep != 0)
                chosen.merge(QItemSelection(itemModel->index(r1, c, rootIndex()), itemModel->index(r2, c, rootIndex())),
                             QItemSelectionModel::Deselect);
        }
        for (int r = r1; r <= r2; ++r) {
            if ((r - r1) % rowStep != 0)
                chosen.merge(QItemSelection(itemModel->index(r, c1, rootIndex()), itemModel->index(r, c2, rootIndex())),
                             QItemSelectionModel::Deselect);
        }
    }
    // Qt's own flags are passed through, so modifier clicks still extend or toggle the selection
    // as usual.
    selection->select(chosen, flags);
}
