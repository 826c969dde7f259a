/*
 * Keeps a check list in step with the header of whichever view is current: each list row stands
 * for the column at that visual position, and its check for whether the column shows. setView
 * detaches from the old header, rebuilds the list and listens for header moves. Moves made in the
 * list are replayed on the header with that listening cut, so each move happens once on each side.
 * Checking a row hides or shows its column through the header's logical index. The layout can be
 * saved to and read back from the user configuration file under the table key, or reset to model
 * order with every column shown.
 */
#include "QShowHideColumnWidget.h"
#include "ui_QShowHideColumnWidget.h"

#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ColumnSetting.h"
#include "StoredColumnLayout.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMap>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace {

const QString WELL_ID_COLUMN = QStringLiteral("Well ID");

} // namespace

QShowHideColumnWidget::QShowHideColumnWidget(const QString &tableKey, QSharedPointer<CTest> test, QList<int> columns,
                                             QWidget *parent)
    : ToolbarListenerWidget(parent)
    , ui(new Ui::QShowHideColumnWidget)
    , m_tableKey(tableKey)
    , m_test(test)
{
    Q_UNUSED(columns)
    ui->setupUi(this);
    // The save, restore and reset buttons stay hidden until a switch to the single-analyte view
    // with saving allowed.
    setDefaultActionsVisible(false);
    connect(ui->m_listWidget->model(), &QAbstractItemModel::rowsMoved, this, &QShowHideColumnWidget::onListRowMoved);
}

QShowHideColumnWidget::~QShowHideColumnWidget()
{
    delete ui;
}

QString QShowHideColumnWidget::tableKey() const
{
    return m_tableKey;
}

void QShowHideColumnWidget::setSingleAnalyteView(QAbstractItemView *view)
{
    m_singleAnalyteView = view;
}

void QShowHideColumnWidget::setMultiAnalyteView(QAbstractItemView *view)
{
    m_multiAnalyteView = view;
}

void QShowHideColumnWidget::setCanSaveDefault(bool canSave)
{
    m_canSaveDefault = canSave;
}

void QShowHideColumnWidget::switchToSingleAnalyteView()
{
    setView(m_singleAnalyteView);
    setDefaultActionsVisible(m_canSaveDefault);
}

void QShowHideColumnWidget::switchToMultiAnalyteView()
{
    setView(m_multiAnalyteView);
    setDefaultActionsVisible(false);
}

void QShowHideColumnWidget::setView(QAbstractItemView *view)
{
    // The old header must stop moving list rows before the list is rebuilt for the new one.
    cutHeader();
    m_currentView = view;
    if (auto *tree = qobject_cast<QTreeView *>(view))
        m_currentHeader = tree->header();
    else if (auto *table = qobject_cast<QTableView *>(view))
        m_currentHeader = table->horizontalHeader();
    clearList();
    addColumnsFromHeaderView(m_currentHeader);
    followHeader();
}

void QShowHideColumnWidget::setDefaultActionsVisible(bool visible)
{
    ui->m_defaultButton->setVisible(visible);
    ui->m_restoreButton->setVisible(visible);
    ui->m_resetButton->setVisible(visible);
}

void QShowHideColumnWidget::moveColumn(int from, int to)
{
    if (!m_currentHeader)
        return;
    // While the header is followed, this move also moves the list row through onSectionMoved.
    m_currentHeader->moveSection(from, to);
    QListWidget *list = ui->m_listWidget;
    list->setCurrentRow(to >= 0 && to < list->count() ? to : -1);
    // Hidden state is reapplied from every row, mapping each visual position to its logical
    // column.
    for (int row = 0; row < list->count(); ++row)
        m_currentHeader->setSectionHidden(m_currentHeader->logicalIndex(row),
                                          list->item(row)->checkState() == Qt::Unchecked);
}

void QShowHideColumnWidget::setAll(Qt::CheckState state)
{
    QListWidget *list = ui->m_listWidget;
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(state);
}

QString QShowHideColumnWidget::columnName(int logical) const
{
    if (!m_currentView || !m_currentView->model())
        return QString();
    return m_currentView->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

int QShowHideColumnWidget::columnCount() const
{
    if (!m_currentView || !m_currentView->model())
        return 0;
    return m_currentView->model()->columnCount();
}

void QShowHideColumnWidget::followHeader()
{
    if (m_currentHeader)
        connect(m_currentHeader, &QHeaderView::sectionMoved, this, &QShowHideColumnWidget::onSectionMoved);
}

void QShowHideColumnWidget::cutHeader()
{
    if (m_currentHeader)
        disconnect(m_currentHeader, nullptr, this, nullptr);
}

void QShowHideColumnWidget::addColumnsFromHeaderView(QHeaderView *headerView)
{
    if (!m_currentView || !m_currentHeader || !headerView)
        return;
    const int count = columnCount();
    // Example: logical columns 0, 1, 2 at visual 2, 0, 1 insert as [0], then [1,0], then [1,2,0],
    // which is the header's display order.
    for (int logical = 0; logical < count; ++logical) {
        auto *item = new QListWidgetItem(columnName(logical));
        item->setCheckState(headerView->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
        // Asked for past the end, the list appends.
        ui->m_listWidget->insertItem(m_currentHeader->visualIndex(logical), item);
    }
}

void QShowHideColumnWidget::clearList()
{
    ui->m_listWidget->clear();
}

void QShowHideColumnWidget::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical)
    QListWidget *list = ui->m_listWidget;
    // The list row and the header's visual index move together, so the same positions apply.
    QListWidgetItem *item = list->takeItem(oldVisual);
    if (item)
        list->insertItem(newVisual, item);
}

