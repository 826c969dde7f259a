#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>

// Reads a table's column labels and sort column from its header, either as
// the user sees them or in full in model order (the exports offer both).
// The header is not owned.
class HeaderViewInfo
{
public:
    explicit HeaderViewInfo(QHeaderView *view = nullptr);

    QHeaderView *view() const;
    void setView(QHeaderView *view);
    int defaultSortColumnIndex() const;
    void setDefaultSortColumnIndex(int column);
    Qt::SortOrder defaultSortOrder() const;
    void setDefaultSortOrder(const Qt::SortOrder &order);

    // As displayed: visual order without hidden columns; else every column
    // in model order.
    QList<QString> horizontalColumnLabels(bool asDisplayed) const;
    QString sortColumnLabel(bool asDisplayed) const;
    Qt::SortOrder sortOrder(bool asDisplayed) const;

private:
    QString label(int column) const;

    QHeaderView *m_view;
    int m_defaultSortColumn = 0;
    Qt::SortOrder m_defaultSortOrder = Qt::AscendingOrder;
};
