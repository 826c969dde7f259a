#pragma once

#include <QStyledItemDelegate>

// Limits the analyte table's editors: names to 100 characters, units to 10,
// precision to 0 through 6. A value from a file beyond those limits shows
// cut or clamped, so an editor closed as it opened writes nothing.
class AnalytesTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AnalytesTableDelegate(QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
