/*
 * Wraps a header view to read column labels and the sort column and order, either as shown or from
 * stored defaults. Labels come from the model's horizontal header data and are empty without a
 * view or model.
 */
#include "HeaderViewInfo.h"

#include <QAbstractItemModel>

HeaderViewInfo::HeaderViewInfo(QHeaderView *view)
    : m_view(view)
{
}

QHeaderView *HeaderViewInfo::view() const
{
    return m_view;
}

void HeaderViewInfo::setView(QHeaderView *view)
{
    m_view = view;
}

int HeaderViewInfo::defaultSortColumnIndex() const
{
    return m_defaultSortColumn;
}

void HeaderViewInfo::setDefaultSortColumnIndex(int column)
{
    m_defaultSortColumn = column;
}

Qt::SortOrder HeaderViewInfo::defaultSortOrder() const
{
    return m_defaultSortOrder;
}

void HeaderViewInfo::setDefaultSortOrder(const Qt::SortOrder &order)
{
    m_defaultSortOrder = order;
}

QString HeaderViewInfo::label(int column) const
{
    const QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
    return model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QList<QString> HeaderViewInfo::horizontalColumnLabels(bool asDisplayed) const
{
    QList<QString> labels;
    if (!m_view)
        return labels;
    for (int position = 0; position < m_view->count(); ++position) {
        // Model columns A, B, C with C moved first and B hidden give C, A as displayed and A, B, C
        // otherwise.
        const int column = asDisplayed ? m_view->logicalIndex(position) : position;
        if (asDisplayed && m_view->isSectionHidden(column))
            continue;
        labels.append(label(column));
    }
    return labels;
}

QString HeaderViewInfo::sortColumnLabel(bool asDisplayed) const
{
    if (asDisplayed)
        return m_view ? label(m_view->sortIndicatorSection()) : QString();
    // Uses the stored default column, still read through the header's model, so without a view the
    // label is empty.
    return label(m_defaultSortColumn);
}

Qt::SortOrder HeaderViewInfo::sortOrder(bool asDisplayed) const
{
    if (asDisplayed && m_view)
        return m_view->sortIndicatorOrder();
    return m_defaultSortOrder;
}