// The list has already moved its rows; the header replays the move. The
// header's own move signal is cut meanwhile, so that it does not move the
// list items a second time.
void QShowHideColumnWidget::onListRowMoved(const QModelIndex &parent, int start, int end,
                                           const QModelIndex &destination, int row)
{
    Q_UNUSED(parent)
    Q_UNUSED(destination)
    if (!m_currentHeader)
        return;
    cutHeader();
    int to = row;
    // The range is replayed from its last row back to its first, one header move per row.
    for (int b = end; b >= start; --b) {
        if (to > b) {
            // Downwards: each moved section lands one place above the last.
            --to;
            moveColumn(b, to);
        } else {
            // Upwards: each move pushes the rest of the range one place
            // down, so the next section to move is again at the range's end.
            moveColumn(end, to);
        }
    }
    followHeader();
}

void QShowHideColumnWidget::on_m_listWidget_itemChanged(QListWidgetItem *item)
{
    if (!m_currentHeader || !item)
        return;
    // A row is a visual position; logicalIndex turns it into the column to hide or show.
    const int visual = ui->m_listWidget->row(item);
    m_currentHeader->setSectionHidden(m_currentHeader->logicalIndex(visual), item->checkState() == Qt::Unchecked);
}

void QShowHideColumnWidget::on_m_selectAllButton_clicked()
{
    setAll(Qt::Checked);
}

void QShowHideColumnWidget::on_m_unselectAllButton_clicked()
{
    setAll(Qt::Unchecked);
}

void QShowHideColumnWidget::on_m_moveUpButton_clicked()
{
    const int row = ui->m_listWidget->currentRow();
    if (row >= 0)
        moveColumn(row, row - 1);
}

void QShowHideColumnWidget::on_m_moveDownButton_clicked()
{
    const int row = ui->m_listWidget->currentRow();
    if (row >= 0)
        moveColumn(row, row + 1);
}

void QShowHideColumnWidget::on_m_defaultButton_clicked()
{
    if (!m_currentHeader || !m_test)
        return;
    // Keyed by column title, so columns with the same title keep only the last one's setting.
    QMap<QString, ColumnSetting> columns;
    const int count = columnCount();
    for (int logical = 0; logical < count; ++logical) {
        ColumnSetting setting;
        setting.setVisualIndex(m_currentHeader->visualIndex(logical));
        setting.setHidden(m_currentHeader->isSectionHidden(logical));
        // Only the column carrying the sort indicator also records the sort order.
        setting.setHasSortIndicator(logical == m_currentHeader->sortIndicatorSection());
        if (setting.hasSortIndicator())
            setting.setSortOrder(m_currentHeader->sortIndicatorOrder());
        columns.insert(columnName(logical), setting);
    }
    m_test->userConfigurationFile()->saveHeaderState(m_tableKey, columns);
}

void QShowHideColumnWidget::on_m_restoreButton_clicked()
{
    if (!m_currentHeader || !m_test)
        return;
    const QMap<QString, ColumnSetting> columns = m_test->userConfigurationFile()->getHeaderState(m_tableKey);
    // With nothing saved under this key, the layout is left as it is.
    if (columns.isEmpty())
        return;
    QList<QString> titles;
    const int count = columnCount();
    for (int logical = 0; logical < count; ++logical)
        titles.append(columnName(logical));
    // The callback sets the check of the list row at each column's visual position from the
    // setting's hidden flag.
    StoredColumnLayout::apply(m_currentHeader, titles, columns,
                              [this](int, int visual, const ColumnSetting &setting) {
                                  if (QListWidgetItem *item = ui->m_listWidget->item(visual))
                                      item->setCheckState(setting.hidden() ? Qt::Unchecked : Qt::Checked);
                              });
}

void QShowHideColumnWidget::on_m_resetButton_clicked()
{
    if (!m_currentView || !m_currentHeader)
        return;
    const int count = columnCount();
    for (int logical = 0; logical < count; ++logical) {
        // Columns are placed in turn, so earlier ones are not moved again: visual order [2,0,1]
        // becomes [0,2,1] and then [0,1,2].
        m_currentHeader->moveSection(m_currentHeader->visualIndex(logical), logical);
        // The header is still followed here, so the list rows have moved with it and the row
        // equals the logical column; checking it shows the column through itemChanged.
        if (QListWidgetItem *item = ui->m_listWidget->item(logical))
            item->setCheckState(Qt::Checked);
        // Sorting is set to ascending Well ID when the table has that column.
        if (columnName(logical) == WELL_ID_COLUMN)
            m_currentHeader->setSortIndicator(logical, Qt::AscendingOrder);
    }
}
