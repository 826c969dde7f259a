/*
 * Lays a second table view over the left columns so they stay in place while the rest scroll
 * sideways. The constructor links header resizes, vertical scroll values and sort indicators
 * between the two views. init runs on each setModel and frozen-count change; it shares the model
 * and selection, hides the overlay's other columns and places it.
 */
#include "FrozenColumnTableView.h"

#include <QHeaderView>
#include <QScrollBar>

FrozenColumnTableView::FrozenColumnTableView(QWidget *parent)
    : QCopyableTableView(parent)
    , m_frozenView(new QTableView(this))
{
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &FrozenColumnTableView::updateSectionWidth);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &FrozenColumnTableView::updateSectionHeight);
    // Both directions are linked; QAbstractSlider emits valueChanged only on a real change, so the
    // echo stops after one round.
    connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, horizontalHeader(),
            &QHeaderView::setSortIndicator);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_frozenView->horizontalHeader(),
            &QHeaderView::setSortIndicator);
}

FrozenColumnTableView::~FrozenColumnTableView()
{
    delete m_frozenView;
}

void FrozenColumnTableView::setModel(QAbstractItemModel *model)
{
    QCopyableTableView::setModel(model);
    init();
}

void FrozenColumnTableView::setNumFrozenColumns(int count)
{
    if (model()) {
        // init only hides columns from the new count on, so columns hidden under an earlier,
        // smaller count are shown again first: going from 1 to 3 frozen would otherwise leave
        // columns 1 and 2 hidden in the overlay.
        for (int column = 0; column < model()->columnCount(); ++column)
            m_frozenView->setColumnHidden(column, false);
    }
    m_numFrozenColumns = count;
    init();
}

void FrozenColumnTableView::setItemDelegateForFrozenView(QAbstractItemDelegate *delegate)
{
    m_frozenView->setItemDelegate(delegate);
}

bool FrozenColumnTableView::isFrozen(int column) const
{
    return column < m_numFrozenColumns;
}

int FrozenColumnTableView::totalFrozenWidth(QTableView *view) const
{
    int width = 0;
    for (int column = 0; column < m_numFrozenColumns; ++column)
        width += view->columnWidth(column);
    return width;
}

QTableView *FrozenColumnTableView::frozenView() const
{
    return m_frozenView;
}

void FrozenColumnTableView::init()
{
    m_frozenView->setModel(model());
    m_frozenView->setFocusPolicy(Qt::NoFocus);
    m_frozenView->verticalHeader()->hide();
    m_frozenView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozenView->setSortingEnabled(isSortingEnabled());

    // Keeps the main viewport below the overlay so the frozen cells paint on top.
    viewport()->stackUnder(m_frozenView);
    m_frozenView->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    // Sharing the selection model makes a selection made in either view show in both; without a
    // model there is none to share.
    if (model())
        m_frozenView->setSelectionModel(selectionModel());

    const int columns = model() ? model()->columnCount() : 0;
    for (int column = m_numFrozenColumns; column < columns; ++column)
        m_frozenView->setColumnHidden(column, true);
    for (int column = 0; column < m_numFrozenColumns && column < columns; ++column)
        m_frozenView->setColumnWidth(column, columnWidth(column));

    // The overlay never scrolls on its own; the main view's scroll bar moves it through the
    // constructor's connection.
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->show();
    updateFrozenTableGeometry();

    // Both views scroll by pixel, so synced vertical values mean the same offset in each.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    m_frozenView->setVerticalScrollMode(ScrollPerPixel);
}

void FrozenColumnTableView::updateFrozenTableGeometry()
{
    // Starts past the vertical header and the frame and spans header plus viewport, so the overlay
    // shows its own column headers: a 30 px header, a 1 px frame and frozen widths of 100 and 80
    // give x 31 and a width of 179.
    m_frozenView->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), totalFrozenWidth(this) - 1,
                              viewport()->height() + horizontalHeader()->height());
}

void FrozenColumnTableView::updateSectionWidth(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (!isFrozen(logicalIndex))
        return;
    m_frozenView->setColumnWidth(logicalIndex, newSize);
    updateFrozenTableGeometry();
}

void FrozenColumnTableView::updateSectionHeight(int logicalIndex, int oldSize, int newSize)
{
    // Every row shows in the overlay, so each height change is copied, not only those of frozen
    // columns.
    Q_UNUSED(oldSize)
    m_frozenView->setRowHeight(logicalIndex, newSize);
}

void FrozenColumnTableView::resizeEvent(QResizeEvent *event)
{
    QCopyableTableView::resizeEvent(event);
    updateFrozenTableGeometry();
}

void FrozenColumnTableView::scrollTo(const QModelIndex &index, QAbstractItemView::ScrollHint hint)
{
    // A frozen cell is always in sight; scrolling to it would only move
    // the other columns away.
    if (!isFrozen(index.column()))
        QTableView::scrollTo(index, hint);
}

QModelIndex FrozenColumnTableView::moveCursor(QAbstractItemView::CursorAction cursorAction,
                                              Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Measured against the overlay's widths: a cell reached at x 40 with 100 px frozen moves the
    // scroll bar back by 60, leaving its left edge at 100.
    if (cursorAction == MoveLeft && current.isValid() && !isFrozen(current.column())) {
        const int x = visualRect(current).topLeft().x();
        const int frozenWidth = totalFrozenWidth(m_frozenView);
        // The cell would lie under the frozen columns: bring it out beside them.
        if (x < frozenWidth)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth);
    }
    return current;
}
