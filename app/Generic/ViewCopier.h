#pragma once

#include <QLocale>
#include <QModelIndex>
#include <QString>

class QAbstractItemView;

// Builds the clipboard text of a view's selection: one separator between
// cells, one line feed between rows, a header line of the wholly selected
// columns first. Rows are walked depth-first, children under their parent
// whether or not the tree shows them. Made on the stack for one copy.
class ViewCopier
{
public:
    explicit ViewCopier(const QAbstractItemView *view);

    void setView(const QAbstractItemView *view);

    // includeHidden admits hidden columns, copyAll unselected ones; the header
    // line takes a column when either its flag or its state allows, a row
    // cell only when it is selected and shown or both flags are set.
    QString copy(bool includeHidden, bool copyAll, const QString &separator, const QLocale &locale) const;
    bool isColumnHidden(int column) const;
    // Appends one row and the rows beneath it.
    void recurseAppendRow(bool includeHidden, bool copyAll, const QString &separator, const QLocale &locale,
                          QString &text, int row, const QModelIndex &parent) const;

private:
    const QAbstractItemView *m_view;
};
